#include "platform/forms/controls.h"
#include "platform/forms/errors.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "quick/simple.h"
#include "quick/traydec.h"
#include "tests/support/form_state.h"
#include "tests/support/recording_library.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#ifdef Q_OS_WIN
#include "tests/support/registry_sandbox.h"

#include <QSettings>
#else
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::settings;
using namespace zelvanta::forms;
using namespace zelvanta::quick;

using forms::CheckState;

Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(CheckState)

// Where "Start with the desktop" keeps its switch, seen from outside the program.
#ifdef Q_OS_WIN
class AutostartEntry
{
public:
    bool exists() const { return run().contains(QStringLiteral("Zelvanta")); }
    bool writeElsewhere()
    {
        run().setValue(QStringLiteral("Zelvanta"),
                       QStringLiteral("\"C:\\Zelvanta\\zelvanta.exe\""));
        return exists();
    }
    void remove() { run().remove(QStringLiteral("Zelvanta")); }
    // A volatile parent key: the Run key cannot be made under it.
    bool blockWrites()
    {
        registry.clear();
        return registry.makeVolatile(L"Software\\Microsoft\\Windows\\CurrentVersion");
    }
    void unblock() { registry.clear(); }
    QString place() const
    {
        return QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    }

private:
    static QSettings run()
    {
        return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                        "CurrentVersion\\Run"),
                         QSettings::NativeFormat);
    }
    RegistrySandbox registry;
};
#else
class AutostartEntry
{
public:
    bool exists() const { return QFile::exists(path()); }
    bool writeElsewhere()
    {
        QFile f(path());
        return QDir().mkpath(QFileInfo(path()).absolutePath()) && f.open(QIODevice::WriteOnly);
    }
    void remove() { QFile::remove(path()); }
    // A file where the folder has to be.
    bool blockWrites()
    {
        QDir(place()).removeRecursively();
        QFile blocker(place());
        return blocker.open(QIODevice::WriteOnly);
    }
    void unblock() { QFile::remove(place()); }
    QString place() const
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart");
    }

private:
    QString path() const { return place() + QStringLiteral("/zelvanta.desktop"); }
};
#endif

class TestSimple : public QObject, WindowFixture
{
    Q_OBJECT

private:
    RecordingLibrary lib;
    // Offscreen there is never a notification area: no wait for one, unless a test asks.
    std::unique_ptr<TrayDec::Shell> shell;
    AutostartEntry autostartEntry;

