/*
 * Tests a tray item by calling its dbusmenu and StatusNotifierItem interfaces over the session
 * bus, as a host on another connection would, and checking each reply. initTestCase builds a menu
 * of an action, a separator and a checkable action, then the item around it. The tests reach the
 * item through call, which picks the object path from the interface and waits with the event loop
 * running, and answerOf flattens a reply to text so rows can compare it to a string. init turns
 * any Qt warning into a failure. One data-driven test checks answers and that nothing is
 * triggered; the other checks that a click triggers the first action.
 */
#include "platform/tray/statusnotifieritem.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace zelvanta::tray;

namespace
{

// One dbusmenu event as a host sends it: (isvu).
struct HostEvent {
    // The dbusmenu item id; the rows use 1 for the first action and 99 for one the menu lacks.
    int id = 0;
    QString name;
};

// Writes the event as (isvu): the id and name it holds, then an event-data variant and a timestamp
// that are always zero.
QDBusArgument& operator<<(QDBusArgument& a, const HostEvent& e)
{
    a.beginStructure();
    a << e.id << e.name << QDBusVariant(0) << 0u;
    a.endStructure();
    return a;
}

// Reads all four fields so the structure is consumed whole, but keeps only the id and name.
const QDBusArgument& operator>>(const QDBusArgument& a, HostEvent& e)
{
    QDBusVariant data;
    uint time = 0;
    a.beginStructure();
    a >> e.id >> e.name >> data >> time;
    a.endStructure();
    return a;
}

} // namespace

// Lets QVariant hold these types; the D-Bus marshalling itself is registered in initTestCase.
Q_DECLARE_METATYPE(HostEvent)
Q_DECLARE_METATYPE(QList<HostEvent>)

class TestStatusNotifierItem : public QObject
{
    Q_OBJECT

private:
    // The item is built around this menu, so the menu must outlive it; cleanupTestCase drops the
    // item first.
    QMenu menu;
    // The menu's first entry; the rows expect its label "&Simple" back as "_Simple", with the
    // mnemonic marker turned into an underscore.
    QAction* simple = nullptr;
    std::unique_ptr<StatusNotifierItem> item;

    // Long enough for any answer on a quiet bus, well short of D-Bus's own 25 s.
    static constexpr int AnswerMs = 3000;

    // The call as a host makes it, from another connection; the item answers from this thread,
    // so the wait runs the event loop.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args)
    {
        // The menu interface lives on its own object path; every other interface goes to the
        // item's path.
        const QString path = interface == QLatin1String("com.canonical.dbusmenu")
                                 ? QStringLiteral("/MenuBar")
                                 : QStringLiteral("/StatusNotifierItem");
        QDBusMessage m = QDBusMessage::createMethodCall(item->service(), path, interface, method);
        m.setArguments(args);
        // The item answers from this thread, so BlockWithGui keeps the event loop running while
        // the reply is awaited.
        return QDBusConnection::sessionBus().call(m, QDBus::BlockWithGui, AnswerMs);
    }

