// The store under several writing processes at once, and under writers killed mid-write. Every
// case counts what was lost and what failed; a failure must be reported, a loss must not happen.
#include "platform/palmcntl/hotsync_log.h"
#include "platform/palmcntl/palmcntl.h"
#include "platform/palmcntl/store/sqlite.h"
#include "platform/palmcntl/store/store.h"
#include "settings/hotsync.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"
#include "tests/palmcntl/writer_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <signal.h>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

namespace
{

using Writers = std::vector<std::unique_ptr<WriterProcess>>;

Writers startWriters(int n)
{
    Writers w;
    for (int i = 0; i < n; ++i)
        w.push_back(std::make_unique<WriterProcess>());
    return w;
}

// What went wrong in a run: values lost (every one a defect) and refusals (each reported).
struct Tally {
    int tries = 0;
    int lost = 0;
    int failed = 0;
    QStringList notes;

    // An answer to one command: "ok", or a reported failure.
    void answered(const QByteArray& answer)
    {
        ++tries;
        if (answer == "ok")
            return;
        ++failed;
        if (!answer.startsWith("error: ") && notes.size() < 5)
            notes << QStringLiteral("unreported failure: \"%1\"").arg(QString::fromUtf8(answer));
    }
    void lose(const QString& what)
    {
        ++lost;
        if (notes.size() < 5)
            notes << what;
    }
    QString report(const char* attack) const
    {
        return QStringLiteral("%1: %2 tries, %3 lost, %4 failed (reported)%5")
            .arg(QLatin1String(attack))
            .arg(tries)
            .arg(lost)
            .arg(failed)
            .arg(notes.isEmpty() ? QString()
                                 : QStringLiteral("; ") + notes.join(QStringLiteral("; ")));
    }
};

// Installs conduits "a000" ... "c999" beside the default ones, and sets both actions of every
// conduit to 1.
void manyConduits(const QString& path)
{
    HotSyncStore store(path);
    HotSyncStore::Writes writes = store.beginWrites();
    for (int i = 0; i < 3000; ++i) {
        const QString creator =
            QStringLiteral("%1%2").arg(QChar('a' + i / 1000)).arg(i % 1000, 3, 10, QChar('0'));
        store.addConduit(creator, "Conduit " + creator.toLatin1());
    }
    const Snapshot s = store.snapshot();
    for (const StoredConduit& c : s.conduits) {
        for (ActionKind kind : {ActionKind::Permanent, ActionKind::NextSync})
            store.setAction(s.users.front().id, c.creatorId, kind, 1);
    }
    writes.commit();
}

// Every distinct (permanent, next) pair of the first user's conduits, with how many have it.
QMap<std::pair<int, int>, int> actionPairs(const QString& path)
{
    HotSyncStore store(path);
    const Snapshot& s = store.snapshot();
    QMap<std::pair<int, int>, int> pairs;
    for (const StoredConduit& c : s.conduits) {
        ++pairs[{s.action(1, c.creatorId, ActionKind::Permanent),
                 s.action(1, c.creatorId, ActionKind::NextSync)}];
    }
    return pairs;
}

QString describe(const QMap<std::pair<int, int>, int>& pairs)
{
    QStringList out;
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        out << QStringLiteral("%1 at %2/%3")
                   .arg(it.value())
                   .arg(it.key().first)
                   .arg(it.key().second);
    return out.join(QStringLiteral(", "));
}

std::int64_t orphans(const QString& path)
{
    sql::Database db(QFile::encodeName(path), SQLITE_OPEN_READONLY);
    return db.integer("SELECT count(*) FROM actions WHERE creator NOT IN "
                      "(SELECT creator FROM conduits) OR user_id NOT IN (SELECT id FROM users)");
}

} // namespace

