// The stand-in HotSync control library over its store.
#include "platform/palmcntl/palmcntl.h"
#include "platform/palmcntl/store/sqlite.h"
#include "platform/palmcntl/store/store.h"
#include "settings/choices.h"
#include "settings/hotsync.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"
#include "tests/palmcntl/writer_process.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

namespace
{

// What loadAll gathers: the user count and one formatted row per conduit, in the order LoadRoster
// presents them.
struct Loaded {
    int users = 0;
    QStringList rows; // "creator|display name|permanent|next"
};

// Builds fresh library objects, counts the users, then runs LoadRoster with a presentRow hook that
// formats each row. On the default desktop, both action columns read -1.
Loaded loadAll(Library& library)
{
    auto lib = LibraryObjects::create(library);
    Loaded out;
    out.users = UserCount(*lib.userManager);
    RosterHooks hooks;
    // The display name is kept as it is, trailing spaces included, so the expected rows below
    // carry the padded names.
    hooks.presentRow = [&](const ConduitRow& row) {
        out.rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(QString::fromStdString(unpackCreatorId(row.creatorId)),
                             QString::fromStdString(row.displayName))
                        .arg(code(row.permanentAction))
                        .arg(code(row.nextSyncAction));
    };
    LoadRoster(lib, hooks);
    return out;
}

// The actions of one conduit of the first user, as a fresh library reads them.
std::pair<int, int> actionsOf(Library& library, const char* creator)
{
    // Always user index 0: every helper here works on the first user only.
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    std::int32_t id = packCreatorId(creator);
    return {code(ReadPermanent(*lib.userData, id)), code(ReadNextSync(*lib.userData, id))};
}

// Passing -1 skips that action, so a call can set one action and leave the other as it was.
void write(Library& library, const char* creator, int permanent, int next)
{
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    std::int32_t id = packCreatorId(creator);
    if (permanent != -1)
        WritePermanent(*lib.userData, id, SyncAction(permanent));
    if (next != -1)
        WriteNextSync(*lib.userData, id, SyncAction(next));
}

// Runs `call` and returns the HotSyncError's message; fails the test when nothing is thrown.
QString errorOf(const std::function<void()>& call)
{
    // Only HotSyncError is caught. When nothing is thrown, the empty result makes each caller's
    // startsWith check fail.
    try {
        call();
    } catch (const HotSyncError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes, so content comparisons fail instead of
    // aborting the test.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// An INI file as earlier versions wrote it, with an action left behind by a lost removal.
const QByteArray validIni = "[actions]\n"
                            "1\\6d656d6f\\permanent=2\n"
                            "1\\6d656d6f\\next=1\n"
                            "1\\7a7a7a7a\\next=3\n"
                            "\n"
                            "[conduits]\n"
                            "1\\creator=memo\n"
                            "1\\name=Memo Pad Conduit\n"
                            "2\\creator=todo\n"
                            "2\\name=ToDo Conduit\n"
                            "size=2\n"
                            "\n"
                            "[users]\n"
                            "1\\id=1\n"
                            "1\\name=HotSync User\n"
                            "size=1\n";

QByteArray replaced(QByteArray text, const char* from, const char* to)
{
    // text is taken by value, so validIni itself is never changed.
    return text.replace(from, to);
}

// Everything in a folder, for "nothing was added beside the file".
QStringList entries(const QString& folder)
{
    // Hidden and system entries count too, so no kind of leftover file beside the store goes
    // unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

// init makes a fresh folder for every test function and sets it as XDG_CONFIG_HOME, so a
// PalmCntlLibrary built with no path uses hotsync/hotsync.db inside it.
class TestPalmCntl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void defaultDesktop();
    void roundTrip();
    void firstWriteCreatesStore();
    void defaultsYieldToALaterSet_data();
    void defaultsYieldToALaterSet();
    void refusedWrite_data();
    void refusedWrite();
    void unknownCreator_data();
    void unknownCreator();
    void twoProcesses_data();
    void twoProcesses();
    void namesKeptAsBytes();
    void foreignFile_data();
    void foreignFile();
    void importIni();
    void unparsableIni_data();
    void unparsableIni();
    void busyStore();
    void readOnlyStore_data();
    void readOnlyStore();
    void walShrinks();

private:
    QString folder() const { return m_dir->path() + QStringLiteral("/hotsync"); }
    QString configPath() const { return folder() + QStringLiteral("/hotsync.db"); }
    QString iniPath() const { return folder() + QStringLiteral("/hotsync.ini"); }
    void putFile(const QString& path, const QByteArray& bytes);
    // A store made by the library, with memo's permanent action 2.
    void makeStore();

    // Recreated in init and reset in cleanup; resetting the QTemporaryDir removes the folder with
    // everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPalmCntl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Must be set before any library is made, so that the default store path points into the new
    // folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
}

void TestPalmCntl::cleanup()
{
    // Give back write access where a test took it, so the folder can be removed.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Undoes the modes set by readOnlyStore and by the unreadable row of foreignFile. The results
    // are ignored, so paths that were never made do not fail the test.
    QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
    m_dir.reset();
}

void TestPalmCntl::putFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, since hotsync does not exist until a store or file is put
    // there.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestPalmCntl::makeStore()
{
    PalmCntlLibrary library;
    // The write is what creates the store; the check right after lets callers rely on the file
    // being there.
    write(library, "memo", 2, -1);
    QVERIFY(QFileInfo(configPath()).isFile());
}

void TestPalmCntl::defaultDesktop()
{
    PalmCntlLibrary library;
    // With no path given, the store is placed under the XDG_CONFIG_HOME set in init.
    QCOMPARE(library.store().path(), configPath());

    const Loaded loaded = loadAll(library);
    QCOMPARE(loaded.users, 1);
    // Eight conduits in this order, none with an action set.
    QCOMPARE(loaded.rows, (QStringList{
                              "date|Date Book      |-1|-1",
                              "addr|Address Book   |-1|-1",
                              "todo|To Do          |-1|-1",
                              "memo|MemoPad        |-1|-1",
                              "npad|Note Pad       |-1|-1",
                              "exps|Expense        |-1|-1",
                              "inst|Install        |-1|-1",
                              "psys|System         |-1|-1",
                          }));
    // Reading is no reason to create anything.
    QVERIFY(!QFileInfo::exists(folder()));
}

void TestPalmCntl::roundTrip()
{
    PalmCntlLibrary writer;
    PalmCntlLibrary reader;
    // The reader reads before any store exists and must still see the writes made after this.
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(-1, -1)); // reader has seen the defaults

    write(writer, "memo", 2, 3);
    write(writer, "todo", 0, -1);
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(2, 3));
    QCOMPARE(actionsOf(reader, "todo"), std::make_pair(0, -1));

    // Later changes by either side show in the other without reopening anything.
    write(writer, "memo", -1, 1);
    // The reader writes too, so each library must see the other's changes.
    write(reader, "date", 3, 3);
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(2, 1));
    QCOMPARE(actionsOf(writer, "date"), std::make_pair(3, 3));

