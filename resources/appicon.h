#pragma once

#include <QIcon>

// The application icon at every size it is drawn at (16 to 256 pixels).
QIcon zelvantaIcon();
