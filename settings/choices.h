// What a window's OK writes: one decision, all of it or none.
#pragma once

#include "settings/roster.h"
#include "settings/sync_action.h"

#include <optional>
#include <string>
#include <vector>

namespace zelvanta::settings
{

// The writes of one row; an action left empty is not written.
struct RowChoice {
    int row = 0;
    std::optional<SyncAction> permanent;
    std::optional<SyncAction> nextSync;
};

// A write failed part-way through an OK where the library has no transactions: the writes of
// that OK made before it were written back to what was stored before. Tells how many conduits
// had been saved, and which of them stay changed because they could not be put back.
class WritesPutBackError : public HotSyncError
{
public:
    WritesPutBackError(const HotSyncError& failure, int saved,
                       std::vector<std::string> stayChanged);
    int saved() const { return m_saved; }
    // The names of the conduits that keep a setting of this OK.
    const std::vector<std::string>& stayChanged() const { return m_stayChanged; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_saved;
    std::vector<std::string> m_stayChanged;
    std::string m_text;
};

// Checks that every row still shows its conduit (RosterChangedError, and nothing written, when
// one does not), then addresses each row again and writes its permanent action, then its
// next-sync action. Where the library can, the writes are committed together; where it cannot,
// a failed write puts back the ones made before it (WritesPutBackError).
void WriteChoices(LibraryObjects& lib, const RowConduits& rows,
                  const std::vector<RowChoice>& choices);

// The start-up's default, written for the rows just loaded: a conduit without a permanent action
// gets DefaultAction as its permanent action, and as its next-sync action unless one is pending
// (a pending action is kept). Both are read again inside the scope, so that an action another
// program stored since the load is kept. All of them in one scope, or none when a write fails.
void StoreDefaults(LibraryObjects& lib, const std::vector<ConduitRow>& rows);

} // namespace zelvanta::settings
