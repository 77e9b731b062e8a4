#include "errors.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>

namespace forms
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
    box.exec();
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

void showInformation(QWidget* parent, const QString& text)
{
    message(parent, QMessageBox::Information, text);
}

bool guarded(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        showError(parent, QString::fromStdString(e.what()));
    }
    return false;
}

} // namespace forms
