// What the window suites share: a registry of their own for each test, failures collected
// instead of shown, and small helpers.
#pragma once

#include "platform/forms/registry.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zelvanta::testing
{

// The program's version, as the build gives it.
inline const QString Version = QStringLiteral(ZELVANTA_VERSION);

inline QStringList toQt(const std::vector<std::string>& texts)
{
    QStringList out;
    for (const auto& t : texts)
        out << QString::fromStdString(t);
    return out;
}

inline std::vector<std::string> texts(std::initializer_list<const char*> list)
{
    return {list.begin(), list.end()};
}

// Lets the windows unloaded so far go, as the event loop would.
inline void flushUnloads()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The keys (Alt and a letter) that more than one control of a window claims, with their owners.
inline QStringList mnemonicClashes(const QWidget* window)
{
    QMap<QString, QStringList> owners;
    auto claim = [&owners](const QString& text, const QString& owner) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString()] << owner;
    };
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        claim(b->text(), b->objectName());
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        if (l->buddy())
            claim(l->text(), l->objectName());
    }
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (it->size() > 1) {
            QStringList names = *it;
            names.sort();
            clashes << it.key() + QStringLiteral(": ") + names.join(QStringLiteral(", "));
        }
    }
    return clashes;
}

// How dark a button's caption draws in the button's font at the given weight: the ink the caption
// adds to the bare button, as the screen shows it, whatever the font engine reports about the face.
inline double captionInk(QAbstractButton* button, bool bold)
{
    const QFont designed = button->font();
    const QString caption = button->text();
    auto ink = [button] {
        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const uchar* line = shot.constScanLine(y);
            for (int x = 0; x < shot.width(); ++x)
                sum += 255 - line[x];
        }
        return sum;
    };
    QFont f = designed;
    f.setBold(bold);
    button->setFont(f);
    const double withCaption = ink();
    button->setText(QString());
    const double bare = ink();
    button->setText(caption);
    button->setFont(designed);
    return withCaption - bare;
}

class WindowFixture
{
public:
    // A fresh registry; a message box is recorded in `messages` instead of opening.
    void startWindows()
    {
        messages.clear();
        windows = std::make_unique<forms::Registry>();
        whileMessageShows = nullptr;
        windows->setMessageHook([this](const QString&, const QString& text) {
            messages << text;
            if (whileMessageShows)
                whileMessageShows();
        });
    }
    void stopWindows()
    {
        windows.reset();
        flushUnloads();
    }
    // Plain windows that stand in for the real ones by name, so roads can be followed.
    void addStandIns(std::initializer_list<QString> names, forms::WindowGroup group)
    {
        for (const QString& name : names) {
            windows->add(name, group, [name](forms::Registry&) {
                auto* w = new QWidget;
                w->setObjectName(name);
                return w;
            });
        }
    }

    std::unique_ptr<forms::Registry> windows;
    QStringList messages;
    // What the window system does while a box is up: Windows activates the window under it as
    // the box closes, before the handler that failed has returned.
    std::function<void()> whileMessageShows;
};

} // namespace zelvanta::testing
