// How the stand-in library presents the HotSync log on the desktop.
#pragma once

#include <QString>

namespace zelvanta::palmcntl
{

// A read-only window titled "HotSync Log" with the log's text; a message when it is empty.
void presentLog(const QString& text, const QString& path);

} // namespace zelvanta::palmcntl
