// The seam between start-up and the HotSync control library of this platform: the stand-in over
// its SQLite configuration on Linux, the handheld maker's own through COM on Windows. CMake links
// the one that fits; start-up names neither.
#pragma once

#include "settings/dispatch.h"

#include <memory>
#include <string>

namespace zelvanta::platform
{

// The library the windows work with.
std::unique_ptr<settings::Library> openLibrary();

// Names the HotSync configuration that library works on: one Zelvanta runs per configuration.
std::string configurationKey();

} // namespace zelvanta::platform
