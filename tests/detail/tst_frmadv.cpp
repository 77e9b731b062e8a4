/*
 * Tests the Advanced window, which lists one row per conduit from `RecordingLibrary`. Each row has
 * a label, a four-entry action list and a default box, and the window also has buttons that set
 * every row at once, OK, Cancel, Simple and Info. Each test scripts `lib.conduits` with stored
 * permanent and next-sync actions before the window loads. It then checks which entry each list
 * selects and which library calls are recorded, as text such as "WriteNextSync(&memo, 0)". `open`
 * clears the calls made while loading, so later checks see only what the test itself caused. Other
 * tests cover conduits that change while the window is open, failed writes and loads, keyboard
 * order and layout.
 */
#include "detail/detail.h"
#include "detail/frmadv.h"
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
#include <QComboBox>
#include <QLabel>
#include <QtTest>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::settings;
using namespace zelvanta::forms;
using namespace zelvanta::detail;

namespace
{

// The text `Label4` shows after "overwrite handheld"; `bulkButtons` and `failedOkKeepsTheChoices`
// compare against these two texts.
const QString HandheldWarning =
    QStringLiteral("Warning!\nAll the data on your HANDHELD will be overwritten!!");
const QString DesktopWarning =
    QStringLiteral("Warning!\nAll the data on your DESKTOP will be overwritten!!");

} // namespace

class TstFrmAdv : public QObject, WindowFixture
{
    Q_OBJECT

    RecordingLibrary lib;