    // A library made after all the writes sees both sides' changes among the eight rows.
    PalmCntlLibrary third;
    const Loaded loaded = loadAll(third);
    QCOMPARE(loaded.rows.size(), 8);
    QCOMPARE(loaded.rows[0], QStringLiteral("date|Date Book      |3|3"));
    QCOMPARE(loaded.rows[3], QStringLiteral("memo|MemoPad        |2|1"));
}

void TestPalmCntl::defaultsYieldToALaterSet_data()
{
    QTest::addColumn<bool>("storeAtLoad");
    QTest::newRow("store there") << true;
    QTest::newRow("default desktop") << false;
}

// The start-up stores its defaults after the load. What the HotSync side set in between, in a
// process of its own, is kept: a permanent action stays with no default beside it, a pending
// next-sync action stays under the permanent default.
void TestPalmCntl::defaultsYieldToALaterSet()
{
    // true writes psys first, so a store file exists at the load; false loads the default desktop
    // with no file.
    QFETCH(bool, storeAtLoad);
    PalmCntlLibrary library;
    if (storeAtLoad) {
        write(library, "psys", 1, -1);
        // Writing psys alone leaves date unset.
        QCOMPARE(actionsOf(library, "date"), std::make_pair(-1, -1));
    }

    // As in the quick window: the load, then the defaults, all in one turn of the event loop.
    QEventLoop loop;
    QString failed;
    // Load, outside writes and StoreDefaults all run in one timer callback, so no event is handled
    // between the load and the defaults.
    QTimer::singleShot(0, &loop, [&] {
        try {
            auto lib = LibraryObjects::create(library);
            std::vector<ConduitRow> loaded;
            RosterHooks hooks;
            hooks.presentRow = [&](const ConduitRow& row) { loaded.push_back(row); };
            LoadRoster(lib, hooks);
            // $1 is HOTSYNCCTL, passed after the "sh" name as the script's first argument; both
            // sets run in another process between the load and StoreDefaults.
            const QString set = QStringLiteral("\"$1\" set date permanent 3 && "
                                               "\"$1\" set addr next 1");
            if (QProcess::execute(QStringLiteral("sh"), {"-c", set, "sh", HOTSYNCCTL}) != 0)
                failed = QStringLiteral("hotsyncctl failed");
            else
                StoreDefaults(lib, loaded);
        } catch (const HotSyncError& e) {
            // Errors are collected and checked after the loop, because a QVERIFY inside the lambda
            // would only return from the lambda.
            failed = QString::fromStdString(e.what());
        }
        loop.quit();
    });
    loop.exec();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    PalmCntlLibrary fresh;
    // The first conduit matters most: its write is the one that used to find the store as the
    // load had read it.
    QCOMPARE(actionsOf(fresh, "date"), std::make_pair(3, -1));
    QCOMPARE(actionsOf(fresh, "addr"), std::make_pair(0, 1));
    QCOMPARE(actionsOf(fresh, "todo"), std::make_pair(0, 0));
    // psys keeps its earlier permanent 1 with no next when the store existed at the load;
    // otherwise it gets both defaults.
    QCOMPARE(actionsOf(fresh, "psys"), storeAtLoad ? std::make_pair(1, -1) : std::make_pair(0, 0));
}

