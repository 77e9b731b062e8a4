#include "platform/autostart/autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zelvanta;
using namespace zelvanta::autostart;

class TestAutostart : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;

    QString entry() const
    {
        return home.path() + QStringLiteral("/config/autostart/zelvanta.desktop");
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        QDir(home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(home.path()));
    }

    void entryFollowsConfigHome_data()
    {
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("under");
        QTest::newRow("set") << QStringLiteral("/somewhere/cfg")
                             << QStringLiteral("/somewhere/cfg");
        QTest::newRow("unset") << QString() << QStringLiteral("HOME/.config");
        QTest::newRow("relative, ignored")
            << QStringLiteral("cfg") << QStringLiteral("HOME/.config");
    }
    void entryFollowsConfigHome()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, under);
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        under.replace(QStringLiteral("HOME"), home.path());
        QCOMPARE(autostart::entryPath(), under + QStringLiteral("/autostart/zelvanta.desktop"));
    }

    // The program's absolute path as the Exec key must carry it, and as the file holds it.
    void execQuotesThePath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/zelvanta"
                               << "/usr/bin/zelvanta";
        QTest::newRow("space") << "/opt/my apps/zelvanta"
                               << "\"/opt/my apps/zelvanta\"";
        QTest::newRow("percent") << "/opt/100%/zelvanta"
                                 << "/opt/100%%/zelvanta";
        QTest::newRow("dollar and quote") << "/opt/$x\"y/zelvanta"
                                          << "\"/opt/\\\\$x\\\\\"y/zelvanta\"";
        QTest::newRow("backslash") << "/opt/a\\b/zelvanta"
                                   << "\"/opt/a\\\\\\\\b/zelvanta\"";
    }
    void execQuotesThePath()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(autostart::execValue(program), exec);
    }

    void switchesOnAndOff_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "/usr/bin/zelvanta";
        QTest::newRow("odd path") << "/opt/my apps/100% $\"x\\/zelvanta";
    }
    void switchesOnAndOff()
    {
        QFETCH(QString, program);
        QVERIFY(!autostart::isEnabled());
        autostart::setEnabled(true, program);
        QVERIFY(autostart::isEnabled());
        QFile f(entry());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        for (const char* key : {"Type=Application", "Exec=", "X-GNOME-Autostart-Delay=",
                                "X-KDE-autostart-after=panel", "X-LXQt-Need-Tray=true"})
            QVERIFY2(text.contains(key), key);

        const QString validate =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (!validate.isEmpty()) {
            QProcess p;
            p.start(validate, {entry()});
            QVERIFY(p.waitForFinished());
            QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
        }

        autostart::setEnabled(true, program); // again: still one entry, still on
        QVERIFY(autostart::isEnabled());
        autostart::setEnabled(false, program);
        QVERIFY(!QFile::exists(entry()));
        QVERIFY(!autostart::isEnabled());
        autostart::setEnabled(false, program); // nothing to remove is no failure
        if (validate.isEmpty())
            QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
    }

    void hiddenEntryIsOff()
    {
        QVERIFY(QDir().mkpath(QFileInfo(entry()).absolutePath()));
        QFile f(entry());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/zelvanta\nHidden=true\n");
        f.close();
        QVERIFY(!autostart::isEnabled());
    }

    void failureSaysWhere()
    {
        QFile blocker(home.path() + QStringLiteral("/config"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folders have to be
        blocker.close();
        try {
            autostart::setEnabled(true, QStringLiteral("/usr/bin/zelvanta"));
            QFAIL("expected a failure");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(home.path() + QStringLiteral("/config")),
                     e.what());
        }
        QVERIFY(!autostart::isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
