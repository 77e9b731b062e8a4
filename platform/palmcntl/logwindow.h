// How the stand-in library presents the HotSync log on the desktop.
#pragma once

#include "platform/palmcntl/hotsync_log.h"

namespace zelvanta::palmcntl
{

// A read-only window titled "HotSync Log" with the log's text, saying so when it shows only the
// log's last part; a message when it is empty.
void presentLog(const HotSyncLog& log);

} // namespace zelvanta::palmcntl
