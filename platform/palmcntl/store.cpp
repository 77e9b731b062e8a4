#include "platform/palmcntl/store.h"

#include "settings/hotsync_error.h"
#include "settings/roster.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

// position is a rowid alias, so ORDER BY position gives insertion order. With foreign_keys on, the
// cascades drop a user's or a conduit's actions along with it. The three-part key allows one value
// per user, creator and kind.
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

// An upsert: the first set for a user, creator and kind inserts a row, and later sets only
// overwrite its value.
constexpr char SetActionSql[] =
    "INSERT INTO actions(user_id, creator, kind, value) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (user_id, creator, kind) DO UPDATE SET value = excluded.value";

// Must match the schema's CHECK list; any kind other than Permanent maps to 'next'.
QByteArray kindName(ActionKind kind)
{
    return kind == ActionKind::Permanent ? QByteArrayLiteral("permanent")
                                         : QByteArrayLiteral("next");
}

// A creator's four bytes as its CreatorId (big-endian, as packCreatorId).
std::int32_t packed(QByteArrayView creator)
{
    // For example, bytes 0x64 0x61 0x74 0x65 give 0x64617465. The caller must supply at least four
    // bytes.
    const auto* b = reinterpret_cast<const unsigned char*>(creator.data());
    return std::int32_t((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) |
                        quint32(b[3]));
}

QByteArray creatorBytes(std::int32_t creatorId)
{
    // The reverse of packed: gives the four bytes stored in a creator column.
    return QByteArray::fromStdString(unpackCreatorId(creatorId));
}

void setPragmas(sql::Database& db, int busyTimeoutMs)
{
    // Both settings hold per connection, so each connection the store opens passes through here.
    db.setBusyTimeout(busyTimeoutMs);
    db.exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
}