    Simple* load()
    {
        windows->add(window::Simple, WindowGroup::Main,
                     [this](Registry& w) { return new Simple(w, lib, *shell); });
        return qobject_cast<Simple*>(windows->load(window::Simple));
    }
    forms::TickBox* check(Simple* s, int i)
    {
        return s->findChild<forms::TickBox*>(QStringLiteral("Check1_%1").arg(i));
    }
    forms::ClickLabel* label(Simple* s, int i)
    {
        return s->findChild<forms::ClickLabel*>(QStringLiteral("Label1_%1").arg(i));
    }
    // Where Tab goes from `w`: the next control in the chain that takes the keyboard.
    static QWidget* nextByTab(QWidget* w)
    {
        QWidget* next = w->nextInFocusChain();
        while (next != w && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    }
    template <class T = forms::Button> T* child(Simple* s, const char* name)
    {
        return s->findChild<T*>(name);
    }
#ifndef Q_OS_WIN
    // The bus name of this process's StatusNotifier item, once it is the only one; empty where
    // there is no session bus or no host to show it.
    static QString ownItem()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!bus || !bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")))
            return {};
        const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-")
                                   .arg(QCoreApplication::applicationPid());
        QStringList ours;
        // The item of an earlier test leaves the bus with its connection, a moment later.
        for (int tries = 0; tries < 50; ++tries) {
            ours = bus->registeredServiceNames().value().filter(prefix);
            if (ours.size() == 1)
                break;
            QTest::qWait(20);
        }
        return ours.size() == 1 ? ours.front() : QString();
    }
#endif
    // A stand-in window for each detail window, so that roads can be followed by name.
    void registerDetailStandIns()
    {
        addStandIns({window::FrmAdv, window::FrmInfo, window::FrmAbout}, WindowGroup::Detail);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Zelvanta"));
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkCyan);
        QApplication::setWindowIcon(QIcon(pixmap));
        forms::installFontSubstitutes();
        // The suite runs with a notification area and without one; each run must be the one
        // it is meant to be.
        QCOMPARE(TrayDec::Shell(0).notificationAreaAvailable(),
                 qEnvironmentVariableIntValue("ZELVANTA_TEST_NOTIFICATION_AREA") == 1);
    }

    void init()
    {
        lib = RecordingLibrary();
        shell = std::make_unique<TrayDec::Shell>(0);
        startWindows();
    }

    void cleanup()
    {
        stopWindows();
        shell.reset();
    }

    // One conduit's stored actions at load: the tick it shows and what the load writes.
    void loadShowsStoredActions_data()
    {
        QTest::addColumn<int>("permanent");
        QTest::addColumn<int>("next");
        QTest::addColumn<CheckState>("shown");
        QTest::addColumn<std::vector<std::string>>("writes");

        const auto none = std::vector<std::string>{};
        QTest::newRow("unset is stored as synchronize")
            << -1 << -1 << CheckState::Checked
            << texts({"WritePermanent(&memo, 0)", "WriteNextSync(&memo, 0)"});
        // The pending action stays stored, and is what the box shows.
        QTest::newRow("unset permanent, pending do-nothing")
            << -1 << 3 << CheckState::Unchecked << texts({"WritePermanent(&memo, 0)"});
        QTest::newRow("synchronize") << 0 << -1 << CheckState::Checked << none;
        QTest::newRow("desktop overwrites") << 1 << -1 << CheckState::Grayed << none;
        QTest::newRow("handheld overwrites") << 2 << -1 << CheckState::Grayed << none;
        QTest::newRow("do nothing") << 3 << -1 << CheckState::Unchecked << none;
        QTest::newRow("next-sync overrides permanent") << 3 << 0 << CheckState::Checked << none;
        QTest::newRow("pending overwrite grays a ticked row")
            << 0 << 2 << CheckState::Grayed << none;
        QTest::newRow("stray values change nothing") << 7 << -5 << CheckState::Unchecked << none;
    }
    void loadShowsStoredActions()
    {
        QFETCH(int, permanent);
        QFETCH(int, next);
        QFETCH(CheckState, shown);
        QFETCH(std::vector<std::string>, writes);
        lib.conduits = {{"memo", "Memo conduit", permanent, next}};

        Simple* s = load();
        QCOMPARE(check(s, 0)->state(), shown);
        QCOMPARE(lib.writeTexts(), writes);
        QVERIFY(!s->isVisible() || !shell->notificationAreaAvailable());
    }

    void loadNamesRowsAndCallsInOrder()
    {
        lib.conduits = {{"date", "Datebook Conduit", 0, -1},
                        {"xyz1", "A & <b>Bold</b> name!", 3, -1}};
        Simple* s = load();
        QCOMPARE(conduitCount(*s), 2);
        QCOMPARE(label(s, 0)->text(), QStringLiteral("Date Book      "));
        QCOMPARE(label(s, 1)->text(), QStringLiteral("A & <b>Bold</b>"));
        QCOMPARE(label(s, 1)->textFormat(), Qt::PlainText);
        QCOMPARE(label(s, 1)->alignment(), Qt::AlignCenter);
        QCOMPARE(check(s, 1)->accessibleName(), QStringLiteral("A & <b>Bold</b>"));
        // The keyboard goes down the rows first, then to OK.
        QCOMPARE(nextByTab(check(s, 0)), check(s, 1));
        QCOMPARE(nextByTab(check(s, 1)), child(s, "btnOK"));
        // Row 1 is stacked 100 twips below row 0.
        QCOMPARE(forms::designed(label(s, 1)).top, 150 + 255 + 100);
        QCOMPARE(lib.callTexts().front(), std::string("UserCount()"));
        QVERIFY(child(s, "btnOK")->isDefault());
        QVERIFY(!child(s, "btnClearAll")->isDefault());
    }

    // Only the rows' number decides the height: fewer than seven keep the design.
    void fitsWindowToRows_data()
    {
        QTest::addColumn<int>("conduits");
        QTest::addColumn<int>("okTop");
        QTest::addColumn<int>("outerHeight"); // -1: the designed size
        QTest::newRow("none") << 0 << 2520 << -1;
        QTest::newRow("one") << 1 << 2520 << -1;
        QTest::newRow("six") << 6 << 2520 << -1;
        QTest::newRow("seven") << 7 << 2910 << 3785;
        QTest::newRow("twelve") << 12 << 2910 + 5 * 355 << 3785 + 5 * 355;
    }
    void fitsWindowToRows()
    {
        QFETCH(int, conduits);
        QFETCH(int, okTop);
        QFETCH(int, outerHeight);
        lib.conduits = numberedConduits(conduits);
        Simple* s = load();
        QCOMPARE(forms::designed(child(s, "btnOK")).top, okTop);
        if (outerHeight < 0) {
            QCOMPARE(s->clientHeightTwips(), 3270);
        } else {
            QCOMPARE(s->outerHeightTwips(), outerHeight);
            QVERIFY(s->clientHeightTwips() < outerHeight);
        }
        QCOMPARE(s->findChildren<forms::TickBox*>().size(), std::max(conduits, 1) + 1);
        if (conduits == 0)
            QCOMPARE(label(s, 0)->text(), QString());
    }

    void labelClickTogglesButKeepsGrayed()
    {
        lib.conduits = {{"aaaa", "A", 0, -1}, {"bbbb", "B", 3, -1}, {"cccc", "C", 1, -1}};
        Simple* s = load();
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(label(s, i), Qt::LeftButton);
        QCOMPARE(check(s, 0)->state(), CheckState::Unchecked);
        QCOMPARE(check(s, 1)->state(), CheckState::Checked);
        QCOMPARE(check(s, 2)->state(), CheckState::Grayed);
        // A user click on the grayed box itself ticks it; it never goes back to grayed.
        QTest::mouseClick(check(s, 2), Qt::LeftButton);
        QCOMPARE(check(s, 2)->state(), CheckState::Checked);
        QTest::mouseClick(check(s, 2), Qt::LeftButton);
        QCOMPARE(check(s, 2)->state(), CheckState::Unchecked);

        QTest::mouseClick(child(s, "btnFillAll"), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(check(s, i)->state(), CheckState::Checked);
        QTest::mouseClick(child(s, "btnClearAll"), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(check(s, i)->state(), CheckState::Unchecked);
        QVERIFY(lib.writeTexts().empty());
    }

    void okWritesTicks_data()
    {
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<std::vector<std::string>>("writes");
        QTest::newRow("next sync only; grayed untouched")
            << false << texts({"WriteNextSync(&aaaa, 0)", "WriteNextSync(&bbbb, 3)"});
        QTest::newRow("as default; grayed does nothing")
            << true
            << texts({"WritePermanent(&aaaa, 0)", "WriteNextSync(&aaaa, 0)",
                      "WritePermanent(&bbbb, 3)", "WriteNextSync(&bbbb, 3)",
                      "WritePermanent(&cccc, 3)", "WriteNextSync(&cccc, 3)"});
    }
    void okWritesTicks()
    {
        QFETCH(bool, permanent);
        QFETCH(std::vector<std::string>, writes);
        lib.conduits = {{"aaaa", "A", 3, -1}, {"bbbb", "B", 0, -1}, {"cccc", "C", 2, -1}};
        registerDetailStandIns();
        Simple* s = load();
        s->show();
        windows->show(window::FrmInfo);
        QTest::mouseClick(label(s, 0), Qt::LeftButton);
        QTest::mouseClick(label(s, 1), Qt::LeftButton);
        child<forms::TickBox>(s, "isPerm")
            ->setState(permanent ? CheckState::Checked : CheckState::Unchecked);
        lib.clearCalls();

        QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        QCOMPARE(lib.writeTexts(), writes);
        // Every row's conduit is checked before anything is written, then each row is
        // addressed again by index before it is written.
        const auto calls = lib.callTexts();
        QCOMPARE(std::vector<std::string>(calls.begin(), calls.begin() + 5),
                 texts({"CreatorIdAt(0)", "CreatorIdAt(1)", "CreatorIdAt(2)", "CreatorIdAt(0)",
                        "LoadConduit(&aaaa)"}));
        QVERIFY(!s->isVisible());
        if (!shell->notificationAreaAvailable()) {
            // A hidden window nothing could bring back: OK ends the program, its work saved.
            QCOMPARE(windows->loaded(), QStringList());
            QVERIFY(!shell->findChild<tray::TrayIcon*>());
            return;
        }
        QCOMPARE(windows->loaded(), QStringList{window::Simple});
        QCOMPARE(check(s, 0)->state(), CheckState::Checked);
        QCOMPARE(child<forms::TickBox>(s, "isPerm")->state(),
                 permanent ? CheckState::Checked : CheckState::Unchecked);
    }

    void refreshReadsButNeverWrites()
    {
        lib.conduits = {{"aaaa", "A", 0, -1}, {"bbbb", "B", 3, -1}};
        Simple* s = load();
        lib.conduit("aaaa").permanent = -1;
        lib.conduit("aaaa").next = 2;
        lib.conduit("bbbb").next = 0;
        lib.clearCalls();
        s->showFromTray();
        QVERIFY(s->isVisible());
        QCOMPARE(check(s, 0)->state(), CheckState::Grayed);
        QCOMPARE(check(s, 1)->state(), CheckState::Checked);
        QVERIFY(lib.writeTexts().empty());
        QCOMPARE(lib.callTexts(),
                 texts({"CreatorIdAt(0)", "LoadConduit(&aaaa)", "ReadPermanent(&aaaa)",
                        "ReadNextSync(&aaaa)", "CreatorIdAt(1)", "LoadConduit(&bbbb)",
                        "ReadPermanent(&bbbb)", "ReadNextSync(&bbbb)"}));
    }

    // Every activation shows what is stored, also right after a refresh by the tray; a row the
    // user changed since it was last shown keeps the user's choice.
    void activationShowsStoredAndKeepsChangedRows()
    {
        lib.conduits = numberedConduits(3, 0);
        Simple* s = load();
        s->showFromTray();
        QTest::mouseClick(label(s, 0), Qt::LeftButton); // the user clears row 0
        QCOMPARE(check(s, 0)->state(), CheckState::Unchecked);
        for (const char* c : {"c000", "c001", "c002"})
            lib.conduit(c).next = 2;
        lib.conduit("c002").next = 3;
        Q_EMIT s->activated();
        QCOMPARE(check(s, 0)->state(), CheckState::Unchecked); // the user's
        QCOMPARE(check(s, 1)->state(), CheckState::Grayed);    // stored
        QCOMPARE(check(s, 2)->state(), CheckState::Unchecked); // stored
        // Stored meanwhile and shown: OK writes no stale tick over it.
        lib.clearCalls();
        QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        QCOMPARE(lib.writeTexts(), texts({"WriteNextSync(&c000, 3)", "WriteNextSync(&c002, 3)"}));
        if (!shell->notificationAreaAvailable())
            return; // OK ended the program
        // After OK what it wrote counts as shown: the store applies again.
        lib.conduit("c000").next = 0;
        Q_EMIT s->activated();
        QCOMPARE(check(s, 0)->state(), CheckState::Checked);
        QVERIFY(messages.isEmpty());
    }

    // Esc and the close box are Cancel: the next show shows what is stored in every row.
    void cancelDropsTheUsersTicks_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void cancelDropsTheUsersTicks()
    {
        QFETCH(bool, closeBox);
        if (!shell->notificationAreaAvailable())
            QSKIP("without a notification area Esc keeps the window and the close box ends");
        lib.conduits = numberedConduits(2, 0);
        Simple* s = load();
        s->showFromTray();
        QTest::mouseClick(label(s, 0), Qt::LeftButton);
        QTest::mouseClick(label(s, 1), Qt::LeftButton);
        lib.conduit("c001").next = 3; // what the user chose, stored by the HotSync side
        if (closeBox) {
            QCloseEvent box;
            QSpontaneKeyEvent::setSpontaneous(&box);
            static_cast<QObject*>(s)->event(&box);
        } else {
            QTest::keyClick(s, Qt::Key_Escape);
        }
        QVERIFY(!s->isVisible());
        s->showFromTray();
        QCOMPARE(check(s, 0)->state(), CheckState::Checked);
        QCOMPARE(check(s, 1)->state(), CheckState::Unchecked);
        QVERIFY(lib.writeTexts().empty());
    }

    // Conduits changed while the window was open: the rows listed again keep what the user
    // changed, by conduit, and show what is stored in every other row, whether an activation or
    // OK finds the change.
    void relistKeepsOnlyTheUsersChanges_data()
    {
        QTest::addColumn<bool>("byOk");
        QTest::newRow("activation") << false;
        QTest::newRow("OK") << true;
    }
    void relistKeepsOnlyTheUsersChanges()
    {
        QFETCH(bool, byOk);
        lib.conduits = {{"aaaa", "aaaa", 0, -1}, {"bbbb", "bbbb", 0, -1}, {"memo", "", 0, -1}};
        Simple* s = load();
        s->showFromTray();
        QTest::mouseClick(label(s, 1), Qt::LeftButton); // bbbb cleared
        // Meanwhile: a conduit above removed, memo set to do nothing, one added at the end.
        lib.conduits.erase(lib.conduits.begin());
        lib.conduit("memo").next = 3;
        lib.conduits.push_back({"cccc", "cccc", 1, -1});
        if (byOk)
            QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        else
            Q_EMIT s->activated();
        QCOMPARE(messages.size(), byOk ? 1 : 0);
        QStringList rows;
        for (int i = 0; i < conduitCount(*s); ++i)
            rows << label(s, i)->text().trimmed();
        QCOMPARE(rows, (QStringList{"bbbb", "MemoPad", "cccc"}));
        QCOMPARE(check(s, 0)->state(), CheckState::Unchecked); // the user's
        QCOMPARE(check(s, 1)->state(), CheckState::Unchecked); // stored
        QCOMPARE(check(s, 2)->state(), CheckState::Grayed);    // stored
        lib.clearCalls();
        QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        QCOMPARE(lib.writeTexts(), texts({"WriteNextSync(&bbbb, 3)", "WriteNextSync(&memo, 3)"}));
    }

    // OK is one decision: its writes go in one scope, committed at the end, or dropped when a
    // write fails, the window then staying open with the user's ticks.
    void okWritesInOneScope()
    {
        lib.conduits = numberedConduits(3, 0);
        Simple* s = load();
        s->show();
        QTest::mouseClick(label(s, 1), Qt::LeftButton);
        QTest::mouseClick(label(s, 2), Qt::LeftButton);
        lib.clearCalls();
        lib.failWhen = [](const RecordedCall& c) { return c.text() == "WriteNextSync(&c001, 3)"; };
        QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        QCOMPARE(lib.scopes.size(), std::size_t(2));
        QVERIFY(lib.scopes.back().starts_with("dropped"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(s->isVisible());
        QVERIFY(windows->find(window::Simple));
        QCOMPARE(check(s, 1)->state(), CheckState::Unchecked);
        QCOMPARE(check(s, 2)->state(), CheckState::Unchecked);

        lib.failWhen = nullptr;
        lib.clearCalls();
        QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        QCOMPARE(lib.scopes, texts({"begin 0", "commit 12"}));
        QCOMPARE(lib.writeTexts().size(), std::size_t(3));
        QCOMPARE(messages.size(), 1);
    }

    // Conduits installed or moved meanwhile: the rows show the list as it is, still writing
    // nothing.
    void refreshReloadsAChangedRosterWithoutWriting()
    {
        lib.conduits = {{"aaaa", "aaaa", 3, -1}, {"bbbb", "bbbb", 0, -1}};
        Simple* s = load();
        lib.conduits.insert(lib.conduits.begin(), {"cccc", "cccc", -1, -1});
        lib.clearCalls();
        s->showFromTray();
        QCOMPARE(conduitCount(*s), 3);
        QCOMPARE(label(s, 0)->text().trimmed(), QStringLiteral("cccc"));
        QCOMPARE(check(s, 0)->state(), CheckState::Checked);
        QCOMPARE(check(s, 1)->state(), CheckState::Unchecked);
        QVERIFY(lib.writeTexts().empty());
        QCOMPARE(s->clientHeightTwips(), 3270);
    }

    // What each gesture on the icon shows the user, under the notification area of the run: Qt's
    // own icon (XEmbed, the shell's on Windows) reports Qt's activation reasons, a StatusNotifier
    // host calls the item over D-Bus. Rows whose kind of area the run lacks are skipped.
    void trayGestures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("reason");   // Qt's icon
        QTest::addColumn<QString>("call"); // the host's
        QTest::addColumn<bool>("shows");
        QTest::addColumn<bool>("menu");
        QTest::newRow("Qt's icon: single click")
            << "qt" << int(QSystemTrayIcon::Trigger) << "" << false << false;
        QTest::newRow("Qt's icon: double-click")
            << "qt" << int(QSystemTrayIcon::DoubleClick) << "" << true << false;
        QTest::newRow("Qt's icon: right-button press")
            << "qt" << int(QSystemTrayIcon::Context) << "" << false << true;
        QTest::newRow("Qt's icon: middle click")
            << "qt" << int(QSystemTrayIcon::MiddleClick) << "" << false << false;
        QTest::newRow("D-Bus host: activation (its click)")
            << "dbus" << 0 << "Activate" << true << false;
        QTest::newRow("D-Bus host: asks for the menu")
            << "dbus" << 0 << "ContextMenu" << false << true;
        QTest::newRow("D-Bus host: secondary activation (middle click)")
            << "dbus" << 0 << "SecondaryActivate" << false << false;
    }
    void trayGestures()
    {
        QFETCH(QString, host);
        QFETCH(int, reason);
        QFETCH(QString, call);
        QFETCH(bool, shows);
        QFETCH(bool, menu);
        lib.conduits = numberedConduits(2);
        Simple* s = load();
        s->hide();
        lib.clearCalls();
        if (host == QLatin1String("qt")) {
            auto* icon = shell->findChild<QSystemTrayIcon*>();
            if (!icon)
                QSKIP("no notification area for Qt's own icon in this run");
            Q_EMIT icon->activated(QSystemTrayIcon::ActivationReason(reason));
        } else {
#ifdef Q_OS_WIN
            QSKIP("no StatusNotifier hosts on Windows");
#else
            const QString service = ownItem();
            if (service.isEmpty())
                QSKIP("no StatusNotifier host in this run");
            QDBusMessage m =
                QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                               QStringLiteral("org.kde.StatusNotifierItem"), call);
            m << 0 << 0;
            const QDBusMessage r = QDBusConnection::sessionBus().call(m, QDBus::BlockWithGui, 5000);
            QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
#endif
        }
        // The item acts after its answer.
        QTest::qWait(50);
        QCOMPARE(s->isVisible(), shows);
        QCOMPARE(s->trayMenu()->isVisible(), menu);
        // Showing refreshes first.
        QCOMPARE(!lib.calls.empty(), shows);
        s->trayMenu()->hide();
    }

    void trayRecordAndIcon()
    {
        lib.conduits = numberedConduits(1);
        Simple* s = load();
        const TrayDec::NOTIFYICONDATA& r = s->trayRecord();
        const QByteArray bytes = r.toBytes();
        QCOMPARE(bytes.size(), 88);
        QCOMPARE(bytes.left(4), QByteArray("\x58\0\0\0", 4));
        QVERIFY(r.hWnd != 0);
        QCOMPARE(bytes.mid(8, 12), QByteArray("\x01\0\0\0\x07\0\0\0\0\x02\0\0", 12));
        QCOMPARE(bytes.mid(24, 14), QByteArray("Zelvanta menu\0", 14));
        QCOMPARE(bytes.mid(38), QByteArray(50, ' '));

        auto* icon = shell->findChild<tray::TrayIcon*>();
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Zelvanta menu"));

        QStringList items;
        for (QAction* a : s->trayMenu()->actions())
            items << a->objectName() + QLatin1Char('=') + a->text();
#ifdef Q_OS_WIN
        const char* startup = "mnuStartup=Start with &Windows";
#else
        const char* startup = "mnuStartup=Start with the &desktop";
#endif
        QCOMPARE(items, QStringList({"mnuSimple=&Simple", "mnuAdv=&Advanced", "mnuInfo=&Info",
                                     "mnuLog=&Log", "numExit=&Exit", "=", startup}));
        QCOMPARE(s->trayMenu()->title(), QStringLiteral("Zelvanta Menu"));
    }

    // With no notification area the menu opens on the quick window itself.
    void contextMenuWithoutNotificationArea()
    {
        if (shell->notificationAreaAvailable())
            QSKIP("a notification area exists here");
        Simple* s = load();
        QVERIFY(s->isVisible());
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              s->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(s, &key);
        QVERIFY(s->trayMenu()->isVisible());
        s->trayMenu()->hide();
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5),
                                s->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(label(s, 0), &mouse); // from a row, as a right-click there
        QVERIFY(s->trayMenu()->isVisible());
        s->trayMenu()->hide();
    }

    // Without a notification area, a window that leaves none shown brings the quick window
    // back, refreshed; with one, the icon is there to come back from.
    void noWindowIsLost_data()
    {
        QTest::addColumn<bool>("unload");
        QTest::newRow("Advanced hidden") << false;
        QTest::newRow("Advanced unloaded") << true;
    }
    void noWindowIsLost()
    {
        QFETCH(bool, unload);
        lib.conduits = numberedConduits(2, 0);
        registerDetailStandIns();
        Simple* s = load();
        s->show();
        QTest::mouseClick(child(s, "btnAdv"), Qt::LeftButton);
        QWidget* adv = windows->find(window::FrmAdv);
        QVERIFY(adv->isVisible());
        QVERIFY(!s->isVisible());
        lib.conduit("c001").next = 3; // saved by the Advanced window
        if (unload)
            windows->unload(window::FrmAdv);
        else
            adv->hide();
        const bool noArea = !shell->notificationAreaAvailable();
        QTRY_COMPARE(s->isVisible(), noArea);
        QTest::qWait(20);
        QCOMPARE(s->isVisible(), noArea);
        if (noArea)
            QCOMPARE(check(s, 1)->state(), CheckState::Unchecked);
    }

    // The window waits for a notification area before it shows itself instead.
    void waitsForNotificationArea()
    {
        if (shell->notificationAreaAvailable())
            QSKIP("a notification area exists here");
        shell = std::make_unique<TrayDec::Shell>(400);
        Simple* s = load();
        QVERIFY(!s->isVisible());
        QVERIFY(shell->findChild<tray::TrayIcon*>());
        QTRY_VERIFY_WITH_TIMEOUT(s->isVisible(), 5000);
    }

    // "Start with the desktop" switches the autostart entry and shows its state.
    void startupItemSwitchesAutostartEntry()
    {
        autostartEntry.remove();
        Simple* s = load();
        QAction* item = s->trayMenu()->findChild<QAction*>(QStringLiteral("mnuStartup"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(autostartEntry.exists());
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!autostartEntry.exists());

        // Written by someone else: the menu shows it when it opens.
        QVERIFY(autostartEntry.writeElsewhere());
        Q_EMIT s->trayMenu()->aboutToShow();
        QVERIFY(item->isChecked());
        autostartEntry.remove();
        Q_EMIT s->trayMenu()->aboutToShow();
        QVERIFY(!item->isChecked());
        QCOMPARE(messages, QStringList());
    }

    void startupItemReportsAFailedWrite()
    {
        QVERIFY(autostartEntry.blockWrites());
        Simple* s = load();
        QAction* item = s->trayMenu()->findChild<QAction*>(QStringLiteral("mnuStartup"));
        item->trigger();
        autostartEntry.unblock();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().contains(autostartEntry.place()), qPrintable(messages.front()));
        QVERIFY(!item->isChecked());
    }

    void menuItemsReachTheirWindows()
    {
        lib.conduits = numberedConduits(1);
        registerDetailStandIns();
        Simple* s = load();
        s->show();
        auto trigger = [s](const char* name) {
            s->trayMenu()->findChild<QAction*>(name)->trigger();
        };
        trigger("mnuAdv");
        QVERIFY(windows->find(window::FrmAdv));
        QVERIFY(s->isVisible()); // the menu leaves the quick window as it was
        trigger("mnuInfo");
        QVERIFY(windows->find(window::FrmInfo));
        trigger("mnuLog");
        QCOMPARE(lib.logShown, texts({"log 0"}));

        QTest::mouseClick(child(s, "btnAbout"), Qt::LeftButton);
        QVERIFY(windows->find(window::FrmAbout));
        windows->unload(window::FrmAdv);
        QTest::mouseClick(child(s, "btnAdv"), Qt::LeftButton);
        QVERIFY(windows->find(window::FrmAdv)->isVisible());
        QVERIFY(!s->isVisible()); // its own button hides it
    }

    void closeBoxHidesButExitEnds()
    {
        registerDetailStandIns();
        Simple* s = load();
        windows->show(window::FrmInfo);
        s->show();
        QCloseEvent box;
        QSpontaneKeyEvent::setSpontaneous(&box);
        // Straight to the window, as the window system's close box sends it: sendEvent would
        // take the event's spontaneity away.
        static_cast<QObject*>(s)->event(&box);
        if (shell->notificationAreaAvailable()) {
            QVERIFY(!box.isAccepted());
            QVERIFY(!s->isVisible());
            QVERIFY(windows->find(window::Simple));
        } else {
            // Nothing to come back from: the close box ends the program.
            QVERIFY(box.isAccepted());
            QVERIFY(!windows->find(window::Simple));
            return;
        }

        QVERIFY(shell->findChild<tray::TrayIcon*>());
        s->trayMenu()->findChild<QAction*>(QStringLiteral("numExit"))->trigger();
        QVERIFY(!shell->findChild<tray::TrayIcon*>());
        QCOMPARE(windows->loaded(), QStringList());
    }

    // The activation that follows the message box keeps what the user set, also where it comes
    // as the box closes, before the failed handler has returned (Windows).
    void failingOkKeepsWindowAndChoices_data()
    {
        QTest::addColumn<bool>("activatedAsBoxCloses");
        QTest::newRow("activation after the box") << false;
        QTest::newRow("activation as the box closes") << true;
    }
    void failingOkKeepsWindowAndChoices()
    {
        QFETCH(bool, activatedAsBoxCloses);
        lib.conduits = {{"aaaa", "A", 0, -1}, {"bbbb", "B", 0, -1}};
        Simple* s = load();
        s->show();
        // The window system's own activation comes first, not in the middle of what follows.
        QVERIFY(QTest::qWaitForWindowActive(s));
        QTest::mouseClick(label(s, 1), Qt::LeftButton);
        lib.failWhen = [](const RecordedCall& c) { return c.text() == "WriteNextSync(&bbbb, 3)"; };
        if (activatedAsBoxCloses)
            whileMessageShows = [s] { Q_EMIT s->activated(); };
        QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        // In the user's words first, then the library's.
        QVERIFY2(messages.front().startsWith(
                     QStringLiteral("Zelvanta could not save a conduit's setting for the next "
                                    "HotSync.\n\nscripted failure in WriteNextSync(&bbbb, 3)")),
                 qPrintable(messages.front()));
        QVERIFY(s->isVisible());
        lib.failWhen = nullptr;
        whileMessageShows = nullptr;
        Q_EMIT s->activated();
        QCOMPARE(check(s, 1)->state(), CheckState::Unchecked);
    }

    // The configuration turns unreadable while the quick window is up: the refresh of its next
    // activation is told in one box, a storm of failing "Log" clicks joins it, nothing waits in
    // a loop of its own, and the activation that answering the box brings does not tell it again.
    void failuresWhileShownAreOneMessage()
    {
        letMessagesWait();
        lib.conduits = numberedConduits(2);
        Simple* s = load();
        s->show();
        QVERIFY(QTest::qWaitForWindowActive(s));
        auto boxes = [] {
            QList<QMessageBox*> found;
            for (QWidget* w : QApplication::allWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    found << box;
            }
            return found;
        };
        // A box that holds its caller in an event loop of its own would hold the test: answered.
        bool waitedInLoop = false;
        QTimer unblock;
        connect(&unblock, &QTimer::timeout, [&] {
            if (QThread::currentThread()->loopLevel() > 0) {
                waitedInLoop = true;
                for (QMessageBox* b : boxes())
                    b->done(QMessageBox::Ok);
            }
        });
        unblock.start(50);

        lib.failWhen = [](const RecordedCall&) { return true; };
        QWidget elsewhere;
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        s->activateWindow();
        QTRY_VERIFY(boxes().size() == 1 || waitedInLoop);
        QVERIFY2(!waitedInLoop, "a failure held its handler in an event loop of its own");
        QMenu* menu = s->trayMenu();
        for (int i = 0; i < 3000 && !waitedInLoop; ++i)
            menu->findChild<QAction*>(QStringLiteral("mnuLog"))->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(boxes().size(), 1);
        QVERIFY(!waitedInLoop);
        QMessageBox* box = boxes().front();
        QVERIFY2(box->text().contains(QStringLiteral("scripted failure in ShowLog")),
                 qPrintable(box->text()));

        box->button(QMessageBox::Ok)->click();
        // As the window manager does: the window under the box gets the focus back.
        s->activateWindow();
        QTRY_VERIFY(s->isActiveWindow());
        QTest::qWait(100);
        QCOMPARE(boxes().size(), 0);
        QVERIFY(s->isVisible());
        QVERIFY(!waitedInLoop);
    }

    // Defaults that cannot be stored (a read-only configuration) do not keep the window from
    // showing what is stored: none of them is kept, and the user is told once.
    void loadShowsRowsWhenDefaultsCannotBeStored()
    {
        lib.conduits = numberedConduits(3, -1);
        lib.failWhen = [](const RecordedCall& c) { return c.text() == "WriteNextSync(&c001, 0)"; };
        Simple* s = load();
        QVERIFY(s);
        QCOMPARE(conduitCount(*s), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(check(s, i)->state(), CheckState::Checked);
        // The first that fails is the last tried.
        QCOMPARE(lib.writeTexts(), texts({"WritePermanent(&c000, 0)", "WriteNextSync(&c000, 0)",
                                          "WritePermanent(&c001, 0)", "WriteNextSync(&c001, 0)"}));
        QCOMPARE(lib.scopes.size(), std::size_t(2));
        QVERIFY(lib.scopes.back().starts_with("dropped"));
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages.front().contains("scripted failure"), qPrintable(messages.front()));
    }

    void loadFailureLeavesNothingLoaded()
    {
        lib.conduits = numberedConduits(2);
        lib.failWhen = [](const RecordedCall& c) { return c.text() == "ReadPermanent(&c001)"; };
        windows->add(window::Simple, WindowGroup::Main,
                     [this](Registry& w) { return new Simple(w, lib, *shell); });
        QVERIFY_THROWS_EXCEPTION(HotSyncError, windows->load(window::Simple));
        QVERIFY(!windows->find(window::Simple));
    }

    // The HotSync side removed or reordered conduits while the window was open: nothing is
    // written, and the list is shown as it is now with the user's choices kept by conduit.
    void okWritesNothingWhenRosterChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::newRow("middle removed") << "remove bbbb" << QStringList{"aaaa", "cccc"};
        QTest::newRow("last removed") << "remove cccc" << QStringList{"aaaa", "bbbb"};
        QTest::newRow("reordered") << "swap" << QStringList{"cccc", "bbbb", "aaaa"};
        QTest::newRow("all removed") << "remove all" << QStringList{};
    }
    void okWritesNothingWhenRosterChanged()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, rowsAfter);
        lib.conduits = {{"aaaa", "aaaa", 0, -1}, {"bbbb", "bbbb", 0, -1}, {"cccc", "cccc", 0, -1}};
        Simple* s = load();
        s->show();
        QTest::mouseClick(label(s, 0), Qt::LeftButton); // aaaa: clear
        if (change == QLatin1String("swap"))
            std::swap(lib.conduits[0], lib.conduits[2]);
        else
            std::erase_if(lib.conduits, [&](const ScriptedConduit& c) {
                return change == QLatin1String("remove all") ||
                       QString::fromStdString(c.creator) == change.mid(7);
            });
        lib.clearCalls();

        QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
        QCOMPARE(lib.writeTexts(), std::vector<std::string>{});
        QCOMPARE(messages.size(), 1);
        // What happened, then what it means and what to do.
        const QString& m = messages.front();
        QVERIFY2(m.contains(QStringLiteral("changed")), qPrintable(m));
        QVERIFY2(m.indexOf(QStringLiteral("changed")) <
                     m.indexOf(QStringLiteral("Nothing was saved")),
                 qPrintable(m));
        QVERIFY2(m.contains(QStringLiteral("press OK again")), qPrintable(m));
        QVERIFY(s->isVisible());
        QStringList rows;
        for (int i = 0; i < conduitCount(*s); ++i)
            rows << label(s, i)->text().trimmed();
        QCOMPARE(rows, rowsAfter);
        // The user's choice stays with its conduit.
        const int a = int(rowsAfter.indexOf(QStringLiteral("aaaa")));
        if (a >= 0)
            QCOMPARE(check(s, a)->state(), CheckState::Unchecked);
        if (rowsAfter.isEmpty()) {
            // No conduit left: the designed row stands empty and out of use; OK ends quietly.
            QCOMPARE(label(s, 0)->text(), QString());
            QCOMPARE(label(s, 0)->toolTip(), QString());
            QVERIFY(!check(s, 0)->isEnabled());
            QVERIFY(!check(s, 1));
            QTest::mouseClick(child(s, "btnOK"), Qt::LeftButton);
            QCOMPARE(messages.size(), 1);
            QVERIFY(!s->isVisible());
        }
    }

    // Enter presses the focused button, or OK from anything else; Esc hides like the close box.
    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("opened"); // a detail window it loads, if any
        QTest::newRow("Enter on Advanced")
            << "btnAdv" << int(Qt::Key_Return) << false << false << window::FrmAdv;
        QTest::newRow("Enter on Clear all")
            << "btnClearAll" << int(Qt::Key_Return) << false << true << "";
        QTest::newRow("Enter on About")
            << "btnAbout" << int(Qt::Key_Return) << false << true << window::FrmAbout;
        QTest::newRow("Enter on a tick box")
            << "Check1_1" << int(Qt::Key_Return) << true << false << "";
        QTest::newRow("Enter on OK") << "btnOK" << int(Qt::Key_Enter) << true << false << "";
        QTest::newRow("Esc") << "btnInfo" << int(Qt::Key_Escape) << false << false << "";
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, writes);
        QFETCH(bool, shown);
        QFETCH(QString, opened);
        if (!shell->notificationAreaAvailable() && key == Qt::Key_Escape)
            QSKIP("without a notification area Esc keeps the window");
        lib.conduits = numberedConduits(2);
        registerDetailStandIns();
        Simple* s = load();
        s->show();
        lib.clearCalls();
        QWidget* target = s->findChild<QWidget*>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(!lib.writeTexts().empty(), writes);
        QCOMPARE(s->isVisible(), shown);
        // Without a notification area OK ends the program.
        QCOMPARE(windows->find(window::Simple) != nullptr,
                 !writes || shell->notificationAreaAvailable());
        for (const QString& name : {window::FrmAdv, window::FrmInfo, window::FrmAbout})
            QCOMPARE(windows->find(name) != nullptr, opened == name);
    }

    // With the keyboard alone: a shown window starts on its first row, Tab walks the rows and
    // then the buttons as designed, and Enter is the bold OK.
    void keyboardStartsOnTheFirstRow()
    {
        lib.conduits = numberedConduits(8, 0);
        registerDetailStandIns();
        Simple* s = load();
        s->showFromTray();
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCOMPARE(QApplication::focusWidget(), check(s, 0));

        QStringList walked;
        for (int i = 0; i < 8 + 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, (QStringList{"Check1_1", "Check1_2", "Check1_3", "Check1_4", "Check1_5",
                                      "Check1_6", "Check1_7", "btnOK", "btnClearAll", "btnFillAll",
                                      "isPerm", "btnInfo", "btnAdv", "btnAbout", "Check1_0"}));
        // Shown again after the focus was elsewhere: the first row again.
        child(s, "btnAdv")->setFocus();
        s->hide();
        s->showFromTray();
        // What takes the keyboard as the window becomes active (offscreen, it is not again).
        QCOMPARE(s->focusWidget(), check(s, 0));

        lib.clearCalls();
        QTest::keyClick(s->focusWidget(), Qt::Key_Space); // row 0 cleared
        QTest::keyClick(s->focusWidget(), Qt::Key_Return);
        QCOMPARE(lib.writeTexts().size(), std::size_t(8));
        QCOMPARE(lib.writeTexts().front(), std::string("WriteNextSync(&c000, 3)"));
        QCOMPARE(lib.writeTexts().back(), std::string("WriteNextSync(&c007, 0)"));
        QVERIFY(!s->isVisible());
    }

    // The bold OK is drawn bold, not only asked for: under Wine a stand-in's bold face came out
    // as light as its regular one.
    void okIsDrawnBold()
    {
        lib.conduits = numberedConduits(2);
        Simple* s = load();
        s->showFromTray();
        QVERIFY(QTest::qWaitForWindowExposed(s));
        forms::Button* ok = child(s, "btnOK");
        QVERIFY(ok->font().bold());
        const double bold = captionInk(ok, true);
        const double regular = captionInk(ok, false);
        QVERIFY2(regular > 0 && bold > 1.2 * regular,
                 qPrintable(QStringLiteral("bold %1, regular %2").arg(bold).arg(regular)));
    }

    // Two controls claiming a key only move the focus: none but the designed "&Advanced" and
    // "&About" share one.
    void onlyTheDesignedCaptionsShareAKey()
    {
        lib.conduits = numberedConduits(2);
        Simple* s = load();
        QCOMPARE(mnemonicClashes(s), QStringList{QStringLiteral("Alt+A: btnAbout, btnAdv")});
    }

    // A double-click, "&Simple" and a second start all bring a minimized window back.
    void showingRestoresAMinimizedWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("menu") << "mnuSimple";
    }
    void showingRestoresAMinimizedWindow()
    {
        QFETCH(QString, how);
        lib.conduits = numberedConduits(2);
        Simple* s = load();
        s->showMinimized();
        QVERIFY(s->isMinimized());
        if (how == QLatin1String("double-click"))
            s->trayGesture(tray::Gesture::OpenWindow);
        else
            s->trayMenu()->findChild<QAction*>(how)->trigger();
        QVERIFY(!s->isMinimized());
        QVERIFY(s->isVisible());
    }

    // Two conduits alike in their first 15 characters can be told apart.
    void rowsCarryTheFullName()
    {
        lib.conduits = {{"upm1", "Upper Memo Conduit One", 0, -1},
                        {"upm2", "Upper Memo Conduit Two", 0, -1}};
        Simple* s = load();
        s->show();
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(label(s, i)->text(), QStringLiteral("Upper Memo Cond"));
            QVERIFY2(label(s, i)->shownText().startsWith(QStringLiteral("Upper")),
                     qPrintable(label(s, i)->shownText()));
        }
        QCOMPARE(label(s, 0)->accessibleDescription(), QStringLiteral("Upper Memo Conduit One"));
        QCOMPARE(label(s, 1)->accessibleDescription(), QStringLiteral("Upper Memo Conduit Two"));
        QVERIFY(label(s, 1)->toolTip().contains(QStringLiteral("Upper Memo Conduit Two")));
        QCOMPARE(check(s, 1)->accessibleDescription(), QStringLiteral("Upper Memo Conduit Two"));
    }

    // Past the screen's height the window takes what there is and its rows scroll; below it
    // nothing changes.
    void longListsFitTheScreen_data()
    {
        QTest::addColumn<int>("conduits");
        QTest::newRow("12: fitted") << 12;
        QTest::newRow("40: scrolls") << 40;
        QTest::newRow("60: scrolls") << 60;
    }
    void longListsFitTheScreen()
    {
        QFETCH(int, conduits);
        lib.conduits = numberedConduits(conduits);
        Simple* s = load();
        s->show();
        const int fitted = 150 + (conduits - 1) * 355 + 255 + 1250;
        const bool scrolls = fitted > s->availableOuterHeightTwips();
        QCOMPARE(rowsScroll(*s), scrolls);
        QCOMPARE(s->outerHeightTwips(), scrolls ? s->availableOuterHeightTwips() : fitted);
        // OK keeps its place above the bottom edge, inside the window.
        auto* ok = child(s, "btnOK");
        QCOMPARE(forms::designed(ok).top, s->outerHeightTwips() - 875);
        QVERIFY(s->rect().contains(ok->geometry()));
        for (const char* name : {"btnClearAll", "btnFillAll", "btnInfo", "btnAdv", "btnAbout"})
            QVERIFY(s->rect().contains(child(s, name)->geometry()));
        if (!scrolls)
            return;
        auto* area = s->findChild<QWidget*>(QStringLiteral("rowsScroll"));
        QVERIFY(!area->geometry().intersects(ok->geometry()));
        QVERIFY(!area->geometry().intersects(child(s, "btnClearAll")->geometry()));
        // The last row comes into view when the keyboard reaches it.
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s));
        forms::TickBox* last = check(s, conduits - 1);
        const auto inView = [s, area, last] {
            return area->geometry().contains(QRect(last->mapTo(s, QPoint(0, 0)), last->size()));
        };
        QVERIFY(!inView());
        last->setFocus();
        QVERIFY(inView());
        QTest::keyClick(last, Qt::Key_Space);
        QCOMPARE(last->state(), CheckState::Unchecked);
    }
};

QTEST_MAIN(TestSimple)
#include "tst_simple.moc"