class TestContention : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_dir.reset(); }

    void simultaneousSets();
    void addsAgainstSetLoop();
    void addRemoveAgainstSet();
    void firstWriters();
    void killedWriters();
    void setDuringSync();
    void okKilled_data();
    void okKilled();
    void syncDuringOk();
    void syncRacingFirstWriters();
    void syncKilled();
    void firstCreatorKilled();

private:
    QString configPath() const { return m_dir->path() + QStringLiteral("/hotsync/hotsync.db"); }
    // The conduit's (permanent, next) as a fresh reader sees them.
    std::pair<int, int> actions(const char* creator)
    {
        HotSyncStore store(configPath());
        const Snapshot& s = store.snapshot();
        const std::int32_t id = packCreatorId(creator);
        return {s.action(1, id, ActionKind::Permanent), s.action(1, id, ActionKind::NextSync)};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestContention::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    HotSyncStore(configPath()).setAction(1, packCreatorId("psys"), ActionKind::Permanent, 0);
}

// Four processes each set their own conduit's action at the same moment, round after round:
// every value stays as its writer left it.
void TestContention::simultaneousSets()
{
    const char* creators[] = {"memo", "todo", "date", "addr"};
    Writers w = startWriters(4);
    Tally t;
    for (int round = 0; round < 200; ++round) {
        const int value = round % 4;
        for (int i = 0; i < 4; ++i)
            w[std::size_t(i)]->send(QByteArray("set ") + creators[i] + " next " +
                                    QByteArray::number(value));
        std::vector<bool> ok(4);
        for (int i = 0; i < 4; ++i) {
            const QByteArray a = w[std::size_t(i)]->answer();
            t.answered(a);
            ok[std::size_t(i)] = a == "ok";
        }
        for (int i = 0; i < 4; ++i) {
            if (ok[std::size_t(i)] && actions(creators[i]).second != value)
                t.lose(QStringLiteral("round %1: %2 is %3, not %4")
                           .arg(round)
                           .arg(QLatin1String(creators[i]))
                           .arg(actions(creators[i]).second)
                           .arg(value));
        }
    }
    qInfo().noquote() << t.report("4 x 200 simultaneous set");
    QVERIFY2(t.lost == 0 && t.failed == 0, qPrintable(t.report("4 x 200 simultaneous set")));
}

// Two installers add 60 conduits each while a third process writes in a loop: every conduit
// arrives, and the loop's writes are whole.
void TestContention::addsAgainstSetLoop()
{
    Writers w = startWriters(3);
    w[2]->send("loop memo");
    QVERIFY(!w[2]->answer().isEmpty()); // the loop is writing
    Tally t;
    for (int i = 0; i < 60; ++i) {
        for (int k = 0; k < 2; ++k)
            w[std::size_t(k)]->send(QStringLiteral("add %1%2 Added")
                                        .arg(QChar('a' + k))
                                        .arg(i, 3, 10, QLatin1Char('0'))
                                        .toLatin1());
        for (int k = 0; k < 2; ++k)
            t.answered(w[std::size_t(k)]->answer());
    }
    w[2]->process().kill();
    w[2]->process().waitForFinished();
    const QList<QByteArray> written = w[2]->process().readAllStandardOutput().trimmed().split('\n');
    const int last = written.last().toInt();

    HotSyncStore store(configPath());
    const Snapshot& s = store.snapshot();
    for (int i = 0; i < 60; ++i) {
        for (char k : {'a', 'b'}) {
            const QString c =
                QStringLiteral("%1%2").arg(QLatin1Char(k)).arg(i, 3, 10, QLatin1Char('0'));
            if (!s.conduitIndex.contains(packCreatorId(c.toStdString())))
                t.lose(QStringLiteral("%1 is missing").arg(c));
        }
    }
    const auto [permanent, next] = actions("memo");
    if (permanent != next || (permanent != last && permanent != last + 1))
        t.lose(QStringLiteral("memo is %1/%2 after the loop wrote %3")
                   .arg(permanent)
                   .arg(next)
                   .arg(last));
    qInfo().noquote() << t.report("2 x 60 add against a set loop");
    QCOMPARE(orphans(configPath()), std::int64_t(0));
    QVERIFY2(t.lost == 0 && t.failed == 0, qPrintable(t.report("2 x 60 add against a set loop")));
}