    // The conduits must be in place before `show`, because the window reads them while loading.
    // Clearing afterwards keeps the loading calls out of later checks.
    FrmAdv* open(std::vector<ScriptedConduit> conduits)
    {
        lib.conduits = std::move(conduits);
        auto* w = qobject_cast<FrmAdv*>(windows->show(window::FrmAdv));
        lib.clearCalls();
        return w;
    }
    // Null once the window has been unloaded, which makes every `control` lookup null as well.
    FrmAdv* adv() { return windows->find<FrmAdv>(window::FrmAdv); }
    template <class T> T* control(const QString& name)
    {
        return adv() ? adv()->findChild<T*>(name) : nullptr;
    }
    // Row controls carry their row index in their names (`Combo1_0`, `Combo1_1`, ...); the lookup
    // is null past the last row.
    QComboBox* combo(int row) { return control<QComboBox>(QStringLiteral("Combo1_%1").arg(row)); }
    QCheckBox* check(int row) { return control<QCheckBox>(QStringLiteral("Check1_%1").arg(row)); }
    QString warning() { return control<QLabel>(QStringLiteral("Label4"))->text(); }
    // A missing button fails the test and names the button, instead of clicking a null pointer.
    void click(const QString& button)
    {
        auto* b = control<QAbstractButton>(button);
        QVERIFY2(b, qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zelvanta"));
        QCoreApplication::setApplicationVersion(QStringLiteral(ZELVANTA_VERSION));
        forms::installFontSubstitutes();
    }

    void init()
    {
        lib.conduits.clear();
        lib.clearCalls();
        // Cleared so that a failure scripted in one test cannot fire in the next.
        lib.failWhen = nullptr;
        startWindows();
        registerDetailWindows(*windows, lib);
        // The quick window stands in as a plain window reached by the same name.
        addStandIns({window::Simple}, WindowGroup::Main);
    }

    void cleanup() { stopWindows(); }

    void loadSelection_data()
    {
        QTest::addColumn<int>("permanent");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("shown");

        // How the selection is chosen: a next-sync value from 0 to 3 wins over the permanent one.
        // With next-sync at -1 the permanent value is used, and with both unset the list shows 0.
        // An out-of-range value gives -1 and empty text: permanent 7 gives -1, and so does
        // next-sync 9 even over a valid permanent 0. A valid next-sync 2 over permanent -4 still
        // gives 2.
        QTest::newRow("permanent 2, nothing pending")
            << 2 << -1 << 2 << "Handheld overwrites Desktop";
        QTest::newRow("both unset") << -1 << -1 << 0 << "Synchronize";
        QTest::newRow("next-sync overrides permanent")
            << 3 << 1 << 1 << "Desktop overwrites Handheld";
        QTest::newRow("next-sync over unset permanent") << -1 << 3 << 3 << "Do nothing";
        QTest::newRow("next-sync 0 over permanent 3") << 3 << 0 << 0 << "Synchronize";
        QTest::newRow("permanent out of range") << 7 << -1 << -1 << "";
        QTest::newRow("next-sync out of range") << 0 << 9 << -1 << "";
        QTest::newRow("pending over out-of-range permanent")
            << -4 << 2 << 2 << "Handheld overwrites Desktop";
    }

    void loadSelection()
    {
        QFETCH(int, permanent);
        QFETCH(int, next);
        QFETCH(int, entry);
        QFETCH(QString, shown);

        // The case sits in the second row, so a stacked list is what gets checked.
        lib.conduits = {{"memo", "Memo", 1, -1}, {"date", "Calendar", permanent, next}};
        QVERIFY(windows->show(window::FrmAdv));

        // The first row, with permanent 1 and nothing pending, shows entry 1. This confirms the
        // stacked second row is read apart from the first.
        QCOMPARE(combo(0)->currentIndex(), 1);
        QCOMPARE(combo(1)->currentIndex(), entry);
        QCOMPARE(combo(1)->currentText(), shown);
        // The label shows "Date Book" padded with trailing spaces, not the scripted name
        // "Calendar".
        QCOMPARE(control<QLabel>(QStringLiteral("Label1_1"))->text(),
                 QStringLiteral("Date Book      "));
        // Loading the window writes nothing.
        QVERIFY(lib.writeTexts().empty());
    }

    void stackedRowsLookLikeTheFirst()
    {
        open(numberedConduits(3));
        const QStringList entries{
            QStringLiteral("Synchronize"), QStringLiteral("Desktop overwrites Handheld"),
            QStringLiteral("Handheld overwrites Desktop"), QStringLiteral("Do nothing")};
        for (int row = 0; row < 3; ++row) {
            QComboBox* c = combo(row);
            QVERIFY(c);
            QVERIFY(!c->isEditable());
            QStringList items;
            for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
            QCOMPARE(items, entries);
            auto* label = control<QLabel>(QStringLiteral("Label1_%1").arg(row));
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            QVERIFY(!check(row)->isChecked());
        }
        // 100 twips between rows: 645 + 2 * (315 + 100).
        QCOMPARE(forms::designed(control<QLabel>(QStringLiteral("Label1_2"))).top, 1475);
        // Lists and boxes sit 45 twips above their row's label: 1430 against 1475.
        QCOMPARE(forms::designed(combo(2)).top, 1430);
        QCOMPARE(forms::designed(check(2)).top, 1430);
        // Exactly three rows are built for three conduits.
        QVERIFY(!combo(3));
    }

    void noConduitsKeepTheDesignedRow()
    {
        // With no conduits the designed first row stays, with an empty label and no selection, and
        // no second row is built.
        FrmAdv* w = open({});
        QCOMPARE(conduitCount(*w), 0);
        QCOMPARE(control<QLabel>(QStringLiteral("Label1_0"))->text(), QString());
        QCOMPARE(combo(0)->currentIndex(), -1);
        QVERIFY(!combo(1));
        // Setting every row on an empty list selects nothing.
        click(QStringLiteral("BtnSync"));
        QCOMPARE(combo(0)->currentIndex(), -1);
        // OK with no conduits shows no message, writes nothing and closes the window.
        click(QStringLiteral("BtnOK"));
        QVERIFY(messages.isEmpty());
        QVERIFY(lib.writeTexts().empty());
        QVERIFY(!windows->find(window::FrmAdv));
    }

    void bulkButtons_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("warning");

        // The bulk buttons set every list: `BtnSync` to 0, `btnRstrHH` to 1, `BtnRstrPC` to 2,
        // `BtnNoth` to 3. The warning is whatever the second click leaves: the two overwrite
        // buttons set their own text, and the other two clear it.
        QTest::newRow("sync all clears the handheld warning") << "btnRstrHH"
                                                              << "BtnSync" << 0 << QString();
        QTest::newRow("do nothing clears the desktop warning") << "BtnRstrPC"
                                                               << "BtnNoth" << 3 << QString();
        QTest::newRow("overwrite handheld warns") << "BtnSync"
                                                  << "btnRstrHH" << 1 << HandheldWarning;
        QTest::newRow("overwrite desktop replaces the handheld warning")
            << "btnRstrHH"
            << "BtnRstrPC" << 2 << DesktopWarning;
    }

