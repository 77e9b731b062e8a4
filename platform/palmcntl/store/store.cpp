#include "platform/palmcntl/store/store.h"

#include "platform/palmcntl/store/failure.h"
#include "platform/palmcntl/store/ini_import.h"
#include "platform/palmcntl/store/store_file.h"
#include "platform/xdg/xdg.h"
#include "settings/creator_id.h"
#include "settings/hotsync_error.h"
#include "settings/sync_action.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <utility>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

QString creatorText(std::int32_t creatorId)
{
    return QString::fromLatin1(unpackCreatorId(creatorId).c_str(), 4);
}

} // namespace

HotSyncStore::HotSyncStore(QString path)
    : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path))
{
}

HotSyncStore::~HotSyncStore() = default;

QString HotSyncStore::defaultPath()
{
    return xdg::configHome() + QStringLiteral("/hotsync/hotsync.db");
}

QString HotSyncStore::logPath() const
{
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/hotsync.log");
}

QString HotSyncStore::iniPath() const
{
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/hotsync.ini");
}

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

void HotSyncStore::failSql(const sql::Error& e, bool writing) const
{
    palmcntl::failSql(e, writing, m_path, m_busyTimeoutMs);
}

void HotSyncStore::checkVersion(sql::Database& db)
{
    const std::int64_t version = Tables::schemaVersion(db);
    if (version > SchemaVersion)
        fail(Reason::NewerVersion, m_path, {},
             QStringLiteral("schema %1; this one knows %2").arg(version).arg(SchemaVersion));
    if (version < 1)
        fail(Reason::NotAStore, m_path, {}, QStringLiteral("no schema version"));
}

HotSyncStore::Found HotSyncStore::open()
{
    // Gathered writes hold the store they began in until they end.
    if (m_gathering && m_gathering->transaction)
        return Found::Open;
    std::optional<FileIdentity> file;
    try {
        file = findStore(m_path);
    } catch (...) {
        m_conn.reset();
        forget();
        throw;
    }
    if (!file) {
        m_conn.reset();
        clearLeftoversOnce();
        // An INI of an earlier version becomes the store; then it is opened like any other.
        return importIni(iniPath(), m_path, m_busyTimeoutMs) ? open() : Found::None;
    }
    // The same file as before: the connection stays. A file put in its place gets a new one.
    if (m_conn && m_conn->device == file->device && m_conn->inode == file->inode)
        return Found::Open;
    m_conn.reset();
    forget();
    // Before anything is read from it: only this user (or root) can have written it.
    checkPrivate(m_path);
    clearLeftoversOnce();
    checkStoreHeader(m_path);
    auto c = std::make_unique<Connection>();
    c->device = file->device;
    c->inode = file->inode;
    try {
        c->db = sql::Database(m_nativePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        Tables::configure(c->db, m_busyTimeoutMs);
        checkVersion(c->db); // the first read: SQLite opens what it keeps beside the store
        c->tables = std::make_unique<Tables>(c->db);
        // Once per file opened: a fraction of what opening and reading it costs (bench_open).
        c->tables->quickCheck();
    } catch (const sql::Error& e) {
        // SQLite cannot share the store here (it cannot make its files beside it): it can still
        // be read as it lies.
        if (readableOnlyInPlace(m_path))
            return Found::InPlace;
        failSql(e, false);
    }
    m_conn = std::move(c);
    return Found::Open;
}

void HotSyncStore::clearLeftoversOnce()
{
    if (m_leftoversCleared)
        return;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder))
        return;
    checkPrivate(folder);
    clearLeftovers(folder);
    m_leftoversCleared = true;
}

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
    m_dataVersion.reset();
    m_readTurn.reset();
}

void HotSyncStore::read()
{
    Connection& c = *m_conn;
    try {
        std::optional<sql::Transaction> own;
        if (!c.db.inTransaction())
            own.emplace(c.db, sql::Transaction::Kind::Read);
        const std::int64_t version = c.tables->dataVersion();
        Snapshot s = c.tables->read();
        if (own)
            own->commit();
        m_snapshot = std::move(s);
        m_dataVersion = version;
        m_read = true;
    } catch (const sql::Error& e) {
        forget();
        failSql(e, false);
    }
}