// One process installs and removes a conduit while two others set actions, on it and on another
// conduit: a set on the removed conduit either went with it or was refused with a message, and no
// action is left without its conduit.
void TestContention::addRemoveAgainstSet()
{
    Writers w = startWriters(3);
    Tally t;
    int refusedOnGone = 0;
    for (int round = 0; round < 200; ++round) {
        const bool adding = round % 2 == 0;
        const int value = round % 4;
        // Who is asked first changes from round to round.
        const QByteArray churn = adding ? "add wxyz Churn" : "remove wxyz";
        const QByteArray set = QByteArray("set wxyz ") + (adding ? "next 1" : "permanent 2");
        if (round % 4 < 2) {
            w[0]->send(churn);
            w[1]->send(set);
        } else {
            w[1]->send(set);
            w[0]->send(churn);
        }
        w[2]->send("set memo next " + QByteArray::number(value));
        t.answered(w[0]->answer());
        const QByteArray onChurn = w[1]->answer();
        if (onChurn != "ok") {
            // The conduit was not there at that moment: a refusal, said as such.
            ++t.tries;
            if (!onChurn.contains("No conduit \"wxyz\" is installed"))
                t.lose(QStringLiteral("round %1: %2").arg(round).arg(QString::fromUtf8(onChurn)));
            ++refusedOnGone;
        } else {
            ++t.tries;
        }
        const QByteArray onMemo = w[2]->answer();
        t.answered(onMemo);

        HotSyncStore store(configPath());
        const Snapshot& s = store.snapshot();
        if (s.conduitIndex.contains(packCreatorId("wxyz")) != adding)
            t.lose(QStringLiteral("round %1: wxyz %2")
                       .arg(round)
                       .arg(adding ? "missing" : "still there"));
        if (onMemo == "ok" && s.action(1, packCreatorId("memo"), ActionKind::NextSync) != value)
            t.lose(QStringLiteral("round %1: memo's value lost").arg(round));
        if (const std::int64_t n = orphans(configPath()); n != 0)
            t.lose(QStringLiteral("round %1: %2 orphan actions").arg(round).arg(n));
    }
    qInfo().noquote()
        << t.report("add/remove against set")
        << QStringLiteral("(%1 sets refused on a conduit just removed)").arg(refusedOnGone);
    QVERIFY2(t.lost == 0 && t.failed == 0, qPrintable(t.report("add/remove against set")));
}

// Four processes write first, at once, where no store exists yet: one store, holding all four.
void TestContention::firstWriters()
{
    const char* creators[] = {"memo", "todo", "date"};
    Writers w = startWriters(4);
    Tally t;
    for (int round = 0; round < 20; ++round) {
        const QString path =
            m_dir->path() + QStringLiteral("/first%1/hotsync/hotsync.db").arg(round);
        for (auto& p : w) {
            p->send("use " + QFile::encodeName(path));
            QCOMPARE(p->answer(), QByteArray("ok"));
        }
        for (int i = 0; i < 3; ++i)
            w[std::size_t(i)]->send(QByteArray("set ") + creators[i] + " next 2");
        w[3]->send("add abcd First");
        for (auto& p : w)
            t.answered(p->answer());

        HotSyncStore store(path);
        const Snapshot& s = store.snapshot();
        if (s.conduits.size() != 9 || !s.conduitIndex.contains(packCreatorId("abcd")))
            t.lose(QStringLiteral("round %1: %2 conduits").arg(round).arg(s.conduits.size()));
        for (const char* c : creators) {
            if (s.action(1, packCreatorId(c), ActionKind::NextSync) != 2)
                t.lose(QStringLiteral("round %1: %2 not set").arg(round).arg(QLatin1String(c)));
        }
        // Nothing half-made is left in the folder.
        const QStringList left = QDir(QFileInfo(path).absolutePath())
                                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& f : left) {
            if (!f.startsWith(QStringLiteral("hotsync.db")))
                t.lose(QStringLiteral("round %1: %2 left behind").arg(round).arg(f));
        }
    }
    qInfo().noquote() << t.report("4 first writers on a missing store");
    QVERIFY2(t.lost == 0 && t.failed == 0, qPrintable(t.report("4 first writers")));
}

