#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// True for the four codes that may be written (0 to 3).
constexpr bool isWritable(SyncAction a)
{
    return code(a) >= 0 && code(a) <= 3;
}

} // namespace zelvanta::settings
