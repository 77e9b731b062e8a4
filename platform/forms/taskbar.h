// Keeping a window out of the desktop's task bar.
#pragma once

class QWidget;

namespace zelvanta::forms
{

// Asks the window manager to leave a window out of the task bar. A tool window without a parent
// keeps out of it on Windows; on X11 it needs the hint. Call before the window is mapped (from
// its show event).
void keepOutOfTaskBar(QWidget* window);

} // namespace zelvanta::forms
