// What a window's OK writes: one decision, all of it or none.
#pragma once

#include "settings/roster.h"
#include "settings/sync_action.h"

#include <optional>
#include <vector>

namespace zelvanta::settings
{

// The writes of one row; an action left empty is not written.
struct RowChoice {
    int row = 0;
    std::optional<SyncAction> permanent;
    std::optional<SyncAction> nextSync;
};

// Checks that every row still shows its conduit (RosterChangedError, and nothing written, when
// one does not), then addresses each row again and writes its permanent action, then its
// next-sync action. Where the library can, the writes are committed together.
void WriteChoices(LibraryObjects& lib, const RowConduits& rows,
                  const std::vector<RowChoice>& choices);

// The start-up's default, written for the rows just loaded: a conduit without a permanent action
// gets DefaultAction as its permanent action, and as its next-sync action unless one is pending
// (a pending action is kept). All of them in one scope, or none when a write fails.
void StoreDefaults(LibraryObjects& lib, const std::vector<ConduitRow>& rows);

} // namespace zelvanta::settings
