#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/types.h>
#endif

// zelvanta as started from a terminal (on Linux with no display at all): what it prints, how it
// ends, and that it leaves the configuration folder as it found it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("language");
        const QString en;
        const QString de = QStringLiteral("de");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--version"
                                << "" << en;
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: "
                            << "" << en;
        QTest::newRow("--version")
            << QStringList{"--version"} << 0 << "Zelvanta " ZELVANTA_VERSION "\n"
            << "" << en;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "Unknown option 'frobnicate'" << en;
        QTest::newRow("stray argument") << QStringList{"memo"} << 2 << ""
                                        << "unexpected argument 'memo'" << en;
        QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << 2 << ""
                                                       << "Missing value after '-platform'" << en;
#ifndef Q_OS_WIN // Windows always has its desktop
        QTest::newRow("no display") << QStringList{} << 1 << ""
                                    << "no display could be opened" << en;
        QTest::newRow("no display, Qt's own option") << QStringList{"-platform", "xcb"} << 1 << ""
                                                     << "no display could be opened" << en;
#endif
        // The user's language, for our texts and for Qt's own.
        QTest::newRow("--help in German") << QStringList{"--help"} << 0 << "Zeigt diese Hilfe an."
                                          << "" << de;
        QTest::newRow("unknown option in German") << QStringList{"--frobnicate"} << 2 << ""
                                                  << "Unbekannte Option 'frobnicate'" << de;
#ifndef Q_OS_WIN
        QTest::newRow("no display in German") << QStringList{} << 1 << ""
                                              << "Es konnte keine Anzeige geöffnet werden" << de;
#endif
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, language);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/config")));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/runtime")));
        QFile::setPermissions(dir.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "DBUS_SESSION_BUS_ADDRESS", "LANGUAGE", "LANG", "LC_MESSAGES"})
            env.remove(QLatin1String(name));
        // LANG too: Qt for Windows takes the user's locale from it where it is set.
        for (const char* name : {"LC_ALL", "LANG"})
            env.insert(QLatin1String(name), language == QStringLiteral("de")
                                                ? QStringLiteral("de_DE.UTF-8")
                                                : QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("HOME"), dir.path());

        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZELVANTA_BINARY), args);
        QVERIFY(p.waitForFinished(20000));
        // Line ends as the platform writes them to a file or pipe: \r\n on Windows.
        const QString stdOut =
            QString::fromLocal8Bit(p.readAllStandardOutput()).remove(QLatin1Char('\r'));
        const QString stdErr =
            QString::fromLocal8Bit(p.readAllStandardError()).remove(QLatin1Char('\r'));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(stdErr)); // no abort
        QVERIFY2(p.exitCode() == status, qPrintable(stdErr));
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        if (err.isEmpty())
            QCOMPARE(stdErr, QString());
        else
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        QCOMPARE(QDir(dir.path() + QStringLiteral("/config"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

#ifndef Q_OS_WIN // Windows ends a session through the window system, not by signals
    // Asked to end by the system (a log-out, a service manager, Ctrl+C in a terminal), the
    // program ends as through Exit: status 0, nothing of its own left behind. Also while the
    // start-up's failure box waits for its answer: a log-out does not wait on it.
    void endsCleanlyWhenAskedTo_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("startFails");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, start-up failure shown") << int(SIGTERM) << true;
    }
    void endsCleanlyWhenAskedTo()
    {
        QFETCH(int, signal);
        QFETCH(bool, startFails);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/runtime")));
        QFile::setPermissions(dir.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
        const QString store = dir.path() + QStringLiteral("/config/hotsync/hotsync.db");
        if (startFails) {
            QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/config/hotsync")));
            QFile notAStore(store);
            QVERIFY(notAStore.open(QIODevice::WriteOnly));
            notAStore.write(QByteArray(4096, 'x'));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/runtime"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZELVANTA_BINARY), QStringList{});
        QVERIFY(p.waitForStarted());
        QByteArray err;
        if (startFails) {
            // Said on stderr as the box opens.
            QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains("cannot start"),
                                     20000);
        } else {
            // The start-up stores the defaults of the new desktop: by then it is listening.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store), 20000);
        }
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(20000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit,
                 qPrintable(QString::fromLocal8Bit(err + p.readAllStandardError())));
        QCOMPARE(p.exitCode(), 0);
    }

    // The running one stopped (SIGSTOP): a second start gives up, saying so on stderr and in a
    // box that waits for its answer (started from a menu, nobody reads stderr).
    void secondStartTellsWhenTheFirstIsStopped()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess first;
        startOffscreen(first, dir);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(dir.path() + QStringLiteral("/config/hotsync/hotsync.db")), 20000);
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);
        QProcess second;
        startOffscreen(second, dir);
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += second.readAllStandardError()).contains("did not answer"),
                                 30000);
        // The box is up: the start waits for its answer.
        second.waitForFinished(1000);
        QVERIFY2(second.state() == QProcess::Running, err.constData());
        QCOMPARE(::kill(pid_t(second.processId()), SIGTERM), 0);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);
        QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
    }

    // Started with stderr (or any standard descriptor) closed, the program's own files do not
    // take its place: what would go to stderr goes nowhere.
    void closedStandardDescriptorsStayClosedToFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess p;
        startOffscreen(p, dir, QStringLiteral("exec 0<&- 2>&-; exec \"$0\""));
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(dir.path() + QStringLiteral("/config/hotsync/hotsync.db")), 20000);
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(p.processId());
        QCOMPARE(QFile::symLinkTarget(fds + QStringLiteral("0")), QStringLiteral("/dev/null"));
        QCOMPARE(QFile::symLinkTarget(fds + QStringLiteral("2")), QStringLiteral("/dev/null"));
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
    }

private:
    // Zelvanta on the offscreen platform with a configuration and runtime folder in `dir`;
    // through `sh -c script` where one is given.
    static void startOffscreen(QProcess& p, const QTemporaryDir& dir, const QString& script = {})
    {
        const QString runtime = dir.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        p.setProcessEnvironment(env);
        if (script.isEmpty())
            p.start(QStringLiteral(ZELVANTA_BINARY), QStringList{});
        else
            p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, ZELVANTA_BINARY});
        QVERIFY(p.waitForStarted());
    }
#endif
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
