// The stand-in HotSync control library over its configuration file.
#include "hotsync.h"
#include "hotsync_error.h"
#include "palmcntl.h"
#include "roster.h"
#include "store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <unistd.h>

using namespace zelvanta;
using namespace zelvanta::palmcntl;

namespace
{

struct Loaded {
    int users = 0;
    QStringList rows; // "creator|display name|permanent|next"
};

Loaded loadAll(Library& library)
{
    auto lib = LibraryObjects::create(library);
    Loaded out;
    out.users = UserCount(*lib.userManager);
    RosterHooks hooks;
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
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    std::int32_t id = packCreatorId(creator);
    return {code(ReadPermanent(*lib.userData, id)), code(ReadNextSync(*lib.userData, id))};
}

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
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

const QByteArray validFile = "[actions]\n"
                             "1\\6d656d6f\\permanent=2\n"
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
    return text.replace(from, to);
}

} // namespace

class TestPalmCntl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void defaultDesktop();
    void roundTrip();
    void firstWriteCreatesFile();
    void refusedWrite_data();
    void refusedWrite();
    void unknownCreator_data();
    void unknownCreator();
    void twoProcesses_data();
    void twoProcesses();
    void corruptFile_data();
    void corruptFile();
    void unreadableFile();
    void readOnlyFolder();

private:
    QString configPath() const { return m_dir->path() + QStringLiteral("/hotsync/hotsync.ini"); }
    void putFile(const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPalmCntl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
}

void TestPalmCntl::cleanup()
{
    // Give back write access where a test took it, so the folder can be removed.
    QFile::setPermissions(m_dir->path() + QStringLiteral("/hotsync"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
    m_dir.reset();
}

void TestPalmCntl::putFile(const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(configPath()).absolutePath()));
    QFile f(configPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestPalmCntl::defaultDesktop()
{
    PalmCntlLibrary library;
    QCOMPARE(library.store().path(), configPath());

    const Loaded loaded = loadAll(library);
    QCOMPARE(loaded.users, 1);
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
    QVERIFY(!QFileInfo::exists(QFileInfo(configPath()).absolutePath()));
}

void TestPalmCntl::roundTrip()
{
    PalmCntlLibrary writer;
    PalmCntlLibrary reader;
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(-1, -1)); // reader has seen the defaults

    write(writer, "memo", 2, 3);
    write(writer, "todo", 0, -1);
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(2, 3));
    QCOMPARE(actionsOf(reader, "todo"), std::make_pair(0, -1));

    // Later changes by either side show in the other without reopening anything.
    write(writer, "memo", -1, 1);
    write(reader, "date", 3, 3);
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(2, 1));
    QCOMPARE(actionsOf(writer, "date"), std::make_pair(3, 3));

    PalmCntlLibrary third;
    const Loaded loaded = loadAll(third);
    QCOMPARE(loaded.rows.size(), 8);
    QCOMPARE(loaded.rows[0], QStringLiteral("date|Date Book      |3|3"));
    QCOMPARE(loaded.rows[3], QStringLiteral("memo|MemoPad        |2|1"));
}

void TestPalmCntl::firstWriteCreatesFile()
{
    PalmCntlLibrary library;
    loadAll(library);
    QVERIFY(!QFileInfo::exists(configPath()));

    write(library, "npad", -1, 1);
    QVERIFY(QFileInfo(configPath()).isFile());

    // The file holds the whole default desktop, not just the one value.
    PalmCntlLibrary other;
    const Loaded loaded = loadAll(other);
    QCOMPARE(loaded.users, 1);
    QCOMPARE(loaded.rows.size(), 8);
    QCOMPARE(loaded.rows[4], QStringLiteral("npad|Note Pad       |-1|1"));
    QSettings raw(configPath(), QSettings::IniFormat);
    QCOMPARE(raw.value("conduits/size").toInt(), 8);
}

