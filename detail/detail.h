// The detail windows: Advanced, Information and About.
#pragma once

#include "platform/forms/registry.h"
#include "settings/dispatch.h"

namespace zelvanta::detail
{

// Declares the three windows to the registry, as its detail group; the two that list conduits
// work with `library`.
void registerDetailWindows(forms::Registry& windows, settings::Library& library);

} // namespace zelvanta::detail