void TestPalmCntl::firstWriteCreatesStore()
{
    PalmCntlLibrary library;
    loadAll(library);
    // Loading alone writes nothing.
    QVERIFY(!QFileInfo::exists(configPath()));

    // Setting only npad's next action is enough to create the store.
    write(library, "npad", -1, 1);
    QVERIFY(QFileInfo(configPath()).isFile());

    // The store holds the whole default desktop, not just the one value, and nothing else lies
    // in the folder once the writer is gone.
    PalmCntlLibrary other;
    const Loaded loaded = loadAll(other);
    QCOMPARE(loaded.users, 1);
    QCOMPARE(loaded.rows.size(), 8);
    QCOMPARE(loaded.rows[4], QStringLiteral("npad|Note Pad       |-1|1"));
    // SQLite is opened read-only and directly, without the library, to check the rows and the
    // file's version and application marks.
    sql::Database db(QFile::encodeName(configPath()), SQLITE_OPEN_READONLY);
    QCOMPARE(db.integer("SELECT count(*) FROM conduits"), std::int64_t(8));
    QCOMPARE(db.integer("PRAGMA user_version"), std::int64_t(HotSyncStore::SchemaVersion));
    QCOMPARE(db.integer("PRAGMA application_id"), std::int64_t(HotSyncStore::ApplicationId));
    // Only one row in actions, npad's next; conduits without an action set add none.
    QCOMPARE(db.integer("SELECT count(*) FROM actions"), std::int64_t(1));
}

void TestPalmCntl::refusedWrite_data()
{
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<int>("value");

    // -1, 4, 7 and the int32 extremes all lie outside the 0 to 3 that the other tests write.
    QTest::newRow("permanent -1") << true << -1;
    QTest::newRow("permanent 4") << true << 4;
    QTest::newRow("next 7") << false << 7;
    QTest::newRow("next INT_MIN") << false << int(INT32_MIN);
    QTest::newRow("permanent INT_MAX") << true << int(INT32_MAX);
}

void TestPalmCntl::refusedWrite()
{
    QFETCH(bool, permanent);
    QFETCH(int, value);

    PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    std::int32_t id = packCreatorId("memo");

    const QString error = errorOf([&] {
        if (permanent)
            WritePermanent(*lib.userData, id, SyncAction(value));
        else
            WriteNextSync(*lib.userData, id, SyncAction(value));
    });
    const QString operation = permanent ? "WritePermanent" : "WriteNextSync";
    // The message names the operation, then the store path and a colon, and carries the refused
    // number.
    QVERIFY2(error.startsWith(operation + " failed: " + configPath() + ": "), qPrintable(error));
    QVERIFY2(error.contains(QString::number(value)), qPrintable(error));
    // The refused write would have been the first one, yet no store is made.
    QVERIFY(!QFileInfo::exists(configPath()));
    QCOMPARE(actionsOf(library, "memo"), std::make_pair(-1, -1));
}