void TestPalmCntl::refusedWrite_data()
{
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<int>("value");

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
    QVERIFY2(error.startsWith(operation + " failed: " + configPath() + ": "), qPrintable(error));
    QVERIFY2(error.contains(QString::number(value)), qPrintable(error));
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
    QVERIFY2(error.contains("\"zzzz\""), qPrintable(error));
    // A refused first write leaves no file behind.
    QVERIFY(!QFileInfo::exists(configPath()));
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
    for (int i = 0; i < 20; ++i) {
        mine << QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
        theirs << QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    for (const QString& c : mine + (withInstalls ? QStringList{} : theirs)) {
        library.store().addConduit(c, "Conduit " + c);
        write(library, c.toLatin1().constData(), 1, 1);
    }

    // Same-length values keep the file's size the same from write to write, so nothing but
    // its content tells one version from the next.
    for (int round = 0; round < 3; ++round) {
        const QString value = QString::number(round % 2 ? 3 : 2);
        QProcess a, b;
        a.start(QStringLiteral(PALMCNTL_WRITER), QStringList{value} + mine);
        if (withInstalls) {
            // hotsyncctl, once per step: installs in the first round, then only actions.
            QStringList script;
            for (const QString& c : theirs) {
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
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QVERIFY2(a.exitStatus() == QProcess::NormalExit && a.exitCode() == 0,
                 a.readAllStandardError().constData());
        QVERIFY2(b.exitStatus() == QProcess::NormalExit && b.exitCode() == 0,
                 b.readAllStandardError().constData());

        PalmCntlLibrary check;
        const Loaded loaded = loadAll(check);
        QCOMPARE(loaded.rows.size(), 8 + 40);
        QStringList lost;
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

void TestPalmCntl::corruptFile_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("garbage text") << QByteArray("this is not a configuration\n\x01\x02\xff\n");
    QTest::newRow("bad section header") << replaced(validFile, "[users]", "[users");
    QTest::newRow("garbage line in a section")
        << replaced(validFile, "size=2\n", "size=2\nstray text without a value\n");
    QTest::newRow("non-integer action") << replaced(validFile, "permanent=2", "permanent=sync");
    QTest::newRow("3-character creator") << replaced(validFile, "creator=todo", "creator=tod");
    QTest::newRow("same creator twice") << replaced(validFile, "creator=todo", "creator=memo");
    QTest::newRow("conduit count missing") << replaced(validFile, "size=2\n", "");
}

void TestPalmCntl::corruptFile()
{
    QFETCH(QByteArray, content);
    putFile(content);

    PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    const QString readError = errorOf([&] { UserIdAt(*lib.userManager, 0); });
    QVERIFY2(readError.startsWith("UserIdAt failed: " + configPath() + ": "),
             qPrintable(readError));

    // Still refused when asked again, and a write changes nothing on disk.
    const QString again = errorOf([&] { ConduitCount(*lib.conduitManager); });
    QVERIFY2(again.startsWith("ConduitCount failed: " + configPath()), qPrintable(again));
    PalmCntlLibrary other;
    auto userData = other.create(LibraryClass::UserData);
    std::int32_t user = 1;
    const QString selectError = errorOf([&] { SelectUser(*userData, user); });
    QVERIFY2(selectError.contains(configPath()), qPrintable(selectError));
    const QString writeError = errorOf(
        [&] { library.store().setAction(1, packCreatorId("memo"), ActionKind::NextSync, 0); });
    QVERIFY2(writeError.startsWith(configPath() + ": "), qPrintable(writeError));
    QCOMPARE(readBytes(configPath()), content);
}

void TestPalmCntl::unreadableFile()
{
    // A folder where the file should be: unreadable even for root.
    QVERIFY(QDir().mkpath(configPath()));
    PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    QString error = errorOf([&] { ConduitCount(*lib.conduitManager); });
    QVERIFY2(error.startsWith("ConduitCount failed: " + configPath() + ": "), qPrintable(error));
    error = errorOf(
        [&] { library.store().setAction(1, packCreatorId("memo"), ActionKind::Permanent, 0); });
    QVERIFY2(error.startsWith(configPath() + ": "), qPrintable(error));
    QVERIFY(QFileInfo(configPath()).isDir());
    QVERIFY(QDir(configPath()).isEmpty());
    QVERIFY(QDir().rmdir(configPath()));

    if (::geteuid() == 0)
        return; // root reads whatever the mode says; the folder case above stands for it
    putFile(validFile);
    QVERIFY(QFile::setPermissions(configPath(), QFileDevice::Permissions{}));
    PalmCntlLibrary second;
    auto lib2 = LibraryObjects::create(second);
    error = errorOf([&] { ConduitCount(*lib2.conduitManager); });
    QVERIFY2(error.startsWith("ConduitCount failed: " + configPath() + ": "), qPrintable(error));
    QVERIFY(QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readBytes(configPath()), validFile);
}

// A write refused for a read-only folder is reported with the file, and stays refused: it is not
// written later by the same process once the folder can be written again.
void TestPalmCntl::readOnlyFolder()
{
    putFile(validFile);
    const QString folder = QFileInfo(configPath()).absolutePath();
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    QProcess p;
    if (::geteuid() == 0) {
        // Root writes through any mode: the process runs as an ordinary user instead.
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv to drop to an ordinary user");
        QVERIFY(QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ReadOther | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(folder, readOnly | QFile::WriteOwner));
        p.start(QStringLiteral("setpriv"),
                {"--reuid=65534", "--regid=65534", "--clear-groups", PALMCNTL_REFUSED});
    } else {
        QVERIFY(QFile::setPermissions(folder, readOnly));
        p.start(QStringLiteral(PALMCNTL_REFUSED), QStringList());
    }
    QVERIFY(p.waitForReadyRead(30000));
    QCOMPARE(p.readLine().trimmed(), QByteArray("refused"));
    const QString error = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(error.startsWith("WritePermanent failed: " + configPath() + ": "), qPrintable(error));
    QCOMPARE(readBytes(configPath()), validFile);

    // Writable again (for everyone, so also for the ordinary user).
    QVERIFY(QFile::setPermissions(folder, readOnly | QFile::WriteOwner | QFile::WriteGroup |
                                              QFile::WriteOther));
    p.write("\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    PalmCntlLibrary reader;
    QCOMPARE(actionsOf(reader, "memo"), std::make_pair(2, -1));
    QCOMPARE(actionsOf(reader, "todo").first, 3);
}

QTEST_GUILESS_MAIN(TestPalmCntl)
#include "tst_palmcntl.moc"
