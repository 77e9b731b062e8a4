// The store under several writing processes at once, and under writers killed mid-write. Every
// case counts what was lost and what failed; a failure must be reported, a loss must not happen.
#include "platform/palmcntl/palmcntl.h"
#include "platform/palmcntl/sqlite.h"
#include "platform/palmcntl/store.h"
#include "settings/hotsync.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"
#include "tests/palmcntl/writer_process.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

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
            if (!onChurn.contains("no conduit with creator ID \"wxyz\""))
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

QTEST_GUILESS_MAIN(TestContention)
#include "tst_contention.moc"