void TestPalmCntl::unknownCreator_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addRow("LoadConduit") << "LoadConduit";
    QTest::addRow("ReadPermanent") << "ReadPermanent";
    QTest::addRow("ReadNextSync") << "ReadNextSync";
    QTest::addRow("WritePermanent") << "WritePermanent";
    QTest::addRow("WriteNextSync") << "WriteNextSync";
}

void TestPalmCntl::unknownCreator()
{
    QFETCH(QString, operation);

    PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    // zzzz is not among the eight default conduits.
    std::int32_t id = packCreatorId("zzzz");

    const QString error = errorOf([&] {
        if (operation == "LoadConduit")
            LoadConduit(*lib.conduitData, id);
        else if (operation == "ReadPermanent")
            ReadPermanent(*lib.userData, id);
        else if (operation == "ReadNextSync")
            ReadNextSync(*lib.userData, id);
        else if (operation == "WritePermanent")
            WritePermanent(*lib.userData, id, SyncAction::Synchronize);
        else
            WriteNextSync(*lib.userData, id, SyncAction::DoNothing);
    });
    QVERIFY2(error.startsWith(operation + " failed: " + configPath() + ": "), qPrintable(error));
    // The unknown creator appears in quotes in the message.
    QVERIFY2(error.contains("\"zzzz\""), qPrintable(error));
    // A refused first write leaves nothing behind: no store, no half-made file.
    QVERIFY(!QFileInfo::exists(configPath()));
    // The folder may exist, but only if it is empty.
    QVERIFY2(!QFileInfo::exists(folder()) || entries(folder()).isEmpty(),
             qPrintable(entries(folder()).join(' ')));
}

void TestPalmCntl::twoProcesses_data()
{
    QTest::addColumn<bool>("withInstalls"); // the second process installs conduits instead

    QTest::newRow("two writers") << false;
    QTest::newRow("writer and installer") << true;
}

