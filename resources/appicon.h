#pragma once

#include <QIcon>

namespace zelvanta::resources
{

// The application icon at the sizes the program draws it (16 to 48 pixels).
QIcon zelvantaIcon();

} // namespace zelvanta::resources
