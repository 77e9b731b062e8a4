// hotsyncctl, the HotSync side of the stand-in library, run as a program.
#include "platform/palmcntl/store/sqlite.h"
#include "platform/palmcntl/store/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Outcome of one hotsyncctl run; exitCode stays -1 when the program did not finish within the time
// limit or did not exit normally, and out and err are then left empty.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// The lines that list prints for a fresh store, in the order it prints them: creator, permanent
// action, next-sync action and name, separated by tabs, with -1 where no action is set.
const QStringList defaultList{
    "date\t-1\t-1\tDatebook Conduit", "addr\t-1\t-1\tAddress Conduit", "todo\t-1\t-1\tToDo Conduit",
    "memo\t-1\t-1\tMemo Pad Conduit", "npad\t-1\t-1\tNote Pad",        "exps\t-1\t-1\tExpense",
    "inst\t-1\t-1\tInstall",          "psys\t-1\t-1\tSystem",
};

// The default list with the line of `creator` replaced (or dropped when `line` is empty).
QStringList defaultsWith(const QString& creator, const QString& line)
{
    // Keeps the default order, so the result can be compared line for line with list output. For
    // example, defaultsWith("npad", "") gives the seven other lines.
    QStringList out;
    for (const QString& l : defaultList) {
        // The tab after the creator makes the match cover the whole first field rather than any
        // line that merely begins with the same characters.
        if (!l.startsWith(creator + '\t'))
            out << l;
        else if (!line.isEmpty())
            out << line;
    }
    return out;
}

// An empty array stands for a file that is missing or cannot be opened, so comparing bytes before
// and after a command also covers a store that was never created.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// Runs the hotsyncctl binary at HOTSYNCCTL as a separate process and checks its exit codes, stderr
// messages and stdout, together with the store and log files it leaves under a private temporary
// configuration folder.
class TestHotSyncCtl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // Every _data slot fills a table of rows, and QtTest runs the slot of the same name once per
    // row, with init and cleanup around each run.
    void commands_data();
    void commands();
    void sync();
    void emptyLog();
    void failureLeavesFile_data();
    void failureLeavesFile();
    void listEscapes_data();
    void listEscapes();
    void fullDisk();
    void logNotRegular_data();
    void logNotRegular();
    void readOnlyStore_data();
    void readOnlyStore();
    void createdPrivate_data();
    void createdPrivate();
    void othersMayChange_data();
    void othersMayChange();
    void stampsCarryOffset_data();
    void stampsCarryOffset();
    void logFailsAfterCommit_data();
    void logFailsAfterCommit();
    void leftoversCleared();
    void damage_data();
    void damage();
    void damageWhereNoReadLooks();

private:
    Result run(const QStringList& args);
    // Empty parts are skipped, so a trailing newline does not produce an empty last entry and
    // outputs compare as plain lists of lines.
    QStringList lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }
    // This matches where the program puts its store and log once init has pointed XDG_CONFIG_HOME
    // at the temporary folder.
    QString configPath() const { return m_dir->path() + QStringLiteral("/hotsync/hotsync.db"); }
    QString logPath() const { return m_dir->path() + QStringLiteral("/hotsync/hotsync.log"); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Gives each test function, and each data row, an empty folder of its own, so no store or log
// carries over between cases.
void TestHotSyncCtl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Child processes inherit this environment, so every hotsyncctl started afterwards works
    // inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
}

