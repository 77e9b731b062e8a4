// The one boundary where failures reach the user: a message box titled "Zelvanta".
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace zelvanta::forms
{

// Shows `text` as plain text in a message box titled "Zelvanta" and waits for it to be
// dismissed, blocking only `parent` (where it is shown).
void showError(QWidget* parent, const QString& text);

// A failure as the user reads it: what failed in plain words, then the details.
QString messageOf(const std::exception& e);

// Runs `handler`; a failure it throws is shown to the user and the program goes on.
// Returns false when the handler failed.
bool guarded(QWidget* parent, const std::function<void()>& handler);

// Tests answer message boxes here instead of a person: the hook gets the text, and no box opens.
using MessageHook = std::function<void(const QString& title, const QString& text)>;
void setMessageHook(MessageHook hook);

} // namespace zelvanta::forms
