#include "platform/forms/registry.h"

#include "platform/forms/form.h"

#include <QCoreApplication>

namespace zelvanta::forms
{

namespace
{

struct Registry {
    std::map<QString, WindowFactory> factories;
    std::map<QString, QPointer<QWidget>> loaded;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerWindow(const QString& name, WindowFactory factory)
{
    registry().factories[name] = std::move(factory);
}

void clearRegistry()
{
    for (const QString& name : loadedWindows())
        unload(name);
    registry().factories.clear();
}

QWidget* find(const QString& name)
{
    const auto it = registry().loaded.find(name);
    return it == registry().loaded.end() ? nullptr : it->second.data();
}

bool isLoaded(const QString& name)
{
    return find(name) != nullptr;
}

QWidget* load(const QString& name)
{
    if (QWidget* w = find(name))
        return w;
    const auto f = registry().factories.find(name);
    if (f == registry().factories.end())
        return nullptr;
    // A load that throws leaves nothing loaded: the window deletes itself as it unwinds.
    QWidget* w = f->second();
    registry().loaded[name] = w;
    return w;
}

QWidget* show(const QString& name)
{
    QWidget* w = load(name);
    if (!w)
        return nullptr;
    bringForward(w);
    return w;
}

void hide(const QString& name)
{
    if (QWidget* w = find(name))
        w->hide();
}

void unload(const QString& name)
{
    QWidget* w = find(name);
    registry().loaded.erase(name);
    if (!w)
        return;
    w->hide();
    // Later, not now: the window may be unloading itself from one of its own handlers.
    w->deleteLater();
}

QStringList loadedWindows()
{
    QStringList names;
    for (const auto& [name, w] : registry().loaded) {
        if (w)
            names << name;
    }
    return names;
}

} // namespace zelvanta::forms
