#include "platform/forms/errors.h"

#include "settings/hotsync_error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QWidget>

#include <exception>

using namespace zelvanta::settings;

namespace zelvanta::forms
{

namespace
{

MessageHook& hook()
{
    static MessageHook h;
    return h;
}

void message(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    const QString title = QStringLiteral("Zelvanta");
    if (hook()) {
        hook()(title, text);
        return;
    }
    // A hidden parent would keep the box off screen; a box of its own is shown anyway.
    QMessageBox box(icon, title, text, QMessageBox::Ok,
                    parent && parent->isVisible() ? parent : nullptr);
    box.setTextFormat(Qt::PlainText);
    // The caller waits for the answer, but only the window the message is about is blocked:
    // the tray icon and the other windows go on working.
    box.setWindowModality(box.parentWidget() ? Qt::WindowModal : Qt::NonModal);
    QEventLoop answered;
    QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    answered.exec();
}

} // namespace

void setMessageHook(MessageHook h)
{
    hook() = std::move(h);
}

void showError(QWidget* parent, const QString& text)
{
    message(parent, QMessageBox::Warning, text);
}

QString messageOf(const std::exception& e)
{
    // What failed in the user's words first, then the library's own message.
    const auto* failure = dynamic_cast<const zelvanta::settings::HotSyncError*>(&e);
    const QString what = QString::fromStdString(e.what());
    if (!failure || failure->summary().empty())
        return what;
    return QString::fromStdString(failure->summary()) + QStringLiteral("\n\n") + what;
}

bool guarded(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        showError(parent, messageOf(e));
    }
    return false;
}

} // namespace zelvanta::forms