// A writer killed at a random moment: the store opens, the value is the last one written or the
// one being written (both actions alike: one transaction), and the next write goes through at
// once.
void TestContention::killedWriters()
{
    Tally t;
    for (int kill = 0; kill < 50; ++kill) {
        WriterProcess w;
        w.send("loop memo");
        QVERIFY(!w.answer().isEmpty());
        QTest::qSleep(int(QRandomGenerator::global()->bounded(25)));
        ::kill(pid_t(w.process().processId()), SIGKILL);
        QVERIFY(w.process().waitForFinished(5000));
        const QList<QByteArray> written = w.process().readAllStandardOutput().trimmed().split('\n');
        const int last = written.isEmpty() || written.last().isEmpty() ? 0 : written.last().toInt();
        ++t.tries;

        HotSyncStore store(configPath());
        store.setBusyTimeout(100); // no lock is left to wait for
        try {
            const Snapshot& s = store.snapshot();
            const std::int32_t memo = packCreatorId("memo");
            const int permanent = s.action(1, memo, ActionKind::Permanent);
            const int next = s.action(1, memo, ActionKind::NextSync);
            // The loop counts on from 0 in every process: compare with this process's writes.
            if (permanent != next || permanent < last || permanent > last + 1)
                t.lose(QStringLiteral("kill %1: memo %2/%3 after %4 was written")
                           .arg(kill)
                           .arg(permanent)
                           .arg(next)
                           .arg(last));
            store.setAction(1, packCreatorId("todo"), ActionKind::Permanent, kill);
            if (store.action(1, packCreatorId("todo"), ActionKind::Permanent) != kill)
                t.lose(QStringLiteral("kill %1: the next write did not stay").arg(kill));
        } catch (const HotSyncError& e) {
            t.lose(QStringLiteral("kill %1: %2").arg(kill).arg(QString::fromUtf8(e.what())));
        }
    }
    qInfo().noquote() << t.report("kill -9 of a write loop");
    QVERIFY2(t.lost == 0, qPrintable(t.report("kill -9 of a write loop")));
}

// A set that lands while a HotSync runs is either applied by it or kept for the next one. Here it
// is under way when the HotSync starts: the HotSync waits for it, logs it and clears it; a set
// after the HotSync stays.
void TestContention::setDuringSync()
{
    WriterProcess holder;
    holder.send("hold memo 2");
    QCOMPARE(holder.answer(), QByteArray("held"));
    QProcess sync;
    sync.start(QStringLiteral(HOTSYNCCTL), {"sync"});
    QVERIFY(sync.waitForStarted());
    QVERIFY(!sync.waitForFinished(300)); // waiting for the set to commit
    holder.send("");
    QCOMPARE(holder.answer(), QByteArray("ok"));
    QVERIFY(sync.waitForFinished(10000));
    QCOMPARE(sync.exitCode(), 0);
    QVERIFY2(sync.readAllStandardOutput().contains("\tmemo\tHandheld overwrites Desktop\t"),
             "the HotSync did not apply the set it waited for");
    QCOMPARE(actions("memo"), std::make_pair(-1, -1));

    HotSyncStore(configPath()).setAction(1, packCreatorId("memo"), ActionKind::NextSync, 1);
    QCOMPARE(actions("memo"), std::make_pair(-1, 1));
}

