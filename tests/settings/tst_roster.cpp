// The roster load, display names and re-addressing of a row, against the call-recording double.
#include "settings/hotsync.h"
#include "settings/messages.h"
#include "settings/roster.h"
#include "tests/support/recording_library.h"
#include "tests/support/roster_steps.h"

#include <QStringList>
#include <QTest>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::settings;

namespace
{

// Keeps the order of `texts`, so QCOMPARE against an expected list also checks the order of calls.
QStringList toQt(const std::vector<std::string>& texts)
{
    QStringList out;
    for (const auto& t : texts)
        out << QString::fromStdString(t);
    return out;
}

// The calls one row of the load makes, for a conduit whose CreatorIdText is read `textReads`
// times before a match (5 and `byName` when nothing in the table matches).
QStringList rowCalls(int index, const QString& creator, int textReads, bool byName)
{
    // Order of one row: its creator ID by index, the load, `textReads` CreatorIdText reads, an
    // optional ConduitName, then both reads of the row's actions. For example, rowCalls(0, "memo",
    // 1, false) gives five entries.
    QStringList calls{QStringLiteral("CreatorIdAt(%1)").arg(index),
                      QStringLiteral("LoadConduit(&%1)").arg(creator)};
    for (int i = 0; i < textReads; ++i)
        calls << QStringLiteral("CreatorIdText()");
    if (byName)
        calls << QStringLiteral("ConduitName()");
    calls << QStringLiteral("ReadPermanent(&%1)").arg(creator)
          << QStringLiteral("ReadNextSync(&%1)").arg(creator);
    return calls;
}

// Every load starts with these calls, even with no conduit. The double's user ID 7 is passed by
// reference, but it does not unpack to printable characters, so RecordedCall::text shows it as a
// number.
const QStringList loadHeader{"UserCount()", "UserIdAt(0)", "SelectUser(&7)", "UserName()",
                             "ConduitCount()"};

} // namespace

class TestRoster : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadRosterCalls_data();
    void loadRosterCalls();
    void displayName_data();
    void displayName();
    void rowConduitAddressedAgain_data();
    void rowConduitAddressedAgain();
    void creatorIdPacking();
    void moreRowsThanA16BitIndexHolds();
};

void TestRoster::loadRosterCalls_data()
{
    QTest::addColumn<QList<ScriptedConduit>>("conduits");
    QTest::addColumn<QStringList>("expected"); // library calls and window steps, in order

    // The double answers ConduitCount with 0, so the load makes no row call and no window step.
    QTest::newRow("no conduit") << QList<ScriptedConduit>{} << loadHeader;

    QStringList one = loadHeader;
    // The presentRow values are the scripted permanent 2 and next -1 of the single conduit.
    one << rowCalls(0, "memo", 1, false) << "presentRow(0, memo, 2, -1)";
    QTest::newRow("one conduit") << QList<ScriptedConduit>{{"memo", "Memo", 2, -1}} << one;

    // Rows at each place of the table and one beyond it; row 0 gets no createRow.
    QStringList four = loadHeader;
    // Each later row's createRow comes before its CreatorIdAt. The read counts and the ConduitName
    // read follow each creator's place in the load's table, as the comment on rowCalls says. The
    // actions come back unchanged from the script, including -5.
    four << rowCalls(0, "date", 2, false) << "presentRow(0, date, 0, 3)"
         << "createRow(1)" << rowCalls(1, "SpId", 5, false) << "presentRow(1, SpId, -1, -1)"
         << "createRow(2)" << rowCalls(2, "npad", 5, true) << "presentRow(2, npad, 3, 1)"
         << "createRow(3)" << rowCalls(3, "todo", 4, false) << "presentRow(3, todo, 7, -5)";
    QTest::newRow("four conduits") << QList<ScriptedConduit>{{"date", "Datebook", 0, 3},
                                                             {"SpId", "Splash", -1, -1},
                                                             {"npad", "Note Pad", 3, 1},
                                                             {"todo", "ToDo", 7, -5}}
                                   << four;
}

void TestRoster::loadRosterCalls()
{
    QFETCH(QList<ScriptedConduit>, conduits);
    QFETCH(QStringList, expected);

    RecordingLibrary library({conduits.begin(), conduits.end()});
    auto lib = LibraryObjects::create(library);

    // Each window step is recorded at its place among the library calls.
    std::vector<std::pair<std::size_t, QString>> steps;
    RosterHooks hooks;
    // Each step stores how many library calls came before it, so the merge below can put it at
    // that place among the calls.
    hooks.createRow = [&](int i) {
        steps.emplace_back(library.calls.size(), QStringLiteral("createRow(%1)").arg(i));
    };
    // The creator ID is turned back into its four characters, so the expected text names the
    // conduit as the script does.
    hooks.presentRow = [&](const ConduitRow& row) {
        steps.emplace_back(library.calls.size(),
                           QStringLiteral("presentRow(%1, %2, %3, %4)")
                               .arg(row.index)
                               .arg(QString::fromStdString(unpackCreatorId(row.creatorId)))
                               .arg(code(row.permanentAction))
                               .arg(code(row.nextSyncAction)));
    };

    const RosterInfo info = LoadRoster(lib, hooks);

    QStringList actual;
    const QStringList calls = toQt(library.callTexts());
    std::size_t step = 0;
    // The bound runs to calls.size() inclusive, so steps taken after the last call are still
    // emitted. In "one conduit", presentRow sits at 10: five header calls plus five row calls.
    // Steps at the same place keep the order in which they were recorded.
    for (qsizetype i = 0; i <= calls.size(); ++i) {
        while (step < steps.size() && steps[step].first == std::size_t(i))
            actual << steps[step++].second;
        if (i < calls.size())
            actual << calls[i];
    }
    QCOMPARE(actual, expected);
    // 7 is RecordingLibrary's default userId.
    QCOMPARE(info.userId, 7);
    QCOMPARE(info.count, int(conduits.size()));
}