    // An error's name, or the reply's first value as text (lists of numbers joined by commas).
    static QString answerOf(const QDBusMessage& r)
    {
        if (r.type() == QDBusMessage::ErrorMessage)
            return r.errorName();
        // Covers a timeout or other failure to reply within AnswerMs.
        if (r.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("no answer");
        const QVariant first = r.arguments().value(0);
        // GetProperty answers with a variant, compared by its text.
        if (first.canConvert<QDBusVariant>())
            return first.value<QDBusVariant>().variant().toString();
        // A D-Bus array, such as EventGroup's list of unknown ids; an empty array joins to an
        // empty string.
        if (first.canConvert<QDBusArgument>()) {
            QStringList ids;
            for (int id : qdbus_cast<QList<int>>(first.value<QDBusArgument>()))
                ids << QString::number(id);
            return ids.join(QLatin1Char(','));
        }
        // Also covers a reply with no values: an invalid QVariant yields an empty string, which is
        // what Scroll's row expects.
        return first.toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        qDBusRegisterMetaType<HostEvent>();
        qDBusRegisterMetaType<QList<HostEvent>>();
        // Order matters: the rows assume id 1 is this action and id 2 the separator.
        simple = menu.addAction(QStringLiteral("&Simple"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Start with the &desktop"))->setCheckable(true);
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkCyan);
        item = std::make_unique<StatusNotifierItem>(QIcon(pixmap), QStringLiteral("tip"), &menu);
        // Without a registered item no call below could reach it, so setup stops here.
        QVERIFY(item->isOnBus());
    }

    // Qt's own complaints (a reply it could not send) are failures too.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    // Drops the item while the menu and the application still exist.
    void cleanupTestCase() { item.reset(); }

    // Every call gets its answer: a value where there is one, an error where there is none.
    void everyCallIsAnswered_data()
    {
        const QString menuI = QStringLiteral("com.canonical.dbusmenu");
        const QString itemI = QStringLiteral("org.kde.StatusNotifierItem");
        const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        // Wraps a list so it is marshalled as an array of (isvu) structures.
        auto events = [](QList<HostEvent> e) { return QVariant::fromValue(e); };
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("answer");

        QTest::newRow("GetProperty of an item")
            << menuI << "GetProperty" << QVariantList{1, "label"} << "_Simple";
        QTest::newRow("GetProperty of the root")
            << menuI << "GetProperty" << QVariantList{0, "children-display"} << "submenu";
        QTest::newRow("GetProperty of an unknown id")
            << menuI << "GetProperty" << QVariantList{99, "label"} << invalid;
        QTest::newRow("GetProperty of a negative id")
            << menuI << "GetProperty" << QVariantList{-1, "enabled"} << invalid;
        QTest::newRow("GetProperty the item lacks")
            << menuI << "GetProperty" << QVariantList{1, "toggle-state"} << invalid;
        QTest::newRow("GetProperty: a separator has no label")
            << menuI << "GetProperty" << QVariantList{2, "label"} << invalid;
        QTest::newRow("GetLayout of an unknown id")
            << menuI << "GetLayout" << QVariantList{99, -1, QStringList()} << invalid;
        QTest::newRow("GetGroupProperties skips unknown ids")
            << menuI << "GetGroupProperties"
            << QVariantList{QVariant::fromValue(QList<int>{99}), QStringList()} << "";
        QTest::newRow("Event for an unknown id")
            << menuI << "Event"
            << QVariantList{99, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u} << invalid;
        // One known id is enough for a reply; the reply lists the ids that were not found, here
        // "99".
        QTest::newRow("EventGroup: unknown ids listed")
            << menuI << "EventGroup" << QVariantList{events({{1, "hovered"}, {99, "hovered"}})}
            << "99";
        QTest::newRow("EventGroup: no id known")
            << menuI << "EventGroup" << QVariantList{events({{99, "clicked"}})} << invalid;
        QTest::newRow("AboutToShow of an unknown id")
            << menuI << "AboutToShow" << QVariantList{99} << invalid;
        QTest::newRow("AboutToShowGroup: no id known")
            << menuI << "AboutToShowGroup" << QVariantList{QVariant::fromValue(QList<int>{98, 99})}
            << invalid;
        QTest::newRow("Scroll") << itemI << "Scroll" << QVariantList{1, "vertical"} << "";
    }
    void everyCallIsAnswered()
    {
        QFETCH(QString, interface);
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, answer);
        QSignalSpy triggered(simple, &QAction::triggered);
        QCOMPARE(answerOf(call(interface, method, args)), answer);
        // Lets any trigger the call queued run before the spy is counted.
        QCoreApplication::processEvents();
        QCOMPARE(triggered.size(), 0);
    }

    // A click the host reports on a known item reaches its action, after the answer.
    void clickTriggersTheAction()
    {
        QSignalSpy triggered(simple, &QAction::triggered);
        const QDBusMessage r =
            call(QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                 {1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
        // The action fires after the reply is sent, so the count is polled while events run.
        QTRY_COMPARE(triggered.size(), 1);
    }
};

QTEST_MAIN(TestStatusNotifierItem)
#include "tst_statusnotifieritem.moc"
