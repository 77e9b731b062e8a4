#include "single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }

    void secondStartAsksTheFirstToShow()
    {
        SingleInstance first(QStringLiteral("/a/hotsync.ini"));
        QVERIFY(!first.askRunningToShow());
        int shown = 0;
        QVERIFY(first.listen([&shown] { ++shown; }));
        QVERIFY(first.socketPath().startsWith(runtime.path()));

        // The second start waits for the answer, so it asks from a thread of its own.
        std::atomic<bool> answered = false;
        std::thread second([&answered] {
            answered = SingleInstance(QStringLiteral("/a/hotsync.ini")).askRunningToShow();
        });
        QTRY_COMPARE(shown, 1);
        second.join();
        QVERIFY(answered);

        // Another configuration has an instance of its own.
        SingleInstance other(QStringLiteral("/b/hotsync.ini"));
        QVERIFY(!other.askRunningToShow());
        QVERIFY(other.socketPath() != first.socketPath());
    }

    void strangeRequestsAreDropped()
    {
        SingleInstance first(QStringLiteral("/c/hotsync.ini"));
        int shown = 0;
        QVERIFY(first.listen([&shown] { ++shown; }));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(first.socketPath());
        std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        QCOMPARE(::write(fd, "quit\n", 5), ssize_t(5));
        QTest::qWait(50);
        ::close(fd);
        QCOMPARE(shown, 0);
    }

    void leftoverSocketIsTakenOver()
    {
        QString path;
        {
            SingleInstance crashed(QStringLiteral("/d/hotsync.ini"));
            QVERIFY(crashed.listen({}));
            path = crashed.socketPath();
        }
        // A socket file with nobody behind it, as a crash leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, QFile::encodeName(path).constData(), std::size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        QVERIFY(QFile::exists(path));

        SingleInstance next(QStringLiteral("/d/hotsync.ini"));
        QVERIFY(!next.askRunningToShow());
        QVERIFY(next.listen({}));
    }

private:
    QTemporaryDir runtime;
};

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
