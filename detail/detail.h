// The Advanced, Information and About windows, reached by name.
#pragma once

#include "settings/dispatch.h"

namespace zelvanta::detail
{

// Declares "FrmAdv", "FrmInfo" and "FrmAbout"; the two that list conduits create their own
// library objects from `library` on every load, so it must outlive the windows.
void registerDetailWindows(zelvanta::settings::Library& library);

// Unloads "FrmAdv", "FrmInfo" and "FrmAbout", whichever are loaded.
void unloadDetailWindows();

} // namespace zelvanta::detail
