// The frame the window system draws around a window, measured from the window itself.
#pragma once

#include <QMargins>

class QWidget;

namespace zelvanta::forms
{

// On Windows, the difference between the window's rectangle and its client area, in Qt's
// pixels; null where the window is not made yet, and on every other system (Qt's own margins
// serve there).
QMargins nativeFrame(const QWidget* window);

} // namespace zelvanta::forms
