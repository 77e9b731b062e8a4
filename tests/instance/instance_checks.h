// What the single-instance guard promises on every platform, checked with real processes that
// start as Zelvanta does (instance_probe). Each platform's suite runs these with keys of its own
// spelling and adds the checks only its guard needs.
#pragma once

#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace instance_checks
{

class Probe
{
public:
    explicit Probe(const QStringList& args) { start(QStringLiteral(INSTANCE_PROBE), args); }
    ~Probe()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The next line it printed, waiting up to 10 s; empty when none came.
    QByteArray line()
    {
        while (!m_p.canReadLine() && m_p.waitForReadyRead(10000)) {
        }
        return m_p.readLine().trimmed();
    }
    QProcess& process() { return m_p; }

protected:
    Probe() = default;
    void start(const QString& program, const QStringList& args)
    {
        m_p.start(program, args);
        m_p.waitForStarted();
    }

private:
    QProcess m_p;
};

// A second start for `key` asks the first to show; `otherKey` has an instance of its own.
inline void secondStartAsksTheFirstToShow(const QString& key, const QString& otherKey)
{
    Probe first({key});
    QCOMPARE(first.line(), QByteArray("primary"));
    QCOMPARE(first.line(), QByteArray("listening"));
    {
        Probe second({key});
        QCOMPARE(second.line(), QByteArray("secondary"));
        QCOMPARE(second.line(), QByteArray("answered"));
    }
    QCOMPARE(first.line(), QByteArray("shown"));

    Probe other({otherKey});
    QCOMPARE(other.line(), QByteArray("primary"));
}

inline void racingStartsData()
{
    QTest::addColumn<int>("starts");
    QTest::newRow("two at once") << 2;
    QTest::newRow("three at once") << 3;
}

// `starts` starts at the same moment, the first of them slow to listen, in each of `rounds`
// rounds with a key of its own: one instance, and every other start is answered by it.
inline void racingStarts(int starts, int rounds, const std::function<QString(int)>& keyOfRound)
{
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<Probe>> probes;
        for (int i = 0; i < starts; ++i)
            probes.push_back(std::make_unique<Probe>(QStringList{keyOfRound(round), "200"}));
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

// A killed instance leaves what it held behind (`leftBehind`, if given, checks that): the next
// start is the instance, and answers the one after it.
inline void killedInstanceIsReplaced(const QString& key,
                                     const std::function<void()>& leftBehind = {})
{
    {
        Probe crashed({key});
        QCOMPARE(crashed.line(), QByteArray("primary"));
        QCOMPARE(crashed.line(), QByteArray("listening"));
        crashed.process().kill();
        QVERIFY(crashed.process().waitForFinished(5000));
    }
    if (leftBehind)
        leftBehind();
    if (QTest::currentTestFailed())
        return;
    Probe next({key});
    QCOMPARE(next.line(), QByteArray("primary"));
    QCOMPARE(next.line(), QByteArray("listening"));
    Probe asker({key});
    QCOMPARE(asker.line(), QByteArray("secondary"));
    QCOMPARE(asker.line(), QByteArray("answered"));
}

} // namespace instance_checks