void TestPalmCntl::twoProcesses()
{
    QFETCH(bool, withInstalls);

    // Forty conduits, each process owning half; every action starts at 1.
    PalmCntlLibrary library;
    QStringList mine, theirs;
    // a000 to a019 and b000 to b019: a letter and three zero-padded digits, four characters each.
    for (int i = 0; i < 20; ++i) {
        mine << QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
        theirs << QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    // With installs, the b conduits are not added here; hotsyncctl adds them in round 0.
    for (const QString& c : mine + (withInstalls ? QStringList{} : theirs)) {
        library.store().addConduit(c, ("Conduit " + c).toUtf8());
        // Every conduit added here starts with 1 for both actions.
        write(library, c.toLatin1().constData(), 1, 1);
    }

    for (int round = 0; round < 3; ++round) {
        // Rounds write 2, 3, then 2 again, so each round's value differs from the one before and a
        // lost write shows as the old value.
        const QString value = QString::number(round % 2 ? 3 : 2);
        QProcess a, b;
        // The writer helper gets the value first, then the creators to set.
        a.start(QStringLiteral(PALMCNTL_WRITER), QStringList{value} + mine);
        if (withInstalls) {
            // hotsyncctl, once per step: installs in the first round, then only actions.
            QStringList script;
            for (const QString& c : theirs) {
                // Each step sets both actions of one conduit with separate hotsyncctl calls. Steps
                // chain with &&, so the first failure stops the script and gives it a nonzero exit
                // code.
                QString step = QStringLiteral("\"$1\" set %1 permanent %2 && \"$1\" set %1 next %2")
                                   .arg(c, value);
                if (round == 0)
                    step.prepend(QStringLiteral("\"$1\" add %1 'Conduit %1' && ").arg(c));
                script << step;
            }
            b.start(QStringLiteral("sh"), {"-c", script.join(" && "), "sh", HOTSYNCCTL});
        } else {
            b.start(QStringLiteral(PALMCNTL_WRITER), QStringList{value} + theirs);
        }
        // Both processes run at the same time; each gets up to a minute.
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QVERIFY2(a.exitStatus() == QProcess::NormalExit && a.exitCode() == 0,
                 a.readAllStandardError().constData());
        QVERIFY2(b.exitStatus() == QProcess::NormalExit && b.exitCode() == 0,
                 b.readAllStandardError().constData());

        PalmCntlLibrary check;
        const Loaded loaded = loadAll(check);
        // The 8 default conduits plus the 40 added ones.
        QCOMPARE(loaded.rows.size(), 8 + 40);
        QStringList lost;
        // The first 8 rows are the defaults; each added row must end with the round's value for
        // both actions.
        for (const QString& row : loaded.rows.mid(8)) {
            if (!row.endsWith("|" + value + "|" + value))
                lost << row;
        }
        QVERIFY2(
            lost.isEmpty(),
            qPrintable(
                QStringLiteral("round %1: %2").arg(round).arg(lost.join(QStringLiteral(", ")))));
    }
}

// A name is kept as the bytes it came as, whatever is written after it.
void TestPalmCntl::namesKeptAsBytes()
{
    // The explicit length of 14 keeps the bytes after the embedded NUL, which a plain C string
    // would cut off.
    const QByteArray name("Caf\xe9 \xff\xfe\tend\0x", 14);
    PalmCntlLibrary library;
    library.store().addConduit(QStringLiteral("abcd"), name);
    // A write, an add and a remove follow, so the name must survive other changes to the store.
    write(library, "memo", 1, 1);
    library.store().addConduit(QStringLiteral("efgh"), "plain");
    library.store().removeConduit(QStringLiteral("efgh"));

    PalmCntlLibrary other;
    // Read back through a second library's ConduitData object.
    auto data = other.create(LibraryClass::ConduitData);
    std::int32_t id = packCreatorId("abcd");
    LoadConduit(*data, id);
    QCOMPARE(QByteArray::fromStdString(ConduitName(*data)), name);
}

// Each row names what to put at the store's path and a phrase that the read and write errors must
// both contain.
void TestPalmCntl::foreignFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("random bytes") << "random"
                                  << "not an SQLite database";
    QTest::newRow("50 MB of junk") << "junk"
                                   << "not an SQLite database";
    QTest::newRow("empty file") << "empty"
                                << "not an SQLite database";
    QTest::newRow("folder") << "folder"
                            << "a folder";
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "not a regular file";
    QTest::newRow("link to nothing") << "dangling"
                                     << "a link to nothing";
    QTest::newRow("another program's database") << "other"
                                                << "another program";
    QTest::newRow("newer schema version") << "newer"
                                          << "newer version";
    QTest::newRow("our mark, no schema version") << "unversioned"
                                                 << "no schema version";
    QTest::newRow("store cut short") << "cut"
                                     << "damaged";
    QTest::newRow("store this user cannot read") << "unreadable"
                                                 << "cannot be read";
}

