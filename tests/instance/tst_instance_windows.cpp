// The single-instance guard on Windows (a session mutex and a message-only window), with real
// processes starting as Zelvanta does.
#include "platform/instance/single_instance.h"
#include "tests/instance/instance_checks.h"

#include <QTest>

#include <memory>

using instance_checks::Probe;

class TestInstanceWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartAsksTheFirstToShow()
    {
        instance_checks::secondStartAsksTheFirstToShow(QStringLiteral("PALMCNTL a"),
                                                       QStringLiteral("PALMCNTL b"));
    }

    void racingStarts_data() { instance_checks::racingStartsData(); }
    void racingStarts()
    {
        QFETCH(int, starts);
        instance_checks::racingStarts(
            starts, 3, [](int round) { return QStringLiteral("race %1").arg(round); });
    }

    // A killed instance leaves its mutex abandoned: the next start takes it.
    void killedInstanceIsReplaced()
    {
        instance_checks::killedInstanceIsReplaced(QStringLiteral("killed"));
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