void TestHotSyncCtl::cleanup()
{
    // Give back write access where a test took it, so the folder can be removed.
    QFile::setPermissions(QFileInfo(configPath()).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Deleting the QTemporaryDir removes the folder together with everything the test created in
    // it.
    m_dir.reset();
}

Result TestHotSyncCtl::run(const QStringList& args)
{
    QProcess p;
    // No environment is set on p, so the child inherits XDG_CONFIG_HOME from the test process.
    p.start(QStringLiteral(HOTSYNCCTL), args);
    Result r;
    // A run that hangs for 30 s or dies on a signal comes back with exitCode -1, which matches no
    // expected code, so the caller's check fails.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Each row gives setup commands that must succeed, the command under test, the exit code it must
// return (0 success, 1 failure, 2 usage error), a text its stderr must contain, and what list must
// print afterwards.
void TestHotSyncCtl::commands_data()
{
    QTest::addColumn<QList<QStringList>>("setup");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");
    QTest::addColumn<QStringList>("listAfter");

    using Steps = QList<QStringList>;
    const QString usage = "Usage:";

    QTest::newRow("list") << Steps{} << QStringList{"list"} << 0 << "" << defaultList;
    QTest::newRow("add") << Steps{} << QStringList{"add", "abcd", "Extra Conduit"} << 0 << ""
                         << defaultList + QStringList{"abcd\t-1\t-1\tExtra Conduit"};
    // A three-character creator gets the specific message, while the five-character row only
    // checks for the usage text, so the two lengths may be reported differently.
    QTest::newRow("add 3 characters") << Steps{} << QStringList{"add", "abc", "X"} << 2
                                      << "CREATOR must be exactly four characters" << defaultList;
    QTest::newRow("add with a tab in the creator")
        << Steps{} << QStringList{"add", "ab\tc", "X"} << 2 << "CREATOR must be" << defaultList;
    QTest::newRow("add with a newline in the creator")
        << Steps{} << QStringList{"add", "ab\nc", "X"} << 2 << "CREATOR must be" << defaultList;
    QTest::newRow("add 5 characters")
        << Steps{} << QStringList{"add", "abcde", "X"} << 2 << usage << defaultList;
    QTest::newRow("add without name")
        << Steps{} << QStringList{"add", "abcd"} << 2 << "takes 2 argument(s)" << defaultList;
    QTest::newRow("add twice") << Steps{} << QStringList{"add", "memo", "Again"} << 1
                               << "already installed" << defaultList;
    QTest::newRow("remove") << Steps{} << QStringList{"remove", "npad"} << 0 << ""
                            << defaultsWith("npad", "");
    QTest::newRow("remove unknown") << Steps{} << QStringList{"remove", "zzzz"} << 1
                                    << "No conduit \"zzzz\" is installed" << defaultList;
    // Removing a conduit also drops its actions: the conduit added back shows -1/-1 and sits at
    // the end of the list, after the seven defaults that remain.
    QTest::newRow("re-added conduit starts unset")
        << Steps{{"set", "memo", "permanent", "2"}, {"remove", "memo"}}
        << QStringList{"add", "memo", "Back"} << 0 << ""
        << defaultsWith("memo", "") + QStringList{"memo\t-1\t-1\tBack"};
    QTest::newRow("set permanent 7") << Steps{} << QStringList{"set", "memo", "permanent", "7"} << 0
                                     << "" << defaultsWith("memo", "memo\t7\t-1\tMemo Pad Conduit");
    QTest::newRow("set next -1") << Steps{{"set", "todo", "next", "2"}}
                                 << QStringList{"set", "todo", "next", "-1"} << 0 << ""
                                 << defaultsWith("todo", "todo\t-1\t-1\tToDo Conduit");
    // The exact edges of a signed 32-bit integer are accepted, while 2147483648, one past the top,
    // is refused as a usage error in the next row.
    QTest::newRow("set int32 limits")
        << Steps{{"set", "addr", "permanent", "-2147483648"}}
        << QStringList{"set", "addr", "next", "2147483647"} << 0 << ""
        << defaultsWith("addr", "addr\t-2147483648\t2147483647\tAddress Conduit");
    QTest::newRow("set beyond int32") << Steps{} << QStringList{"set", "memo", "next", "2147483648"}
                                      << 2 << "VALUE must be a 32-bit integer" << defaultList;
    QTest::newRow("set non-integer") << Steps{} << QStringList{"set", "memo", "next", "sync"} << 2
                                     << "VALUE must be a 32-bit integer" << defaultList;
    QTest::newRow("set fraction") << Steps{} << QStringList{"set", "memo", "next", "1.5"} << 2
                                  << usage << defaultList;
    QTest::newRow("set unknown kind") << Steps{} << QStringList{"set", "memo", "later", "1"} << 2
                                      << "\"permanent\" or \"next\"" << defaultList;
    QTest::newRow("set without value") << Steps{} << QStringList{"set", "memo", "next"} << 2
                                       << "takes 3 argument(s)" << defaultList;
    QTest::newRow("set unknown conduit") << Steps{} << QStringList{"set", "zzzz", "next", "1"} << 1
                                         << "No conduit \"zzzz\" is installed" << defaultList;
    QTest::newRow("unknown command") << Steps{} << QStringList{"frobnicate"} << 2
                                     << "unknown command \"frobnicate\"" << defaultList;
    QTest::newRow("no command") << Steps{} << QStringList{} << 2 << "a command is missing"
                                << defaultList;
    QTest::newRow("list with argument")
        << Steps{} << QStringList{"list", "memo"} << 2 << usage << defaultList;
}

void TestHotSyncCtl::commands()
{
    QFETCH(QList<QStringList>, setup);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrHas);
    QFETCH(QStringList, listAfter);

    for (const QStringList& step : setup) {
        const Result r = run(step);
        QVERIFY2(r.exitCode == 0, qPrintable(step.join(' ') + ": " + r.err));
    }
    // Snapshot taken after setup, so a failing command can be checked to have left the store byte
    // for byte as it was.
    const QByteArray before = readBytes(configPath());

    const Result r = run(args);
    QVERIFY2(r.exitCode == exitCode,
             qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
    QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
    // Every usage error must also print the usage text, whatever specific message it carries.
    if (exitCode == 2)
        QVERIFY2(r.err.contains("Usage:"), qPrintable(r.err));
    if (exitCode == 1) // failures name the file they concern
        QVERIFY2(r.err.contains(configPath()), qPrintable(r.err));
    if (exitCode != 0) {
        QVERIFY(r.out.isEmpty());
        QCOMPARE(readBytes(configPath()), before);
        // A failing command must not create the store: the file exists only when setup commands
        // ran before it.
        QCOMPARE(QFileInfo::exists(configPath()), !setup.isEmpty());
    }

    // This list run happens even after a failure, and it creates the store if none exists; that is
    // why the existence check above must come first.
    const Result list = run({"list"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(lines(list.out), listAfter);
    // For the list row, the exact stdout is checked as well, including the trailing newline that
    // lines() would hide.
    if (args == QStringList{"list"})
        QCOMPARE(r.out, listAfter.join('\n') + '\n');
}

// Runs two HotSyncs over one set of actions and shows the choice of action: the next-sync action
// if set, else the permanent one, else Synchronize. It also shows that only next-sync actions are
// used up and that the log gathers every line.
void TestHotSyncCtl::sync()
{
    // date and exps have both kinds set, so their first sync shows the next-sync action winning
    // and their second shows the permanent one. npad's 7 has no name and prints as "action 7".
    const QList<QStringList> setup{
        {"set", "date", "permanent", "3"}, {"set", "date", "next", "2"},
        {"set", "addr", "permanent", "3"}, {"set", "todo", "permanent", "2"},
        {"set", "memo", "next", "1"},      {"set", "npad", "next", "7"},
        {"set", "exps", "permanent", "0"}, {"set", "exps", "next", "3"},
    };
    for (const QStringList& step : setup)
        QCOMPARE(run(step).exitCode, 0);

    // Applied: next-sync if set, else permanent, else Synchronize.
    const QStringList firstApplied{
        "date\tHandheld overwrites Desktop\tDatebook Conduit",
        "addr\tDo nothing\tAddress Conduit",
        "todo\tHandheld overwrites Desktop\tToDo Conduit",
        "memo\tDesktop overwrites Handheld\tMemo Pad Conduit",
        "npad\taction 7\tNote Pad",
        "exps\tDo nothing\tExpense",
        "inst\tSynchronize\tInstall",
        "psys\tSynchronize\tSystem",
    };
    const QStringList secondApplied{
        "date\tDo nothing\tDatebook Conduit",
        "addr\tDo nothing\tAddress Conduit",
        "todo\tHandheld overwrites Desktop\tToDo Conduit",
        "memo\tSynchronize\tMemo Pad Conduit",
        "npad\tSynchronize\tNote Pad",
        "exps\tSynchronize\tExpense",
        "inst\tSynchronize\tInstall",
        "psys\tSynchronize\tSystem",
    };

    QStringList log;
    for (const QStringList& expected : {firstApplied, secondApplied}) {
        // A window of one second either side allows for the stamp being cut to whole seconds.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        const Result r = run({"sync"});
        const QDateTime end = QDateTime::currentDateTime().addSecs(1);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        QStringList applied;
        for (const QString& line : lines(r.out)) {
            const qsizetype tab = line.indexOf('\t');
            // Each output line is the ISO stamp, a tab, and then creator, action and name; the
            // stamp is checked against the window and then removed before comparing.
            const QDateTime stamp = QDateTime::fromString(line.left(tab), Qt::ISODate);
            QVERIFY2(stamp.isValid() && stamp >= start && stamp <= end, qPrintable(line));
            applied << line.mid(tab + 1);
        }
        QCOMPARE(applied, expected);
        log << lines(r.out);

        // Every next-sync action is used up; permanent ones stay.
        const Result list = run({"list"});
        // After each HotSync every next column reads -1, while permanent values such as date's 3
        // and exps's 0 remain.
        QCOMPARE(lines(list.out),
                 (QStringList{"date\t3\t-1\tDatebook Conduit", "addr\t3\t-1\tAddress Conduit",
                              "todo\t2\t-1\tToDo Conduit", "memo\t-1\t-1\tMemo Pad Conduit",
                              "npad\t-1\t-1\tNote Pad", "exps\t0\t-1\tExpense",
                              "inst\t-1\t-1\tInstall", "psys\t-1\t-1\tSystem"}));
    }

    const Result r = run({"log"});
    QCOMPARE(r.exitCode, 0);
    // log prints both HotSyncs' lines in order (sixteen here), and the file holds the same.
    QCOMPARE(lines(r.out), log);
    QCOMPARE(lines(QString::fromUtf8(readBytes(logPath()))), log);
}

// Asking for the log on a fresh setup succeeds with no output and does not create the log file.
void TestHotSyncCtl::emptyLog()
{
    const Result r = run({"log"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
    QVERIFY(!QFileInfo::exists(logPath()));
}

void TestHotSyncCtl::failureLeavesFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("set") << QStringList{"set", "memo", "next", "0"};
    QTest::newRow("add") << QStringList{"add", "abcd", "New"};
    QTest::newRow("remove") << QStringList{"remove", "memo"};
    QTest::newRow("sync") << QStringList{"sync"};
}

void TestHotSyncCtl::failureLeavesFile()
{
    QFETCH(QStringList, args);
    // The bytes are not a valid SQLite database, so every command in the table must fail on
    // opening the store.
    const QByteArray corrupt = "SQLite format 2\n not a HotSync store at all\n";
    QVERIFY(QDir().mkpath(QFileInfo(configPath()).absolutePath()));
    QFile f(configPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(corrupt);
    f.close();

    const Result r = run(args);
    // Exit 1 marks a failure of the store itself rather than a usage error, and the message must
    // name the file.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(configPath()), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // The damaged file is neither repaired nor replaced.
    QCOMPARE(readBytes(configPath()), corrupt);
    QVERIFY(!QFileInfo::exists(logPath())); // no HotSync took place
}

void TestHotSyncCtl::listEscapes_data()
{
    // name is the raw byte string handed to add; listed is the exact bytes list must print in its
    // name field.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("listed");

    QTest::newRow("tab") << QByteArray("a\tb") << QByteArray("a\\tb");
    QTest::newRow("a whole fake line")
        << QByteArray("X\nfake\t0\t0\tFake") << QByteArray("X\\nfake\\t0\\t0\\tFake");
    QTest::newRow("carriage return") << QByteArray("a\rb") << QByteArray("a\\rb");
    QTest::newRow("escape and bell") << QByteArray("\x1b[2J\x07") << QByteArray("\\x1b[2J\\x07");
    QTest::newRow("delete") << QByteArray("a\x7f") << QByteArray("a\\x7f");
    // A backslash already in a name is doubled, so a name that looks like an escape cannot be
    // mistaken for one.
    QTest::newRow("backslash") << QByteArray("C:\\x41") << QByteArray("C:\\\\x41");
    QTest::newRow("C1 control") << QByteArray("a\xc2\x85") << QByteArray("a\\xc2\\x85");
    QTest::newRow("not UTF-8") << QByteArray("Caf\xe9") << QByteArray("Caf\\xe9");
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8"
                                                  "b")
                                    << QByteArray("a\\xe2\\x80\\xa8"
                                                  "b");
    QTest::newRow("paragraph separator") << QByteArray("a\xe2\x80\xa9"
                                                       "b")
                                         << QByteArray("a\\xe2\\x80\\xa9"
                                                       "b");
    QTest::newRow("right-to-left override") << QByteArray("\xe2\x80\xae"
                                                          "cba")
                                            << QByteArray("\\xe2\\x80\\xae"
                                                          "cba");
    QTest::newRow("left-to-right embedding") << QByteArray("\xe2\x80\xaa"
                                                           "x")
                                             << QByteArray("\\xe2\\x80\\xaa"
                                                           "x");
    QTest::newRow("first strong isolate") << QByteArray("\xe2\x81\xa8"
                                                        "x")
                                          << QByteArray("\\xe2\\x81\\xa8"
                                                        "x");
    QTest::newRow("pop directional isolate")
        << QByteArray("x\xe2\x81\xa9") << QByteArray("x\\xe2\\x81\\xa9");
    QTest::newRow("right-to-left mark")
        << QByteArray("x\xe2\x80\x8f") << QByteArray("x\\xe2\\x80\\x8f");
    // Valid UTF-8 text that is not a control or direction character is printed unchanged.
    QTest::newRow("UTF-8 kept") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac")
                                << QByteArray("Caf\xc3\xa9 \xe2\x82\xac");
}

// A name cannot pass for another field or another line of the list.
void TestHotSyncCtl::listEscapes()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, listed);

    // The name goes in as bytes, as the HotSync side would give it: printf makes them.
    QString octal;
    // Each byte becomes a three-digit octal escape; a tab, byte 9, becomes "\011".
    for (char c : name)
        octal += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
    QProcess add;
    // Inside sh, $0 is the program and $1 the escapes; printf turns them back into bytes, so even
    // bytes that are not valid UTF-8 reach add unchanged, which a QStringList argument could not
    // carry.
    add.start(QStringLiteral("sh"),
              {"-c", "exec \"$0\" add abcd \"$(printf \"$1\")\"", HOTSYNCCTL, octal});
    QVERIFY(add.waitForFinished(30000));
    QCOMPARE(add.exitCode(), 0);
    QProcess list;
    list.start(QStringLiteral(HOTSYNCCTL), {"list"});
    QVERIFY(list.waitForFinished(30000));
    const QList<QByteArray> lines = list.readAllStandardOutput().split('\n');
    // Eight default lines, the new one, and the empty piece after the final newline: ten pieces
    // from split.
    QCOMPARE(lines.size(), defaultList.size() + 2); // the new line and the empty tail
    // The new conduit is listed last, at index 8, right after the defaults.
    QCOMPARE(lines[defaultList.size()], "abcd\t-1\t-1\t" + listed);
}

// A disk that fills up: the write that fails says so and leaves nothing of itself; once there is
// room again, the next one goes through. On a small volume of its own (a mount namespace).
void TestHotSyncCtl::fullDisk()
{
    // unshare -r -m gives the script a user and mount namespace of its own, where it can mount a
    // 256 KiB tmpfs over the temporary folder.
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("unshare is missing");
    // Exit 77 means the mount was not possible; exit 2 or 3 means a write on the full disk
    // reported success; exit 1 means a write failed before the disk was filled; yes fills the
    // volume until no space is left.
    const QString script = QStringLiteral(R"(
        mount -t tmpfs -o size=256k tmpfs "$1" 2>/dev/null || exit 77
        export XDG_CONFIG_HOME="$1"
        "$2" set memo next 1 && "$2" add abcd Before || exit 1
        yes >"$1/fill" 2>/dev/null
        "$2" add wxyz Full && exit 2
        "$2" set memo next 2 && exit 3
        rm "$1/fill"
        "$2" list && "$2" add wxyz After && "$2" list
    )");
    QProcess p;
    p.start(QStringLiteral("unshare"),
            {"-r", "-m", "sh", "-c", script, "sh", m_dir->path(), HOTSYNCCTL});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QStringList out = lines(QString::fromUtf8(p.readAllStandardOutput()));
    // No user namespaces, or no mounting in them: nothing to say about the store.
    if (p.exitCode() == 77 || err.startsWith(QStringLiteral("unshare:")))
        QSKIP("cannot mount a small volume here");
    QVERIFY2(p.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
    const QString store = m_dir->path() + QStringLiteral("/hotsync/hotsync.db");
    // Exactly the two refused writes name the store and say that the disk is full.
    QCOMPARE(err.count(store + QStringLiteral(": ")), 2);
    QCOMPARE(err.count(QStringLiteral("the disk is full")), 2);
    // The first list: memo's 1, abcd, and nothing of the refused writes.
    QCOMPARE(out.size(), 9 + 10);
    QCOMPARE(out[3], QStringLiteral("memo\t-1\t1\tMemo Pad Conduit"));
    QCOMPARE(out[8], QStringLiteral("abcd\t-1\t-1\tBefore"));
    QCOMPARE(out.last(), QStringLiteral("wxyz\t-1\t-1\tAfter"));
}

void TestHotSyncCtl::logNotRegular_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("link to a file") << "file";
}

// Something at the log's place that is not a file: nothing hangs, nothing grows, the HotSync is
// refused without clearing anything, and other writers are not held up meanwhile.
void TestHotSyncCtl::logNotRegular()
{
    QFETCH(QString, kind);
    // Creates the store with a pending next-sync action, which a refused HotSync must not use up.
    QCOMPARE(run({"set", "memo", "next", "1"}).exitCode, 0);
    // A file of the user's that another user would have the HotSync append to.
    const QString target = m_dir->path() + QStringLiteral("/.bashrc");
    const QByteArray targetText = "echo hello\n";
    if (kind == "fifo") {
        // Opening a FIFO for writing blocks until some reader opens it, so a program that opens
        // the log blindly would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(logPath()).constData(), 0600), 0);
    } else if (kind == "zero") {
        // Reading from /dev/zero never ends, so a program that reads the log blindly would keep
        // growing.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), logPath()));
    } else {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(targetText);
        f.close();
        QVERIFY(QFile::link(target, logPath()));
    }

    // Each in a process of its own with a bounded address space, and a time limit.
    auto start = [](QProcess& p, const QStringList& args) {
        p.setChildProcessModifier([] {
            // 512u << 20 is 512 MiB of address space; an unbounded read then fails inside the
            // child instead of exhausting the machine's memory.
            const rlimit limit{512u << 20, 512u << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        p.start(QStringLiteral(HOTSYNCCTL), args);
    };
    // Empty when it ended by itself within 10 s.
    auto finish = [](QProcess& p) {
        const QString name = p.arguments().join(' ');
        // A child still running after 10 s is killed, and the run is reported as a hang, not a
        // failure of the command.
        if (!p.waitForFinished(10000) && p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
            return name + QStringLiteral(" hangs");
        }
        return p.exitStatus() == QProcess::NormalExit ? QString()
                                                      : name + QStringLiteral(" crashed");
    };
    QProcess sync, set, log;
    start(sync, {"sync"});
    // The set runs alongside the HotSync and must finish within the same 10 s, so a HotSync stuck
    // on the log cannot be holding the store locked.
    start(set, {"set", "todo", "next", "2"});
    const QString syncEnd = finish(sync);
    const QString setEnd = finish(set);
    QVERIFY2(syncEnd.isEmpty(), qPrintable(syncEnd));
    QVERIFY2(setEnd.isEmpty(), qPrintable(setEnd));
    start(log, {"log"});
    const QString logEnd = finish(log);
    QVERIFY2(logEnd.isEmpty(), qPrintable(logEnd));
    const QString syncErr = QString::fromUtf8(sync.readAllStandardError());
    QCOMPARE(sync.exitCode(), 1);
    QVERIFY2(syncErr.contains(logPath()) && syncErr.contains("not a regular file"),
             qPrintable(syncErr));
    QVERIFY2(set.exitCode() == 0, set.readAllStandardError().constData());
    const QString logErr = QString::fromUtf8(log.readAllStandardError());
    QCOMPARE(log.exitCode(), 1);
    QVERIFY2(logErr.contains(logPath()) && logErr.contains("not a regular file"),
             qPrintable(logErr));
    // Nothing was used up by the refused HotSync.
    const Result list = run({"list"});
    QVERIFY(lines(list.out).contains("memo\t-1\t1\tMemo Pad Conduit"));
    QVERIFY(lines(list.out).contains("todo\t-1\t2\tToDo Conduit"));
    // The link target keeps its original content: nothing was appended through the link.
    if (kind == "file")
        QCOMPARE(readBytes(target), targetText);
}

void TestHotSyncCtl::readOnlyStore_data()
{
    QTest::addColumn<QString>("kind");
    // The refusal must name this part of the path as the cause, besides the word read-only.
    QTest::addColumn<QString>("why"); // what the refused write says beside "read-only"
    QTest::newRow("read-only file in a read-only folder") << "folder"
                                                          << "hotsync";
    QTest::newRow("stale -shm of another user") << "shm"
                                                << "hotsync.db-shm";
}

// A store that this user cannot write is still read; writes are refused with the real reason,
// and nothing is changed.
void TestHotSyncCtl::readOnlyStore()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QCOMPARE(run({"set", "memo", "next", "1"}).exitCode, 0);
    const QString folder = QFileInfo(configPath()).absolutePath();
    // root passes permission checks, so the program is run under setpriv as user ID 65534 instead;
    // the shm row also needs root to give files to another owner.
    const bool root = ::geteuid() == 0;
    if (root && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root without setpriv to drop to an ordinary user");
    if (kind == "shm" && !root)
        QSKIP("a file of another user needs root to make");
    // In Qt's hex permission flags, 0x7755 is like mode 0755: the other user can enter the
    // temporary folder, which QTemporaryDir creates as 0700.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    if (kind == "folder") {
        // 0x4444 makes the store read-only for everyone, and 0x5555 leaves the folder readable and
        // enterable but not writable, so nothing can be created beside the store.
        QVERIFY(QFile::setPermissions(configPath(), QFileDevice::Permissions(0x4444)));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
    } else {
        // The store and its folder are the user's; SQLite's shared-memory file was left behind
        // by a program of root's that ended without cleaning up.
        for (const QString& path : {folder, configPath()})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        // The -shm file is created by the root process and is 32768 bytes long; 0x6444 lets its
        // owner write it while the other user can only read it.
        QFile shm(configPath() + "-shm");
        QVERIFY(shm.open(QIODevice::WriteOnly));
        QVERIFY(shm.resize(32768));
        shm.close();
        QVERIFY(QFile::setPermissions(shm.fileName(), QFileDevice::Permissions(0x6444)));
    }
    const QByteArray before = readBytes(configPath());
    // Runs a command as the ordinary user: through setpriv when the test is root, otherwise
    // directly. Output is read even after a timeout or crash.
    auto runAsUser = [&](const QStringList& args) {
        QProcess p;
        if (root)
            p.start(QStringLiteral("setpriv"),
                    QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", HOTSYNCCTL} +
                        args);
        else
            p.start(QStringLiteral(HOTSYNCCTL), args);
        Result r;
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit)
            r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    };
    const Result list = runAsUser({"list"});
    QVERIFY2(list.exitCode == 0, qPrintable(list.err));
    // Reading still works, and it shows the memo value set before the files were locked down.
    QCOMPARE(lines(list.out), defaultsWith("memo", "memo\t-1\t1\tMemo Pad Conduit"));
    for (const QStringList& write :
         {QStringList{"set", "todo", "next", "2"}, QStringList{"sync"}}) {
        const Result r = runAsUser(write);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(configPath()) && r.err.contains("read-only") && r.err.contains(why),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
    // Neither refused write changed the store, and the refused HotSync did not create a log.
    QCOMPARE(readBytes(configPath()), before);
    QVERIFY(!QFileInfo::exists(logPath()));
}

void TestHotSyncCtl::createdPrivate_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 002") << 002;
    QTest::newRow("umask 022") << 022;
}

// Whatever the umask, what hotsyncctl makes is the user's alone: the configuration folder when it
// is missing, hotsync/, the store, the log, and SQLite's files beside the store.
void TestHotSyncCtl::createdPrivate()
{
    QFETCH(int, mask);
    // This folder does not exist yet, so the program must create the configuration folder itself
    // as well.
    const QString config = m_dir->path() + QStringLiteral("/config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString folder = config + QStringLiteral("/hotsync");
    for (const QStringList& args : {QStringList{"set", "memo", "next", "1"}, QStringList{"sync"}}) {
        QProcess p;
        // The umask is set only in the child, between fork and exec, so the test process keeps its
        // own.
        p.setChildProcessModifier([mask] { ::umask(mode_t(mask)); });
        p.start(QStringLiteral(HOTSYNCCTL), args);
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
    const auto modeOf = [](const QString& path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QCOMPARE(modeOf(config), 0700);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(folder + "/hotsync.db"), 0600);
    QCOMPARE(modeOf(folder + "/hotsync.log"), 0600);
    // The write-ahead log and the shared memory live while a connection is open.
    const mode_t old = ::umask(mode_t(mask));
    {
        zelvanta::palmcntl::HotSyncStore store(folder + "/hotsync.db");
        store.snapshot();
        QCOMPARE(modeOf(folder + "/hotsync.db-wal"), 0600);
        QCOMPARE(modeOf(folder + "/hotsync.db-shm"), 0600);
    }
    ::umask(old);
}

void TestHotSyncCtl::othersMayChange_data()
{
    // A shell command run from the temporary folder that changes ownership or permissions, as
    // another user's action could.
    QTest::addColumn<QString>("change"); // what another user could do, made so
    // Relative to the temporary folder: "." names the configuration folder itself.
    QTest::addColumn<QString>("named");  // the file or folder the refusal names ("" if none)
    // Commands expected to refuse. Commands on the store refuse over the store, commands on the
    // log refuse over the log, and list, set, sync and log all refuse over either folder.
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<bool>("needsRoot");

    const QStringList all{"list", "set", "sync", "log"};
    const QStringList store{"list", "set", "sync"};
    const QStringList log{"sync", "log"};
    QTest::newRow("folder writable by every user") << "chmod 0777 hotsync"
                                                   << "hotsync" << all << false;
    QTest::newRow("configuration folder writable by every user") << "chmod 0777 ."
                                                                 << "." << all << false;
    QTest::newRow("store writable by every user") << "chmod 0666 hotsync/hotsync.db"
                                                  << "hotsync/hotsync.db" << store << false;
    QTest::newRow("log writable by every user") << "chmod 0666 hotsync/hotsync.log"
                                                << "hotsync/hotsync.log" << log << false;
    QTest::newRow("store of another user") << "chown 65534 hotsync/hotsync.db"
                                           << "hotsync/hotsync.db" << store << true;
    QTest::newRow("log of another user") << "chown 65534 hotsync/hotsync.log"
                                         << "hotsync/hotsync.log" << log << true;
    QTest::newRow("folder of another user") << "chown 65534 hotsync"
                                            << "hotsync" << all << true;
    // Under root, group 0 is the user's own group, while group 100 is a different group; only the
    // second counts as other users who could change files.
    QTest::newRow("folder writable by a group of several users")
        << "chgrp 100 hotsync && chmod 0770 hotsync"
        << "hotsync" << all << true;
    // What is not refused: nobody else can change it.
    QTest::newRow("folder writable by the user's own group")
        << "chgrp 0 hotsync && chmod 0770 hotsync"
        << "" << QStringList() << true;
    // With the sticky bit, other users may create entries in the configuration folder but cannot
    // remove or rename hotsync, so the folder is not refused.
    QTest::newRow("shared folder above, with the sticky bit") << "chmod 1777 ."
                                                              << "" << QStringList() << false;
    QTest::newRow("configuration folder readable by all") << "chmod 0755 ."
                                                          << "" << QStringList() << false;
}

// A store, log or folder another user could change is refused, naming it, before anything is read
// from it or written to it; one that nobody else can change is used as ever.
void TestHotSyncCtl::othersMayChange()
{
    QFETCH(QString, change);
    QFETCH(QString, named);
    QFETCH(QStringList, refused);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("files of another user need root to make");
    // Leaves a store, a log with one HotSync and a pending next-sync action, so every command has
    // files to read and a refused sync has something it could use up.
    for (const QStringList& args : {QStringList{"set", "memo", "next", "1"}, QStringList{"sync"},
                                    QStringList{"set", "memo", "next", "2"}})
        QCOMPARE(run(args).exitCode, 0);
    QProcess sh;
    sh.setWorkingDirectory(m_dir->path());
    sh.start(QStringLiteral("sh"), {"-c", change});
    QVERIFY(sh.waitForFinished());
    QCOMPARE(sh.exitCode(), 0);
    // For "." cleanPath drops the trailing "/.", giving the configuration folder's own path.
    const QString path = QDir::cleanPath(m_dir->path() + QLatin1Char('/') + named);

    const QMap<QString, QStringList> commands{{"list", {"list"}},
                                              {"set", {"set", "todo", "next", "2"}},
                                              {"sync", {"sync"}},
                                              {"log", {"log"}}};
    // QMap visits keys in sorted order, list, log, set, sync, so the set runs before the sync and
    // the sync has two pending actions to use up.
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        const QByteArray store = readBytes(configPath());
        const QByteArray log = readBytes(logPath());
        const Result r = run(it.value());
        if (!refused.contains(it.key())) {
            QVERIFY2(r.exitCode == 0, qPrintable(it.key() + ": " + r.err));
            continue;
        }
        // The path followed by a space must appear, so "hotsync" is not matched by the text
        // "hotsync/hotsync.db".
        QVERIFY2(r.exitCode == 1 && r.err.contains("another user could change it") &&
                     r.err.contains(path + QLatin1Char(' ')),
                 qPrintable(it.key() + ": " + r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(readBytes(configPath()), store);
        QCOMPARE(readBytes(logPath()), log);
    }
}

void TestHotSyncCtl::stampsCarryOffset_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("offset");
    // In a POSIX TZ string the offset gives hours west of UTC, so "XYZ-3" is three hours east and
    // its stamps must end in +03:00.
    QTest::newRow("three hours east") << QByteArray("XYZ-3") << "+03:00";
    QTest::newRow("five and a half hours west") << QByteArray("XYZ+5:30") << "-05:30";
    QTest::newRow("UTC") << QByteArray("UTC") << "Z";
}

// Every line of the log says which time it is in: lines from either side of a clock change, or of
// another time zone, read right.
void TestHotSyncCtl::stampsCarryOffset()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, offset);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QString::fromLatin1(tz));
    p.setProcessEnvironment(env);
    // Bounds are taken in UTC, and the stamps parsed with their offsets compare in absolute time,
    // so any zone's stamps land inside the window.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    p.start(QStringLiteral(HOTSYNCCTL), {"sync"});
    QVERIFY(p.waitForFinished(30000));
    const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(1);
    QCOMPARE(p.exitCode(), 0);
    const QStringList logged = lines(QString::fromUtf8(readBytes(logPath())));
    // A fresh store holds the eight default conduits, so one HotSync logs eight lines.
    QCOMPARE(logged.size(), defaultList.size());
    for (const QString& line : logged) {
        const QString stamp = line.section('\t', 0, 0);
        QVERIFY2(stamp.endsWith(offset), qPrintable(stamp));
        const QDateTime when = QDateTime::fromString(stamp, Qt::ISODate);
        QVERIFY2(when.isValid() && when >= start && when <= end, qPrintable(stamp));
    }
}

void TestHotSyncCtl::logFailsAfterCommit_data()
{
    // With chattr +a the file can be appended to but not cut back, so taking back a partial write
    // fails.
    QTest::addColumn<bool>("appendOnly"); // the log cannot be cut back
    QTest::newRow("the part written is taken back") << false;
    QTest::newRow("the take-back fails too") << true;
}

// The log fails in the middle of a HotSync's lines (a file size limit stands in for a full disk):
// the HotSync took place, its lines are printed, and the failure says so; the part already written
// is taken back, and where that fails too, that is said as well.
void TestHotSyncCtl::logFailsAfterCommit()
{
    QFETCH(bool, appendOnly);
    QCOMPARE(run({"set", "memo", "next", "1"}).exitCode, 0);
    // A log long enough that the store's own files stay below the limit.
    QByteArray old;
    // About 256 KiB of older lines. The size limit is set just above the log, so the limit catches
    // the log and not the store's own files, which stay smaller.
    while (old.size() < 256 * 1024)
        old += "2026-01-01T00:00:00Z\tmemo\tSynchronize\tMemo Pad Conduit\n";
    {
        QFile f(logPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    QVERIFY(QFile::setPermissions(logPath(), QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray log = QFile::encodeName(logPath());
    if (appendOnly) {
        if (::geteuid() != 0)
            QSKIP("an append-only file needs root to make");
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {"+a", logPath()});
        if (!chattr.waitForFinished() || chattr.exitCode() != 0)
            QSKIP("the file system here has no append-only files");
    }
    // Room for only 100 more bytes: eight new lines do not fit, so the log write fails partway
    // through the HotSync's lines.
    const rlim_t limit = rlim_t(old.size() + 100);
    QProcess p;
    p.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    p.start(QStringLiteral(HOTSYNCCTL), {"sync"});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QStringList out = lines(QString::fromUtf8(p.readAllStandardOutput()));
    const QByteArray after = readBytes(logPath());
    // The append-only flag is cleared before any check can fail, so cleanup can remove the file.
    if (appendOnly)
        QProcess::execute(QStringLiteral("chattr"), {"-a", logPath()});
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains(logPath() + QStringLiteral(": The HotSync took place")), qPrintable(err));
    QCOMPARE(err.contains(QStringLiteral("could not be taken back")), appendOnly);
    QCOMPARE(out.size(), defaultList.size());
    QVERIFY(out.at(3).contains(QStringLiteral("\tmemo\tDesktop overwrites Handheld\t")));
    // When taken back, the log is exactly the old bytes; in the append-only row, the 100 bytes
    // written up to the limit remain.
    QCOMPARE(after.size(), old.size() + (appendOnly ? 100 : 0));
    QVERIFY(after.startsWith(old));
    // Committed: the next-sync action is used up.
    QVERIFY(lines(run({"list"}).out).contains("memo\t-1\t-1\tMemo Pad Conduit"));
}

// What a creator of a first store that died left beside the store (its private file, SQLite's
// files beside that) is cleared at the next start; the files of a creator at work are not.
void TestHotSyncCtl::leftoversCleared()
{
    // Files named like leftovers of a first store's creator: dead01 with its journal and wal, a
    // journal whose main file is missing (gone01), and live01, which a running process holds
    // locked.
    const QString folder = QFileInfo(configPath()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    const auto make = [&](const QString& name) {
        QFile f(folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3");
    };
    for (const char* name :
         {".hotsync.db-dead01", ".hotsync.db-dead01-journal", ".hotsync.db-dead01-wal",
          ".hotsync.db-gone01-journal", ".hotsync.db-live01", ".hotsync.db-live01-journal"})
        make(QLatin1String(name));
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        QSKIP("flock is missing");
    QProcess live;
    // flock holds the lock on live01 while sh waits for a line on stdin, which stands for a
    // creator still at work.
    live.start(QStringLiteral("flock"),
               {folder + "/.hotsync.db-live01", "sh", "-c", "echo locked; read x"});
    // "locked" is printed only once the lock is held, so list runs only after that.
    QVERIFY(live.waitForReadyRead(10000));

    QCOMPARE(run({"list"}).exitCode, 0);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    live.write("\n");
    live.closeWriteChannel();
    QVERIFY(live.waitForFinished(10000));
    // entryList sorts by name; only the locked creator's file and its journal survive, everything
    // else is cleared even though no store exists yet.
    QCOMPARE(left, (QStringList{".hotsync.db-live01", ".hotsync.db-live01-journal"}));
    // Once its creator is gone, and with a store there, at the next start too.
    QCOMPARE(run({"set", "memo", "next", "1"}).exitCode, 0);
    make(QStringLiteral(".hotsync.db-dead02"));
    make(QStringLiteral(".hotsync.db-dead02-journal"));
    QCOMPARE(run({"list"}).exitCode, 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"hotsync.db"});
}

void TestHotSyncCtl::damage_data()
{
    // SQL that writes straight into the store, as a buggy HotSync side would, bypassing the
    // program.
    QTest::addColumn<QByteArray>("sql"); // as a buggy HotSync side would write it
    QTest::addColumn<QString>("said");   // what and where

    QTest::newRow("action 2.5") << QByteArray("INSERT INTO actions VALUES (1, X'6d656d6f', "
                                              "'next', 2.5)")
                                << "actions, user 1, creator \"memo\", kind \"next\": the action "
                                   "2.5 is not a 32-bit whole number";
    QTest::newRow("action 2^32, the check bypassed")
        << QByteArray("PRAGMA ignore_check_constraints=1; INSERT INTO actions VALUES (1, "
                      "X'6d656d6f', 'permanent', 4294967296)")
        << "kind \"permanent\": the action 4294967296 is not a 32-bit whole number";
    QTest::newRow("action 'two', the check bypassed")
        << QByteArray("PRAGMA ignore_check_constraints=1; INSERT INTO actions VALUES (1, "
                      "X'6d656d6f', 'next', 'two')")
        << "the action \"two\" is not a 32-bit whole number";
    QTest::newRow("unknown kind, the check bypassed")
        << QByteArray("PRAGMA ignore_check_constraints=1; INSERT INTO actions VALUES (1, "
                      "X'6d656d6f', 'later', 1)")
        << "kind \"later\": the kind is neither \"permanent\" nor \"next\"";
    QTest::newRow("creator as text beside the same as bytes")
        << QByteArray("INSERT INTO conduits(creator, name) VALUES ('memo', 'Memo again')")
        << "conduits, place 9: the creator \"memo\" is not four characters stored as bytes";
    QTest::newRow("NUL inside a creator")
        << QByteArray("INSERT INTO conduits(creator, name) VALUES (X'6d00656d', 'Nul')")
        << "conduits, place 9: the creator \"m\\x00em\" is not four characters";
    QTest::newRow("an action's creator as text")
        << QByteArray("INSERT INTO actions VALUES (1, 'todo', 'next', 1)")
        << "creator \"todo\", kind \"next\": the creator \"todo\" is not four characters";
    QTest::newRow("a user ID that is not a whole number")
        << QByteArray("INSERT INTO users(id, name) VALUES (2.5, 'Half')")
        << "users, place 2: the user ID 2.5 is not a 32-bit whole number";
}

// Content this program never writes, put straight into the database: every command says the store
// is damaged, naming what and where, and nothing of it becomes an action, is used up or is logged.
void TestHotSyncCtl::damage()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, said);
    // Creates the store with a valid action before the bad content is added.
    QCOMPARE(run({"set", "date", "permanent", "3"}).exitCode, 0);
    {
        zelvanta::palmcntl::sql::Database db(QFile::encodeName(configPath()),
                                             SQLITE_OPEN_READWRITE);
        try {
            db.exec(sql);
        } catch (const zelvanta::palmcntl::sql::Error& e) {
            // If the insert itself is rejected, the bad content never reaches the store and the
            // rest of the case would prove nothing, so the test fails here.
            QFAIL(e.what());
        }
    }
    const QByteArray before = readBytes(configPath());
    // Every kind of command, reads and writes alike, must stop at the damage with the same
    // message.
    for (const QStringList& args :
         {QStringList{"list"}, QStringList{"set", "todo", "next", "2"}, QStringList{"sync"},
          QStringList{"remove", "memo"}, QStringList{"add", "abcd", "New"}}) {
        const Result r = run(args);
        QVERIFY2(r.exitCode == 1 &&
                     r.err.contains(configPath() +
                                    QStringLiteral(": The HotSync configuration is damaged.")) &&
                     r.err.contains(said),
                 qPrintable(args.join(' ') + ": " + r.err));
        QVERIFY(r.out.isEmpty());
    }
    // Each failing command left the store unchanged and none of them wrote a log.
    QCOMPARE(readBytes(configPath()), before);
    QVERIFY(!QFileInfo::exists(logPath()));
}

// Damage in a page that no command reads (the index of the conduits' creators) is found when the
// store is opened, before a write goes through that index.
void TestHotSyncCtl::damageWhereNoReadLooks()
{
    QCOMPARE(run({"set", "memo", "next", "1"}).exitCode, 0);
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        zelvanta::palmcntl::sql::Database db(QFile::encodeName(configPath()), SQLITE_OPEN_READONLY);
        // rootpage gives the 1-based number of the first page of the index on conduits' creators.
        page = db.integer(
            "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_conduits_1'");
        pageSize = db.integer("PRAGMA page_size");
    }
    // Page 1 holds the database header and schema; a larger number keeps the damage inside the
    // index.
    QVERIFY(page > 1);
    QFile f(configPath());
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page n starts at byte (n - 1) × page_size; with 4096-byte
    // pages, page 3 starts at byte 8192.
    QVERIFY(f.seek((page - 1) * pageSize));
    // A b-tree page begins with a type byte that can only take a few values, and 0xff is not one
    // of them.
    QCOMPARE(f.write(QByteArray(16, '\xff')), qint64(16)); // no kind of page begins so
    f.close();
    const QByteArray before = readBytes(configPath());
    // list never reads this index and add is the write that would go through it; both must fail,
    // so the damage is found when the store is opened.
    for (const QStringList& args : {QStringList{"list"}, QStringList{"add", "abcd", "New"}}) {
        const Result r = run(args);
        QVERIFY2(r.exitCode == 1 &&
                     r.err.contains(configPath() +
                                    QStringLiteral(": The HotSync configuration is damaged.")),
                 qPrintable(args.join(' ') + ": " + r.err));
    }
    QCOMPARE(readBytes(configPath()), before);
}

QTEST_GUILESS_MAIN(TestHotSyncCtl)
#include "tst_hotsyncctl.moc"
