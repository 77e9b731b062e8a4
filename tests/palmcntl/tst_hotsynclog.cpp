/*
 * Checks that asking the HotSync API to show the log opens it in one read-only plain-text window,
 * reuses that window with fresh text, shows a non-modal notice when the log file is missing, and
 * reports failures as HotSyncError naming the file. Each test builds a PalmCntlLibrary over a
 * config path in the shared temporary folder and declares the library's windows in a
 * forms::Registry. It then calls ShowLog through showLog and finds what appeared by scanning Qt's
 * top-level widgets. The log file sits beside the config, and each test writes, replaces or
 * removes it before use, so initTestCase must have made the folder first.
 */
#include "platform/forms/registry.h"
#include "platform/library.h"
#include "platform/palmcntl/palmcntl.h"
#include "settings/hotsync.h"
#include "settings/hotsync_error.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

namespace
{

// Returns the last visible QPlainTextEdit among all top-level widgets, or null when none is shown.
// Hidden views are skipped, so a closed or deleted log window counts as gone.
QPlainTextEdit* logWindow()
{
    QPlainTextEdit* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<QPlainTextEdit*>(w); view && view->isVisible())
            found = view;
    }
    return found;
}

} // namespace

// Each slot runs against the one log path below and leaves it removed or rewritten for the next.
class TestHotSyncLog : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; both the config and the log paths sit in its hotsync
    // subfolder.
    QTemporaryDir dir;
    QString config() const { return dir.filePath(QStringLiteral("hotsync/hotsync.db")); }
    QString log() const { return dir.filePath(QStringLiteral("hotsync/hotsync.log")); }

    // A new HotSyncApi object is made for every call, so a window that is found again on the next
    // call is kept by the library or the registry, not by this object.
    void showLog(PalmCntlLibrary& library)
    {
        auto api = library.create(LibraryClass::HotSyncApi);
        ShowLog(*api, 0);
    }

