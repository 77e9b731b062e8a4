#include "platform/forms/errors.h"

#include "settings/choices.h"
#include "settings/messages.h"
#include "settings/roster.h"

#include <QDir>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QWidget>

#include <exception>

using namespace zelvanta::settings;

namespace zelvanta::forms
{

void showMessageBox(QWidget* parent, const QString& text)
{
    // A hidden parent would keep the box off screen; a box of its own is shown anyway.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zelvanta"), text, QMessageBox::Ok,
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

QString messageOf(const std::exception& e)
{
    const auto* failure = dynamic_cast<const HotSyncError*>(&e);
    if (!failure)
        return QString::fromStdString(e.what());
    auto tr = [](const char* text) {
        return QCoreApplication::translate(MessageContext, text).toStdString();
    };
    // What failed, then why, then the file and the library's own words, each on its own.
    QString text = QString::fromStdString(tr(operationSentence(failure->operation())));
    const bool own = failure->reason() == Reason::LibraryFailed && !failure->detail().empty();
    if (!own)
        text +=
            QLatin1Char(' ') +
            QString::fromStdString(fill(tr(reasonSentence(failure->reason())), failure->args()));
    const auto* changed = dynamic_cast<const RosterChangedError*>(failure);
    if (changed && changed->reloaded())
        text += QStringLiteral("\n\n") + QString::fromStdString(tr(reloadedAdvice()));
    if (const auto* putBack = dynamic_cast<const WritesPutBackError*>(failure)) {
        std::string names;
        for (const std::string& name : putBack->stayChanged())
            names += (names.empty() ? "" : ", ") + name;
        text += QStringLiteral("\n\n") +
                QString::fromStdString(fill(tr(putBackSentence(!names.empty())),
                                            {std::to_string(putBack->saved()), names}));
    }
    if (!failure->path().empty())
        text += QStringLiteral("\n\n") +
                QDir::toNativeSeparators(QString::fromStdString(failure->path()));
    if (!failure->detail().empty())
        text += (failure->path().empty() ? QStringLiteral("\n\n") : QStringLiteral("\n")) +
                QString::fromStdString(failure->detail());
    return text;
}

} // namespace zelvanta::forms
