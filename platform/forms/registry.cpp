#include "platform/forms/registry.h"

#include "platform/forms/errors.h"
#include "platform/forms/form.h"

#include <utility>

namespace zelvanta::forms
{

Registry::~Registry()
{
    m_whenAnswered.clear();
    if (FailureBox* box = m_failure) {
        failureGone(box);
        delete box;
    }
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
    // A message about it that is not answered yet stays, as one of its own: it would go with
    // the window, and whatever joined it too.
    if (m_failure && m_failure->parentWidget() == w) {
        m_failure->setParent(nullptr, m_failure->windowFlags());
        m_failure->setWindowModality(Qt::NonModal);
        m_failure->show();
    }
    // The rows first: hidden with the window, every row would also be told that the window is
    // no longer active.
    if (auto* form = qobject_cast<Form*>(w))
        form->rowsPane()->hide();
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
    if (m_failure) {
        m_failure->add(text);
        return;
    }
    auto* box = new FailureBox(parent, text);
    m_failure = box;
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    // Undone as the box is let go: a box deleted later never reaches a registry gone meanwhile.
    m_failureGone = {QObject::connect(box, &QDialog::finished, [this, box] { failureGone(box); }),
                     QObject::connect(box, &QObject::destroyed, [this, box] { failureGone(box); })};
    box->show();
}

void Registry::failureGone(FailureBox* box)
{
    // Answered, or gone with the window it was about: the next failure is a message of its own.
    if (m_failure != box)
        return;
    for (const QMetaObject::Connection& c : m_failureGone)
        QObject::disconnect(c);
    m_failure = nullptr;
    for (const auto& then : std::exchange(m_whenAnswered, {}))
        then();
}

void Registry::whenAnswered(std::function<void()> then)
{
    if (m_failure)
        m_whenAnswered.push_back(std::move(then));
    else
        then();
}

} // namespace zelvanta::forms
