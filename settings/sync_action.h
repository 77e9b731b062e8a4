// What a conduit's stored action codes mean, and the rules every window and the HotSync side
// read them by.
#pragma once

#include <array>
#include <cstdint>

namespace zelvanta::settings
{

// A stored action code. Values outside the named ones can be read and are kept as they are.
enum class SyncAction : std::int32_t {
    NotSet = -1,
    Synchronize = 0,
    DesktopOverwritesHandheld = 1,
    HandheldOverwritesDesktop = 2,
    DoNothing = 3,
};

constexpr std::int32_t code(SyncAction a)
{
    return static_cast<std::int32_t>(a);
}

// The four actions that may be written, in code order: the order every list of them shows.
inline constexpr std::array<SyncAction, 4> WritableActions{
    SyncAction::Synchronize, SyncAction::DesktopOverwritesHandheld,
    SyncAction::HandheldOverwritesDesktop, SyncAction::DoNothing};

// True for the four codes that may be written (0 to 3).
constexpr bool isWritable(SyncAction a)
{
    return code(a) >= code(SyncAction::Synchronize) && code(a) <= code(SyncAction::DoNothing);
}

// What a conduit with nothing stored does, and what a new conduit starts with.
inline constexpr SyncAction DefaultAction = SyncAction::Synchronize;

// The stored action that concerns the next HotSync: the next-sync action where one is pending,
// otherwise the permanent one (which may be unset too).
constexpr SyncAction storedForNextSync(SyncAction permanent, SyncAction nextSync)
{
    return nextSync != SyncAction::NotSet ? nextSync : permanent;
}

// The action the next HotSync applies: as stored for it, and the default where nothing is.
constexpr SyncAction appliesNext(SyncAction permanent, SyncAction nextSync)
{
    const SyncAction stored = storedForNextSync(permanent, nextSync);
    return stored != SyncAction::NotSet ? stored : DefaultAction;
}

} // namespace zelvanta::settings
