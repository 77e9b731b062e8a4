/*
 * Qt Test suite for the FrmInfo window, driven through the window registry of WindowFixture and a
 * RecordingLibrary that scripts conduits and records every call made to it. Before each test, init
 * empties the library's conduits, calls and failure hook, starts the windows and registers the
 * detail windows against that library. Tests open the window through open(), then read the per-row
 * labels, which are named array_row such as "LblPermActn_0", for text, palette, layout,
 * accessibility and keys. Other tests check what unloading, showing a second time and a load that
 * throws leave behind.
 */
#include "detail/detail.h"
#include "detail/frminfo.h"
#include "platform/forms/controls.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "tests/support/form_state.h"
#include "tests/support/recording_library.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QtTest>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::settings;
using namespace zelvanta::forms;
using namespace zelvanta::detail;

namespace
{

} // namespace

class TstFrmInfo : public QObject, WindowFixture
{
    Q_OBJECT

    RecordingLibrary lib;

    // The conduits go into the library before show, because loading the window reads them. The
    // calls are cleared afterwards, so later checks see only what happened after opening. The
    // result is null if show returns something other than a FrmInfo.
    FrmInfo* open(std::vector<ScriptedConduit> conduits)
    {
        lib.conduits = std::move(conduits);
        auto* w = qobject_cast<FrmInfo*>(windows->show(window::FrmInfo));
        lib.clearCalls();
        return w;
    }
    // Null once the window has been unloaded, so every helper below checks it first.
    FrmInfo* info() { return windows->find<FrmInfo>(window::FrmInfo); }
    template <class T = QWidget> T* control(const QString& name)
    {
        // Looks the child up by object name and gives nullptr when no window is loaded.
        return info() ? info()->findChild<T*>(name) : nullptr;
    }
    // text("LblPermActn", 1) reads the label "LblPermActn_1". A missing label yields "<no label>",
    // so it can never pass for an empty label's QString().
    QString text(const char* array, int row)
    {
        auto* l = control<QLabel>(QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(row));
        return l ? l->text() : QStringLiteral("<no label>");
    }

private Q_SLOTS:
    // Runs once before all test functions, unlike init, which runs before each one.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zelvanta"));
        QCoreApplication::setApplicationVersion(QStringLiteral(ZELVANTA_VERSION));
        forms::installFontSubstitutes();
    }

    // The library is reset before the windows start, so the failWhen hook from
    // failedLoadLeavesNothing cannot break the next load.
    void init()
    {
        lib.conduits.clear();
        lib.clearCalls();
        lib.failWhen = nullptr;
        startWindows();
        registerDetailWindows(*windows, lib);
    }

    void cleanup() { stopWindows(); }

    // Codes 0 to 3 read "Synchronize", "PC overwrite handheld", "Handheld overwrite PC" and "Don't
    // synchronize". Anything else, such as 7, 9, -2 or an unset -1, shows empty. A next-sync of -1
    // repeats the permanent text: permanent 2 with next -1 shows "Handheld overwrite PC" twice.
    void actionTexts_data()
    {
        QTest::addColumn<int>("permanent");
        QTest::addColumn<int>("next");
        QTest::addColumn<QString>("permanentText");
        QTest::addColumn<QString>("nextText");

        QTest::newRow("permanent 3, nothing pending") << 3 << -1 << "Don't synchronize"
                                                      << "Don't synchronize";
        QTest::newRow("permanent 0, next-sync 1") << 0 << 1 << "Synchronize"
                                                  << "PC overwrite handheld";
        QTest::newRow("permanent 2, nothing pending") << 2 << -1 << "Handheld overwrite PC"
                                                      << "Handheld overwrite PC";
        QTest::newRow("permanent 1, next-sync 3") << 1 << 3 << "PC overwrite handheld"
                                                  << "Don't synchronize";
        QTest::newRow("permanent unset, next-sync 2") << -1 << 2 << ""
                                                      << "Handheld overwrite PC";
        QTest::newRow("both unset") << -1 << -1 << ""
                                    << "";
        QTest::newRow("permanent out of range, nothing pending") << 7 << -1 << ""
                                                                 << "";
        QTest::newRow("next-sync out of range") << 0 << 9 << "Synchronize"
                                                << "";
        QTest::newRow("negative out of range") << -2 << 0 << ""
                                               << "Synchronize";
    }

    void actionTexts()
    {
        QFETCH(int, permanent);
        QFETCH(int, next);
        QFETCH(QString, permanentText);
        QFETCH(QString, nextText);

        // The case sits in the second row, so stacked labels are what gets checked.
        open({{"memo", "Memo", 0, 3}, {"Todo", "Tasks", permanent, next}});
        // Names are padded to 15 characters: "MemoPad" plus 8 spaces. The creator "memo" shows
        // "MemoPad" rather than the conduit's name "Memo".
        QCOMPARE(text("LblCndtName", 0), QStringLiteral("MemoPad        "));
        QCOMPARE(text("LblPermActn", 0), QStringLiteral("Synchronize"));
        QCOMPARE(text("LblTempActn", 0), QStringLiteral("Don't synchronize"));
        // A creator ID that differs only in case is not "todo": the conduit's own name shows.
        QCOMPARE(text("LblCndtName", 1), QStringLiteral("Tasks          "));
        QCOMPARE(text("LblPermActn", 1), permanentText);
        QCOMPARE(text("LblTempActn", 1), nextText);
        // Opening only reads settings; any write would land in writeTexts.
        QVERIFY(lib.writeTexts().empty());
    }

    // The cells keep the highlight-text background whatever the theme, with text that reads on it.
    void cellsReadableUnderEveryTheme_data()
    {
        // Each row pairs a theme with the text colour expected in the action cells. Where
        // windowText would vanish on the cell background, as with 0xfcfcfc on 0xfcfcfc, black is
        // expected instead.
        QTest::addColumn<QColor>("windowText");
        QTest::addColumn<QColor>("highlightedText");
        QTest::addColumn<QColor>("cellText");
        QTest::newRow("light") << QColor(Qt::black) << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark, light cells")
            << QColor(0xfc, 0xfc, 0xfc) << QColor(0xfc, 0xfc, 0xfc) << QColor(Qt::black);
        QTest::newRow("dark, dark cells")
            << QColor(0xfc, 0xfc, 0xfc) << QColor(0x23, 0x26, 0x29) << QColor(0xfc, 0xfc, 0xfc);
        QTest::newRow("navy text on white")
            << QColor(0, 0, 128) << QColor(Qt::white) << QColor(0, 0, 128);
    }
    void cellsReadableUnderEveryTheme()
    {
        QFETCH(QColor, windowText);
        QFETCH(QColor, highlightedText);
        QFETCH(QColor, cellText);
        // The application palette is saved here and restored at the end, so later tests see the
        // default theme.
        const QPalette before = QApplication::palette();
        QPalette theme = before;
        theme.setColor(QPalette::WindowText, windowText);
        theme.setColor(QPalette::HighlightedText, highlightedText);
        QApplication::setPalette(theme);
        open(numberedConduits(2, 0));
        for (const char* cell : {"LblPermActn_0", "LblTempActn_1"}) {
            const QPalette p = control<QLabel>(QLatin1String(cell))->palette();
            QCOMPARE(p.color(QPalette::Window), highlightedText);
            QCOMPARE(p.color(QPalette::WindowText), cellText);
        }
        // Name cells get no cell background, so they keep the theme's own window text colour.
        QCOMPARE(
            control<QLabel>(QStringLiteral("LblCndtName_1"))->palette().color(QPalette::WindowText),
            windowText);
        QApplication::setPalette(before);
    }

    void rowsLookLikeTheFirst()
    {
        open(numberedConduits(3, 0));
        const QColor cell = QApplication::palette().color(QPalette::HighlightedText);
        for (int row = 0; row < 3; ++row) {
            for (const char* array : {"LblCndtName", "LblPermActn", "LblTempActn"}) {
                auto* l =
                    control<QLabel>(QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(row));
                QVERIFY(l);
                QVERIFY(l->isVisible());
                QCOMPARE(l->textFormat(), Qt::PlainText);
            }
            for (const char* array : {"LblPermActn", "LblTempActn"}) {
                auto* l =
                    control<QLabel>(QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(row));
                QVERIFY(l->autoFillBackground());
                QCOMPARE(l->palette().color(QPalette::Window), cell);
            }
        }
        // 100 twips between rows: 480 + 2 * (255 + 100).
        QCOMPARE(forms::designed(control(QStringLiteral("LblTempActn_2"))).top, 1190);
        QCOMPARE(forms::designed(control(QStringLiteral("LblTempActn_2"))).left, 3840);
        QVERIFY(!control(QStringLiteral("LblCndtName_3")));
        QCOMPARE(info()->windowTitle(), QStringLiteral("Information"));
    }

    void noConduitsLeaveTheFirstRowEmpty()
    {
        FrmInfo* w = open({});
        // With no conduits, row 0 still exists with empty labels, since text() returns QString()
        // and not "<no label>", and no row 1 is built.
        QCOMPARE(conduitCount(*w), 0);
        for (const char* array : {"LblCndtName", "LblPermActn", "LblTempActn"})
            QCOMPARE(text(array, 0), QString());
        QVERIFY(!control(QStringLiteral("LblCndtName_1")));
    }

    // Esc is OK; Enter too, from anywhere but About. The window opens with OK focused.
    void keys_data()
    {
        // loadedAfter is the loaded window names joined by spaces. Empty means FrmInfo unloaded;
        // "FrmAbout FrmInfo" means About opened and Info stayed loaded.
        QTest::addColumn<QString>("focus"); // empty: as opened
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("loadedAfter");
        QTest::newRow("Enter as opened") << "" << int(Qt::Key_Return) << "";
        QTest::newRow("Esc") << "btnAbout" << int(Qt::Key_Escape) << "";
        QTest::newRow("Enter on OK") << "btnOK" << int(Qt::Key_Return) << "";
        QTest::newRow("Enter on About") << "btnAbout" << int(Qt::Key_Return) << "FrmAbout FrmInfo";
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, loadedAfter);
        FrmInfo* w = open(numberedConduits(1));
        QWidget* target = control(focus);
        // The window must be active before focusWidget reports which control the window opened
        // with.
        if (focus.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowActive(w));
            target = QApplication::focusWidget();
            QCOMPARE(target, control(QStringLiteral("btnOK")));
        } else {
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(windows->loaded().join(u' '), loadedAfter);
    }

    // Read aloud, a row is one conduit with its two actions; its name tells it apart.
    void rowsReadAsOneConduit()
    {
        open({{"upm1", "Upper Memo Conduit One", 0, 1}});
        // The accessible name uses the 15-character name, "Upper Memo Cond", while the full
        // conduit name goes into the description.
        QCOMPARE(control(QStringLiteral("LblCndtName_0"))->accessibleName(),
                 QStringLiteral("Upper Memo Cond: Permanent Synchronize, Next Synchronization PC "
                                "overwrite handheld"));
        QCOMPARE(control(QStringLiteral("LblCndtName_0"))->accessibleDescription(),
                 QStringLiteral("Upper Memo Conduit One"));
        QCOMPARE(control(QStringLiteral("LblTempActn_0"))->accessibleName(),
                 QStringLiteral("Upper Memo Cond, Next Synchronization: PC overwrite handheld"));
    }

    void okAndCloseBoxUnload_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("OK") << false;
        QTest::newRow("close box") << true;
    }

    void okAndCloseBoxUnload()
    {
        QFETCH(bool, closeBox);
        FrmInfo* w = open(numberedConduits(1));
        windows->show(window::FrmAbout);
        if (closeBox) {
            QCloseEvent e;
            // Marking the close event spontaneous makes it look like the user clicking the close
            // box rather than a programmatic close.
            QSpontaneKeyEvent::setSpontaneous(&e);
            QApplication::sendEvent(w, &e);
        } else {
            QTest::mouseClick(control<QPushButton>(QStringLiteral("btnOK")), Qt::LeftButton);
        }
        QVERIFY(!w->isVisible());
        // Only FrmInfo unloads; the FrmAbout opened beforehand stays loaded.
        QCOMPARE(windows->loaded(), QStringList{window::FrmAbout});
        QVERIFY(lib.writeTexts().empty());

        // The next opening reads the settings again.
        lib.conduit("c000").permanent = 3;
        flushUnloads();
        open(lib.conduits);
        QCOMPARE(text("LblPermActn", 0), QStringLiteral("Don't synchronize"));
    }

    void showingAgainOnlyBringsForward()
    {
        FrmInfo* w = open(numberedConduits(2));
        lib.conduit("c000").permanent = 3;
        // A second show returns the same window, reads nothing from the library and leaves the old
        // text, "Synchronize", in place.
        QCOMPARE(windows->show(window::FrmInfo), w);
        QVERIFY(lib.callTexts().empty());
        QCOMPARE(text("LblPermActn", 0), QStringLiteral("Synchronize"));
    }

    void aboutShowsTheAboutWindow()
    {
        open(numberedConduits(1));
        QTest::mouseClick(control<QPushButton>(QStringLiteral("btnAbout")), Qt::LeftButton);
        QWidget* about = windows->find(window::FrmAbout);
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QVERIFY(info()->isVisible());
    }

    void failedLoadLeavesNothing()
    {
        lib.conduits = numberedConduits(3);
        // Reading the third conduit's permanent action fails, so the load breaks partway through
        // the rows.
        lib.failWhen = [](const RecordedCall& c) { return c.text() == "ReadPermanent(&c002)"; };
        QVERIFY_THROWS_EXCEPTION(zelvanta::settings::HotSyncError, windows->show(window::FrmInfo));
        QVERIFY(!windows->find(window::FrmInfo));
        flushUnloads();
        // After pending unloads are flushed, no half-built FrmInfo may survive as a top-level
        // widget.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != window::FrmInfo);
    }
};

QTEST_MAIN(TstFrmInfo)
#include "tst_frminfo.moc"
