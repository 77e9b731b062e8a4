// The user's XDG base folders. One rule for all of them: a variable that holds an absolute path
// names the folder; an unset, empty or relative one is ignored, and the documented default under
// the home folder applies.
#pragma once

#include <QString>

namespace zelvanta::xdg
{

// $HOME, or the account's home folder where HOME is unset or relative.
QString home();
// $XDG_CONFIG_HOME, else ~/.config.
QString configHome();
// $XDG_CACHE_HOME, else ~/.cache.
QString cacheHome();
// $XDG_RUNTIME_DIR; empty when it is not set to an absolute path (it has no default).
QString runtimeDir();

} // namespace zelvanta::xdg