void TestPalmCntl::foreignFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QVERIFY(QDir().mkpath(folder()));
    const QByteArray path = QFile::encodeName(configPath());
    if (kind == "random" || kind == "junk") {
        // A fixed, deterministic byte pattern, so every run sees the same content; the junk row
        // then grows the same file to 50 MiB.
        QByteArray bytes(4096, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
        putFile(configPath(), bytes);
        if (kind == "junk")
            QVERIFY(QFile::resize(configPath(), 50 * 1024 * 1024));
    } else if (kind == "empty") {
        putFile(configPath(), {});
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(configPath()));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    } else if (kind == "zero" || kind == "dangling") {
        // The dangling link points at a name in the folder that is never made.
        QVERIFY(QFile::link(kind == "zero" ? "/dev/zero" : folder() + "/gone", configPath()));
    } else if (kind == "other") {
        // A valid SQLite database in WAL mode, with a users table but without this store's marks.
        sql::Database db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.exec("PRAGMA journal_mode=WAL; CREATE TABLE users(id, name); "
                "INSERT INTO users VALUES (1, 'someone')");
    } else if (kind == "unversioned") {
        sql::Database db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Carries the store's application id, but no user_version is set.
        db.exec(
            QByteArray("PRAGMA application_id=" + QByteArray::number(HotSyncStore::ApplicationId) +
                       "; CREATE TABLE conduits(creator, name)")
                .constData());
    } else {
        // The remaining kinds all start from a real store made by the library.
        makeStore();
        if (kind == "newer") {
            sql::Database db(path, SQLITE_OPEN_READWRITE);
            // A user_version of 2 over the store, which the error names as a newer version.
            db.exec("PRAGMA user_version=2");
        } else if (kind == "unreadable") {
            if (::geteuid() == 0)
                QSKIP("root reads whatever the mode says");
            // No permission bits at all; the root case is skipped just above, since root reads
            // regardless.
            QVERIFY(QFile::setPermissions(configPath(), QFileDevice::Permissions{}));
        } else {
            QVERIFY(QFile::resize(configPath(), 4096)); // only its first page is left
        }
    }
    struct stat before = {};
    // lstat records the link itself rather than its target, so links and FIFOs can be compared as
    // they are.
    QCOMPARE(::lstat(path.constData(), &before), 0);
    const QStringList around = entries(folder());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QFile file(configPath());
    // Only a regular file that can be opened is hashed, and only its first MiB; otherwise the hash
    // of nothing is kept for comparison.
    if (QFileInfo(configPath()).isFile() && file.open(QIODevice::ReadOnly)) {
        hash.addData(file.read(1 << 20));
        file.close();
    }
    const QByteArray contentBefore = hash.result();

    PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    // A read of the user list must fail with the operation name, the path and the row's reason.
    const QString readError = errorOf([&] { UserIdAt(*lib.userManager, 0); });
    QVERIFY2(readError.startsWith("UserIdAt failed: " + configPath() + ": "),
             qPrintable(readError));
    QVERIFY2(readError.contains(reason), qPrintable(readError));
    // A write straight through the store must fail for the same reason, with no operation name in
    // front.
    const QString writeError = errorOf(
        [&] { library.store().setAction(1, packCreatorId("memo"), ActionKind::NextSync, 0); });
    QVERIFY2(writeError.startsWith(configPath() + ": "), qPrintable(writeError));
    QVERIFY2(writeError.contains(reason), qPrintable(writeError));
    const QString addError =
        errorOf([&] { library.store().addConduit(QStringLiteral("abcd"), "New"); });
    // Adding a conduit is refused too; only the path prefix is checked here.
    QVERIFY2(addError.startsWith(configPath() + ": "), qPrintable(addError));

    // Not changed, not replaced, and nothing made beside it.
    struct stat after = {};
    QCOMPARE(::lstat(path.constData(), &after), 0);
    // Same inode, mode, size and modification time to the nanosecond: the file was neither
    // rewritten nor replaced by a new one.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCryptographicHash again(QCryptographicHash::Sha256);
    if (QFileInfo(configPath()).isFile() && file.open(QIODevice::ReadOnly))
        again.addData(file.read(1 << 20));
    QCOMPARE(again.result(), contentBefore);
    // newer, cut and unreadable start from a real store.
    const bool ours = kind == "newer" || kind == "cut" || kind == "unreadable";
    if (!ours) // SQLite may keep its own files beside our own store
        QCOMPARE(entries(folder()), around);
}

// A configuration from an earlier version becomes the store at the first open, in one piece.
void TestPalmCntl::importIni()
{
    // Only the INI is there at the first open; no store exists yet.
    putFile(iniPath(), validIni);
    {
        PalmCntlLibrary library;
        const Loaded loaded = loadAll(library);
        QCOMPARE(loaded.rows,
                 (QStringList{"memo|MemoPad        |2|1", "todo|To Do          |-1|-1"}));
    }
    QVERIFY(QFileInfo(configPath()).isFile());
    QVERIFY(!QFileInfo::exists(iniPath()));
    // The INI is renamed with .imported and keeps its bytes unchanged.
    QCOMPARE(readBytes(iniPath() + ".imported"), validIni);
    // The action of a conduit that was no longer listed did not come along.
    sql::Database db(QFile::encodeName(configPath()), SQLITE_OPEN_READONLY);
    // The two rows are memo's permanent and next actions.
    QCOMPARE(db.integer("SELECT count(*) FROM actions"), std::int64_t(2));

    // Later writes go to the store; the imported file is history.
    PalmCntlLibrary library;
    write(library, "todo", 3, -1);
    // The write changed only the store, not the .imported copy.
    QCOMPARE(readBytes(iniPath() + ".imported"), validIni);
    PalmCntlLibrary other;
    QCOMPARE(actionsOf(other, "todo"), std::make_pair(3, -1));
}

