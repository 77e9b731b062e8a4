/*
 * Exercises the XDG autostart module: where its desktop entry lives, how the Exec value quotes the
 * program path, and switching autostart on and off. It also checks how the module refuses paths it
 * cannot write and folders or links it must not trust. init gives every test function an empty
 * HOME and XDG_CONFIG_HOME inside one temporary folder, so each test starts with no entry. The
 * helpers read a written entry back the way a launcher would: keysOf splits the entry into keys
 * plus the raw Exec value, unescapeString undoes the string escapes, and execArguments splits the
 * result into a program and its arguments.
 */
#include "platform/autostart/autostart.h"
#include "platform/autostart/autostart_xdg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zelvanta;
using namespace zelvanta::autostart;

namespace
{

// A desktop entry's string value with its escapes undone; nothing for an unknown escape.
std::optional<QString> unescapeString(const QString& raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\')) {
            out += raw[i];
            continue;
        }
        // A backslash that is the last character has nothing to escape, so the value is rejected.
        if (++i == raw.size())
            return std::nullopt;
        switch (raw[i].unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The program and arguments an Exec value (escapes already undone) runs, read as a launcher must:
// arguments apart at spaces, a quoted one with its backslash escapes undone, %% as %. Nothing
// when the value breaks the quoting rules or holds a field code.
std::optional<QStringList> execArguments(const QString& exec)
{
    // These characters may appear only inside a quoted argument; an unquoted argument containing
    // any of them is rejected below.
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList args;
    qsizetype i = 0;
    // Runs of spaces between arguments are skipped. Example: "/opt/my apps/z" --autostart gives
    // the two arguments /opt/my apps/z and --autostart.
    while (i < exec.size()) {
        if (exec[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString arg;
        if (exec[i] == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == exec.size())
                    return std::nullopt; // not closed
                const QChar c = exec[i];
                if (c == QLatin1Char('"'))
                    break;
                if (c == QLatin1Char('`') || c == QLatin1Char('$'))
                    return std::nullopt; // must be escaped inside quotes
                if (c == QLatin1Char('\\')) {
                    if (++i == exec.size() || !QStringLiteral("\"`$\\").contains(exec[i]))
                        return std::nullopt;
                }
                arg += exec[i];
            }
            // Steps past the closing quote, which must either end the value or be followed by a
            // space. So "a"b is rejected instead of being joined into one argument.
            ++i;
            if (i < exec.size() && exec[i] != QLatin1Char(' '))
                return std::nullopt;
        } else {
            // Outside quotes, an argument runs up to the next space.
            for (; i < exec.size() && exec[i] != QLatin1Char(' '); ++i) {
                if (reserved.contains(exec[i]))
                    return std::nullopt; // must be quoted
                arg += exec[i];
            }
        }
        QString expanded;
        // Percent handling runs after the quotes are undone: %% becomes %, and any other % rejects
        // the whole value. This covers a field code such as %u and a lone % at the end. Example:
        // /opt/100%%/zelvanta becomes /opt/100%/zelvanta.
        for (qsizetype k = 0; k < arg.size(); ++k) {
            if (arg[k] == QLatin1Char('%')) {
                if (k + 1 == arg.size() || arg[k + 1] != QLatin1Char('%'))
                    return std::nullopt;
                ++k;
            }
            expanded += arg[k];
        }
        args += expanded;
    }
    return args;
}

// The keys of an entry in file order, with the Exec value as written.
QStringList keysOf(const QByteArray& text, QString* exec)
{
    QStringList keys;
    // Every line except the group header and blank lines counts as a key. A newline smuggled in
    // through a path would therefore show up here as an extra key.
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line == "[Desktop Entry]")
            continue;
        const QString l = QString::fromUtf8(line);
        // The key is the text before the first '='; a line with no '=' counts as a key in full.
        keys += l.section(QLatin1Char('='), 0, 0);
        // The Exec value keeps everything after the first '=', including any later '=' signs. exec
        // may be null when only the keys are wanted.
        if (keys.last() == QLatin1String("Exec") && exec)
            *exec = l.section(QLatin1Char('='), 1);
    }
    return keys;
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves the whole test object; init empties it again before each test
    // function.
    QTemporaryDir home;

