// What the window suites share: a registry of their own for each test, failure boxes answered
// as they come up and their texts collected, and small helpers.
#pragma once

#include "platform/forms/errors.h"
#include "platform/forms/registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QPushButton>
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

// Answers every failure box of the program as soon as it is up, as a person would, once `told`
// has its text: the handler that failed goes on as it does once the user has answered.
class FailureAnswerer : public QObject
{
public:
    explicit FailureAnswerer(std::function<void(const QString&)> told) : m_told(std::move(told))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The last step of a show: the box is up and its show has nothing left to do.
        if (e->type() == QEvent::ShowToParent) {
            if (auto* box = qobject_cast<forms::FailureBox*>(watched)) {
                m_told(box->text());
                box->button(QMessageBox::Ok)->click();
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void(const QString&)> m_told;
};

class WindowFixture
{
public:
    // A fresh registry; a failure box is answered as it comes up, its text kept in `messages`.
    void startWindows()
    {
        messages.clear();
        windows = std::make_unique<forms::Registry>();
        whileMessageShows = nullptr;
        m_answerer = std::make_unique<FailureAnswerer>([this](const QString& text) {
            messages << text;
            if (whileMessageShows)
                whileMessageShows();
        });
    }
    // Failure boxes stay up until the test answers them.
    void letMessagesWait() { m_answerer.reset(); }
    void stopWindows()
    {
        m_answerer.reset();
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

private:
    std::unique_ptr<FailureAnswerer> m_answerer;
};

} // namespace zelvanta::testing
