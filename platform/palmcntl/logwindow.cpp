#include "platform/palmcntl/logwindow.h"

#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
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

void declareLogWindows(forms::Registry& windows)
{
    using forms::WindowGroup;
    windows.add(window::HotSyncLog, WindowGroup::Library, [](forms::Registry&) {
        auto* view = new QPlainTextEdit;
        view->setObjectName(window::HotSyncLog);
        // Both windows delete themselves when closed, and closing one never quits the application.
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setAttribute(Qt::WA_QuitOnClose, false);
        view->setWindowTitle(logTitle());
        view->setWindowIcon(QApplication::windowIcon());
        view->setReadOnly(true);
        // No wrapping and a fixed-width font: each log line stays on one row.
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->resize(640, 360);
        return view;
    });
    windows.add(window::HotSyncLogEmpty, WindowGroup::Library, [](forms::Registry&) {
        auto* notice =
            new QMessageBox(QMessageBox::Information, logTitle(), QString(), QMessageBox::Ok);
        notice->setObjectName(window::HotSyncLogEmpty);
        notice->setTextFormat(Qt::PlainText);
        // A notice that blocks nothing: the tray icon stays in use while it is up.
        notice->setWindowModality(Qt::NonModal);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setAttribute(Qt::WA_QuitOnClose, false);
        return notice;
    });
}

void presentLog(forms::Registry& windows, const HotSyncLog& log)
{
    const QString path = QDir::toNativeSeparators(log.path);
    // Whitespace alone counts as empty, but only when nothing was cut off: a tail that happens to
    // be blank still opens the log view with its header.
    if (log.text.trimmed().isEmpty() && log.omitted == 0) {
        auto* notice = qobject_cast<QMessageBox*>(windows.load(window::HotSyncLogEmpty));
        notice->setText(QCoreApplication::translate("HotSyncLog",
                                                    "The HotSync log is empty: no HotSync has "
                                                    "been recorded yet.\n\n%1")
                            .arg(path));
        forms::bringForward(notice);
        return;
    }
    auto* view = qobject_cast<QPlainTextEdit*>(windows.load(window::HotSyncLog));
    QString text = log.text;
    // For example, with size 5,000,000 and omitted 3,950,000 the header reports the 1,050,000
    // bytes shown out of 5,000,000 and names the file.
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
    // Lines are appended at the end of the log, so scrolling to the bottom brings the newest
    // HotSync into view.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    forms::bringForward(view);
}

} // namespace zelvanta::palmcntl
