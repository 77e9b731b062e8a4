/*
 * Holds every SQL statement of the HotSync configuration store. configure() sets up each
 * connection, create() builds and fills a new store once, and a Tables object reads and writes an
 * open one. Reads are prepared in the constructor and reused: each is stepped, then reset. Writes
 * are prepared together on the first write. read() checks each row's stored type and range before
 * using it, and throws SQLITE_CORRUPT naming the table and place for anything create() and the
 * writers never produce. quickCheck() calls read() so that its error can name the damaged row.
 */
#include "platform/palmcntl/store/tables.h"

#include "settings/creator_id.h"

#include <sqlite3.h>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

// users and conduits keep their order through the INTEGER PRIMARY KEY position, which is assigned
// on insert and read back with ORDER BY position. actions has one row at most per user, creator
// and kind, and with foreign_keys on (configure) those rows go when their user or conduit is
// deleted. The CHECKs keep creators at four bytes and values within 32 bits.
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

// An upsert: setting the same user, creator and kind again replaces the value instead of failing
// on the primary key. create() and setAction() share it.
constexpr char SetActionSql[] =
    "INSERT INTO actions(user_id, creator, kind, value) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (user_id, creator, kind) DO UPDATE SET value = excluded.value";

// These strings must match the CHECK on actions.kind and the comparisons in read(). Any kind other
// than Permanent is written as "next".
QByteArray kindName(ActionKind kind)
{
    return kind == ActionKind::Permanent ? QByteArrayLiteral("permanent")
                                         : QByteArrayLiteral("next");
}

// A creator's four bytes as its CreatorId.
std::int32_t packed(QByteArrayView creator)
{
    // The view's size is passed along, so the four bytes are taken whole even when one of them is
    // zero.
    return packCreatorId(std::string_view(creator.data(), std::size_t(creator.size())));
}

// The inverse of packed(): the BLOB under which a creator is stored and bound in every write.
QByteArray creatorBytes(std::int32_t creatorId)
{
    return QByteArray::fromStdString(unpackCreatorId(creatorId));
}

// A row's columns with the types they were stored with, taken before anything reads them: a read
// as text converts a number, and its type is not known after that.
struct Row {
    // Borrowed: a Row is used only while its statement stays on the same step.
    const sql::Statement& statement;
    // Room for the widest query, actions with four columns; columns past `columns` stay 0.
    int types[4];

    // Built right after step() and before any bytes() or view() of the row, so the types are the
    // stored ones.
    explicit Row(const sql::Statement& s, int columns) : statement(s), types{}
    {
        for (int i = 0; i < columns; ++i)
            types[i] = s.type(i);
    }
    // A stored value as words for a report of damage: printable ASCII as it is, the rest escaped.
    std::string shown(int column) const
    {
        // For example, NULL gives NULL, integer 7 gives 7, and a BLOB of A, B and a newline gives
        // "AB\x0a". Floats are shown without quotes.
        const int type = types[column];
        if (type == SQLITE_NULL)
            return "NULL";
        if (type == SQLITE_INTEGER)
            return std::to_string(statement.integer(column));
        const QByteArrayView bytes = statement.view(column);
        const char* quote = type == SQLITE_FLOAT ? "" : "\"";
        std::string out = quote;
        constexpr char hex[] = "0123456789abcdef";
        // No more than 40 bytes are shown: a 50-byte value shows its first 40, then "...".
        for (qsizetype i = 0; i < bytes.size() && i < 40; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            // Backslash and the double quote are escaped too, so that the quoted form reads one
            // way only: '"' becomes \x22.
            if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
                out += char(c);
            } else {
                out += "\\x";
                // High nibble, then low: byte 0xe9 gives "\xe9".
                out += hex[c >> 4];
                out += hex[c & 0xf];
            }
        }
        if (bytes.size() > 40)
            out += "...";
        return out + quote;
    }
};

