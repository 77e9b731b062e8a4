// The single-instance guard, with real processes starting as Zelvanta does.
#include "platform/instance/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zelvanta;
using namespace zelvanta::instance;

namespace
{

class Probe
{
public:
    explicit Probe(const QStringList& args)
    {
        m_p.start(QStringLiteral(INSTANCE_PROBE), args);
        m_p.waitForStarted();
    }
    ~Probe()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    // The next line it printed, waiting up to 10 s; empty when none came.
    QByteArray line()
    {
        while (!m_p.canReadLine() && m_p.waitForReadyRead(10000)) {
        }
        return m_p.readLine().trimmed();
    }
    QProcess& process() { return m_p; }

private:
    QProcess m_p;
};

// A client that connects and says nothing, holding the connection open.
int silentClient(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(addr.sun_path, native.constData(), std::size_t(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_tmpdir = qgetenv("TMPDIR"); }
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        QFile::setPermissions(m_runtime->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        m_tmp = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
    }
    void cleanup()
    {
        m_runtime.reset();
        m_tmp.reset();
        if (m_tmpdir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
    }

    void secondStartAsksTheFirstToShow()
    {
        Probe first({"/a/hotsync.db"});
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        {
            Probe second({"/a/hotsync.db"});
            QCOMPARE(second.line(), QByteArray("secondary"));
            QCOMPARE(second.line(), QByteArray("answered"));
        }
        QCOMPARE(first.line(), QByteArray("shown"));

        // Another configuration has an instance of its own.
        Probe other({"/b/hotsync.db"});
        QCOMPARE(other.line(), QByteArray("primary"));
    }

    void racingStarts_data()
    {
        QTest::addColumn<int>("starts");
        QTest::newRow("two at once") << 2;
        QTest::newRow("three at once") << 3;
    }

    // Starts at the same moment, the first of them slow to listen: one instance, and every other
    // start is answered by it.
    void racingStarts()
    {
        QFETCH(int, starts);
        for (int round = 0; round < 5; ++round) {
            const QString key = QStringLiteral("/race/%1").arg(round);
            std::vector<std::unique_ptr<Probe>> probes;
            for (int i = 0; i < starts; ++i)
                probes.push_back(std::make_unique<Probe>(QStringList{key, "200"}));
            int primaries = 0;
            int answered = 0;
            Probe* primary = nullptr;
            for (auto& p : probes) {
                const QByteArray role = p->line();
                if (role == "primary") {
                    ++primaries;
                    primary = p.get();
                    continue;
                }
                QCOMPARE(role, QByteArray("secondary"));
                const QByteArray outcome = p->line();
                QVERIFY2(outcome == "answered", outcome.constData());
                ++answered;
            }
            QCOMPARE(primaries, 1);
            QCOMPARE(answered, starts - 1);
            QCOMPARE(primary->line(), QByteArray("listening"));
            for (int i = 0; i < starts - 1; ++i)
                QCOMPARE(primary->line(), QByteArray("shown"));
        }
    }

    // Clients that connect and say nothing hold up neither the running instance nor a later
    // start, which is answered well within a second.
    void silentClientsHoldNothingUp()
    {
        Probe first({"/s/hotsync.db"});
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        const QString socket = QDir(m_runtime->path()).entryList({"*.sock"}, QDir::System).value(0);
        QVERIFY(!socket.isEmpty());
        std::vector<int> silent;
        for (int i = 0; i < 3; ++i) {
            silent.push_back(silentClient(m_runtime->path() + '/' + socket));
            QVERIFY(silent.back() >= 0);
        }
        {
            Probe second({"/s/hotsync.db", "0", "900"});
            QCOMPARE(second.line(), QByteArray("secondary"));
            QCOMPARE(second.line(), QByteArray("answered"));
        }
        QCOMPARE(first.line(), QByteArray("shown"));
        for (int fd : silent)
            ::close(fd);
    }

    // A killed instance leaves its lock file and socket behind; the lock went with it.
    void killedInstanceIsReplaced()
    {
        {
            Probe crashed({"/k/hotsync.db"});
            QCOMPARE(crashed.line(), QByteArray("primary"));
            QCOMPARE(crashed.line(), QByteArray("listening"));
            ::kill(pid_t(crashed.process().processId()), SIGKILL);
            QVERIFY(crashed.process().waitForFinished(5000));
        }
        QCOMPARE(QDir(m_runtime->path()).entryList({"*.sock"}, QDir::System).size(), 1);
        Probe next({"/k/hotsync.db"});
        QCOMPARE(next.line(), QByteArray("primary"));
        QCOMPARE(next.line(), QByteArray("listening"));
        Probe asker({"/k/hotsync.db"});
        QCOMPARE(asker.line(), QByteArray("secondary"));
        QCOMPARE(asker.line(), QByteArray("answered"));
    }

    void unsafeFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR is
        QTest::addColumn<QString>("ours");    // what is at $TMPDIR/zelvanta-<uid> beforehand
        QTest::addColumn<bool>("guarded");

        QTest::newRow("runtime folder open to others: ours in /tmp") << "open"
                                                                     << "none" << true;
        QTest::newRow("no runtime folder: ours in /tmp") << "unset"
                                                         << "none" << true;
        QTest::newRow("ours made by another user") << "unset"
                                                   << "foreign" << false;
        QTest::newRow("ours open to others") << "unset"
                                             << "open" << false;
        QTest::newRow("a link in place of ours") << "unset"
                                                 << "link" << false;
    }

    // Where the guard cannot be set up safely, it is off and says why.
    void unsafeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, ours);
        QFETCH(bool, guarded);

        if (runtime == "unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else
            QVERIFY(QFile::setPermissions(m_runtime->path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther));
        const QString own = m_tmp->path() + QStringLiteral("/zelvanta-%1").arg(::getuid());
        const QByteArray native = QFile::encodeName(own);
        if (ours == "foreign") {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
            const uid_t other = ::getuid() == 65534 ? 65533 : 65534;
            if (::chown(native.constData(), other, other) != 0)
                QSKIP("cannot give a folder to another user here");
        } else if (ours == "open") {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
            QCOMPARE(::chmod(native.constData(), 0777), 0);
        } else if (ours == "link") {
            QVERIFY(QFile::link(m_runtime->path(), own));
        }

        SingleInstance instance(QStringLiteral("/u/hotsync.db"));
        if (guarded) {
            QCOMPARE(instance.role(), SingleInstance::Role::Primary);
            QVERIFY2(instance.lockPath().startsWith(own + '/'), qPrintable(instance.lockPath()));
        } else {
            QCOMPARE(instance.role(), SingleInstance::Role::Unguarded);
            QVERIFY2(instance.problem().startsWith(own + " is "), qPrintable(instance.problem()));
            QVERIFY(!instance.listen({}));
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_tmpdir; // as the test found it
};

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
