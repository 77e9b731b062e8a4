#include "platform/forms/registry.h"

#include "platform/forms/errors.h"
#include "platform/forms/form.h"

#include <utility>

namespace zelvanta::forms
{

Registry::~Registry()
{
    m_whenAnswered.clear();
    delete std::exchange(m_failure, nullptr);
    unloadAll();
    for (const QPointer<QWidget>& w : std::as_const(m_leaving))
        delete w.data();
}

void Registry::add(const QString& name, WindowGroup group, WindowFactory factory)
{
    m_factories[name] = {group, std::move(factory)};
}

QWidget* Registry::find(const QString& name) const
{
    const auto it = m_loaded.find(name);
    return it == m_loaded.end() ? nullptr : it->second.data();
}

QWidget* Registry::load(const QString& name)
{
    if (QWidget* w = find(name))
        return w;
    const auto f = m_factories.find(name);
    if (f == m_factories.end())
        return nullptr;
    // A load that throws leaves nothing loaded: the window deletes itself as it unwinds.
    QWidget* w = f->second.factory(*this);
    m_loaded[name] = w;
    return w;
}

QWidget* Registry::show(const QString& name)
{
    QWidget* w = load(name);
    if (!w)
        return nullptr;
    bringForward(w);
    return w;
}

void Registry::unload(const QString& name)
{
    QWidget* w = find(name);
    m_loaded.erase(name);
    if (!w)
        return;
    w->hide();
    // Later, not now: the window may be unloading itself from one of its own handlers.
    w->deleteLater();
    m_leaving.removeAll(nullptr);
    m_leaving.append(w);
}

void Registry::unloadGroup(WindowGroup group)
{
    for (const QString& name : loaded()) {
        if (m_factories.at(name).group == group)
            unload(name);
    }
}

void Registry::unloadAll()
{
    for (const QString& name : loaded())
        unload(name);
}

QStringList Registry::loaded() const
{
    QStringList names;
    for (const auto& [name, w] : m_loaded) {
        if (w)
            names << name;
    }
    return names;
}

bool Registry::guarded(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        showError(parent, messageOf(e));
    }
    return false;
}

void Registry::showError(QWidget* parent, const QString& text)
{
    if (m_hook) {
        m_hook(QStringLiteral("Zelvanta"), text);
        return;
    }
    if (m_failure) {
        m_failure->add(text);
        return;
    }
    auto* box = new FailureBox(parent, text);
    m_failure = box;
    // Answered, or gone with the window it was about: the next failure is a message of its own.
    auto gone = [this, box] {
        if (m_failure != box)
            return;
        m_failure = nullptr;
        for (const auto& then : std::exchange(m_whenAnswered, {}))
            then();
    };
    QObject::connect(box, &QDialog::finished, box, [box, gone] {
        gone();
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, gone);
    box->show();
}

void Registry::whenAnswered(std::function<void()> then)
{
    if (m_failure)
        m_whenAnswered.push_back(std::move(then));
    else
        then();
}

} // namespace zelvanta::forms