void TestContention::okKilled_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGKILL") << int(SIGKILL);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// An OK over 3,000 conduits is one decision: a writer killed at any moment of it leaves all of its
// choices or none, and the next writer goes on at once.
void TestContention::okKilled()
{
    QFETCH(int, signal);
    manyConduits(configPath());
    // What the store held before this try; (0, 0) after a try that left a mixture.
    std::pair<int, int> before{1, 1};
    int allOld = 0;
    int allNew = 0;
    Tally t;
    for (int kill = 0; kill < 10; ++kill) {
        const int value = 2 + kill % 2;
        WriterProcess w;
        w.send("ok " + QByteArray::number(value));
        // Somewhere between the first rows written and the last.
        const int at = 500 * (1 + int(QRandomGenerator::global()->bounded(6)));
        for (QByteArray line = w.answer();
             !line.isEmpty() && line != "at " + QByteArray::number(at); line = w.answer()) {
            if (line == "ok" || line.startsWith("error"))
                break;
        }
        ::kill(pid_t(w.process().processId()), signal);
        QVERIFY(w.process().waitForFinished(10000));
        ++t.tries;
        const auto pairs = actionPairs(configPath());
        const std::pair<int, int> after{value, value};
        if (pairs.size() == 1 && pairs.firstKey() == before) {
            ++allOld;
        } else if (pairs.size() == 1 && pairs.firstKey() == after) {
            ++allNew;
            before = after;
        } else {
            t.lose(
                QStringLiteral("kill %1 after %2 rows: %3").arg(kill).arg(at).arg(describe(pairs)));
            before = {0, 0};
        }
    }
    // The same OK left to its end keeps all of it.
    WriterProcess w;
    w.send("ok 0");
    QByteArray line = w.answer();
    while (line.startsWith("at "))
        line = w.answer();
    QCOMPARE(line, QByteArray("ok"));
    const auto pairs = actionPairs(configPath());
    QVERIFY2(pairs.size() == 1 && pairs.firstKey() == std::make_pair(0, 0),
             qPrintable(describe(pairs)));
    const QString report = t.report("kill during an OK over 3,000 conduits") +
                           QStringLiteral(" (%1 all old, %2 all new)").arg(allOld).arg(allNew);
    qInfo().noquote() << report;
    QVERIFY2(t.lost == 0, qPrintable(report));
}

// A HotSync that starts while an OK is half written sees all of the OK or none of it: it waits
// for the OK's commit, or for its writer to die.
void TestContention::syncDuringOk()
{
    manyConduits(configPath());
    Tally t;
    int permanent = 1;
    int next = 1;
    for (int round = 0; round < 6; ++round) {
        const bool commits = round % 2 == 0;
        const int value = round % 4;
        WriterProcess w;
        w.send("ok " + QByteArray::number(value) + " pause");
        QByteArray line = w.answer();
        while (line.startsWith("at "))
            line = w.answer();
        QCOMPARE(line, QByteArray("half"));
        QProcess sync;
        sync.start(QStringLiteral(HOTSYNCCTL), {"sync"});
        QVERIFY(sync.waitForStarted());
        sync.waitForFinished(300);
        if (commits) {
            w.send("");
            for (QByteArray line = w.answer(); line.startsWith("at "); line = w.answer()) {
            }
        } else {
            ::kill(pid_t(w.process().processId()), SIGKILL);
            QVERIFY(w.process().waitForFinished(10000));
        }
        QVERIFY(sync.state() == QProcess::NotRunning || sync.waitForFinished(20000));
        ++t.tries;
        QVERIFY2(sync.exitCode() == 0, sync.readAllStandardError().constData());
        QMap<QByteArray, int> applied;
        const QList<QByteArray> lines = sync.readAllStandardOutput().trimmed().split('\n');
        for (const QByteArray& line : lines)
            ++applied[line.split('\t').value(2)];
        // All of the OK or none of it; the HotSync then uses up the next-sync actions.
        if (commits)
            permanent = next = value;
        const QByteArray expected = actionName(next != -1 ? next : permanent).toUtf8();
        next = -1;
        if (lines.size() != 3008 || applied.size() != 1 || applied.firstKey() != expected) {
            QStringList seen;
            for (auto it = applied.begin(); it != applied.end(); ++it)
                seen << QStringLiteral("%1 x %2").arg(it.value()).arg(QString::fromUtf8(it.key()));
            t.lose(QStringLiteral("round %1 (%2): %3 lines, %4 (not all %5)")
                       .arg(round)
                       .arg(commits ? "committed" : "killed")
                       .arg(lines.size())
                       .arg(seen.join(QStringLiteral(", ")), QString::fromUtf8(expected)));
        }
    }
    qInfo().noquote() << t.report("sync during an OK over 3,000 conduits");
    QVERIFY2(t.lost == 0, qPrintable(t.report("sync during an OK over 3,000 conduits")));
}