void HotSyncStore::readInPlace()
{
    try {
        // Nobody who may write can be told apart from nobody at all: the file is read as it lies,
        // afresh every time, and nothing is kept open.
        sql::Database db(sql::uri(m_nativePath, "immutable=1"),
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
        checkVersion(db);
        Tables tables(db);
        sql::Transaction t(db, sql::Transaction::Kind::Read);
        m_snapshot = tables.read();
        t.commit();
        m_dataVersion.reset();
        m_read = true;
    } catch (const sql::Error& e) {
        forget();
        failSql(e, false);
    }
}

const Snapshot& HotSyncStore::snapshot()
{
    // Within one turn of the event loop every read sees the snapshot its first read took: a
    // roster load is consistent, and costs no more than one query plus this process's work.
    const std::optional<std::uint64_t> turn = m_turns.current();
    // A read among gathered writes takes their write transaction first: what it finds is what
    // they change, with nothing another process commits in between. Only a store there is: a
    // read makes none, and one this process can only read fails at its write, as before.
    if (m_gathering && !m_gathering->transaction && !m_gathering->failure &&
        open() == Found::Open) {
        writeGathered([](const Snapshot&) {}, [](Tables&) {}, [](Snapshot&) {});
        m_readTurn = turn;
        return m_snapshot;
    }
    if (turn && m_readTurn == turn)
        return m_snapshot;
    switch (open()) {
    case Found::None:
        if (!m_read || m_snapshot.fromFile)
            m_snapshot = defaultDesktop();
        m_read = true;
        break;
    case Found::InPlace:
        readInPlace();
        break;
    case Found::Open:
        try {
            // data_version moves with every commit another connection makes.
            if (!m_dataVersion || m_conn->tables->dataVersion() != *m_dataVersion)
                read();
        } catch (const sql::Error& e) {
            forget();
            failSql(e, false);
        }
        break;
    }
    m_readTurn = turn;
    return m_snapshot;
}

const Snapshot& HotSyncStore::lastRead()
{
    return m_read ? m_snapshot : snapshot();
}

std::int32_t HotSyncStore::action(std::int32_t userId, std::int32_t creatorId, ActionKind kind)
{
    return snapshot().action(userId, creatorId, kind);
}

sql::Transaction HotSyncStore::beginWrite(const std::function<void(const Snapshot&)>& check)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Found found = open();
        if (found == Found::InPlace)
            fail(Reason::ReadOnly, m_path, {},
                 whyReadOnly(m_path, QStringLiteral("SQLite cannot write beside it")));
        if (found == Found::None) {
            // What was served is the default desktop: the change must fit it before anything is
            // made. Made here, or by another process first: the change goes into that store.
            check(defaultDesktop());
            forget();
            m_read = false;
            createStore(m_path, defaultDesktop(), m_busyTimeoutMs);
            continue;
        }
        try {
            sql::Transaction t(m_conn->db, sql::Transaction::Kind::Write);
            // Inside the transaction nobody else writes: what is read now is what is changed.
            if (!m_dataVersion || *m_dataVersion != m_conn->tables->dataVersion())
                read();
            return t;
        } catch (const sql::Error& e) {
            dropAfter(e);
        }
    }
    fail(Reason::Unwritable, m_path, {}, QStringLiteral("it keeps being replaced"));
}

void HotSyncStore::write(const std::function<void(const Snapshot&)>& check,
                         const std::function<void(Tables&)>& change,
                         const std::function<void(Snapshot&)>& applied)
{
    if (m_gathering) {
        writeGathered(check, change, applied);
        return;
    }
    sql::Transaction t = beginWrite(check);
    try {
        check(m_snapshot);
        change(*m_conn->tables);
        t.commit();
    } catch (const sql::Error& e) {
        t.rollback();
        dropAfter(e);
    }
    applied(m_snapshot);
}

void HotSyncStore::writeGathered(const std::function<void(const Snapshot&)>& check,
                                 const std::function<void(Tables&)>& change,
                                 const std::function<void(Snapshot&)>& applied)
{
    Gathering& g = *m_gathering;
    if (g.failure)
        std::rethrow_exception(g.failure);
    try {
        try {
            if (!g.transaction)
                g.transaction.emplace(beginWrite(check));
            check(m_snapshot);
            change(*m_conn->tables);
        } catch (const sql::Error& e) {
            g.transaction.reset();
            dropAfter(e);
        }
    } catch (...) {
        // One write refused is the whole decision refused: nothing of it is kept, and the store
        // is not held while the failure is shown.
        g.failure = std::current_exception();
        if (g.transaction) {
            g.transaction.reset();
            forget();
        }
        throw;
    }
    applied(m_snapshot);
}

