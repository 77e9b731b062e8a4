#include "platform/palmcntl/store/tables.h"

#include "settings/roster.h"

#include <sqlite3.h>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

constexpr char Schema[] = R"(
CREATE TABLE users(
  position INTEGER PRIMARY KEY,
  id INTEGER NOT NULL UNIQUE,
  name BLOB NOT NULL);
CREATE TABLE conduits(
  position INTEGER PRIMARY KEY,
  creator BLOB NOT NULL UNIQUE CHECK (length(creator) = 4),
  name BLOB NOT NULL);
CREATE TABLE actions(
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  creator BLOB NOT NULL REFERENCES conduits(creator) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('permanent', 'next')),
  value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647),
  PRIMARY KEY (user_id, creator, kind)) WITHOUT ROWID;
)";

constexpr char SetActionSql[] =
    "INSERT INTO actions(user_id, creator, kind, value) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (user_id, creator, kind) DO UPDATE SET value = excluded.value";

QByteArray kindName(ActionKind kind)
{
    return kind == ActionKind::Permanent ? QByteArrayLiteral("permanent")
                                         : QByteArrayLiteral("next");
}

// A creator's four bytes as its CreatorId (big-endian, as packCreatorId).
std::int32_t packed(QByteArrayView creator)
{
    const auto* b = reinterpret_cast<const unsigned char*>(creator.data());
    return std::int32_t((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) |
                        quint32(b[3]));
}

QByteArray creatorBytes(std::int32_t creatorId)
{
    return QByteArray::fromStdString(unpackCreatorId(creatorId));
}

} // namespace

void Tables::configure(sql::Database& db, int busyTimeoutMs)
{
    db.setBusyTimeout(busyTimeoutMs);
    // A write-ahead log that a long reader made grow is cut back to this once it is reused.
    db.exec(QByteArrayLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
                              "PRAGMA journal_size_limit=") +
            QByteArray::number(WalSizeLimit));
}

std::int64_t Tables::schemaVersion(sql::Database& db)
{
    return db.integer("PRAGMA user_version");
}

void Tables::create(sql::Database& db, const Snapshot& content)
{
    {
        sql::Transaction t(db, sql::Transaction::Kind::Write);
        db.exec(Schema);
        db.exec(QByteArrayLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2")
                    .replace("%1", QByteArray::number(ApplicationId))
                    .replace("%2", QByteArray::number(SchemaVersion))
                    .constData());
        sql::Statement user = db.prepare("INSERT INTO users(id, name) VALUES (?, ?)");
        for (const StoredUser& u : content.users) {
            user.bind(1, u.id).bind(2, u.name);
            user.run();
        }
        sql::Statement conduit = db.prepare("INSERT INTO conduits(creator, name) VALUES (?, ?)");
        for (const StoredConduit& c : content.conduits) {
            conduit.bind(1, creatorBytes(c.creatorId)).bind(2, c.name);
            conduit.run();
        }
        sql::Statement action = db.prepare(SetActionSql);
        for (const StoredUser& u : content.users) {
            for (const StoredConduit& c : content.conduits) {
                for (ActionKind kind : {ActionKind::Permanent, ActionKind::NextSync}) {
                    const auto& table =
                        kind == ActionKind::Permanent ? content.permanent : content.next;
                    const auto it = table.find(Snapshot::slot(u.id, c.creatorId));
                    if (it == table.end())
                        continue;
                    action.bind(1, u.id).bind(2, creatorBytes(c.creatorId));
                    action.bindText(3, kindName(kind)).bind(4, *it);
                    action.run();
                }
            }
        }
        t.commit();
    }
    db.exec("PRAGMA journal_mode=WAL");
}

Tables::Tables(sql::Database& db)
    : m_db(db), m_dataVersion(db.prepare("PRAGMA data_version")),
      m_users(db.prepare("SELECT id, name FROM users ORDER BY position")),
      m_conduits(db.prepare("SELECT creator, name FROM conduits ORDER BY position")),
      m_actions(db.prepare("SELECT user_id, creator, kind, value FROM actions"))
{
}

std::int64_t Tables::dataVersion()
{
    m_dataVersion.step();
    const std::int64_t version = m_dataVersion.integer(0);
    m_dataVersion.reset();
    return version;
}

Snapshot Tables::read()
{
    Snapshot s;
    s.fromFile = true;
    while (m_users.step())
        s.users.push_back({std::int32_t(m_users.integer(0)), m_users.bytes(1)});
    m_users.reset();
    while (m_conduits.step()) {
        const QByteArrayView creator = m_conduits.view(0);
        if (creator.size() != 4 || creator.contains('\0')) {
            m_conduits.reset();
            throw sql::Error(SQLITE_CORRUPT, "a conduit's creator is not four characters");
        }
        const std::int32_t id = packed(creator);
        s.conduitIndex.insert(id, int(s.conduits.size()));
        s.conduits.push_back({id, QString::fromLatin1(creator), m_conduits.bytes(1)});
    }
    m_conduits.reset();
    while (m_actions.step()) {
        const QByteArrayView creator = m_actions.view(1);
        if (creator.size() != 4)
            continue; // the foreign key keeps these out
        const quint64 slot = Snapshot::slot(std::int32_t(m_actions.integer(0)), packed(creator));
        (m_actions.view(2) == "permanent" ? s.permanent : s.next)
            .insert(slot, std::int32_t(m_actions.integer(3)));
    }
    m_actions.reset();
    return s;
}

void Tables::prepareWrites()
{
    if (m_setAction.isPrepared())
        return;
    m_setAction = m_db.prepare(SetActionSql);
    m_addConduit = m_db.prepare("INSERT INTO conduits(creator, name) VALUES (?, ?)");
    m_removeActions = m_db.prepare("DELETE FROM actions WHERE creator = ?");
    m_removeConduit = m_db.prepare("DELETE FROM conduits WHERE creator = ?");
    m_clearNext = m_db.prepare("DELETE FROM actions WHERE user_id = ? AND kind = 'next'");
}

void Tables::setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                       std::int32_t value)
{
    prepareWrites();
    m_setAction.bind(1, userId).bind(2, creatorBytes(creatorId)).bindText(3, kindName(kind));
    m_setAction.bind(4, value);
    m_setAction.run();
}

void Tables::addConduit(std::int32_t creatorId, const QByteArray& name)
{
    prepareWrites();
    m_addConduit.bind(1, creatorBytes(creatorId)).bind(2, name);
    m_addConduit.run();
}

void Tables::removeConduit(std::int32_t creatorId)
{
    prepareWrites();
    for (sql::Statement* s : {&m_removeActions, &m_removeConduit}) {
        s->bind(1, creatorBytes(creatorId));
        s->run();
    }
}

void Tables::clearNextSync(std::int32_t userId)
{
    prepareWrites();
    m_clearNext.bind(1, userId);
    m_clearNext.run();
}

} // namespace zelvanta::palmcntl