    void bulkButtons()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(int, entry);
        QFETCH(QString, warning);

        // The rows load as 0, -1 (permanent 7 is out of range) and 2 (pending). After the clicks
        // they all show the same entry regardless.
        open({{"memo", "", 0, -1}, {"date", "", 7, -1}, {"todo", "", 3, 2}});
        click(first);
        click(then);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(combo(row)->currentIndex(), entry);
        QCOMPARE(TstFrmAdv::warning(), warning);
        // The bulk buttons only change the lists; they call nothing in the library.
        QVERIFY(lib.callTexts().empty());
    }

    void handMadeChoiceKeepsTheWarning()
    {
        open(numberedConduits(2));
        click(QStringLiteral("btnRstrHH"));
        combo(1)->setFocus();
        // After "overwrite handheld" sets every row to 1, Down moves only row 1 to 2. Row 0 stays
        // at 1, and the handheld warning stays.
        QTest::keyClick(combo(1), Qt::Key_Down);
        QCOMPARE(combo(1)->currentIndex(), 2);
        QCOMPARE(combo(0)->currentIndex(), 1);
        QCOMPARE(warning(), HandheldWarning);
    }

    void allDefault_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("caption");
        // The designed captions: "&Nothing Default" shares Alt+N with "Do &Nothing".
        QTest::addColumn<QStringList>("sharedKeys");

        // The clash expected while the caption reads "&Nothing Default", which shares Alt+N with
        // `BtnNoth`.
        const QStringList nothing{QStringLiteral("Alt+N: BtnAll, BtnNoth")};
        // `BtnAll` toggles: odd presses tick every box and show "&Nothing Default", even presses
        // clear them all and show "&All Default". This holds even though row 1 was ticked by hand
        // first.
        QTest::newRow("once ticks every row") << 1 << true << "&Nothing Default" << nothing;
        QTest::newRow("twice clears every row") << 2 << false << "&All Default" << QStringList();
        QTest::newRow("three times ticks again") << 3 << true << "&Nothing Default" << nothing;
    }

    void allDefault()
    {
        QFETCH(int, presses);
        QFETCH(bool, ticked);
        QFETCH(QString, caption);
        QFETCH(QStringList, sharedKeys);

        open(numberedConduits(3));
        check(1)->setChecked(true); // one ticked by hand first
        for (int i = 0; i < presses; ++i)
            click(QStringLiteral("BtnAll"));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(check(row)->isChecked(), ticked);
        QCOMPARE(control<forms::Button>(QStringLiteral("BtnAll"))->caption(), caption);
        // No control but the designed pair shares an access key.
        QCOMPARE(mnemonicClashes(adv()), sharedKeys);
    }

    void okWrites_data()
    {
        // Rows: memo (permanent 0), date (permanent 2), todo (permanent 7, so no selection),
        // addr (nothing stored). `pick` -1 leaves a row's list as loaded.
        QTest::addColumn<QList<int>>("pick");
        QTest::addColumn<QList<bool>>("tick");
        QTest::addColumn<QStringList>("writes");

        QTest::newRow("as loaded, nothing ticked")
            << QList<int>{-1, -1, -1, -1} << QList<bool>{false, false, false, false}
            << QStringList{"WriteNextSync(&memo, 0)", "WriteNextSync(&date, 2)",
                           "WriteNextSync(&addr, 0)"};
        QTest::newRow("ticked rows write the permanent action too")
            << QList<int>{3, 1, -1, 2} << QList<bool>{true, false, true, true}
            << QStringList{"WritePermanent(&memo, 3)", "WriteNextSync(&memo, 3)",
                           "WriteNextSync(&date, 1)", "WritePermanent(&addr, 2)",
                           "WriteNextSync(&addr, 2)"};
        QTest::newRow("a choice for the row without selection")
            << QList<int>{-1, -1, 0, -1} << QList<bool>{false, false, true, false}
            << QStringList{"WriteNextSync(&memo, 0)", "WriteNextSync(&date, 2)",
                           "WritePermanent(&todo, 0)", "WriteNextSync(&todo, 0)",
                           "WriteNextSync(&addr, 0)"};
    }

    void okWrites()
    {
        QFETCH(QList<int>, pick);
        QFETCH(QList<bool>, tick);
        QFETCH(QStringList, writes);

        open({{"memo", "", 0, -1}, {"date", "", 2, -1}, {"todo", "", 7, -1}, {"addr", "", -1, -1}});
        // Info and About are open too; the empty `loaded()` list after OK shows that OK unloads
        // them along with the Advanced window.
        windows->show(window::FrmInfo);
        windows->show(window::FrmAbout);
        lib.clearCalls();
        for (int row = 0; row < 4; ++row) {
            if (pick[row] >= 0)
                combo(row)->setCurrentIndex(pick[row]);
            check(row)->setChecked(tick[row]);
        }
        click(QStringLiteral("BtnOK"));

        QVERIFY(messages.isEmpty());
        QCOMPARE(toQt(lib.writeTexts()), writes);
        QCOMPARE(windows->loaded(), QStringList());
    }

    void okChecksEveryRowBeforeAnyWrite()
    {
        open({{"memo", "", 0, -1}, {"date", "", 2, -1}});
        check(0)->setChecked(true);
        click(QStringLiteral("BtnOK"));
        // `CreatorIdAt` is read for every row before any write. Then each row in turn reads its id
        // again, loads the conduit and writes, with the permanent action before the next-sync one.
        QCOMPARE(
            toQt(lib.callTexts()),
            (QStringList{"CreatorIdAt(0)", "CreatorIdAt(1)", "CreatorIdAt(0)", "LoadConduit(&memo)",
                         "WritePermanent(&memo, 0)", "WriteNextSync(&memo, 0)", "CreatorIdAt(1)",
                         "LoadConduit(&date)", "WriteNextSync(&date, 2)"}));
    }

    // Conduits removed or reordered meanwhile: nothing is written, the same window lists the
    // conduits as they are, and the user's choices stay with their conduits.
    void okWritesNothingWhenTheConduitsChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::newRow("middle removed") << "remove" << QStringList{"MemoPad", "To Do"};
        QTest::newRow("reordered") << "swap" << QStringList{"To Do", "Date Book", "MemoPad"};
        QTest::newRow("all removed") << "clear" << QStringList{};
    }
    void okWritesNothingWhenTheConduitsChanged()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, rowsAfter);
        // Every conduit is stored with permanent 0, so any other entry in the relisted rows comes
        // from the user's choices.
        FrmAdv* before = open({{"memo", "", 0, -1}, {"date", "", 0, -1}, {"todo", "", 0, -1}});
        combo(0)->setCurrentIndex(3); // memo: do nothing
        check(0)->setChecked(true);
        combo(2)->setCurrentIndex(1); // todo: desktop overwrites
        if (change == QLatin1String("remove"))
            lib.conduits.erase(lib.conduits.begin() + 1);
        else if (change == QLatin1String("swap"))
            std::swap(lib.conduits[0], lib.conduits[2]);
        else
            lib.conduits.clear();
        click(QStringLiteral("BtnOK"));

        QCOMPARE(toQt(lib.writeTexts()), QStringList{});
        QCOMPARE(messages.size(), 1);
        const QString& m = messages[0];
        // What happened, then what it means and what to do.
        QVERIFY2(m.contains(QStringLiteral("changed while this window was open")), qPrintable(m));
        // The message first says what happened, then that nothing was saved.
        QVERIFY2(m.indexOf(QStringLiteral("changed")) <
                     m.indexOf(QStringLiteral("Nothing was saved")),
                 qPrintable(m));
        QVERIFY2(!m.contains(QStringLiteral("loaded again")), qPrintable(m));

        // After pending unloads are flushed, the same window object is still there and visible,
        // relisted in place.
        flushUnloads();
        QCOMPARE(adv(), before);
        QVERIFY(before->isVisible());
        QCOMPARE(conduitCount(*before), int(rowsAfter.size()));
        for (int row = 0; row < rowsAfter.size(); ++row) {
            const QString name = control<QLabel>(QStringLiteral("Label1_%1").arg(row))->text();
            QCOMPARE(name.trimmed(), rowsAfter[row]);
            // Choices follow their conduit to its new row. MemoPad keeps "do nothing" and its
            // tick, and To Do keeps "desktop overwrites".
            if (name.startsWith(QStringLiteral("MemoPad"))) {
                QCOMPARE(combo(row)->currentIndex(), 3);
                QVERIFY(check(row)->isChecked());
            } else if (name.startsWith(QStringLiteral("To Do"))) {
                QCOMPARE(combo(row)->currentIndex(), 1);
            }
        }
        // With every conduit gone, the designed row stays empty, unselected and disabled.
        if (rowsAfter.isEmpty()) {
            QCOMPARE(control<QLabel>(QStringLiteral("Label1_0"))->text(), QString());
            QCOMPARE(combo(0)->currentIndex(), -1);
            QVERIFY(!combo(0)->isEnabled());
            QVERIFY(!combo(1));
        }
        // OK again saves what the window shows now.
        click(QStringLiteral("BtnOK"));
        QCOMPARE(messages.size(), 1);
        // The second OK writes one next-sync action per remaining row, plus one permanent action
        // for MemoPad because its box is still ticked. For example, the reordered case gives 3 + 1
        // = 4 writes, and the message count stays at 1.
        QCOMPARE(int(lib.writeTexts().size()),
                 int(rowsAfter.size()) + (rowsAfter.contains(QStringLiteral("MemoPad")) ? 1 : 0));
    }

    // Listed again after OK found the conduits changed, a row keeps the parts the user changed,
    // by conduit, and shows what is stored in every other part.
    void relistKeepsOnlyTheUsersChanges()
    {
        open({{"memo", "", 0, -1}, {"date", "", 0, -1}, {"todo", "", 0, -1}});
        check(1)->setChecked(true);   // date: only "Set as Default"
        combo(2)->setCurrentIndex(1); // todo: desktop overwrites
        lib.conduits.erase(lib.conduits.begin());
        lib.conduit("date").next = 3;
        lib.conduit("todo").next = 2;
        click(QStringLiteral("BtnOK"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(conduitCount(*adv()), 2);
        QCOMPARE(control<QLabel>(QStringLiteral("Label1_0"))->text().trimmed(),
                 QStringLiteral("Date Book"));
        // Date's list was untouched, so it shows the stored 3, while the tick the user gave it
        // stays.
        QCOMPARE(combo(0)->currentIndex(), 3); // stored
        QVERIFY(check(0)->isChecked());        // the user's
        QCOMPARE(combo(1)->currentIndex(), 1); // the user's
        QVERIFY(!check(1)->isChecked());
    }

    // Enter presses the focused button, or OK from a list or a box; Esc is Cancel.
    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("stays");
        // Enter on a button presses that button: Cancel closes, and Do Nothing only sets the rows,
        // so the window stays. Enter on a list or a box acts as OK and writes. Esc cancels from
        // anywhere.
        QTest::newRow("Enter on Cancel") << "BtnCancel" << int(Qt::Key_Return) << false << false;
        QTest::newRow("Enter on Do Nothing") << "BtnNoth" << int(Qt::Key_Return) << false << true;
        QTest::newRow("Enter on a list") << "Combo1_1" << int(Qt::Key_Return) << true << false;
        QTest::newRow("Enter on a box") << "Check1_0" << int(Qt::Key_Enter) << true << false;
        QTest::newRow("Esc on OK") << "BtnOK" << int(Qt::Key_Escape) << false << false;
        QTest::newRow("Esc on a list") << "Combo1_0" << int(Qt::Key_Escape) << false << false;
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, writes);
        QFETCH(bool, stays);
        open(numberedConduits(2));
        auto* target = control<QWidget>(focus);
        target->setFocus();
        // Keypad Enter is sent with `KeypadModifier`; the other keys are sent without it.
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(!lib.writeTexts().empty(), writes);
        QCOMPARE(windows->find(window::FrmAdv) != nullptr, stays);
        QVERIFY(messages.isEmpty());
    }

    // With the keyboard alone: the window opens on the first row's list, Tab walks the rows and
    // then the buttons as designed, and Enter is the bold OK.
    void keyboardStartsOnTheFirstRow()
    {
        open({{"memo", "", 3, -1}, {"date", "", 0, -1}});
        QVERIFY(QTest::qWaitForWindowActive(adv()));
        QCOMPARE(QApplication::focusWidget(), combo(0));
        QStringList walked;
        // Four row controls and nine buttons: the first Tab leaves `Combo1_0`, so the thirteenth
        // wraps back to it.
        for (int i = 0; i < 4 + 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, (QStringList{"Check1_0", "Combo1_1", "Check1_1", "BtnOK", "BtnInfo",
                                      "BtnSync", "BtnNoth", "btnRstrHH", "BtnRstrPC", "BtnAll",
                                      "BtnSimple", "BtnCancel", "Combo1_0"}));
        // Memo loaded at 3, "do nothing"; Up moves it to 2, which Return then writes through OK.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // memo: do nothing -> 2
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(toQt(lib.writeTexts()),
                 (QStringList{"WriteNextSync(&memo, 2)", "WriteNextSync(&date, 0)"}));
        QVERIFY(!windows->find(window::FrmAdv));
    }

    // The full name where the label has room for the start of the fitted one only.
    void rowsCarryTheFullName()
    {
        open(
            {{"upm1", "Upper Memo Conduit One", 0, -1}, {"upm2", "Upper Memo Conduit Two", 0, -1}});
        for (int row = 0; row < 2; ++row) {
            auto* label = control<forms::ClickLabel>(QStringLiteral("Label1_%1").arg(row));
            // The label holds only the first 15 characters of the full name.
            QCOMPARE(label->text(), QStringLiteral("Upper Memo Cond"));
            // What is drawn must begin with the name's start, whatever fitting is applied.
            QVERIFY2(label->shownText().startsWith(QStringLiteral("Upper")),
                     qPrintable(label->shownText()));
        }
        // The full name still reaches the label's accessible description and tooltip, and the
        // list's accessible description.
        QCOMPARE(control<QLabel>(QStringLiteral("Label1_1"))->accessibleDescription(),
                 QStringLiteral("Upper Memo Conduit Two"));
        QVERIFY(control<QLabel>(QStringLiteral("Label1_0"))
                    ->toolTip()
                    .contains(QStringLiteral("Upper Memo Conduit One")));
        QCOMPARE(combo(1)->accessibleDescription(), QStringLiteral("Upper Memo Conduit Two"));
    }

    void failedOkKeepsTheChoices()
    {
        open(numberedConduits(3));
        windows->show(window::FrmInfo);
        click(QStringLiteral("BtnRstrPC"));
        check(2)->setChecked(true);
        // Fails only the next-sync write for the second row, after the first row's writes have
        // gone through.
        lib.failWhen = [](const RecordedCall& c) { return c.text() == "WriteNextSync(&c001, 2)"; };
        click(QStringLiteral("BtnOK"));

        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains(QStringLiteral("scripted failure")));
        flushUnloads();
        // After the failure, neither the Advanced window nor Info is unloaded.
        QCOMPARE(windows->loaded(), (QStringList{window::FrmAdv, window::FrmInfo}));
        QVERIFY(adv()->isVisible());
        for (int row = 0; row < 3; ++row)
            QCOMPARE(combo(row)->currentIndex(), 2);
        QVERIFY(check(2)->isChecked());
        QCOMPARE(warning(), DesktopWarning);
    }

    void leavingWithoutOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("loadedAfter");

        // Cancel unloads everything. Simple keeps About and Info and shows the Simple window. The
        // close box and `close()` unload only the Advanced window.
        QTest::newRow("Cancel") << "BtnCancel" << QStringList{};
        QTest::newRow("Simple") << "BtnSimple"
                                << QStringList{window::FrmAbout, window::FrmInfo, window::Simple};
        QTest::newRow("close box") << "close box" << QStringList{window::FrmAbout, window::FrmInfo};
        QTest::newRow("closed by the program")
            << "close" << QStringList{window::FrmAbout, window::FrmInfo};
    }

    void leavingWithoutOk()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, loadedAfter);

        FrmAdv* w = open(numberedConduits(2));
        windows->show(window::FrmInfo);
        windows->show(window::FrmAbout);
        click(QStringLiteral("BtnNoth"));
        // Leaves the caption at "&Nothing Default", so the reopened window can be checked for a
        // reset caption.
        click(QStringLiteral("BtnAll"));
        lib.clearCalls();

        if (how == QLatin1String("close box")) {
            QCloseEvent e;
            // Marked as spontaneous, so it arrives as the user's close box rather than the
            // program's `close()`.
            QSpontaneKeyEvent::setSpontaneous(&e);
            QApplication::sendEvent(w, &e);
        } else if (how == QLatin1String("close")) {
            w->close();
        } else {
            click(how);
        }

        QVERIFY(lib.writeTexts().empty());
        QVERIFY(!w->isVisible());
        QCOMPARE(windows->loaded(), loadedAfter);
        if (loadedAfter.contains(window::Simple))
            QVERIFY(windows->find(window::Simple)->isVisible());

        // Opened again, it reads the settings afresh and the choices are gone.
        flushUnloads();
        QVERIFY(windows->show(window::FrmAdv));
        // Reopened, the window reads the settings afresh: row 0 is back at 0, its box is clear,
        // and the caption is back to "&All Default".
        QCOMPARE(combo(0)->currentIndex(), 0);
        QVERIFY(!check(0)->isChecked());
        QCOMPARE(control<forms::Button>(QStringLiteral("BtnAll"))->caption(),
                 QStringLiteral("&All Default"));
    }

    void panelsAndButtonsInFront()
    {
        FrmAdv* w = open(numberedConduits(1));
        auto at = [w](int x, int y) {
            // Points are given in twips and converted to pixels, so each one names the control on
            // top at a designed position.
            QWidget* c = w->childAt(forms::toPixelsX(x, w), forms::toPixelsY(y, w));
            return c ? c->objectName() : QString();
        };
        QCOMPARE(at(5450, 1000), QStringLiteral("lblActions"));
        QCOMPARE(at(5450, 2450), QStringLiteral("Label3")); // the red panel over the other
        QCOMPARE(at(6000, 2800), QStringLiteral("btnRstrHH"));
        QCOMPARE(at(6000, 3500), QStringLiteral("BtnRstrPC"));
        QVERIFY(control<QLabel>(QStringLiteral("Label3"))->autoFillBackground());
        QCOMPARE(control<QLabel>(QStringLiteral("Label3"))->palette().color(QPalette::Window),
                 QColor(Qt::red));

        // Two lines where the caption does not fit on one.
        QVERIFY(control<QPushButton>(QStringLiteral("btnRstrHH"))->text().contains(u'\n'));
        QVERIFY(!control<QPushButton>(QStringLiteral("BtnCancel"))->text().contains(u'\n'));
        QVERIFY(control<QPushButton>(QStringLiteral("BtnOK"))->isDefault());
        QVERIFY(control<QPushButton>(QStringLiteral("BtnOK"))->font().bold());
        QVERIFY(control<QLabel>(QStringLiteral("Label4"))->font().bold());
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvanta - Advanced"));
    }

    // The bold OK is drawn bold, not only asked for: under Wine a stand-in's bold face came out
    // as light as its regular one.
    void okIsDrawnBold()
    {
        open(numberedConduits(2));
        auto* ok = control<QPushButton>(QStringLiteral("BtnOK"));
        const double bold = captionInk(ok, true);
        const double regular = captionInk(ok, false);
        // The bold caption must lay down over a fifth more ink than the regular one, and the
        // regular one must lay down some.
        QVERIFY2(regular > 0 && bold > 1.2 * regular,
                 qPrintable(QStringLiteral("bold %1, regular %2").arg(bold).arg(regular)));
    }

    void showingAgainOnlyBringsForward()
    {
        FrmAdv* w = open(numberedConduits(2));
        click(QStringLiteral("BtnNoth"));
        QCOMPARE(windows->show(window::FrmAdv), w);
        // Showing again makes no library calls and keeps the pending choice of 3.
        QVERIFY(lib.callTexts().empty());
        QCOMPARE(combo(0)->currentIndex(), 3);
    }

    void infoShowsTheInformationWindow()
    {
        open(numberedConduits(2));
        click(QStringLiteral("BtnInfo"));
        QWidget* info = windows->find(window::FrmInfo);
        QVERIFY(info);
        QVERIFY(info->isVisible());
        QVERIFY(adv()->isVisible());
    }

    void infoThatFailsToLoadBecomesAMessage()
    {
        open(numberedConduits(2));
        // A failure while Info loads becomes a single message. No Info window is left, and the
        // Advanced window stays open.
        lib.failWhen = [](const RecordedCall& c) { return c.text() == "ConduitCount()"; };
        click(QStringLiteral("BtnInfo"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(!windows->find(window::FrmInfo));
        QVERIFY(adv()->isVisible());
    }

    void failedLoadLeavesNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("conduit count") << "ConduitCount()";
        // This failure comes on the last read, after the earlier rows have been built.
        QTest::newRow("last row's next-sync action") << "ReadNextSync(&c002)";
    }

    void failedLoadLeavesNothing()
    {
        QFETCH(QString, failing);
        lib.conduits = numberedConduits(3);
        lib.failWhen = [failing](const RecordedCall& c) {
            return QString::fromStdString(c.text()) == failing;
        };
        // The error escapes `show`, and neither the registry nor the top-level widgets keep a
        // half-built window.
        QVERIFY_THROWS_EXCEPTION(zelvanta::settings::HotSyncError, windows->show(window::FrmAdv));
        QVERIFY(!windows->find(window::FrmAdv));
        flushUnloads();
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != window::FrmAdv);
    }
};

QTEST_MAIN(TstFrmAdv)
#include "tst_frmadv.moc"
