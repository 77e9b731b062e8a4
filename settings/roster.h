// The per-window load of the conduit list, and conduit display names.
#pragma once

#include "settings/creator_id.h"
#include "settings/dispatch.h"
#include "settings/hotsync_error.h"
#include "settings/sync_action.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelvanta::settings
{

inline constexpr std::size_t DisplayNameLength = 15;

struct ConduitRow {
    int index = 0; // as many rows as the library lists
    std::int32_t creatorId = 0;
    std::string displayName; // exactly 15 characters
    std::string fullName;    // the name before it is fitted
    SyncAction permanentAction = SyncAction::NotSet;
    SyncAction nextSyncAction = SyncAction::NotSet;
};

// A window's own instances of the library classes that the roster needs.
struct LibraryObjects {
    Library* library = nullptr; // where they came from
    std::unique_ptr<Dispatch> userManager;
    std::unique_ptr<Dispatch> userData;
    std::unique_ptr<Dispatch> conduitManager;
    std::unique_ptr<Dispatch> conduitData;

    static LibraryObjects create(Library& library);
};

// The window's two steps in the load: create row i's controls (i >= 1), then present row i.
struct RosterHooks {
    std::function<void(int index)> createRow;
    std::function<void(const ConduitRow& row)> presentRow;
};

struct RosterInfo {
    std::int32_t userId = 0;
    int count = 0;
};

RosterInfo LoadRoster(LibraryObjects& lib, const RosterHooks& hooks);

// Name of the loaded conduit, before it is fitted.
std::string ConduitFullName(Dispatch& conduitData);

// Fits a name to exactly 15 characters: cut or padded with spaces on the right.
// Counts characters, not bytes, so a name in UTF-8 is never cut inside a character.
std::string FitDisplayName(const std::string& name);

// The conduit at a row's index is no longer the one the row shows.
class RosterChangedError : public HotSyncError
{
public:
    using HotSyncError::HotSyncError;
    // The window has listed the conduits afresh, keeping the user's choices: the message says so.
    bool reloaded() const { return m_reloaded; }
    void setReloaded() { m_reloaded = true; }

private:
    bool m_reloaded = false;
};

// The conduit each row of a window shows, so that a choice is never written to another one.
class RowConduits
{
public:
    void clear() { m_rows.clear(); }
    void add(const ConduitRow& row) { m_rows.push_back({row.creatorId, row.displayName}); }
    int size() const { return int(m_rows.size()); }
    std::int32_t creatorAt(int row) const { return m_rows.at(std::size_t(row)).creatorId; }
    // The row's name as the window shows it, without the padding.
    std::string nameAt(int row) const;

    // Checks every row against the installed conduits before anything is written; throws
    // RosterChangedError, naming the first row that no longer matches, when one does not.
    void verify(LibraryObjects& lib) const;
    // Addresses row `row` again (CreatorIdAt, LoadConduit), making sure it still shows its
    // conduit.
    std::int32_t address(LibraryObjects& lib, int row) const;

private:
    struct Row {
        std::int32_t creatorId;
        std::string displayName;
    };
    std::int32_t creatorIdAt(LibraryObjects& lib, int row) const;
    std::vector<Row> m_rows;
};

// A row's two stored actions, as read now.
struct StoredActions {
    SyncAction permanent = SyncAction::NotSet;
    SyncAction nextSync = SyncAction::NotSet;
};

// Addresses every row again and reads its permanent, then its next-sync action, row by row;
// RosterChangedError when a row no longer shows its conduit. Never writes.
std::vector<StoredActions> ReadActions(LibraryObjects& lib, const RowConduits& rows);

} // namespace zelvanta::settings