    // This path matches the XDG_CONFIG_HOME that init sets, so it only holds while that variable
    // points at the config folder inside home.
    QString entry() const
    {
        return home.path() + QStringLiteral("/config/autostart/zelvanta.desktop");
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(home.isValid());
        // HOME and XDG_CONFIG_HOME both point into the temporary folder, so the module never
        // touches the real user's files.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        // Removing and recreating the folder clears any entry, link or permission change that an
        // earlier test left behind.
        QDir(home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(home.path()));
    }

    void entryFollowsConfigHome_data()
    {
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("under");
        QTest::newRow("set") << QStringLiteral("/somewhere/cfg")
                             << QStringLiteral("/somewhere/cfg");
        // A null string marks the row where XDG_CONFIG_HOME is unset. A relative value is treated
        // as if it were unset, so both rows fall back to .config under HOME.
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
        // Each expected value applies the file's string escapes on top of the Exec quoting. A % is
        // doubled even without quotes, and a single backslash in the path becomes four characters
        // in the file.
        QTest::newRow("plain") << "/usr/bin/zelvanta"
                               << "/usr/bin/zelvanta";
        QTest::newRow("space") << "/opt/my apps/zelvanta"
                               << "\"/opt/my apps/zelvanta\"";
        QTest::newRow("percent") << "/opt/100%/zelvanta"
                                 << "/opt/100%%/zelvanta";
        // Quoting turns $ into \$ and " into \", and the string escapes then double each of those
        // backslashes.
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
        // init left no entry behind, so autostart must start off.
        QVERIFY(!autostart::isEnabled());
        autostart::setEnabled(true, program);
        QVERIFY(autostart::isEnabled());
        QFile f(entry());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Only the start of each line is matched, so the delay key is checked for presence and not
        // for its value.
        for (const char* key : {"Type=Application", "Exec=", "X-GNOME-Autostart-Delay=",
                                "X-KDE-autostart-after=panel", "X-LXQt-Need-Tray=true"})
            QVERIFY2(text.contains(key), key);

        const QString validate =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The validator is optional. When it is missing, the switching checks below still run, and
        // the test is only marked as skipped at the end.
        if (!validate.isEmpty()) {
            QProcess p;
            p.start(validate, {entry()});
            QVERIFY(p.waitForFinished());
            QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
        }

        autostart::setEnabled(true, program); // again: still one entry, still on
        QVERIFY(autostart::isEnabled());
        autostart::setEnabled(false, program);
        // Switching off removes the file rather than leaving it in place with a marker.
        QVERIFY(!QFile::exists(entry()));
        QVERIFY(!autostart::isEnabled());
        autostart::setEnabled(false, program); // nothing to remove is no failure
        if (validate.isEmpty())
            QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
    }

    // Program paths with every character the entry has to escape or quote: the entry passes the
    // validator, holds the same keys as a plain one, and its Exec runs that very path.
    void hostilePaths_data()
    {
        QTest::addColumn<QString>("program"); // under the test's folder
        QTest::newRow("space") << "/my apps/zelvanta";
        QTest::newRow("double quote") << "/say \"hi\"/zelvanta";
        QTest::newRow("single quote") << "/it's/zelvanta";
        QTest::newRow("backslash") << "/a\\b\\/zelvanta";
        QTest::newRow("dollar") << "/$HOME/zelvanta";
        QTest::newRow("backtick") << "/`id`/zelvanta";
        // A newline must not start a new line in the file; otherwise X-Injected/zelvanta would be
        // read as a key of its own.
        QTest::newRow("newline, a line after it") << "/x\nX-Injected/zelvanta";
        QTest::newRow("carriage return") << "/x\r/zelvanta";
        QTest::newRow("tab") << "/a\tb/zelvanta";
        // %u is a field code, so both percent signs must reach the file doubled.
        QTest::newRow("percent") << "/100%u %%/zelvanta";
        QTest::newRow("not ASCII") << QStringLiteral("/Zürich \u65e5\u672c/zelvanta");
        QTest::newRow("all at once") << "/ \"'\\$`\n\r\t%;&|<>~*?#()\\/zelvanta";
    }
    void hostilePaths()
    {
        QFETCH(QString, program);
        // The home prefix makes each path absolute and places it where the test can create the
        // program later.
        program.prepend(home.path());
        // A plain entry is written first to record the list of keys every entry should have, in
        // order.
        autostart::setEnabled(true, QStringLiteral("/usr/bin/zelvanta"));
        QFile plain(entry());
        QVERIFY(plain.open(QIODevice::ReadOnly));
        const QStringList plainKeys = keysOf(plain.readAll(), nullptr);
        plain.close();

        autostart::setEnabled(true, program);
        QVERIFY(autostart::isEnabled());
        QFile f(entry());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QString exec;
        // The same keys in the same order show that no character of the path escaped the Exec
        // line.
        QCOMPARE(keysOf(text, &exec), plainKeys);
        // Reading back undoes the string escapes first and the Exec quoting second. Both steps
        // must succeed and yield exactly the program followed by --autostart.
        const std::optional<QString> unescaped = unescapeString(exec);
        QVERIFY2(unescaped, qPrintable(exec));
        const std::optional<QStringList> args = execArguments(*unescaped);
        QVERIFY2(args, qPrintable(exec));
        QCOMPARE(*args, (QStringList{program, QStringLiteral("--autostart")}));

        const QString validate =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validate.isEmpty())
            QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
        QProcess p;
        // The output channels are merged and the output must be empty, so validator warnings fail
        // the row as well as errors.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(validate, {entry()});
        QVERIFY(p.waitForFinished());
        const QByteArray said = p.readAll();
        QVERIFY2(p.exitCode() == 0 && said.isEmpty(), said.constData());