// Content that this program never writes, found where it is: the store is damaged, and nothing of
// it is turned into users, conduits or actions.
[[noreturn]] void damaged(const std::string& where, const std::string& what)
{
    // Uses SQLite's own corruption code, so callers handle it as they handle SQLite's reports. The
    // message reads like "users, place 3: the user ID ... is not a 32-bit whole number".
    throw sql::Error(SQLITE_CORRUPT, where + ": " + what);
}

// A 32-bit whole number, stored as one; nothing else passes for it.
std::int32_t whole(const Row& row, int column, const std::string& where, const char* name)
{
    // Any column not stored as an integer (text "5", a float, NULL) becomes INT64_MAX, which is
    // out of range. It is therefore reported just like the integer 2147483648.
    const std::int64_t v =
        row.types[column] == SQLITE_INTEGER ? row.statement.integer(column) : INT64_MAX;
    if (v < INT32_MIN || v > INT32_MAX)
        damaged(where,
                std::string(name) + " " + row.shown(column) + " is not a 32-bit whole number");
    return std::int32_t(v);
}

// A creator as this program stores one: four bytes (a BLOB), none of them a control character.
std::int32_t creatorOf(const Row& row, int column, const std::string& where)
{
    // Only a BLOB counts: the TEXT "ABCD" gives an empty view of size 0 and is reported. Four
    // bytes are then passed to isValidCreator, read as Latin-1.
    const QByteArrayView creator =
        row.types[column] == SQLITE_BLOB ? row.statement.view(column) : QByteArrayView();
    if (creator.size() != 4 || !isValidCreator(QString::fromLatin1(creator)))
        damaged(where, "the creator " + row.shown(column) +
                           " is not four characters stored as bytes, free of control characters");
    return packed(creator);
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
    // create() sets this. A database that has never been set reads as SQLite's default of 0.
    return db.integer("PRAGMA user_version");
}

