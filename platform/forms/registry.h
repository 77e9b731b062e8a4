// Windows reached by name: exactly one instance of each, loaded on first show, hidden, or
// unloaded (destroyed, so that the next show loads it afresh). The registry is also where a
// failure reaches the user: the error boundary of every window it loads.
#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace zelvanta::forms
{

class FailureBox;
class Registry;

// Windows that come and go together. Library: the windows the HotSync control library shows of
// its own (the stand-in's HotSync log).
enum class WindowGroup { Main, Detail, Library };

using WindowFactory = std::function<QWidget*(Registry& windows)>;

class Registry
{
public:
    Registry() = default;
    // Unloads every window, at once: they go before whatever they were given to work with.
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Declares how the window `name` is loaded. The factory runs the window's load.
    void add(const QString& name, WindowGroup group, WindowFactory factory);

    // Loads the window if needed, shows it and brings it forward; null when its load failed.
    QWidget* show(const QString& name);
    QWidget* load(const QString& name);
    // Hides and destroys the window; does nothing when it is not loaded.
    void unload(const QString& name);
    void unloadGroup(WindowGroup group);
    void unloadAll();
    QWidget* find(const QString& name) const;
    template <class T> T* find(const QString& name) const { return qobject_cast<T*>(find(name)); }
    // Names of the loaded windows, in name order.
    QStringList loaded() const;

    // Runs `handler`; a failure it throws is shown to the user and the program goes on.
    // Returns false when the handler failed.
    bool guarded(QWidget* parent, const std::function<void()>& handler);
    // Shows `text` as plain text in a message box titled "Zelvanta", blocking only `parent`
    // (where it is shown), and returns without waiting for the answer. One box at a time: while
    // it is up, further failures join it.
    void showError(QWidget* parent, const QString& text);
    // Runs `then` once no failure is waiting for its answer: at once, or when the user has
    // answered the box.
    void whenAnswered(std::function<void()> then);

    // The frame the window manager last drew around one of the windows: the best guess for one
    // not framed yet. Null until one is reported.
    QMargins lastFrame() const { return m_lastFrame; }
    void setLastFrame(QMargins frame) { m_lastFrame = frame; }

private:
    void failureGone(FailureBox* box);

    struct Entry {
        WindowGroup group;
        WindowFactory factory;
    };
    std::map<QString, Entry> m_factories;
    std::map<QString, QPointer<QWidget>> m_loaded;
    // Unloaded, deleted by the event loop; the registry deletes what it has not reached.
    QList<QPointer<QWidget>> m_leaving;
    FailureBox* m_failure = nullptr; // the one box up, if any
    std::array<QMetaObject::Connection, 2> m_failureGone;
    std::vector<std::function<void()>> m_whenAnswered;
    QMargins m_lastFrame;
};

} // namespace zelvanta::forms
