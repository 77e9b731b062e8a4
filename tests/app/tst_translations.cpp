/*
 * Checks the German translation of the application's windows, tray menu and HotSync error
 * messages. initTestCase installs the German catalogue first, then registers the quick window and
 * the detail windows with the fixture's registry. eachWindow shows each window by its untranslated
 * name. Each caption test gathers pairs of object name and caption and passes them to clashes,
 * which uses mnemonic to find access keys that are used twice. failureMessages builds a
 * HotSyncError directly and compares it with the text messageOf makes from it.
 */
#include "detail/detail.h"
#include "platform/forms/errors.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "quick/simple.h"
#include "quick/traydec.h"
#include "settings/hotsync_error.h"
#include "tests/support/recording_library.h"
#include "tests/support/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTranslator>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::settings;
using namespace zelvanta::detail;
using namespace zelvanta::quick;
using namespace zelvanta::forms;

namespace
{

// The access key of a caption: the letter after a single '&'.
QChar mnemonic(const QString& caption)
{
    // The loop stops one character before the end, so a trailing '&' has no letter after it and
    // yields nothing. Example: "Ein&fach" gives 'f', while "A&&B" gives nothing because the
    // doubled '&' is a literal ampersand.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        // The letter is lowercased so that &F and &f count as the same key.
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        // Skips the second '&' of a literal pair so it is not read as the start of a mnemonic. For
        // example, "Save && &Quit" gives 'q'.
        ++i;
    }
    return {};
}

} // namespace

// Each window in German: every caption translated, and no two of its access keys alike.
class TestTranslations : public QObject, WindowFixture
{
    Q_OBJECT

    RecordingLibrary lib;
    QTranslator german;
    TrayDec::Shell shell{0};

    // Reports each caption whose key is already taken. The map keeps the latest name for each key,
    // so captions a, b and c that all use &f give "a and b share &f" and then "b and c share &f".
    static QStringList clashes(const QList<QPair<QString, QString>>& captions)
    {
        QMap<QChar, QString> seen;
        QStringList found;
        for (const auto& [name, caption] : captions) {
            const QChar key = mnemonic(caption);
            // Captions without an access key cannot clash and are left out.
            if (key.isNull())
                continue;
            if (seen.contains(key))
                found << QStringLiteral("%1 and %2 share &%3").arg(seen[key], name, key);
            seen.insert(key, name);
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zelvanta"));
        // Both checks stop the whole test case if the catalogue cannot be loaded or installed,
        // since every later comparison expects German text.
        QVERIFY(german.load(QStringLiteral(ZELVANTA_QM_DE)));
        QVERIFY(QCoreApplication::installTranslator(&german));
        lib.conduits = numberedConduits(3);
        startWindows();
        windows->add(window::Simple, WindowGroup::Main,
                     [this](Registry& w) { return new Simple(w, lib, shell); });
        registerDetailWindows(*windows, lib);
    }

    void cleanupTestCase() { stopWindows(); }

    void eachWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("quick window") << window::Simple << "Zelvanta - Einfach";
        QTest::newRow("Advanced") << window::FrmAdv << "Zelvanta - Erweitert";
        QTest::newRow("Information") << window::FrmInfo << "Informationen";
        QTest::newRow("About") << window::FrmAbout << "Über Zelvanta";
    }
    void eachWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        // Reached by its untranslated name, titled in German.
        QWidget* w = windows->show(window);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), title);
        QList<QPair<QString, QString>> captions;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            captions.append({b->objectName(), b->text()});
        // A label's access key only moves focus when the label has a buddy, so labels without one
        // are not counted.
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->buddy())
                captions.append({l->objectName(), l->text()});
        }
        // The clash list is built twice: once to test that it is empty, and once to print which
        // captions share a key.
        QVERIFY2(clashes(captions).isEmpty(),
                 qPrintable(clashes(captions).join(QLatin1Char('\n'))));
    }

    void trayMenu()
    {
        auto* s = windows->find<Simple>(window::Simple);
        QVERIFY(s);
        QList<QPair<QString, QString>> captions;
        // Separators have no caption and are skipped, so the six items counted below are the
        // menu's real entries.
        for (QAction* a : s->trayMenu()->actions()) {
            if (!a->isSeparator())
                captions.append({a->objectName(), a->text()});
        }
        QCOMPARE(captions.size(), 6);
        // The first item must read Ein&fach. The last item comes from the autostart module, and
        // its wording depends on the platform.
        QCOMPARE(captions.front().second, QStringLiteral("Ein&fach"));
        // The autostart module names its own item.
#ifdef Q_OS_WIN
        QCOMPARE(captions.back().second, QStringLiteral("Mit &Windows starten"));
#else
        QCOMPARE(captions.back().second, QStringLiteral("Mit dem &Desktop starten"));
#endif
        QVERIFY2(clashes(captions).isEmpty(),
                 qPrintable(clashes(captions).join(QLatin1Char('\n'))));
    }

    // A failure reaches a German user in German: what failed, why, then the file and the
    // library's own words as they are.
    void failureMessages_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("busy write")
            << int(Operation::WritePermanent) << int(Reason::Busy) << QStringList{"5"}
            << "Zelvanta konnte die dauerhafte Einstellung eines Conduits nicht speichern. Die "
               "HotSync-Konfiguration ist belegt: Ein anderes Programm hält sie seit mehr als 5 "
               "Sekunden gesperrt. Versuchen Sie es gleich noch einmal.\n\n/c/hotsync.db\n"
               "database is locked";
        // The argument "Memo %2" contains a placeholder of its own, and the expected text keeps it
        // as written. This means an argument that has already been filled in must not be
        // substituted again.
        QTest::newRow("conduit gone")
            << int(Operation::CreatorIdAt) << int(Reason::ConduitRemoved)
            << QStringList{"Memo %2", "memo"}
            << "Zelvanta konnte die Liste der installierten Conduits nicht lesen. Die "
               "HotSync-Conduits haben sich geändert, während dieses Fenster offen war: „Memo "
               "%2“ (memo) ist nicht mehr installiert.\n\n/c/hotsync.db\ndatabase is locked";
    }
    void failureMessages()
    {
        QFETCH(int, operation);
        QFETCH(int, reason);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // HotSyncError takes its arguments as std::string, so each QString is converted to UTF-8.
        std::vector<std::string> filled;
        for (const QString& a : args)
            filled.push_back(a.toStdString());
        HotSyncError e(Reason(reason), filled, "database is locked", "/c/hotsync.db");
        // The operation is set after construction. The expected text starts with the operation's
        // sentence, then the reason's sentence, then a blank line, the file and the library's
        // message.
        e.setOperation(Operation(operation));
        // The file as the platform writes paths (backslashes on Windows).
        expected.replace(QStringLiteral("/c/hotsync.db"),
                         QDir::toNativeSeparators(QStringLiteral("/c/hotsync.db")));
        QCOMPARE(forms::messageOf(e), expected);
    }
};

// QTEST_MAIN creates a QApplication here because the test uses widgets.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