// The INI file that earlier versions kept through QSettings.
Snapshot parseIni(const QString& path, const std::function<void(const QString&)>& fail)
{
    // The only caller passes a fail that throws, so each fail or bad call ends the parse with that
    // exception.
    QSettings settings(path, QSettings::IniFormat);
    // Sections are parsed when first read, and only then report their errors.
    settings.allKeys();
    switch (settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        fail(QStringLiteral("cannot read the HotSync configuration"));
        break;
    case QSettings::FormatError:
        fail(QStringLiteral("the HotSync configuration cannot be parsed"));
        break;
    }
    Snapshot s;
    // Surrounding spaces are accepted. A value outside 32 bits counts as bad: "2147483648" sets ok
    // to false.
    auto toInt = [](const QVariant& v, bool* ok) {
        const qlonglong n = v.toString().trimmed().toLongLong(ok);
        if (*ok && (n < INT32_MIN || n > INT32_MAX))
            *ok = false;
        return static_cast<std::int32_t>(n);
    };
    // One flag is shared by every toInt call and is rewritten each time.
    bool ok = true;
    auto bad = [&](const QString& key) {
        fail(QStringLiteral("the HotSync configuration cannot be parsed (bad value for %1)")
                 .arg(key));
    };
    // QSettings arrays are stored as group/size plus entries group/1 to group/n, so the loops
    // below count from 1.
    auto arraySize = [&](const char* group) {
        const QString key = QStringLiteral("%1/size").arg(QLatin1String(group));
        if (!settings.contains(key))
            fail(QStringLiteral("the HotSync configuration cannot be parsed (%1 is missing)")
                     .arg(key));
        const std::int32_t n = toInt(settings.value(key), &ok);
        if (!ok || n < 0)
            bad(key);
        return int(n);
    };
    QHash<std::int32_t, bool> userIds;
    const int users = arraySize("users");
    for (int i = 1; i <= users; ++i) {
        const QString key = QStringLiteral("users/%1/id").arg(i);
        const std::int32_t id = toInt(settings.value(key), &ok);
        // A repeated id is bad, in line with the UNIQUE constraint on users.id.
        if (!ok || userIds.contains(id))
            bad(key);
        userIds.insert(id, true);
        s.users.push_back(
            {id, settings.value(QStringLiteral("users/%1/name").arg(i)).toString().toUtf8()});
    }
    const int conduits = arraySize("conduits");
    for (int i = 1; i <= conduits; ++i) {
        const QString key = QStringLiteral("conduits/%1/creator").arg(i);
        const QString creator = settings.value(key).toString();
        // Four Latin-1 characters without NUL, so the toLatin1 below loses nothing.
        if (!HotSyncStore::isValidCreator(creator))
            bad(key);
        const std::int32_t id = packCreatorId(creator.toLatin1().toStdString());
        if (s.conduitIndex.contains(id))
            bad(key);
        // conduitIndex maps a CreatorId to its position in conduits.
        s.conduitIndex.insert(id, int(s.conduits.size()));
        s.conduits.push_back(
            {id, creator,
             settings.value(QStringLiteral("conduits/%1/name").arg(i)).toString().toUtf8()});
    }
    // Keys are "<user>/<CreatorId as 8 hex digits>/permanent|next".
    settings.beginGroup(QStringLiteral("actions"));
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        const QStringList parts = key.split(QLatin1Char('/'));
        bool userOk = false;
        bool creatorOk = false;
        const std::int32_t v = toInt(settings.value(key), &ok);
        // For example, "1/64617465/next" splits into user 1, creator 0x64617465 and kind next.
        if (!ok || parts.size() != 3 || parts[1].size() != 8)
            bad(QStringLiteral("actions/") + key);
        const std::int32_t user = parts[0].toInt(&userOk);
        // Read unsigned and then cast, so a creator whose first byte is 0x80 or above becomes
        // negative, exactly as packed gives it.
        const auto creator = std::int32_t(parts[1].toUInt(&creatorOk, 16));
        if (!userOk || !creatorOk)
            bad(QStringLiteral("actions/") + key);
        // Actions of conduits that are no longer listed were left behind by lost writes.
        if (!userIds.contains(user) || !s.conduitIndex.contains(creator))
            continue;
        const quint64 slot = Snapshot::slot(user, creator);
        if (parts[2] == QLatin1String("permanent"))
            s.permanent.insert(slot, v);
        else if (parts[2] == QLatin1String("next"))
            s.next.insert(slot, v);
        else
            bad(QStringLiteral("actions/") + key);
    }
    settings.endGroup();
    return s;
}

// Flushes a file (or a folder's list of names) to the disk.
bool syncFile(const QByteArray& path, int flags)
{
    // O_CLOEXEC keeps the descriptor out of child processes started meanwhile.
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only the fsync result counts; a failing close is ignored.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Turns of the event loop on this thread: one handler's calls (a window's roster load, its
// refresh, its OK) happen within one turn, and another process's commit is noticed from the next
// one on. A turn ends when the event loop delivers the event posted at its first read: after the
// handler returned, however busy the loop is.
class TurnEnd : public QObject
{
public:
    // Only the posted User event ends a turn; every other event goes on to QObject.
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // With pending cleared, the next currentTurn posts a fresh event, which starts the next
        // turn.
        pending = false;
        ++turn;
        return true;
    }

    // The number of turns ended so far; snapshot() compares it with the turn of its last read.
    std::uint64_t turn = 0;
    bool pending = false;
    QCoreApplication* app = nullptr; // whose queue holds the pending event
};

// The current turn, or nothing when no event loop is running (each read then asks the store).
std::optional<std::uint64_t> currentTurn()
{
    // At loop level 0 no exec() runs on this thread, so a posted event would never arrive and the
    // turn would never end.
    if (!QCoreApplication::instance() || QThread::currentThread()->loopLevel() == 0)
        return std::nullopt;
    // Lives as long as the thread; its events die with the application's queue.
    static thread_local TurnEnd* end = new TurnEnd;
    // An application that ended took its queue, and the pending event, with it.
    if (end->app != QCoreApplication::instance()) {
        // The turn number is raised so that a copy read under the earlier application is not
        // reused.
        end->app = QCoreApplication::instance();
        end->pending = false;
        ++end->turn;
    }
    // One event at a time is in flight per thread, so every read in the same turn gets the same
    // number.
    if (!end->pending) {
        end->pending = true;
        QCoreApplication::postEvent(end, new QEvent(QEvent::User));
    }
    return end->turn;
}

} // namespace