HotSyncStore::Writes HotSyncStore::beginWrites()
{
    if (m_gathering)
        fail(Reason::BadCall, m_path, {}, QStringLiteral("writes are already being gathered"));
    m_gathering.emplace();
    return Writes(this);
}

void HotSyncStore::commitWrites()
{
    Gathering g = std::move(*m_gathering);
    m_gathering.reset();
    if (g.failure)
        std::rethrow_exception(g.failure);
    if (!g.transaction)
        return;
    try {
        g.transaction->commit();
    } catch (const sql::Error& e) {
        g.transaction.reset();
        dropAfter(e);
    }
}

void HotSyncStore::endWrites()
{
    if (!m_gathering)
        return;
    const bool wrote = m_gathering->transaction.has_value();
    m_gathering.reset(); // rolls back what was written
    if (wrote)
        forget();
}

HotSyncStore::Writes::Writes(Writes&& other) noexcept
    : m_store(std::exchange(other.m_store, nullptr))
{
}

HotSyncStore::Writes::~Writes()
{
    if (m_store)
        m_store->endWrites();
}

void HotSyncStore::Writes::commit()
{
    HotSyncStore* store = std::exchange(m_store, nullptr);
    if (store)
        store->commitWrites();
}

void HotSyncStore::setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                             std::int32_t value)
{
    write(
        [&](const Snapshot& current) {
            if (!current.conduitIndex.contains(creatorId))
                fail(Reason::NoSuchConduit, m_path, {creatorText(creatorId).toStdString()});
            if (!current.hasUser(userId))
                fail(Reason::NoSuchUser, m_path, {std::to_string(userId)});
        },
        [&](Tables& tables) { tables.setAction(userId, creatorId, kind, value); },
        [&](Snapshot& s) {
            (kind == ActionKind::Permanent ? s.permanent : s.next)
                .insert(Snapshot::slot(userId, creatorId), value);
        });
}

void HotSyncStore::addConduit(const QString& creator, const QByteArray& name)
{
    if (!isValidCreator(creator))
        fail(Reason::BadCall, m_path, {},
             QStringLiteral("a creator ID is four characters, none of them a control character"));
    const std::int32_t id = packCreatorId(creator.toLatin1().toStdString());
    write(
        [&](const Snapshot& current) {
            if (current.conduitIndex.contains(id))
                fail(Reason::ConduitExists, m_path, {creator.toStdString()});
        },
        [&](Tables& tables) { tables.addConduit(id, name); },
        [&](Snapshot& s) {
            s.conduitIndex.insert(id, int(s.conduits.size()));
            s.conduits.push_back({id, creator, name});
        });
}

void HotSyncStore::removeConduit(const QString& creator)
{
    const std::int32_t id =
        isValidCreator(creator) ? packCreatorId(creator.toLatin1().toStdString()) : 0;
    write(
        [&](const Snapshot& current) {
            if (!isValidCreator(creator) || !current.conduitIndex.contains(id))
                fail(Reason::NoSuchConduit, m_path, {creator.toStdString()});
        },
        [&](Tables& tables) { tables.removeConduit(id); }, [&](Snapshot&) { forget(); });
}

QVector<AppliedAction> HotSyncStore::sync()
{
    if (m_gathering)
        fail(Reason::BadCall, m_path, {},
             QStringLiteral("a HotSync does not run among gathered writes"));
    QVector<AppliedAction> applied;
    write(
        [&](const Snapshot& current) {
            if (current.users.isEmpty())
                fail(Reason::NoUsers, m_path);
        },
        [&](Tables& tables) {
            const std::int32_t user = m_snapshot.users.front().id;
            applied.clear();
            for (const StoredConduit& c : m_snapshot.conduits) {
                const auto stored = [&](ActionKind kind) {
                    return settings::SyncAction(m_snapshot.action(user, c.creatorId, kind));
                };
                const settings::SyncAction action = settings::appliesNext(
                    stored(ActionKind::Permanent), stored(ActionKind::NextSync));
                applied.push_back({c.creator, c.name, settings::code(action)});
            }
            tables.clearNextSync(user);
        },
        [&](Snapshot& s) {
            const std::int32_t user = s.users.front().id;
            for (const StoredConduit& c : s.conduits)
                s.next.remove(Snapshot::slot(user, c.creatorId));
        });
    return applied;
}

} // namespace zelvanta::palmcntl