        // GLib's launcher, which GNOME's and XFCE's sessions start the entry with, runs that very
        // path. It looks for the program before it turns %% into %, so it never finds one with a
        // percent sign.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio is not installed (libglib2.0-bin)");
        if (program.contains(QLatin1Char('%')))
            return;
        // The program is created as a script that writes its own $0 to the file named ran, so the
        // test learns which path gio actually started.
        QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
        const QString ran = home.path() + QStringLiteral("/ran");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf %s \"$0\" > '" + QFile::encodeName(ran) + "'\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        p.setProcessEnvironment(env);
        p.start(gio, {QStringLiteral("launch"), entry()});
        QVERIFY(p.waitForFinished());
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
        const auto ranPath = [&ran] {
            QFile f(ran);
            return f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.readAll()) : QString();
        };
        // The script may write its file after gio has returned, so the file is polled for up to
        // ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(ranPath(), program, 10000);
    }

    // A path the entry cannot name is refused with the reason, and an entry already there stays.
    void unwritablePathsAreRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("bytes that are not UTF-8") << QFile::decodeName("/usr/\xff\xfe/zelvanta");
        QTest::newRow("control character") << "/usr/a\x01b/zelvanta";
        QTest::newRow("delete character") << "/usr/a\x7f/zelvanta";
        QTest::newRow("equals sign") << "/usr/a=b/zelvanta";
        // Only absolute paths are accepted, so a relative or empty path is refused like the rows
        // above.
        QTest::newRow("relative") << "bin/zelvanta";
        QTest::newRow("empty") << "";
    }
    void unwritablePathsAreRefused()
    {
        QFETCH(QString, program);
        // A working entry is written first so the test can show that a refusal leaves it
        // unchanged, byte for byte.
        autostart::setEnabled(true, QStringLiteral("/usr/bin/zelvanta"));
        QFile f(entry());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        try {
            autostart::setEnabled(true, program);
            // QFAIL is reached only if setEnabled did not throw.
            QFAIL("expected a refusal");
        } catch (const std::runtime_error& e) {
            // The message must say that it concerns the autostart entry.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("autostart entry")),
                     e.what());
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void hiddenEntryIsOff()
    {
        QVERIFY(QDir().mkpath(QFileInfo(entry()).absolutePath()));
        QFile f(entry());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Hidden=true marks an entry as removed, so the file exists but autostart must still read
        // as off.
        f.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/zelvanta\nHidden=true\n");
        f.close();
        QVERIFY(!autostart::isEnabled());
    }

    // Under any umask the entry and the folders made for it are the user's alone.
    void entryIsPrivate()
    {
        // With a umask of 0 nothing is masked out, so the modes checked below come from the module
        // itself. The old mask is restored straight away so later tests are unaffected.
        const mode_t old = ::umask(0);
        autostart::setEnabled(true, QStringLiteral("/usr/bin/zelvanta"));
        ::umask(old);
        const auto modeOf = [](const QString& path) {
            struct stat st = {};
            // The mask 07777 keeps the permission bits and drops the file type. Returning -1 for a
            // path that cannot be stat'ed makes a missing folder fail the comparison.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                         : -1;
        };
        // init creates only home itself, so the config folder is made by the module here and must
        // also be 0700.
        QCOMPARE(modeOf(home.path() + QStringLiteral("/config")), 0700);
        QCOMPARE(modeOf(QFileInfo(entry()).absolutePath()), 0700);
        QCOMPARE(modeOf(entry()), 0600);
    }

    // A link in the entry's place is never read or written through: switching on puts a file of
    // the user's there, switching off removes the link; what it leads to stays as it was.
    void linkIsNotFollowed()
    {
        const QString target = home.path() + QStringLiteral("/.profile");
        const QByteArray text = "[Desktop Entry]\nType=Application\nExec=/usr/bin/zelvanta\n";
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QVERIFY(QDir().mkpath(QFileInfo(entry()).absolutePath()));
        // The link points at a file that would read as a valid, enabled entry, so isEnabled
        // returning false shows the link was not followed.
        QVERIFY(QFile::link(target, entry()));
        QVERIFY(!autostart::isEnabled());
        autostart::setEnabled(true, QStringLiteral("/usr/bin/zelvanta"));
        QVERIFY(autostart::isEnabled());
        // Switching on replaced the link with a regular file instead of writing through it into
        // .profile.
        QVERIFY(!QFileInfo(entry()).isSymLink());

        QVERIFY(QFile::remove(entry()));
        QVERIFY(QFile::link(target, entry()));
        autostart::setEnabled(false, QStringLiteral("/usr/bin/zelvanta"));
        // exists() follows links, so isSymLink() is the check that shows the link itself is gone.
        QVERIFY(!QFileInfo(entry()).exists() && !QFileInfo(entry()).isSymLink());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The link's target still holds exactly what the test wrote into it.
        QCOMPARE(f.readAll(), text);
    }

    // A folder another user could change is refused, naming it, before the entry is read,
    // written or removed.
    void othersMayChangeTheFolder_data()
    {
        QTest::addColumn<QString>("folder"); // under the home folder
        QTest::addColumn<bool>("foreign");   // owned by another user, else writable by all
        QTest::newRow("autostart folder writable by every user") << "/config/autostart" << false;
        QTest::newRow("config folder writable by every user") << "/config" << false;
        QTest::newRow("autostart folder of another user") << "/config/autostart" << true;
    }
    void othersMayChangeTheFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, foreign);
        // Giving a folder to another owner needs root, so this row is skipped for a normal user.
        if (foreign && ::geteuid() != 0)
            QSKIP("a folder of another user needs root to make");
        autostart::setEnabled(true, QStringLiteral("/usr/bin/zelvanta"));
        QFile f(entry());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        folder.prepend(home.path());
        const QByteArray native = QFile::encodeName(folder);
        // The folder is either given a different owner than the root user running this row, or
        // made writable by everyone. chown and chmod return 0 on success.
        QCOMPARE(foreign ? ::chown(native.constData(), 65534, 65534)
                         : ::chmod(native.constData(), 0777),
                 0);
        // An untrusted folder makes the module report autostart as off.
        QVERIFY(!autostart::isEnabled());
        for (bool on : {true, false}) {
            try {
                autostart::setEnabled(on, QStringLiteral("/usr/local/bin/zelvanta"));
                QFAIL("expected a refusal");
            } catch (const std::runtime_error& e) {
                // The folder path must appear followed by a space. For the config row, a message
                // that names only the autostart folder below it therefore does not pass.
                QVERIFY2(QString::fromUtf8(e.what()).contains(folder + QLatin1Char(' ')), e.what());
            }
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Neither the refused switch-on nor the refused switch-off changed the entry.
        QCOMPARE(f.readAll(), before);
    }

    void failureSaysWhere()
    {
        QFile blocker(home.path() + QStringLiteral("/config"));
        // A regular file where the config folder should be makes creating the folders fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folders have to be
        blocker.close();
        try {
            autostart::setEnabled(true, QStringLiteral("/usr/bin/zelvanta"));
            QFAIL("expected a failure");
        } catch (const std::runtime_error& e) {
            // The message must include the blocked config path.
            QVERIFY2(QString::fromUtf8(e.what()).contains(home.path() + QStringLiteral("/config")),
                     e.what());
        }
        // A failed switch-on leaves autostart off.
        QVERIFY(!autostart::isEnabled());
    }
};

// The test needs no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
