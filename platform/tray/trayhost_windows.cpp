#include "platform/tray/trayhost.h"

namespace zelvanta::tray
{

// The shell's own notification area reports double-clicks and leaves the menu to the program.
bool statusNotifierHostRegistered()
{
    return false;
}

} // namespace zelvanta::tray
