// The per-window load of the conduit list, and conduit display names.
#pragma once

#include "dispatch.h"
#include "hotsync_error.h"
#include "sync_action.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zelvanta
{

inline constexpr std::size_t DisplayNameLength = 15;

struct ConduitRow {
    std::int16_t index = 0;
    std::int32_t creatorId = 0;
    std::string displayName; // exactly 15 characters
    SyncAction permanentAction = SyncAction::NotSet;
    SyncAction nextSyncAction = SyncAction::NotSet;
};

// A window's own instances of the library classes that the roster needs.
struct LibraryObjects {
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

// Name of the loaded conduit, fitted to exactly 15 characters.
std::string ConduitDisplayName(Dispatch& conduitData);

// Fits a name to exactly 15 characters: cut or padded with spaces on the right.
// Counts characters, not bytes, so a name in UTF-8 is never cut inside a character.
std::string FitDisplayName(const std::string& name);

// Addresses row `index` again: CreatorIdAt, then LoadConduit. Returns the CreatorId.
std::int32_t AddressConduit(LibraryObjects& lib, int index);

// The conduit at a row's index is no longer the one the row shows.
class RosterChangedError : public HotSyncError
{
public:
    using HotSyncError::HotSyncError;
};

// Like AddressConduit, but first makes sure that the conduit at `index` is still `expected`;
// throws RosterChangedError otherwise, before anything is loaded.
std::int32_t AddressKnownConduit(LibraryObjects& lib, int index, std::int32_t expected,
                                 const std::string& shownName);

// "memo" <-> 0x6D656D6F
std::int32_t packCreatorId(const std::string& fourChars);
std::string unpackCreatorId(std::int32_t id);

} // namespace zelvanta
