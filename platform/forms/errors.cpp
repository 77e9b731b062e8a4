#include "platform/forms/errors.h"

#include "settings/choices.h"
#include "settings/messages.h"
#include "settings/roster.h"

#include <QDir>

#include <QCoreApplication>
#include <QWidget>

#include <exception>

using namespace zelvanta::settings;

namespace zelvanta::forms
{

FailureBox::FailureBox(QWidget* parent, const QString& text)
    // A hidden parent would keep the box off screen; a box of its own is shown anyway.
    : QMessageBox(QMessageBox::Warning, QStringLiteral("Zelvanta"), text, QMessageBox::Ok,
                  parent && parent->isVisible() ? parent : nullptr),
      m_told{text}
{
    setObjectName(QStringLiteral("FailureBox"));
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    // Only the window the message is about is blocked: the tray icon and the other windows go
    // on working.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::NonModal);
}

void FailureBox::add(const QString& text)
{
    if (m_told.size() < MaxTold && !m_told.contains(text))
        m_told << text;
    else
        ++m_more;
    // Once per turn of the event loop, however many come in it.
    if (!m_updateQueued) {
        m_updateQueued = true;
        QMetaObject::invokeMethod(this, &FailureBox::update, Qt::QueuedConnection);
    }
}

void FailureBox::update()
{
    m_updateQueued = false;
    QString text = m_told.join(QStringLiteral("\n\n"));
    if (m_more > 0)
        text += QStringLiteral("\n\n") +
                QCoreApplication::translate("FailureBox",
                                            "More failures while this message was open: %1.")
                    .arg(m_more);
    setText(text);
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