void TestPalmCntl::unparsableIni_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("garbage text") << QByteArray("this is not a configuration\n\x01\x02\xff\n");
    // Each row edits a copy of validIni; replace changes every match, and each text replaced here
    // appears once.
    QTest::newRow("bad section header") << replaced(validIni, "[users]", "[users");
    QTest::newRow("garbage line in a section")
        << replaced(validIni, "size=2\n", "size=2\nstray text without a value\n");
    QTest::newRow("non-integer action") << replaced(validIni, "permanent=2", "permanent=sync");
    QTest::newRow("3-character creator") << replaced(validIni, "creator=todo", "creator=tod");
    QTest::newRow("same creator twice") << replaced(validIni, "creator=todo", "creator=memo");
    QTest::newRow("conduit count missing") << replaced(validIni, "size=2\n", "");
    // Empties the user list and leaves size=0.
    QTest::newRow("no desktop user")
        << replaced(validIni, "1\\id=1\n1\\name=HotSync User\nsize=1", "size=0");
    QTest::newRow("user name not a text")
        << replaced(validIni, "name=HotSync User", "name=@Variant(\\0\\0\\0\\xe\\0\\0%\\x84\\xe2)");
    QTest::newRow("conduit name not a text")
        << replaced(validIni, "name=ToDo Conduit", "name=@Point(1 2)");
}

// An INI that cannot be parsed is reported, left where it is, and nothing is made from it.
void TestPalmCntl::unparsableIni()
{
    QFETCH(QByteArray, content);
    putFile(iniPath(), content);

    PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    const QString readError = errorOf([&] { UserIdAt(*lib.userManager, 0); });
    // The error names the INI, not the store.
    QVERIFY2(readError.startsWith("UserIdAt failed: " + iniPath() + ": "), qPrintable(readError));
    // Still refused when asked again, and a write makes nothing.
    const QString again = errorOf([&] { ConduitCount(*lib.conduitManager); });
    QVERIFY2(again.startsWith("ConduitCount failed: " + iniPath()), qPrintable(again));
    const QString writeError = errorOf(
        [&] { library.store().setAction(1, packCreatorId("memo"), ActionKind::NextSync, 0); });
    QVERIFY2(writeError.startsWith(iniPath() + ": "), qPrintable(writeError));
    QCOMPARE(readBytes(iniPath()), content);
    // The INI stays the only entry: no store, no .imported copy.
    QCOMPARE(entries(folder()), QStringList{"hotsync.ini"});
}

// A writer that holds the store longer than the busy timeout: a clear error, nothing written,
// and the next write goes through once it let go.
void TestPalmCntl::busyStore()
{
    makeStore();
    WriterProcess holder;
    // The helper is told to hold and must answer held before the test goes on.
    holder.send("hold");
    QCOMPARE(holder.answer(), QByteArray("held"));

    PalmCntlLibrary library;
    // A short busy timeout, so the refused write comes back quickly.
    library.store().setBusyTimeout(200);
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0); // reading is never held up
    SelectUser(*lib.userData, user);
    std::int32_t memo = packCreatorId("memo");
    const QString error =
        errorOf([&] { WritePermanent(*lib.userData, memo, SyncAction::DoNothing); });
    QVERIFY2(error.startsWith("WritePermanent failed: " + configPath() +
                              ": The HotSync configuration is busy"),
             qPrintable(error));

    // An empty line tells the holder to let go, and it answers ok once it has.
    holder.send("");
    QCOMPARE(holder.answer(), QByteArray("ok"));
    // memo still has makeStore's 2: the refused write changed nothing.
    QCOMPARE(actionsOf(library, "memo"), std::make_pair(2, -1));
    // The same objects write again once the holder has let go; DoNothing reads back as 3.
    WritePermanent(*lib.userData, memo, SyncAction::DoNothing);
    PalmCntlLibrary other;
    QCOMPARE(actionsOf(other, "memo"), std::make_pair(3, -1));
}

void TestPalmCntl::readOnlyStore_data()
{
    QTest::addColumn<bool>("folderToo");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only file in a read-only folder") << true;
}