void Tables::create(sql::Database& db, const Snapshot& content)
{
    {
        // Schema, marks and content all go into one write transaction, committed only at
        // t.commit() once every insert has run.
        sql::Transaction t(db, sql::Transaction::Kind::Write);
        db.exec(Schema);
        db.exec(QByteArrayLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2")
                    .replace("%1", QByteArray::number(ApplicationId))
                    .replace("%2", QByteArray::number(SchemaVersion))
                    .constData());
        // Rows are inserted in snapshot order and get increasing positions, so read() returns
        // users and conduits in this same order.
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
        // Only pairs of a listed user and a listed conduit are visited. A slot with no entry in
        // permanent or next gets no row: two users and three conduits give at most twelve rows.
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
    // Runs after the commit because SQLite cannot change the journal mode inside a transaction.
    db.exec("PRAGMA journal_mode=WAL");
}

// Only the reads are prepared here; the write statements stay unprepared until prepareWrites().
Tables::Tables(sql::Database& db)
    : m_db(db), m_dataVersion(db.prepare("PRAGMA data_version")),
      m_users(db.prepare("SELECT id, name FROM users ORDER BY position")),
      m_conduits(db.prepare("SELECT creator, name FROM conduits ORDER BY position")),
      m_actions(db.prepare("SELECT user_id, creator, kind, value FROM actions"))
{
}

void Tables::quickCheck()
{
    // quick_check(1) stops at the first problem. It gives a single row "ok" when it finds none.
    sql::Statement check = m_db.prepare("PRAGMA quick_check(1)");
    if (!check.step())
        return;
    const QByteArray words = check.bytes(0);
    if (words == "ok")
        return;
    check = {};
    // read() is run for its error: where it finds the damage, its message names the table and
    // place. The quick check's own words are thrown only when read() passes.
    read(); // names the row where it can
    throw sql::Error(SQLITE_CORRUPT, "SQLite's quick check: " + words.toStdString());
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
    // Users are read first, then conduits, then actions. Actions are checked for shape and
    // duplicates but not looked up in the users or conduits just read.
    s.fromFile = true;
    // Each statement is reset on the way out, damage found or not.
    struct Reset {
        sql::Statement& statement;
        ~Reset() { statement.reset(); }
    };
    {
        Reset reset{m_users};
        // Places count from 1 in position order, so "users, place 3" names the third user as
        // listed, not its position value.
        for (int place = 1; m_users.step(); ++place) {
            const Row row(m_users, 2);
            const std::string where = "users, place " + std::to_string(place);
            // A name is taken as bytes, whatever type it was stored with.
            s.users.push_back({whole(row, 0, where, "the user ID"), m_users.bytes(1)});
        }
    }
    {
        Reset reset{m_conduits};
        for (int place = 1; m_conduits.step(); ++place) {
            const Row row(m_conduits, 2);
            const std::string where = "conduits, place " + std::to_string(place);
            const std::int32_t id = creatorOf(row, 0, where);
            // The UNIQUE constraint keeps a creator from appearing twice, so a repeat means
            // damage. conduitIndex holds 0-based indices: a creator at places 2 and 5 fails at 5
            // with "listed at place 2 too".
            if (const auto twice = s.conduitIndex.constFind(id); twice != s.conduitIndex.cend())
                damaged(where, "the creator " + row.shown(0) + " is listed at place " +
                                   std::to_string(*twice + 1) + " too");
            s.conduitIndex.insert(id, int(s.conduits.size()));
            // The four stored bytes are kept as a Latin-1 QString beside the packed id.
            s.conduits.push_back(
                {id, QString::fromLatin1(m_conduits.view(0)), m_conduits.bytes(1)});
        }
    }
    {
        Reset reset{m_actions};
        while (m_actions.step()) {
            const Row row(m_actions, 4);
            // The location is built from shown() before any check, so even a malformed row can be
            // named, for example actions, user 7, creator "ABCD", kind "next".
            const std::string where = "actions, user " + row.shown(0) + ", creator " +
                                      row.shown(1) + ", kind " + row.shown(2);
            const std::int32_t user = whole(row, 0, where, "the user ID");
            const std::int32_t creator = creatorOf(row, 1, where);
            // A kind counts only when stored as TEXT: a BLOB "next" gives an empty view and is
            // reported.
            const QByteArrayView kind =
                row.types[2] == SQLITE_TEXT ? m_actions.view(2) : QByteArrayView();
            if (kind != "permanent" && kind != "next")
                damaged(where, "the kind is neither \"permanent\" nor \"next\"");
            const std::int32_t value = whole(row, 3, where, "the action");
            // By this point kind is known to be one of the two strings.
            auto& table = kind == "permanent" ? s.permanent : s.next;
            const quint64 slot = Snapshot::slot(user, creator);
            // The primary key forbids a second row for the same slot, so finding one means damage,
            // not a value to overwrite.
            if (table.contains(slot))
                damaged(where, "the action is stored twice");
            table.insert(slot, value);
        }
    }
    return s;
}

void Tables::prepareWrites()
{
    // All five statements are prepared together, so m_setAction alone tells whether the others are
    // ready.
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
    // The new conduit gets the next position, so it is listed last. A creator already present
    // breaks the UNIQUE constraint.
    m_addConduit.bind(1, creatorBytes(creatorId)).bind(2, name);
    m_addConduit.run();
}

void Tables::removeConduit(std::int32_t creatorId)
{
    prepareWrites();
    // Its actions are deleted first, explicitly, so no action row is left pointing at the conduit
    // whether or not the cascade runs.
    for (sql::Statement* s : {&m_removeActions, &m_removeConduit}) {
        s->bind(1, creatorBytes(creatorId));
        s->run();
    }
}

void Tables::clearNextSync(std::int32_t userId)
{
    // Only the user's 'next' rows go; the permanent actions stay.
    prepareWrites();
    m_clearNext.bind(1, userId);
    m_clearNext.run();
}

} // namespace zelvanta::palmcntl
