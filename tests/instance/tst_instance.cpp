// The single-instance guard, with real processes starting as Zelvanta does.
#include "platform/instance/single_instance.h"
#include "tests/instance/instance_checks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zelvanta;
using namespace zelvanta::instance;

namespace
{

// Another user to run probes as, where the test may switch users: root's test run only.
constexpr uid_t OtherUser = 65534;

// A probe started in `folder`; with `asOther`, as OtherUser with HOME set to `folder`; with
// `runtime`, XDG_RUNTIME_DIR set so ("-": unset, as from su or ssh).
class Probe : public instance_checks::Probe
{
public:
    explicit Probe(const QStringList& args, const QString& folder = {}, bool asOther = false,
                   const QString& runtime = {})
    {
        if (!folder.isEmpty())
            process().setWorkingDirectory(folder);
        if (!runtime.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (runtime == QLatin1String("-"))
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            else
                env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            process().setProcessEnvironment(env);
        }
        if (!asOther) {
            start(QStringLiteral(INSTANCE_PROBE), args);
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder);
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
        process().setProcessEnvironment(env);
        const QString id = QString::number(OtherUser);
        start(QStringLiteral("setpriv"),
              QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups",
                          QStringLiteral(INSTANCE_PROBE)} +
                  args);
    }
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
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_tmp->path() + QStringLiteral("/cache")));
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
        instance_checks::secondStartAsksTheFirstToShow(config("a"), config("b"));
    }

    void racingStarts_data() { instance_checks::racingStartsData(); }
    void racingStarts()
    {
        QFETCH(int, starts);
        instance_checks::racingStarts(
            starts, 5, [this](int round) { return config(QStringLiteral("race%1").arg(round)); });
    }

    // The spellings of one configuration's path, its folder made before or after the first start:
    // one instance, which every other spelling reaches.
    void oneConfigurationOneInstance()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QVERIFY(QDir().mkpath(base.path() + "/cfg/x"));
        QVERIFY(QFile::link(base.path() + "/cfg", base.path() + "/link"));
        const QString b = base.path();
        const QStringList spellings = {
            b + "/cfg/hotsync/hotsync.db",        b + "/cfg//hotsync/hotsync.db",
            b + "/./cfg/hotsync/hotsync.db",      b + "/link/hotsync/hotsync.db",
            "/" + b + "//cfg/hotsync/hotsync.db", "cfg/hotsync/hotsync.db", // from `b`
            b + "/cfg/x/../hotsync/hotsync.db",
        };
        Probe first({spellings.first()}, b);
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        for (bool made : {false, true}) {
            if (made) // the first write makes the folder
                QVERIFY(QDir().mkpath(b + "/cfg/hotsync"));
            for (const QString& spelling : spellings) {
                Probe second({spelling}, b);
                QVERIFY2(second.line() == "secondary", qPrintable(spelling));
                QVERIFY2(second.line() == "answered", qPrintable(spelling));
                QCOMPARE(first.line(), QByteArray("shown"));
            }
        }
    }

    // One start from the desktop session, one from su or ssh without a runtime folder, in either
    // order: one instance, which the other reaches.
    void startedWithAndWithoutRuntimeFolder_data()
    {
        QTest::addColumn<bool>("firstHasRuntime");
        QTest::newRow("session first") << true;
        QTest::newRow("su first") << false;
    }
    void startedWithAndWithoutRuntimeFolder()
    {
        QFETCH(bool, firstHasRuntime);
        const QString session = m_runtime->path();
        const QString none = QStringLiteral("-");
        Probe first({config("r")}, {}, false, firstHasRuntime ? session : none);
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        {
            Probe second({config("r")}, {}, false, firstHasRuntime ? none : session);
            QCOMPARE(second.line(), QByteArray("secondary"));
            QCOMPARE(second.line(), QByteArray("answered"));
        }
        QCOMPARE(first.line(), QByteArray("shown"));
    }

    // Where another user made the folder in the shared temporary folder that would be ours, the
    // guard holds all the same: it never depends on what others made there.
    void foreignTemporaryFolder()
    {
        if (::getuid() != 0)
            QSKIP("needs root, to make a folder another user's and to start probes as a user");
        qunsetenv("XDG_RUNTIME_DIR");
        // The temporary folder as the system has it, shared by everyone.
        QVERIFY(::chmod(QFile::encodeName(m_tmp->path()).constData(), 01777) == 0);
        const QByteArray squatted =
            QFile::encodeName(m_tmp->path() + QStringLiteral("/zelvanta-%1").arg(OtherUser));
        QCOMPARE(::mkdir(squatted.constData(), 0700), 0);
        QCOMPARE(::chown(squatted.constData(), OtherUser + 1, OtherUser + 1), 0);
        // The probes' home, theirs.
        const QString home = m_tmp->path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        QCOMPARE(::chown(QFile::encodeName(home).constData(), OtherUser, OtherUser), 0);
        const QString id = QString::number(OtherUser);
        if (QProcess::execute(QStringLiteral("setpriv"),
                              {"--reuid=" + id, "--regid=" + id, "--clear-groups", "/bin/sh", "-c",
                               "test -x \"$0\" && test -w \"$1\"", INSTANCE_PROBE, home}) != 0)
            QSKIP("the probe or its home is out of another user's reach here");

        Probe first({"/f/hotsync.db"}, home, true);
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        {
            Probe second({"/f/hotsync.db"}, home, true);
            QCOMPARE(second.line(), QByteArray("secondary"));
            QCOMPARE(second.line(), QByteArray("answered"));
        }
        QCOMPARE(first.line(), QByteArray("shown"));
    }

    // A runtime folder whose path leaves no room for the socket's name in a socket address.
    void longRuntimeFolder_data()
    {
        QTest::addColumn<int>("length"); // of the runtime folder's path
        QTest::newRow("76: the socket's path just fits") << 76;
        QTest::newRow("77: one too long") << 77;
        QTest::newRow("200") << 200;
    }
    void longRuntimeFolder()
    {
        QFETCH(int, length);
        QString folder = m_runtime->path() + '/';
        if (folder.size() >= length)
            QSKIP("the temporary folder's path is longer than this row's");
        while (folder.size() < length)
            folder += folder.size() % 60 == 0 ? '/' : 'r';
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));

        Probe first({config("l")});
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        {
            Probe second({config("l")});
            QCOMPARE(second.line(), QByteArray("secondary"));
            QCOMPARE(second.line(), QByteArray("answered"));
        }
        QCOMPARE(first.line(), QByteArray("shown"));
        QCOMPARE(QDir(folder).entryList({"*.sock"}, QDir::System).size(), 1);
    }

    void silentClientsHoldNothingUp_data()
    {
        QTest::addColumn<int>("silent");
        QTest::newRow("3") << 3;
        QTest::newRow("20") << 20;
    }

    // Clients that connect and say nothing hold up neither the running instance nor a later
    // start, which is answered well within a second.
    void silentClientsHoldNothingUp()
    {
        QFETCH(int, silent);
        Probe first({config("s")});
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        const QString socket = QDir(m_runtime->path()).entryList({"*.sock"}, QDir::System).value(0);
        QVERIFY(!socket.isEmpty());
        std::vector<int> clients;
        for (int i = 0; i < silent; ++i) {
            clients.push_back(silentClient(m_runtime->path() + '/' + socket));
            QVERIFY(clients.back() >= 0);
        }
        {
            Probe second({config("s"), "0", "900"});
            QCOMPARE(second.line(), QByteArray("secondary"));
            QCOMPARE(second.line(), QByteArray("answered"));
        }
        QCOMPARE(first.line(), QByteArray("shown"));
        for (int fd : clients)
            ::close(fd);
    }

    // A killed instance leaves its lock file and socket behind; the lock went with it.
    void killedInstanceIsReplaced()
    {
        // The killed one's socket stays behind.
        instance_checks::killedInstanceIsReplaced(config("k"), [this] {
            QCOMPARE(QDir(m_runtime->path()).entryList({"*.sock"}, QDir::System).size(), 1);
        });
    }

    void unsafeFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR is
        QTest::addColumn<QString>("cache");   // what is at $XDG_CACHE_HOME/zelvanta beforehand
        QTest::addColumn<QString>("where");   // where the guard is: runtime, cache or none

        QTest::newRow("runtime folder") << "private"
                                        << "none"
                                        << "runtime";
        QTest::newRow("runtime folder open to others: the cache folder") << "open"
                                                                         << "none"
                                                                         << "cache";
        QTest::newRow("runtime folder relative: the cache folder") << "relative"
                                                                   << "none"
                                                                   << "cache";
        QTest::newRow("no runtime folder: the cache folder") << "unset"
                                                             << "none"
                                                             << "cache";
        QTest::newRow("cache folder made by another user") << "unset"
                                                           << "foreign"
                                                           << "none";
        QTest::newRow("cache folder open to others") << "unset"
                                                     << "open"
                                                     << "none";
        QTest::newRow("a link in place of the cache folder") << "unset"
                                                             << "link"
                                                             << "none";
        QTest::newRow("no cache folder can be made") << "unset"
                                                     << "blocked"
                                                     << "none";
    }

    // Requests come to a socket in the runtime folder, else in one of the user's cache folder.
    // Where that cannot be set up safely, the instance cannot listen and says why.
    void unsafeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, where);

        if (runtime == "unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else if (runtime == "relative")
            qputenv("XDG_RUNTIME_DIR", "runtime");
        else if (runtime == "open")
            QVERIFY(QFile::setPermissions(m_runtime->path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther));
        const QString cacheHome = m_tmp->path() + QStringLiteral("/cache");
        const QString ours = cacheHome + QStringLiteral("/zelvanta");
        const QByteArray native = QFile::encodeName(ours);
        QVERIFY(QDir().mkpath(cacheHome));
        if (cache == "foreign") {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
            const uid_t other = ::getuid() == OtherUser ? OtherUser - 1 : OtherUser;
            if (::chown(native.constData(), other, other) != 0)
                QSKIP("cannot give a folder to another user here");
        } else if (cache == "open") {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
            QCOMPARE(::chmod(native.constData(), 0777), 0);
        } else if (cache == "link") {
            QVERIFY(QFile::link(m_runtime->path(), ours));
        } else if (cache == "blocked") {
            QVERIFY(QDir(cacheHome).removeRecursively());
            QFile blocker(cacheHome); // a file where the cache folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        // The guard itself lives beside the configuration.
        SingleInstance instance(config("u"));
        QCOMPARE(instance.role(), SingleInstance::Role::Primary);
        QVERIFY(QFile::exists(config("u") + ".zelvanta-lock"));
        if (where == "none") {
            QVERIFY(!instance.listen({}));
            QVERIFY2(instance.problem().contains(ours + ' '), qPrintable(instance.problem()));
            return;
        }
        const QString folder = where == "runtime" ? m_runtime->path() : ours;
        QVERIFY(instance.listen({}));
        QCOMPARE(QDir(folder).entryList({"*.sock"}, QDir::System).size(), 1);
    }

private:
    // A configuration of this test's own, named `name`.
    QString config(const QString& name) const
    {
        return m_tmp->path() + QStringLiteral("/config/") + name + QStringLiteral("/hotsync.db");
    }

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QByteArray m_tmpdir; // as the test found it
};

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