// A store this user may read but not write: it is read, the write that fails says so, changes
// nothing, and the same process writes again once it may.
void TestPalmCntl::readOnlyStore()
{
    QFETCH(bool, folderToo);
    makeStore();
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // The execute bits let the files inside be reached while the folder stays read-only.
    const auto readOnlyFolder = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // No file of SQLite's own is left beside the store: reading cannot count on making one.
    QVERIFY(!QFileInfo::exists(configPath() + "-shm"));
    QProcess p;
    if (::geteuid() == 0) {
        // Root writes through any mode: the process runs as an ordinary user instead.
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv to drop to an ordinary user");
        // The store and its folder are that user's own.
        QVERIFY(QFile::setPermissions(m_dir->path(), readOnlyFolder | QFile::WriteOwner));
        // Folder and store are given to uid and gid 65534, the ones the helper runs as under
        // setpriv.
        for (const QString& path : {folder(), configPath()})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QVERIFY(QFile::setPermissions(folder(), folderToo ? readOnlyFolder
                                                          : readOnlyFolder | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(configPath(), readable));
        p.start(QStringLiteral("setpriv"),
                {"--reuid=65534", "--regid=65534", "--clear-groups", PALMCNTL_REFUSED});
    } else {
        QVERIFY(QFile::setPermissions(configPath(), readable));
        if (folderToo)
            QVERIFY(QFile::setPermissions(folder(), readOnlyFolder));
        p.start(QStringLiteral(PALMCNTL_REFUSED), QStringList());
    }
    const QByteArray before = readBytes(configPath());
    // The helper prints "refused" on stdout after its write fails, with the error on stderr.
    QVERIFY(p.waitForReadyRead(30000));
    QCOMPARE(p.readLine().trimmed(), QByteArray("refused"));
    const QString error = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(error.startsWith("WritePermanent failed: " + configPath() + ": "), qPrintable(error));
    QVERIFY2(error.contains("read-only"), qPrintable(error));
    if (folderToo) // the real reason: the folder
        QVERIFY2(error.contains(folder() + QLatin1Char(' ')), qPrintable(error));
    QCOMPARE(readBytes(configPath()), before);

    // SQLite gives its own files beside the store the store's mode: they are writable again too.
    if (folderToo)
        QVERIFY(QFile::setPermissions(folder(), readOnlyFolder | QFile::WriteOwner));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (QFileInfo::exists(configPath() + QLatin1String(suffix)))
            QVERIFY(QFile::setPermissions(configPath() + QLatin1String(suffix),
                                          readable | QFile::WriteOwner));
    }
    // A newline on stdin tells the helper to write again, and it must then exit with 0.
    p.write("\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    // Back to this user, who would refuse a store of another.
    if (::geteuid() == 0) {
        // Results are ignored, since the -wal and -shm files may not exist.
        for (const char* suffix : {"", "-wal", "-shm"})
            ::chown(QFile::encodeName(configPath() + QLatin1String(suffix)).constData(), 0, 0);
        QCOMPARE(::chown(QFile::encodeName(folder()).constData(), 0, 0), 0);
    }
    PalmCntlLibrary reader;
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(2, -1));
    QCOMPARE(actionsOf(reader, "todo").first, 3);
}

// Many writes while another program holds a read transaction make the WAL grow; once it lets go,
// the WAL comes back to a small size.
void TestPalmCntl::walShrinks()
{
    makeStore();
    const QString wal = configPath() + QStringLiteral("-wal");
    sql::Database reader(QFile::encodeName(configPath()), SQLITE_OPEN_READONLY);
    // The read transaction opened by this query is held, so SQLite cannot checkpoint the WAL past
    // the reader and it keeps growing.
    reader.exec("BEGIN");
    QCOMPARE(reader.integer("SELECT count(*) FROM conduits"), std::int64_t(8));
    HotSyncStore store(configPath());
    const std::int32_t memo = packCreatorId("memo");
    // 1500 writes cycle memo's next action through 0 to 3.
    for (int i = 0; i < 1500; ++i)
        store.setAction(1, memo, ActionKind::NextSync, i % 4);
    const qint64 grown = QFileInfo(wal).size();
    // The WAL must have grown past 4 MiB (4 << 20 = 4,194,304 bytes) while the reader held on.
    QVERIFY2(grown > 4 << 20, qPrintable(QString::number(grown)));
    reader.exec("COMMIT");
    // Two more writes after the reader has let go, so the store gets a commit at which the WAL can
    // be checkpointed and cut back.
    for (int i = 0; i < 2; ++i)
        store.setAction(1, memo, ActionKind::NextSync, i);
    const qint64 after = QFileInfo(wal).size();
    qInfo() << "WAL after 1500 writes held by a reader:" << grown
            << "bytes; after it let go:" << after;
    // At most one MiB (1 << 20 bytes) is left.
    QVERIFY2(after <= 1 << 20, qPrintable(QString::number(after)));
}

QTEST_GUILESS_MAIN(TestPalmCntl)
#include "tst_palmcntl.moc"