void TestRoster::displayName_data()
{
    QTest::addColumn<QString>("creator");
    QTest::addColumn<QString>("conduitName");
    QTest::addColumn<QString>("expected");

    // The table's names win over whatever the conduit calls itself.
    QTest::newRow("memo") << "memo"
                          << "Memo Pad Conduit"
                          << "MemoPad        ";
    QTest::newRow("date") << "date"
                          << "X"
                          << "Date Book      ";
    QTest::newRow("addr") << "addr"
                          << "X"
                          << "Address Book   ";
    QTest::newRow("todo padded") << "todo"
                                 << "X"
                                 << "To Do          ";
    QTest::newRow("SpId") << "SpId"
                          << "X"
                          << "SplashID       ";
    // The creator match is case-sensitive here: "MEMO" and "spid" get the conduit's own name,
    // padded to 15.
    QTest::newRow("case variant MEMO") << "MEMO"
                                       << "Memo Upper"
                                       << "Memo Upper     ";
    QTest::newRow("case variant spid") << "spid"
                                       << "Splash lower"
                                       << "Splash lower   ";
    // The cut keeps the first 15 characters of 20.
    QTest::newRow("20 characters cut") << "abcd"
                                       << "Twenty Characters 20"
                                       << "Twenty Characte";
    QTest::newRow("exactly 15") << "abcd"
                                << "Fifteen chars!!"
                                << "Fifteen chars!!";
    // An empty name becomes 15 spaces.
    QTest::newRow("empty name") << "abcd"
                                << ""
                                << "               ";
    // "Ü" takes two bytes in UTF-8, so a cut at 15 bytes would keep only 14 characters. The
    // expected text keeps 15 characters.
    QTest::newRow("UTF-8 cut by characters") << "abcd" << QString::fromUtf8("Übersicht Kalender")
                                             << QString::fromUtf8("Übersicht Kalen");
    // Eighteen three-byte characters are cut to the first 15.
    QTest::newRow("UTF-8 three-byte characters")
        << "abcd" << QString::fromUtf8("日本語の同期コンジット名前の一覧です")
        << QString::fromUtf8("日本語の同期コンジット名前の一");
    // "Café" has four characters but five bytes. It is padded with 11 spaces, not 10.
    QTest::newRow("UTF-8 padded by characters")
        << "abcd" << QString::fromUtf8("Café") << QString::fromUtf8("Café           ");
}

void TestRoster::displayName()
{
    QFETCH(QString, creator);
    QFETCH(QString, conduitName);
    QFETCH(QString, expected);

    RecordingLibrary library({{creator.toStdString(), conduitName.toStdString()}});
    auto lib = LibraryObjects::create(library);
    std::int32_t id = packCreatorId(creator.toStdString());
    // The double's CreatorIdText and ConduitName read the creator set by LoadConduit, so the load
    // must come before the name.
    LoadConduit(*lib.conduitData, id);

    const QString name = QString::fromStdString(ConduitDisplayName(*lib.conduitData));
    QCOMPARE(name, expected);
    // Every expected name is made of BMP characters, so the QString length counts characters.
    QCOMPARE(name.size(), 15);
}