// m_nativePath is the path in the file-system encoding, used by every POSIX call below.
HotSyncStore::HotSyncStore(QString path)
    : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path))
{
}

QString HotSyncStore::defaultPath()
{
    // An unset or relative XDG_CONFIG_HOME is ignored, and Qt's generic configuration folder is
    // used instead.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/hotsync/hotsync.db");
}

QString HotSyncStore::logPath() const
{
    // The log sits beside the database, in the same folder.
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/hotsync.log");
}

QString HotSyncStore::iniPath() const
{
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/hotsync.ini");
}

bool HotSyncStore::isValidCreator(const QString& creator)
{
    // size() counts UTF-16 units. Characters that are NUL or above 0xFF are refused, so a valid
    // creator packs into exactly four Latin-1 bytes.
    if (creator.size() != 4)
        return false;
    for (QChar c : creator) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// The content of a store created where none existed: one user with id 1, then the conduits in the
// order listed.
Snapshot HotSyncStore::defaultDesktop()
{
    Snapshot s;
    s.users.push_back({1, QByteArrayLiteral("HotSync User")});
    const std::pair<const char*, const char*> conduits[] = {
        {"date", "Datebook Conduit"}, {"addr", "Address Conduit"}, {"todo", "ToDo Conduit"},
        {"memo", "Memo Pad Conduit"}, {"npad", "Note Pad"},        {"exps", "Expense"},
        {"inst", "Install"},          {"psys", "System"},
    };
    for (const auto& [creator, name] : conduits) {
        const std::int32_t id = packCreatorId(creator);
        s.conduitIndex.insert(id, int(s.conduits.size()));
        s.conduits.push_back({id, QString::fromLatin1(creator), QByteArray(name)});
    }
    return s;
}

void HotSyncStore::fail(const QString& what) const
{
    // The error names the store's path, with native separators.
    throw HotSyncError(Reason::LibraryFailed, {}, what.toStdString(),
                       QDir::toNativeSeparators(m_path).toStdString());
}

void HotSyncStore::failSql(const sql::Error& e, bool writing) const
{
    const QString why = QString::fromUtf8(e.what());
    const QString doing = writing ? QStringLiteral("cannot write the HotSync configuration")
                                  : QStringLiteral("cannot read the HotSync configuration");
    // What the system said beneath SQLite's "disk I/O error" is what the user can act on.
    if (e.systemError() == ENOSPC || e.systemError() == EDQUOT)
        fail(doing + QStringLiteral(" (the disk is full)"));
    if (e.systemError() == EROFS)
        fail(doing + QStringLiteral(" (the disk is read-only)"));
    // Each case ends in fail, which always throws, so no case falls through into the next.
    switch (e.code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // For example, a timeout of 5000 ms reads as "5 s".
        fail(QStringLiteral("the HotSync configuration is busy: another program kept it locked "
                            "for more than %1 s; try again")
                 .arg(m_busyTimeoutMs / 1000.0));
    case SQLITE_FULL:
        fail(QStringLiteral("cannot write the HotSync configuration (the disk is full)"));
    case SQLITE_READONLY:
        fail(QStringLiteral("cannot write the HotSync configuration (it is read-only here)"));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        fail(QStringLiteral("the HotSync configuration is damaged (%1)").arg(why));
    }
    fail(QStringLiteral("%1 (%2)").arg(doing, why));
}

// Looks at the first 100 bytes, without SQLite, so that nothing SQLite would add beside a file
// (a journal, a WAL) is ever made for a file that is not ours.
void HotSyncStore::checkHeader() const
{
    // O_NONBLOCK and O_NOCTTY keep a FIFO or a terminal at this path from blocking or being taken
    // over before fstat rejects it.
    const int fd = ::open(m_nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        fail(QStringLiteral("cannot read the HotSync configuration (%1)")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    unsigned char header[100];
    struct stat st = {};
    // pread runs only on a regular file; anything else gives -1.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? ::pread(fd, header, sizeof header, 0) : -1;
    ::close(fd);
    if (!regular)
        fail(QStringLiteral("not a HotSync configuration (not a regular file)"));
    // A file shorter than 100 bytes fails here too. The 16 bytes compared include the header
    // string's closing NUL.
    if (n != ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        fail(QStringLiteral("not a HotSync configuration (not an SQLite database)"));
    // SQLite keeps the application_id big-endian at header bytes 68 to 71.
    const std::int32_t appId =
        std::int32_t((quint32(header[68]) << 24) | (quint32(header[69]) << 16) |
                     (quint32(header[70]) << 8) | quint32(header[71]));
    if (appId != ApplicationId)
        fail(QStringLiteral("not a HotSync configuration (an SQLite database of another program)"));
}

sql::Database HotSyncStore::openChecked() const
{
    try {
        // Without SQLITE_OPEN_CREATE, a file gone since checkHeader fails instead of being created
        // empty.
        sql::Database db(m_nativePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        setPragmas(db, m_busyTimeoutMs);
        // A database that create did not write has user_version 0, SQLite's default, so a value
        // below 1 is refused.
        const std::int64_t version = db.integer("PRAGMA user_version");
        if (version > SchemaVersion)
            fail(QStringLiteral("the HotSync configuration was written by a newer version "
                                "(schema %1; this one knows %2)")
                     .arg(version)
                     .arg(SchemaVersion));
        if (version < 1)
            fail(QStringLiteral("not a HotSync configuration (no schema version)"));
        // The catch ends in failSql, which always throws, so control never falls off the end.
        return db;
    } catch (const sql::Error& e) {
        failSql(e, false);
    }
}

bool HotSyncStore::open()
{
    struct stat st = {};
    // stat follows links, so a link is judged by its target.
    if (::stat(m_nativePath.constData(), &st) != 0) {
        const int error = errno;
        // The file is gone, so the connection goes too. With no INI, importIni gives false and so
        // does open, which callers take as "no store yet".
        m_conn.reset();
        struct stat link = {};
        if (error != ENOENT)
            fail(QStringLiteral("cannot read the HotSync configuration (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(error))));
        // stat said ENOENT but lstat finds the name: a symbolic link whose target is missing.
        if (::lstat(m_nativePath.constData(), &link) == 0)
            fail(QStringLiteral("cannot read the HotSync configuration (a link to nothing)"));
        // An INI of an earlier version becomes the store; then it is opened like any other.
        return importIni() && open();
    }
    // The same file as before: the connection stays. A file put in its place gets a new one.
    if (m_conn && m_conn->dev == st.st_dev && m_conn->ino == st.st_ino)
        return true;
    // data_version values are per connection and cannot be compared across connections, so
    // forgetting them forces a full read through the new one.
    m_conn.reset();
    forget();
    if (S_ISDIR(st.st_mode))
        fail(QStringLiteral("not a HotSync configuration (a folder)"));
    if (!S_ISREG(st.st_mode))
        fail(QStringLiteral("not a HotSync configuration (not a regular file)"));
    checkHeader();
    // dev and ino let the next open detect a replaced file. The empty statements are filled in
    // below, or in updateAnd for writes.
    Connection c{openChecked(), st.st_dev, st.st_ino, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    try {
        // Prepared once per connection and reused by every read.
        c.dataVersion = c.db.prepare("PRAGMA data_version");
        c.beginRead = c.db.prepare("BEGIN");
        c.commitRead = c.db.prepare("COMMIT");
        c.users = c.db.prepare("SELECT id, name FROM users ORDER BY position");
        c.conduits = c.db.prepare("SELECT creator, name FROM conduits ORDER BY position");
        c.actions = c.db.prepare("SELECT user_id, creator, kind, value FROM actions");
    } catch (const sql::Error& e) {
        failSql(e, false);
    }
    m_conn.emplace(std::move(c));
    return true;
}

// A busy or locked error keeps the connection, since a later attempt on it may succeed. Every path
// ends in failSql, which throws.
void HotSyncStore::dropAfter(const sql::Error& e)
{
    // A connection that met a read-only file stays read-only, and one that met a full disk or an
    // I/O error is best not trusted: the next call opens the store afresh.
    if (e.code() != SQLITE_BUSY && e.code() != SQLITE_LOCKED)
        m_conn.reset();
    forget();
    failSql(e, true);
}

void HotSyncStore::forget()
{
    // With no data_version the next snapshot rereads; with no turn, a copy is not reused within
    // the current turn.
    m_dataVersion.reset();
    m_readTurn.reset();
}

void HotSyncStore::read()
{
    Connection& c = *m_conn;
    // Inside updateAnd's BEGIN IMMEDIATE, read shares that transaction and must not commit it.
    // Otherwise it wraps its own BEGIN and COMMIT, so all three tables come from one state.
    const bool own = !c.db.inTransaction();
    try {
        if (own)
            c.beginRead.run();
        Snapshot s;
        s.fromFile = true;
        // data_version is taken in the same transaction as the tables, so the stored version
        // matches exactly what was read.
        m_conn->dataVersion.step();
        const std::int64_t version = m_conn->dataVersion.integer(0);
        m_conn->dataVersion.reset();
        while (c.users.step())
            s.users.push_back({std::int32_t(c.users.integer(0)), c.users.bytes(1)});
        c.users.reset();
        while (c.conduits.step()) {
            const QByteArrayView creator = c.conduits.view(0);
            // The view points into SQLite's buffer, so it is copied by fromLatin1 before the next
            // step.
            if (creator.size() != 4 || creator.contains('\0')) {
                c.conduits.reset();
                fail(QStringLiteral("the HotSync configuration is damaged (a conduit's creator "
                                    "is not four characters)"));
            }
            const std::int32_t id = packed(creator);
            s.conduitIndex.insert(id, int(s.conduits.size()));
            s.conduits.push_back({id, QString::fromLatin1(creator), c.conduits.bytes(1)});
        }
        c.conduits.reset();
        while (c.actions.step()) {
            const QByteArrayView creator = c.actions.view(1);
            if (creator.size() != 4)
                continue; // the foreign key keeps these out
            const quint64 slot =
                Snapshot::slot(std::int32_t(c.actions.integer(0)), packed(creator));
            (c.actions.view(2) == "permanent" ? s.permanent : s.next)
                .insert(slot, std::int32_t(c.actions.integer(3)));
        }
        c.actions.reset();
        if (own)
            c.commitRead.run();
        // The copy and version change only after everything succeeded; a failure leaves the
        // previous copy in place.
        m_snapshot = std::move(s);
        m_dataVersion = version;
        m_read = true;
    } catch (...) {
        // Only a transaction read opened itself is rolled back; updateAnd rolls back its own.
        if (own && c.db.inTransaction())
            sqlite3_exec(c.db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        forget();
        // Rethrowing sends an sql::Error through failSql, and a HotSyncError from fail leaves
        // unchanged.
        try {
            throw;
        } catch (const sql::Error& e) {
            failSql(e, false);
        }
    }
}

const Snapshot& HotSyncStore::snapshot()
{
    // Within one turn of the event loop every read sees the snapshot its first read took: a
    // roster load is consistent, and costs no more than one query plus this process's work.
    const std::optional<std::uint64_t> turn = currentTurn();
    // With no event loop, turn is empty and the store is asked every time.
    if (turn && m_readTurn == turn)
        return m_snapshot;
    m_readTurn = turn;
    if (!open()) {
        // When the file is gone, a copy read from it is replaced by the defaults, while a copy of
        // the defaults is kept as it is.
        if (!m_read || m_snapshot.fromFile)
            m_snapshot = defaultDesktop();
        m_read = true;
        return m_snapshot;
    }
    // data_version moves with every commit another connection makes: a cheap "anything new?".
    if (m_dataVersion) {
        try {
            m_conn->dataVersion.step();
            const std::int64_t version = m_conn->dataVersion.integer(0);
            m_conn->dataVersion.reset();
            if (version == *m_dataVersion)
                return m_snapshot;
        } catch (const sql::Error& e) {
            failSql(e, false);
        }
    }
    read();
    return m_snapshot;
}

const Snapshot& HotSyncStore::lastRead()
{
    // Once anything has been read, that copy is returned without asking the store, even in a later
    // turn.
    return m_read ? m_snapshot : snapshot();
}

std::int32_t HotSyncStore::action(std::int32_t userId, std::int32_t creatorId, ActionKind kind)
{
    return snapshot().action(userId, creatorId, kind);
}

// Writes `s`'s users, conduits and actions into an empty store (schema already made).
static void writeContent(sql::Database& db, const Snapshot& s)
{
    // One statement per table, rebound for each row.
    sql::Statement user = db.prepare("INSERT INTO users(id, name) VALUES (?, ?)");
    for (const StoredUser& u : s.users) {
        user.bind(1, u.id).bind(2, u.name);
        user.run();
    }
    sql::Statement conduit = db.prepare("INSERT INTO conduits(creator, name) VALUES (?, ?)");
    for (const StoredConduit& c : s.conduits) {
        conduit.bind(1, creatorBytes(c.creatorId)).bind(2, c.name);
        conduit.run();
    }
    sql::Statement action =
        db.prepare("INSERT INTO actions(user_id, creator, kind, value) VALUES (?, ?, ?, ?)");
    // Going through users and conduits, not the maps, writes only actions of listed pairs, in a
    // fixed order.
    for (const StoredUser& u : s.users) {
        for (const StoredConduit& c : s.conduits) {
            for (ActionKind kind : {ActionKind::Permanent, ActionKind::NextSync}) {
                const auto& table = kind == ActionKind::Permanent ? s.permanent : s.next;
                const auto it = table.find(Snapshot::slot(u.id, c.creatorId));
                if (it == table.end())
                    continue;
                action.bind(1, u.id).bind(2, creatorBytes(c.creatorId)).bindText(3, kindName(kind));
                action.bind(4, *it);
                action.run();
            }
        }
    }
}

// True only when this call's file took the name; false when another process linked its own first.
// change runs in the same transaction as content.
bool HotSyncStore::create(const Snapshot& content,
                          const std::function<void(sql::Database&, const Snapshot&)>& change)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    // mkostemp fills in the Xs and creates the file exclusively. The temporary file sits in the
    // same folder, so link can give it the final name.
    QByteArray temp = QFile::encodeName(folder) + "/.hotsync.db-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("cannot write the HotSync configuration (%1)")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    try {
        {
            // The empty file mkostemp made opens as an empty SQLite database, so no CREATE flag is
            // needed.
            sql::Database db(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
            setPragmas(db, m_busyTimeoutMs);
            db.exec("BEGIN");
            // Schema, identifiers, content and change all commit together or not at all.
            db.exec(Schema);
            db.exec(QByteArrayLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2")
                        .replace("%1", QByteArray::number(ApplicationId))
                        .replace("%2", QByteArray::number(SchemaVersion))
                        .constData());
            writeContent(db, content);
            if (change)
                change(db, content);
            db.exec("COMMIT");
            // The journal mode is kept in the file, so every later connection opens it in WAL
            // mode.
            db.exec("PRAGMA journal_mode=WAL");
        }
        // Closing the connection at the block's end checkpoints the WAL into the file, so this
        // fsync covers the whole store.
        if (!syncFile(temp, O_RDONLY))
            fail(QStringLiteral("cannot write the HotSync configuration (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        // Only a complete store ever has the name; the first of several first writers wins.
        const bool made = ::link(temp.constData(), m_nativePath.constData()) == 0;
        // errno is saved before unlink can change it. EEXIST means another process's store already
        // has the name.
        const int error = errno;
        ::unlink(temp.constData());
        if (!made && error != EEXIST)
            fail(QStringLiteral("cannot write the HotSync configuration (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(error))));
        // Syncing the folder makes the new name survive a crash.
        if (made)
            syncFile(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
        return made;
    } catch (const sql::Error& e) {
        ::unlink(temp.constData());
        // The temporary file is removed on every failure path before the error leaves.
        failSql(e, true);
    } catch (...) {
        ::unlink(temp.constData());
        throw;
    }
}

bool HotSyncStore::importIni()
{
    const QString ini = iniPath();
    const QFileInfo info(ini);
    // No INI means no store to import, and open then reports none.
    if (!info.exists())
        return false;
    auto failIni = [&](const QString& what) {
        throw HotSyncError(Reason::LibraryFailed, {}, what.toStdString(),
                           QDir::toNativeSeparators(ini).toStdString());
    };
    if (!info.isFile())
        failIni(QStringLiteral("cannot read the HotSync configuration (not a file)"));
    // QSettings keeps one parsed copy of a file per process and tells only the first reader that
    // it did not parse; later readers get what it understood. So the verdict is kept here, for
    // as long as the file stays the same.
    static QHash<QString, std::pair<QDateTime, HotSyncError>> unparsable;
    // The modification time tells whether the INI is still the file that failed.
    const QDateTime stamp = info.lastModified();
    const auto known = unparsable.constFind(ini);
    // The same file gives the same error again, which QSettings would not report a second time.
    if (known != unparsable.cend() && known->first == stamp)
        throw known->second;
    Snapshot content;
    try {
        content = parseIni(ini, failIni);
    } catch (const HotSyncError& e) {
        unparsable.insert(ini, {stamp, e});
        throw;
    }
    // The result is ignored: whichever process made the store, the INI goes into it.
    create(content, {});
    // Whoever made the store, the INI has been read into it: it is not read again.
    const QByteArray from = QFile::encodeName(ini);
    // ENOENT is tolerated, since another process importing at the same time may have renamed the
    // INI first.
    if (::rename(from.constData(), (from + ".imported").constData()) != 0 && errno != ENOENT)
        failIni(QStringLiteral("imported, but cannot be renamed (%1)")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

void HotSyncStore::update(const std::function<void(sql::Database&, const Snapshot&)>& change)
{
    updateAnd(change, {});
}

void HotSyncStore::updateAnd(const std::function<void(sql::Database&, const Snapshot&)>& change,
                             const std::function<void(Snapshot&)>& applied)
{
    // Only a lost race to create the file loops; every other path returns or throws. Three losses
    // in a row give up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!open()) {
            // No store yet: the default desktop and this change become it, together.
            forget();
            // With m_read false, lastRead does not return a copy made before this write.
            m_read = false;
            if (create(defaultDesktop(), change))
                return;
            continue; // another process made it first: write into theirs
        }
        sql::Database& db = m_conn->db;
        try {
            // The write statements are prepared lazily, only on connections that write.
            if (!m_conn->begin.isPrepared()) {
                m_conn->begin = db.prepare("BEGIN IMMEDIATE");
                m_conn->commit = db.prepare("COMMIT");
                m_conn->setAction = db.prepare(SetActionSql);
            }
            // IMMEDIATE takes the write lock at BEGIN, waiting up to the busy timeout, so the
            // version read next cannot change before the commit.
            m_conn->begin.run();
        } catch (const sql::Error& e) {
            dropAfter(e);
        }
        try {
            // Inside the transaction nobody else writes: what is read now is what is changed.
            m_conn->dataVersion.step();
            const std::int64_t version = m_conn->dataVersion.integer(0);
            m_conn->dataVersion.reset();
            // The store is reread only when no version is known or another connection committed
            // since the last read.
            if (!m_dataVersion || *m_dataVersion != version)
                read();
            // change may throw, through fail or SQLite; the catch below then rolls everything
            // back.
            change(db, m_snapshot);
            m_conn->commit.run();
        } catch (...) {
            // Any failure rolls back, including a HotSyncError from change, which is rethrown as
            // it is; an sql::Error goes through dropAfter.
            if (db.inTransaction())
                sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            try {
                throw;
            } catch (const sql::Error& e) {
                dropAfter(e);
            }
        }
        // Our own commit leaves data_version as it was: the copy is brought along by hand.
        if (applied)
            applied(m_snapshot);
        else
            forget();
        return;
    }
    fail(QStringLiteral("cannot write the HotSync configuration (it keeps being replaced)"));
}

void HotSyncStore::setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                             std::int32_t value)
{
    updateAnd(
        [&](sql::Database& db, const Snapshot& current) {
            // The checks run against the copy read inside the write transaction, or against the
            // content being created.
            if (!current.conduitIndex.contains(creatorId))
                fail(QStringLiteral("no conduit with creator ID \"%1\"")
                         .arg(QString::fromLatin1(unpackCreatorId(creatorId).c_str(), 4)));
            if (std::none_of(current.users.begin(), current.users.end(),
                             [&](const StoredUser& u) { return u.id == userId; }))
                fail(QStringLiteral("no desktop user with identifier %1").arg(userId));
            sql::Statement made;
            // On the store's own connection the prepared upsert is reused. A temporary connection
            // from create gets its own, kept alive in made.
            sql::Statement& s = m_conn && &db == &m_conn->db ? m_conn->setAction
                                                             : (made = db.prepare(SetActionSql));
            // For example, creatorId 0x64617465 binds the four bytes 0x64 0x61 0x74 0x65.
            s.bind(1, userId).bind(2, creatorBytes(creatorId)).bindText(3, kindName(kind));
            s.bind(4, value);
            s.run();
        },
        [&](Snapshot& s) {
            (kind == ActionKind::Permanent ? s.permanent : s.next)
                .insert(Snapshot::slot(userId, creatorId), value);
        });
}

void HotSyncStore::addConduit(const QString& creator, const QByteArray& name)
{
    // The duplicate test runs against the copy read inside the transaction; the UNIQUE constraint
    // on creator also refuses one.
    const std::int32_t id = packCreatorId(creator.toLatin1().toStdString());
    update([&](sql::Database& db, const Snapshot& current) {
        if (current.conduitIndex.contains(id))
            fail(QStringLiteral("the conduit \"%1\" is already installed").arg(creator));
        sql::Statement s = db.prepare("INSERT INTO conduits(creator, name) VALUES (?, ?)");
        s.bind(1, creatorBytes(id)).bind(2, name);
        s.run();
    });
}

void HotSyncStore::removeConduit(const QString& creator)
{
    update([&](sql::Database& db, const Snapshot& current) {
        // Validity is tested before packing, so an invalid creator reaches fail instead of being
        // packed.
        const std::int32_t id =
            isValidCreator(creator) ? packCreatorId(creator.toLatin1().toStdString()) : 0;
        if (!isValidCreator(creator) || !current.conduitIndex.contains(id))
            fail(QStringLiteral("no conduit with creator ID \"%1\"").arg(creator));
        // Actions are deleted before the conduit; with foreign_keys on, the cascade would remove
        // them as well.
        for (const char* text :
             {"DELETE FROM actions WHERE creator = ?", "DELETE FROM conduits WHERE creator = ?"}) {
            sql::Statement s = db.prepare(text);
            s.bind(1, creatorBytes(id));
            s.run();
        }
    });
}

void HotSyncStore::clearNextSyncActions()
{
    update([&](sql::Database& db, const Snapshot& current) {
        // Only the first user's next-sync actions are cleared; with no users there is nothing to
        // do.
        if (current.users.isEmpty())
            return;
        sql::Statement s = db.prepare("DELETE FROM actions WHERE user_id = ? AND kind = 'next'");
        s.bind(1, current.users.front().id);
        s.run();
    });
}

} // namespace zelvanta::palmcntl
