// The quick window over the real stand-in store, with hotsyncctl as the HotSync side in a
// process of its own: what the window shows and writes is what the store holds.
#include "platform/forms/controls.h"
#include "platform/forms/window_names.h"
#include "platform/palmcntl/palmcntl.h"
#include "quick/simple.h"
#include "tests/support/window_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::quick;
using forms::CheckState;

class TestSimpleStore : public QObject, WindowFixture
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<palmcntl::PalmCntlLibrary> m_library;
    // Offscreen there is never a notification area: no wait for one.
    TrayDec::Shell m_shell{0};

    // Runs hotsyncctl on the test's configuration; its standard output.
    QString hotsyncctl(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(HOTSYNCCTL), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // "permanent next" of one conduit, as hotsyncctl lists it.
    QString stored(const QString& creator)
    {
        for (const QString& line : hotsyncctl({QStringLiteral("list")}).split(u'\n')) {
            const QStringList f = line.split(u'\t');
            if (f.size() == 4 && f[0] == creator)
                return f[1] + u' ' + f[2];
        }
        return QStringLiteral("(missing)");
    }
    Simple* load()
    {
        m_library = std::make_unique<palmcntl::PalmCntlLibrary>(
            m_home.path() + QStringLiteral("/hotsync/hotsync.db"));
        settings::Library& library = *m_library;
        windows->add(
            window::Simple, forms::WindowGroup::Main,
            [this, &library](forms::Registry& w) { return new Simple(w, library, m_shell); });
        return qobject_cast<Simple*>(windows->load(window::Simple));
    }
    forms::TickBox* check(Simple* s, int i)
    {
        return s->findChild<forms::TickBox*>(QStringLiteral("Check1_%1").arg(i));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_home.isValid()); }
    void init() { startWindows(); }
    void cleanup()
    {
        stopWindows();
        m_library.reset();
        QDir(m_home.path() + QStringLiteral("/hotsync")).removeRecursively();
    }

    // The start-up stores the default only where nothing is stored: an action the HotSync side
    // set for the next HotSync before Zelvanta started stays, and is what the box shows.
    void startupKeepsAPendingNextSyncAction()
    {
        QCOMPARE(hotsyncctl({"set", "date", "next", "3"}), QString());
        Simple* s = load();
        QVERIFY(s);
        QCOMPARE(stored(QStringLiteral("date")), QStringLiteral("0 3"));
        QCOMPARE(stored(QStringLiteral("addr")), QStringLiteral("0 0"));
        QCOMPARE(check(s, 0)->state(), CheckState::Unchecked); // date is the first conduit
        QCOMPARE(check(s, 1)->state(), CheckState::Checked);
    }

    // A change by the HotSync side shows at the next activation, also right after the tray
    // showed the window; OK then writes what is shown, never a stale tick.
    void activationShowsTheStoreAndOkKeepsIt()
    {
        Simple* s = load();
        QVERIFY(s);
        s->showFromTray();
        QCOMPARE(hotsyncctl({"set", "addr", "next", "3"}), QString());
        Q_EMIT s->activated();
        QCOMPARE(check(s, 1)->state(), CheckState::Unchecked);
        QTest::mouseClick(s->findChild<forms::Button*>(QStringLiteral("btnOK")), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("addr")), QStringLiteral("0 3"));
        QCOMPARE(stored(QStringLiteral("date")), QStringLiteral("0 0"));
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(TestSimpleStore)
#include "tst_simple_store.moc"