// A HotSync and three sets at once where no store exists yet: one HotSync is logged, and it
// describes what was committed: each set was either applied by it (and used up) or is kept.
void TestContention::syncRacingFirstWriters()
{
    const char* creators[] = {"memo", "todo", "date"};
    Tally t;
    int twice = 0;
    for (int round = 0; round < 40; ++round) {
        const QString home = m_dir->path() + QStringLiteral("/race%1").arg(round);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        std::vector<std::unique_ptr<QProcess>> ps;
        for (int i = 0; i < 4; ++i) {
            ps.push_back(std::make_unique<QProcess>());
            ps.back()->setProcessEnvironment(env);
        }
        ps[0]->start(QStringLiteral(HOTSYNCCTL), {"sync"});
        for (int i = 0; i < 3; ++i)
            ps[std::size_t(i + 1)]->start(QStringLiteral(HOTSYNCCTL),
                                          {"set", creators[i], "next", "2"});
        for (auto& p : ps) {
            QVERIFY(p->waitForFinished(30000));
            ++t.tries;
            if (p->exitCode() != 0)
                t.lose(QStringLiteral("round %1: %2")
                           .arg(round)
                           .arg(QString::fromUtf8(p->readAllStandardError().trimmed())));
        }
        QFile log(home + QStringLiteral("/hotsync/hotsync.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        if (lines.size() != 8) {
            ++twice;
            t.lose(QStringLiteral("round %1: %2 lines logged").arg(round).arg(lines.size()));
            continue;
        }
        HotSyncStore store(home + QStringLiteral("/hotsync/hotsync.db"));
        const Snapshot& s = store.snapshot();
        for (const char* c : creators) {
            const int next = s.action(1, packCreatorId(c), ActionKind::NextSync);
            const bool applied = std::any_of(lines.begin(), lines.end(), [&](const QByteArray& l) {
                return l.contains(QByteArray("\t") + c + "\tHandheld overwrites Desktop\t");
            });
            if (applied != (next == -1))
                t.lose(QStringLiteral("round %1: %2 logged %3, stored %4")
                           .arg(round)
                           .arg(QLatin1String(c))
                           .arg(applied ? "applied" : "not applied")
                           .arg(next));
        }
    }
    qInfo().noquote() << t.report("sync racing three first sets")
                      << QStringLiteral("(%1 rounds logged more than one HotSync)").arg(twice);
    QVERIFY2(t.lost == 0, qPrintable(t.report("sync racing three first sets")));
}

// A HotSync killed at any moment, here mostly the moment its log grows: the log holds a HotSync's
// lines only when it was committed (its next-sync action used up). A kill may lose the lines of a
// HotSync that took place, never log one that did not.
void TestContention::syncKilled()
{
    const QString logPath = m_dir->path() + QStringLiteral("/hotsync/hotsync.log");
    const auto logSize = [&] { return QFileInfo(logPath).size(); };
    Tally t;
    int logged = 0;
    int lostLines = 0;
    for (int kill = 0; kill < 60; ++kill) {
        const int value = kill % 4;
        HotSyncStore(configPath()).setAction(1, packCreatorId("memo"), ActionKind::NextSync, value);
        const qint64 before = logSize();
        QProcess sync;
        sync.start(QStringLiteral(HOTSYNCCTL), {"sync"});
        QVERIFY(sync.waitForStarted());
        // Two in three the moment the log grows, else after a random time.
        QElapsedTimer clock;
        clock.start();
        const qint64 wait = QRandomGenerator::global()->bounded(30);
        while (sync.state() == QProcess::Running && clock.elapsed() < 10000) {
            if (kill % 3 == 2 ? clock.elapsed() >= wait : logSize() != before)
                break;
        }
        ::kill(pid_t(sync.processId()), SIGKILL);
        QVERIFY(sync.waitForFinished(10000));
        ++t.tries;
        QFile log(logPath);
        QVERIFY(!log.exists() || log.open(QIODevice::ReadOnly));
        const QByteArray added = log.readAll().mid(before);
        const int next = actions("memo").second;
        if (!added.isEmpty()) {
            ++logged;
            if (next != -1)
                t.lose(QStringLiteral("kill %1: logged, but memo's next-sync action %2 is still "
                                      "there")
                           .arg(kill)
                           .arg(value));
            else if (added.count('\n') != 8 || !added.endsWith('\n'))
                t.lose(QStringLiteral("kill %1: %2 bytes logged, not 8 lines")
                           .arg(kill)
                           .arg(added.size()));
        } else if (next == -1) {
            ++lostLines; // took place, its lines lost with the process: allowed
        }
    }
    const QString report =
        t.report("kill -9 of a HotSync") +
        QStringLiteral(" (%1 logged, %2 took place unlogged)").arg(logged).arg(lostLines);
    qInfo().noquote() << report;
    QVERIFY2(t.lost == 0, qPrintable(report));
}

// The first store's creator killed at a random moment: whatever it left beside the store is gone
// after the next start, and the store is whole.
void TestContention::firstCreatorKilled()
{
    int leftBehind = 0;
    Tally t;
    for (int kill = 0; kill < 60; ++kill) {
        const QString home = m_dir->path() + QStringLiteral("/first%1").arg(kill);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(HOTSYNCCTL), {"set", "memo", "next", "1"});
        QVERIFY(first.waitForStarted());
        QTest::qSleep(int(QRandomGenerator::global()->bounded(15)));
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        ++t.tries;
        const QDir folder(home + QStringLiteral("/hotsync"));
        const QStringList temps = QStringList{QStringLiteral(".hotsync.db-*")};
        if (!folder.entryList(temps, QDir::Files | QDir::Hidden).isEmpty())
            ++leftBehind;
        QProcess next;
        next.setProcessEnvironment(env);
        next.start(QStringLiteral(HOTSYNCCTL), {"list"});
        QVERIFY(next.waitForFinished(10000));
        if (next.exitCode() != 0)
            t.lose(QStringLiteral("kill %1: %2")
                       .arg(kill)
                       .arg(QString::fromUtf8(next.readAllStandardError().trimmed())));
        const QStringList left = folder.entryList(temps, QDir::Files | QDir::Hidden);
        if (!left.isEmpty())
            t.lose(QStringLiteral("kill %1: %2 left").arg(kill).arg(left.join(QLatin1Char(' '))));
    }
    const QString report = t.report("kill -9 of a first store's creator") +
                           QStringLiteral(" (%1 left something behind)").arg(leftBehind);
    qInfo().noquote() << report;
    QVERIFY2(t.lost == 0, qPrintable(report));
}

QTEST_GUILESS_MAIN(TestContention)
#include "tst_contention.moc"
