// The single-instance guard on Windows (a session mutex and a message-only window), with real
// processes starting as Zelvanta does.
#include "platform/instance/single_instance.h"

#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

namespace
{

class Probe
{
public:
    explicit Probe(const QStringList& args)
    {
        m_p.start(QStringLiteral(INSTANCE_PROBE), args);
        m_p.waitForStarted();
    }
    ~Probe()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    // The next line it printed, waiting up to 10 s; empty when none came.
    QByteArray line()
    {
        while (!m_p.canReadLine() && m_p.waitForReadyRead(10000)) {
        }
        return m_p.readLine().trimmed();
    }
    QProcess& process() { return m_p; }

private:
    QProcess m_p;
};

} // namespace

class TestInstanceWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartAsksTheFirstToShow()
    {
        Probe first({"PALMCNTL a"});
        QCOMPARE(first.line(), QByteArray("primary"));
        QCOMPARE(first.line(), QByteArray("listening"));
        {
            Probe second({"PALMCNTL a"});
            QCOMPARE(second.line(), QByteArray("secondary"));
            QCOMPARE(second.line(), QByteArray("answered"));
        }
        QCOMPARE(first.line(), QByteArray("shown"));

        // Another configuration has an instance of its own.
        Probe other({"PALMCNTL b"});
        QCOMPARE(other.line(), QByteArray("primary"));
    }

    void racingStarts_data()
    {
        QTest::addColumn<int>("starts");
        QTest::newRow("two at once") << 2;
        QTest::newRow("three at once") << 3;
    }

    // Starts at the same moment, the first of them slow to listen: one instance, and every other
    // start is answered by it.
    void racingStarts()
    {
        QFETCH(int, starts);
        for (int round = 0; round < 3; ++round) {
            const QString key = QStringLiteral("race %1").arg(round);
            std::vector<std::unique_ptr<Probe>> probes;
            for (int i = 0; i < starts; ++i)
                probes.push_back(std::make_unique<Probe>(QStringList{key, "200"}));
            int primaries = 0;
            int answered = 0;
            Probe* primary = nullptr;
            for (auto& p : probes) {
                const QByteArray role = p->line();
                if (role == "primary") {
                    ++primaries;
                    primary = p.get();
                    continue;
                }
                QCOMPARE(role, QByteArray("secondary"));
                const QByteArray outcome = p->line();
                QVERIFY2(outcome == "answered", outcome.constData());
                ++answered;
            }
            QCOMPARE(primaries, 1);
            QCOMPARE(answered, starts - 1);
            QCOMPARE(primary->line(), QByteArray("listening"));
            for (int i = 0; i < starts - 1; ++i)
                QCOMPARE(primary->line(), QByteArray("shown"));
        }
    }

    // A killed instance leaves its mutex abandoned: the next start takes it.
    void killedInstanceIsReplaced()
    {
        {
            Probe crashed({"killed"});
            QCOMPARE(crashed.line(), QByteArray("primary"));
            QCOMPARE(crashed.line(), QByteArray("listening"));
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(5000));
        }
        Probe next({"killed"});
        QCOMPARE(next.line(), QByteArray("primary"));
        QCOMPARE(next.line(), QByteArray("listening"));
        Probe asker({"killed"});
        QCOMPARE(asker.line(), QByteArray("secondary"));
        QCOMPARE(asker.line(), QByteArray("answered"));
    }

    // The running one ends while a later start waits for it to listen: that start carries on as
    // the instance.
    void instanceEndingMeanwhileHandsOver()
    {
        auto first = std::make_unique<Probe>(QStringList{"ending", "60000"});
        QCOMPARE(first->line(), QByteArray("primary"));
        Probe second({"ending", "0", "8000"});
        QCOMPARE(second.line(), QByteArray("secondary"));
        first.reset(); // its input closes, it ends
        QCOMPARE(second.line(), QByteArray("took over"));
    }

    // A running instance that never listens leaves a later start without an answer, in time.
    void silentInstanceIsNoAnswer()
    {
        Probe first({"silent", "60000"});
        QCOMPARE(first.line(), QByteArray("primary"));
        Probe second({"silent", "0", "500"});
        QCOMPARE(second.line(), QByteArray("secondary"));
        QCOMPARE(second.line(), QByteArray("no answer"));
    }
};

QTEST_GUILESS_MAIN(TestInstanceWindows)
#include "tst_instance_windows.moc"
