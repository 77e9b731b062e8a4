// Windows reached by name: exactly one instance of each, loaded on first show, hidden, or
// unloaded (destroyed, so that the next show loads it afresh).
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

namespace zelvanta::forms
{

using WindowFactory = std::function<QWidget*()>;

// Declares how the window `name` is loaded. The factory runs the window's load.
void registerWindow(const QString& name, WindowFactory factory);
void clearRegistry();

// Loads the window if needed, shows it and brings it forward.
QWidget* show(const QString& name);
QWidget* load(const QString& name);
void hide(const QString& name);
// Hides and destroys the window; does nothing when it is not loaded.
void unload(const QString& name);
bool isLoaded(const QString& name);
QWidget* find(const QString& name);
// Names of the loaded windows, in name order.
QStringList loadedWindows();

template <class T> T* find(const QString& name)
{
    return qobject_cast<T*>(find(name));
}

} // namespace zelvanta::forms
