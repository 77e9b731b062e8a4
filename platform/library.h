// The seam between start-up and the HotSync control library of this platform: the stand-in over
// its SQLite configuration on Linux, the handheld maker's own through COM on Windows. CMake links
// the one that fits; start-up names neither.
#pragma once

#include "settings/dispatch.h"

#include <memory>
#include <string>

namespace zelvanta::forms
{
class Registry;
}

namespace zelvanta::platform
{

// The library the windows work with.
std::unique_ptr<settings::Library> openLibrary();

// Declares in `windows` the windows `library` (as openLibrary() made it) shows of its own, and
// has it show them there: the stand-in's HotSync log. The maker's library shows its own.
void declareLibraryWindows(settings::Library& library, forms::Registry& windows);

// Names the HotSync configuration that library works on: one Zelvanta runs per configuration.
std::string configurationKey();

} // namespace zelvanta::platform
