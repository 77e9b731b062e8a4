// How a failure reads to the user, and the message box that tells it.
#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace zelvanta::forms
{

// A failure as the user reads it, in the user's language: what failed, why, then the file and
// the library's own words.
QString messageOf(const std::exception& e);

// A message box titled "Zelvanta" with `text` as plain text; waits for it to be dismissed,
// blocking only `parent` (where it is shown). Windows reach it through their registry.
void showMessageBox(QWidget* parent, const QString& text);

} // namespace zelvanta::forms
