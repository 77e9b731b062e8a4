// The XDG base folders: one rule for every folder and every part that uses one.
#include "platform/autostart/autostart.h"
#include "platform/autostart/autostart_xdg.h"
#include "platform/palmcntl/store/store.h"
#include "platform/xdg/xdg.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace zelvanta;

// Checks that each XDG base folder falls back the same way when its variable is unset, empty or
// relative, and that the store and the autostart entry derive their paths from the config folder.
class TestXdg : public QObject
{
    Q_OBJECT

private:
    // Holds the fake home and two working folders, one and two.
    QTemporaryDir m_dir;
    // The starting folder, restored after the tests change it.
    QString m_cwd;

    QString home() const { return m_dir.path() + QStringLiteral("/home"); }

    static void setVariable(const char* name, const QString& value)
    {
        // A null value means unset, so an empty string can still be tested as a set but empty
        // variable.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_cwd = QDir::currentPath();
        for (const char* sub : {"/home", "/one", "/two"})
            QVERIFY(QDir().mkpath(m_dir.path() + QLatin1String(sub)));
        // Every row's "HOME" placeholder resolves against this folder.
        qputenv("HOME", QFile::encodeName(home()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_cwd); }

    // The store and the autostart entry read the config folder the same way; a relative value is
    // ignored, so the folder a program starts in does not matter.
    void configFolderIsOneForAll_data()
    {
        QTest::addColumn<QString>("value"); // XDG_CONFIG_HOME; null: unset
        QTest::addColumn<QString>("folder");
        QTest::newRow("absolute") << "/somewhere/cfg"
                                  << "/somewhere/cfg";
        QTest::newRow("absolute, trailing slash") << "/somewhere/cfg/"
                                                  << "/somewhere/cfg";
        // Doubled and trailing slashes are cleaned away, so "//somewhere//cfg" becomes
        // "/somewhere/cfg".
        QTest::newRow("absolute, doubled slash") << "//somewhere//cfg"
                                                 << "/somewhere/cfg";
        QTest::newRow("unset") << QString() << "HOME/.config";
        QTest::newRow("empty") << ""
                               << "HOME/.config";
        QTest::newRow("relative") << ".config"
                                  << "HOME/.config";
        QTest::newRow("relative, deeper") << "cfg/sub"
                                          << "HOME/.config";
    }
    void configFolderIsOneForAll()
    {
        QFETCH(QString, value);
        QFETCH(QString, folder);
        folder.replace(QStringLiteral("HOME"), home());
        setVariable("XDG_CONFIG_HOME", value);
        // Running from two working folders shows a relative value is not resolved against either.
        for (const char* cwd : {"/one", "/two"}) {
            QVERIFY(QDir::setCurrent(m_dir.path() + QLatin1String(cwd)));
            QCOMPARE(palmcntl::HotSyncStore::defaultPath(),
                     folder + QStringLiteral("/hotsync/hotsync.db"));
            QCOMPARE(autostart::entryPath(),
                     folder + QStringLiteral("/autostart/zelvanta.desktop"));
        }
    }

    // Each folder with its variable set, unset, empty and relative.
    void eachFolder_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("value"); // null: unset
        QTest::addColumn<QString>("folder");
        const struct {
            const char* variable;
            const char* fallback;
        } folders[] = {{"XDG_CONFIG_HOME", "HOME/.config"},
                       {"XDG_CACHE_HOME", "HOME/.cache"},
                       {"XDG_RUNTIME_DIR", ""}};
        for (const auto& f : folders) {
            const QString fallback = QString::fromLatin1(f.fallback);
            QTest::addRow("%s absolute", f.variable) << QByteArray(f.variable) << "/x/y/"
                                                     << "/x/y";
            QTest::addRow("%s unset", f.variable)
                << QByteArray(f.variable) << QString() << fallback;
            QTest::addRow("%s empty", f.variable) << QByteArray(f.variable) << "" << fallback;
            QTest::addRow("%s relative", f.variable) << QByteArray(f.variable) << "x/y" << fallback;
        }
        // When HOME is unusable, the home folder comes from the account's password entry instead.
        QTest::newRow("HOME relative: the account's") << QByteArray("HOME") << "home"
                                                      << "ACCOUNT";
        QTest::newRow("HOME unset: the account's") << QByteArray("HOME") << QString() << "ACCOUNT";
    }
    void eachFolder()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, value);
        QFETCH(QString, folder);
        const passwd* account = ::getpwuid(::getuid());
        QVERIFY(account);
        folder.replace(QStringLiteral("HOME"), home());
        folder.replace(QStringLiteral("ACCOUNT"),
                       QDir::cleanPath(QFile::decodeName(account->pw_dir)));
        // Clears all three variables so an earlier row's value cannot leak into this one.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            qunsetenv(name);
        setVariable(variable.constData(), value);
        const QString got = variable == "XDG_CONFIG_HOME"   ? xdg::configHome()
                            : variable == "XDG_CACHE_HOME"  ? xdg::cacheHome()
                            : variable == "XDG_RUNTIME_DIR" ? xdg::runtimeDir()
                                                            : xdg::home();
        // Restores HOME before comparing, because a failed QCOMPARE returns at once and would
        // leave it changed for later rows.
        qputenv("HOME", QFile::encodeName(home()));
        QCOMPARE(got, folder);
    }
};

QTEST_GUILESS_MAIN(TestXdg)
#include "tst_xdg.moc"
