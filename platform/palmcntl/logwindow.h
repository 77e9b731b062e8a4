// How the stand-in library presents the HotSync log on the desktop: in windows of the program's
// registry, reached by name like every other.
#pragma once

#include "platform/palmcntl/hotsync_log.h"

namespace zelvanta::forms
{
class Registry;
}

namespace zelvanta::palmcntl
{

// Declares the log window and the notice of an empty log in `windows`.
void declareLogWindows(forms::Registry& windows);

// A read-only window titled "HotSync Log" with the log's text, saying so when it shows only the
// log's last part; a notice that blocks nothing when it is empty. Asked again, the same window
// comes forward with the current text.
void presentLog(forms::Registry& windows, const HotSyncLog& log);

} // namespace zelvanta::palmcntl