private Q_SLOTS:
    // Runs once before every other slot; QFile cannot create the log until this subfolder exists.
    void initTestCase() { QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("hotsync")))); }

    void showsTheLogReadOnlyInOneWindow()
    {
        QFile f(log());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The conduit text holds markup-like characters, and the check below expects them
        // verbatim, so the view must not render the text as rich text.
        f.write("2026-12-13T08:00:00\tmemo\tSynchronize\tMemo Pad Conduit <b>x</b>\n");
        f.close();
        PalmCntlLibrary library(config());
        forms::Registry windows;
        // Declaring the library's windows is what puts the log window in the registry under a
        // name, checked and unloaded at the end.
        platform::declareLibraryWindows(library, windows);
        showLog(library);
        QPlainTextEdit* view = logWindow();
        QVERIFY(view);
        QCOMPARE(view->windowTitle(), QStringLiteral("HotSync Log"));
        QVERIFY(view->isReadOnly());
        QVERIFY(view->toPlainText().contains(QStringLiteral("Memo Pad Conduit <b>x</b>")));

        // Asked again after another HotSync: the same window, with the new text.
        QVERIFY(f.open(QIODevice::Append));
        f.write("2026-12-13T09:00:00\tdate\tDo nothing\tDatebook Conduit\n");
        f.close();
        showLog(library);
        // Pointer equality shows that the second call reused the first window instead of opening
        // another.
        QCOMPARE(logWindow(), view);
        QVERIFY(view->toPlainText().contains(QStringLiteral("Datebook Conduit")));
        // One of the program's windows by name, gone with them at Exit.
        QCOMPARE(windows.loaded(), QStringList{QStringLiteral("HotSyncLog")});
        windows.unloadAll();
        // unloadAll only schedules the deletion; delivering the pending DeferredDelete events
        // destroys the window now, so the scan below no longer finds it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!logWindow());
    }

    // The notice blocks nothing: the call returns with it up, and the tray stays in use.
    void saysWhenTheLogIsEmptyWithoutBlocking()
    {
        // With no log file at all, a notice is expected instead of a window.
        QFile::remove(log());
        PalmCntlLibrary library(config());
        forms::Registry windows;
        platform::declareLibraryWindows(library, windows);
        // The same scan as logWindow, but for visible message boxes.
        auto notice = [] {
            QMessageBox* found = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    found = box;
            }
            return found;
        };
        // A modal notice would hold the call until it is dismissed: dismiss it, so the test ends.
        QTimer::singleShot(0, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        showLog(library);
        QMessageBox* box = notice();
        QVERIFY(box);
        QCOMPARE(box->windowModality(), Qt::NonModal);
        // No modal widget may be active, so other windows still take input while the notice is up.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(box->text().contains(QStringLiteral("empty")), qPrintable(box->text()));
        QVERIFY(!logWindow());
        showLog(library); // asked again: the same notice
        QCOMPARE(notice(), box);
        // Closed so that no notice is left visible for the later tests.
        box->close();
    }

    void failuresNameTheFile()
    {
        PalmCntlLibrary silent(config());
        // This library has no windows declared and no presenter set, so the call must throw
        // instead of showing anything.
        QVERIFY_THROWS_EXCEPTION(HotSyncError, showLog(silent)); // nothing to present with

        QFile::remove(log());
        // mkpath turns the log path into a directory, so the path exists but cannot be read as a
        // log.
        QVERIFY(QDir().mkpath(log())); // a folder where the log should be
        PalmCntlLibrary library(config());
        // The presenter fails the test if it is reached: the error must come before anything is
        // presented.
        library.setLogPresenter([](const HotSyncLog&) { QFAIL("presented"); });
        try {
            showLog(library);
            QFAIL("no error");
        } catch (const HotSyncError& e) {
            const QString message = QString::fromStdString(e.what());
            QVERIFY2(message.contains(QStringLiteral("ShowLog")), qPrintable(message));
            // The path is expected in the platform's native form, as toNativeSeparators gives it.
            QVERIFY2(message.contains(QDir::toNativeSeparators(log())), qPrintable(message));
        }
        // The directory is removed so that later tests can create the log as a file again.
        QDir(log()).removeRecursively();
    }

    void notAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
    }

    // Something at the log's place that is not a file is reported at once: nothing waits for a
    // writer that never comes, nothing reads without end.
    void notAFile()
    {
        QFETCH(QString, kind);
        QFile::remove(log());
        // mkfifo with mode 0600 must return 0; the other row needs a platform with /dev/zero to
        // link to.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(log()).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), log()));
        PalmCntlLibrary library(config());
        library.setLogPresenter([](const HotSyncLog&) { QFAIL("presented"); });
        try {
            showLog(library);
            QFAIL("no error");
        } catch (const HotSyncError& e) {
            // reason() and path() let a caller tell the cause and the file apart without parsing
            // the message.
            QCOMPARE(e.reason(), Reason::LogUnreadable);
            QCOMPARE(QString::fromStdString(e.path()), QDir::toNativeSeparators(log()));
            QVERIFY2(QString::fromStdString(e.what()).contains("not a regular file"), e.what());
        }
        QFile::remove(log());
    }

    // A long log: its last part is shown, from the start of a line, with a note saying so.
    void longLogShowsItsEnd()
    {
        QFile f(log());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text;
        // Each line is 52 bytes: 45 before the number, 6 digits padded with zeros, and a newline.
        // 100000 lines give 5,200,000 bytes, above 4 << 20 = 4,194,304, and the last number is
        // 099999.
        for (int i = 0; i < 100000; ++i)
            text += QByteArray("2026-12-13T08:00:00\tmemo\tSynchronize\tConduit ") +
                    QByteArray::number(i).rightJustified(6, '0') + '\n';
        QCOMPARE(f.write(text), text.size());
        f.close();
        QVERIFY(text.size() > 4 << 20);
        PalmCntlLibrary library(config());
        forms::Registry windows;
        platform::declareLibraryWindows(library, windows);
        showLog(library);
        QPlainTextEdit* view = logWindow();
        QVERIFY(view);
        const QString shown = view->toPlainText();
        // The text may exceed one MiB (1 << 20 = 1,048,576) by at most 1000 characters, room for
        // the note, so about 20,000 of the 52-byte lines fit.
        QVERIFY2(shown.size() <= (1 << 20) + 1000, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.trimmed().endsWith(QStringLiteral("Conduit 099999")));
        const QStringList lines = shown.split('\n');
        // The note first, then whole lines only.
        QVERIFY2(lines.first().contains(QStringLiteral("last")), qPrintable(lines.first()));
        QVERIFY(lines.first().contains(QDir::toNativeSeparators(log())));
        const QString firstEntry = lines.at(1).isEmpty() ? lines.at(2) : lines.at(1);
        QVERIFY2(firstEntry.startsWith(QStringLiteral("2026-12-13T08:00:00\t")),
                 qPrintable(firstEntry));
        // Closing hides the view, so logWindow no longer finds it.
        view->close();
        QFile::remove(log());
    }
};

QTEST_MAIN(TestHotSyncLog)
#include "tst_hotsynclog.moc"
