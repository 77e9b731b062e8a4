#include "platform/palmcntl/logwindow.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>

namespace zelvanta::palmcntl
{

namespace
{

QString logTitle()
{
    return QCoreApplication::translate("HotSyncLog", "HotSync Log");
}

} // namespace

void presentLog(const HotSyncLog& log)
{
    const QString path = QDir::toNativeSeparators(log.path);
    if (log.text.trimmed().isEmpty() && log.omitted == 0) {
        // A notice that blocks nothing: the tray icon stays in use while it is up.
        static QPointer<QMessageBox> notice;
        if (!notice) {
            notice =
                new QMessageBox(QMessageBox::Information, logTitle(), QString(), QMessageBox::Ok);
            notice->setObjectName(QStringLiteral("HotSyncLogEmpty"));
            notice->setTextFormat(Qt::PlainText);
            notice->setWindowModality(Qt::NonModal);
            notice->setAttribute(Qt::WA_DeleteOnClose);
            notice->setAttribute(Qt::WA_QuitOnClose, false);
        }
        notice->setText(QCoreApplication::translate("HotSyncLog",
                                                    "The HotSync log is empty: no HotSync has "
                                                    "been recorded yet.\n\n%1")
                            .arg(path));
        notice->show();
        notice->raise();
        notice->activateWindow();
        return;
    }
    // One log window: asking again brings it forward with the current text.
    static QPointer<QPlainTextEdit> view;
    if (!view) {
        view = new QPlainTextEdit;
        view->setObjectName(QStringLiteral("HotSyncLog"));
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setAttribute(Qt::WA_QuitOnClose, false);
        view->setWindowTitle(logTitle());
        view->setWindowIcon(QApplication::windowIcon());
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->resize(640, 360);
    }
    QString text = log.text;
    if (log.omitted > 0) {
        const QLocale locale;
        text.prepend(QCoreApplication::translate(
                         "HotSyncLog", "Only the last %1 of the HotSync log (%2) are shown here; "
                                       "the whole log is in %3.")
                         .arg(locale.formattedDataSize(log.size - log.omitted),
                              locale.formattedDataSize(log.size), path) +
                     QStringLiteral("\n\n"));
    }
    view->setPlainText(text);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->show();
    view->raise();
    view->activateWindow();
}

} // namespace zelvanta::palmcntl