void TestRoster::rowConduitAddressedAgain_data()
{
    QTest::addColumn<QStringList>("installed"); // creators now in the library, in index order
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("failing"); // calls that fail for a reason of their own
    QTest::addColumn<QString>("outcome"); // "ok", "changed" or "failure"
    QTest::addColumn<QStringList>("calls");

    // The creators as the window listed them at load: row 1 showed "addr".
    const QStringList shown{"date", "addr", "memo"};
    // Index 1 still holds addr, so the row is loaded again and nothing more is called.
    QTest::newRow("same conduit") << shown << 1 << "addr"
                                  << ""
                                  << "ok" << QStringList{"CreatorIdAt(1)", "LoadConduit(&addr)"};
    // Index 1 now holds memo. The mismatch is reported as a change before any LoadConduit.
    QTest::newRow("reordered") << QStringList{"date", "memo", "addr"} << 1 << "addr"
                               << ""
                               << "changed" << QStringList{"CreatorIdAt(1)"};
    // With two conduits, the double throws for index 2. The expected ConduitCount after it shows
    // the count being consulted, and the outcome is "changed", not a failure.
    QTest::newRow("last removed") << QStringList{"date", "addr"} << 2 << "memo"
                                  << ""
                                  << "changed" << QStringList{"CreatorIdAt(2)", "ConduitCount()"};
    // Here the count still reaches index 1, and the scripted CreatorIdAt failure is reported as a
    // library failure.
    QTest::newRow("library failure passes through")
        << shown << 1 << "addr"
        << "CreatorIdAt"
        << "failure" << QStringList{"CreatorIdAt(1)", "ConduitCount()"};
    // An unreadable file fails the count as well: the user hears of the call that failed first.
    QTest::newRow("count unreadable too")
        << shown << 1 << "addr"
        << "CreatorIdAt ConduitCount"
        << "failure" << QStringList{"CreatorIdAt(1)", "ConduitCount()"};
}

void TestRoster::rowConduitAddressedAgain()
{
    QFETCH(QStringList, installed);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QFETCH(QString, failing);
    QFETCH(QString, outcome);
    QFETCH(QStringList, calls);

    std::vector<ScriptedConduit> conduits;
    for (const QString& c : installed)
        conduits.push_back({c.toStdString(), "Conduit " + c.toStdString()});
    RecordingLibrary library(conduits);
    // Calls are matched by dispatch ID. `failing` is a space-separated list, so both names can
    // fail in one row.
    library.failWhen = [failing](const RecordedCall& c) {
        return (c.dispId == dispid::ConduitManagerCreatorId && failing.contains("CreatorIdAt")) ||
               (c.dispId == dispid::ConduitManagerCount && failing.contains("ConduitCount"));
    };
    auto lib = LibraryObjects::create(library);
    const std::int32_t expectedId = packCreatorId(expected.toStdString());
    RowConduits rows;
    // The list holds index + 1 rows. Only the row at `index` carries the expected creator ID.
    for (int i = 0; i <= index; ++i) {
        ConduitRow row;
        row.creatorId = i == index ? expectedId : packCreatorId("xxxx");
        // The name is padded to 15; the change message is expected to quote it trimmed, as "Shown
        // Name".
        row.displayName = "Shown Name     ";
        rows.add(row);
    }

    QString error;
    QString summary;
    bool changed = false;
    // In the "ok" case, address must return the expected ID. RosterChangedError has its own
    // clause, caught first, so a changed roster is told apart from other HotSyncErrors.
    try {
        QCOMPARE(rows.address(lib, index), expectedId);
    } catch (const RosterChangedError& e) {
        changed = true;
        error = QString::fromStdString(e.what());
    } catch (const HotSyncError& e) {
        error = QString::fromStdString(e.what());
        summary = QString::fromUtf8(operationSentence(e.operation()));
    }

    // The calls are compared in every outcome, including when address threw partway.
    QCOMPARE(toQt(library.callTexts()), calls);
    if (outcome == "ok") {
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else if (outcome == "changed") {
        QVERIFY(changed);
        // The user is told which row is affected, by the name the window showed.
        QVERIFY2(error.contains("\"Shown Name\" (" + expected + ")"), qPrintable(error));
    } else {
        QVERIFY(!changed);
        // Even when ConduitCount fails as well, the message names the first failing call,
        // CreatorIdAt(1).
        QVERIFY2(error.contains("scripted failure in CreatorIdAt(1)"), qPrintable(error));
        QCOMPARE(summary, "Zelvanta could not read the list of installed conduits.");
    }
}

void TestRoster::creatorIdPacking()
{
    // The first character takes the highest byte: "m" (0x6D) leads the packed value.
    QCOMPARE(packCreatorId("memo"), 0x6D656D6F);
    QCOMPARE(unpackCreatorId(0x6D656D6F), std::string("memo"));
    // High bit set: still round-trips through the signed identifier.
    const std::string high = "\xFF\x80zz";
    QVERIFY(packCreatorId(high) < 0);
    QCOMPARE(unpackCreatorId(packCreatorId(high)), high);
}

// Rows are numbered as far as the library lists conduits: past 32,767 too.
void TestRoster::moreRowsThanA16BitIndexHolds()
{
    RecordingLibrary library(numberedConduits(40000));
    auto lib = LibraryObjects::create(library);
    std::vector<int> indexes;
    // Only presentRow is hooked; createRow is left null.
    const RosterInfo info =
        LoadRoster(lib, {nullptr, [&](const ConduitRow& row) { indexes.push_back(row.index); }});
    QCOMPARE(info.count, 40000);
    QCOMPARE(int(indexes.size()), 40000);
    // Index 32768 is one past the largest signed 16-bit value, and it still keeps its own number.
    QCOMPARE(indexes[32768], 32768);
    QCOMPARE(indexes.back(), 39999);
}

// No QApplication is created, since these tests use no widget.
QTEST_APPLESS_MAIN(TestRoster)
#include "tst_roster.moc"
