#include "platform/forms/taskbar.h"

namespace zelvanta::forms
{

// A tool window without a parent gets no task bar button on Windows.
void keepOutOfTaskBar(QWidget*) {}

} // namespace zelvanta::forms
