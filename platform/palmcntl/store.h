// The HotSync configuration of the stand-in library: one SQLite database shared by every process
// that reads or writes it (Zelvanta, hotsyncctl, the HotSync side).
#pragma once

#include "platform/palmcntl/sqlite.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

#include <sys/types.h>

namespace zelvanta::palmcntl
{

enum class ActionKind { Permanent, NextSync };

struct StoredUser {
    std::int32_t id = 0;
    QByteArray name; // as the HotSync side gave it
};

struct StoredConduit {
    std::int32_t creatorId = 0;
    QString creator; // exactly four characters, each within Latin-1
    QByteArray name; // as the HotSync side gave it
};

// What the store held at one moment, indexed.
struct Snapshot {
    QVector<StoredUser> users;
    QVector<StoredConduit> conduits;
    QHash<std::int32_t, int> conduitIndex; // CreatorId -> index
    // (user, CreatorId) -> code, one table per kind of action.
    QHash<quint64, std::int32_t> permanent;
    QHash<quint64, std::int32_t> next;
    bool fromFile = false;

    static quint64 slot(std::int32_t userId, std::int32_t creatorId)
    {
        return (quint64(quint32(userId)) << 32) | quint32(creatorId);
    }
    // The stored code, or -1 when none is stored.
    std::int32_t action(std::int32_t userId, std::int32_t creatorId, ActionKind kind) const
    {
        return (kind == ActionKind::Permanent ? permanent : next)
            .value(slot(userId, creatorId), -1);
    }
};

class HotSyncStore
{
public:
    // The layout this program writes; a store with a higher number comes from a newer one.
    static constexpr int SchemaVersion = 1;
    // "HSyn" in the header's application_id: tells our databases from any other.
    static constexpr std::int32_t ApplicationId = 0x4853796e;

    // Defaults to $XDG_CONFIG_HOME/hotsync/hotsync.db (~/.config where unset).
    explicit HotSyncStore(QString path = defaultPath());

    static QString defaultPath();
    static Snapshot defaultDesktop();
    static bool isValidCreator(const QString& creator);

    const QString& path() const { return m_path; }
    QString logPath() const;
    // The INI file of earlier versions, imported once when there is no database yet.
    QString iniPath() const;

    // How long a write waits for another writer before it gives up as busy.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }

    // The current content: what every process committed up to now. While an event loop runs,
    // reads within one of its turns (one handler: a roster load, a refresh) all see the content
    // as the turn's first read found it.
    const Snapshot& snapshot();
    // The content as last read, without asking whether anything changed since.
    const Snapshot& lastRead();

    std::int32_t action(std::int32_t userId, std::int32_t creatorId, ActionKind kind);
    // Stores any 32-bit value; checking the range is the caller's business.
    void setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                   std::int32_t value);

    void addConduit(const QString& creator, const QByteArray& name);
    void removeConduit(const QString& creator);

    // Clears every next-sync action of the first user.
    void clearNextSyncActions();

    // Runs `change` in one write transaction (BEGIN IMMEDIATE ... COMMIT) with the content as it
    // is inside that transaction; all of it is stored, durably, or nothing when it throws.
    void update(const std::function<void(sql::Database&, const Snapshot&)>& change);
    // The same; `applied` then brings this process's copy of the content up to date by hand
    // instead of it being read again.
    void updateAnd(const std::function<void(sql::Database&, const Snapshot&)>& change,
                   const std::function<void(Snapshot&)>& applied);

    [[noreturn]] void fail(const QString& what) const;

private:
    struct Connection {
        sql::Database db;
        dev_t dev = 0;
        ino_t ino = 0;
        // Prepared once: a write is mostly these (at the first write: many runs only read), a
        // read the others.
        sql::Statement begin, commit, setAction;
        sql::Statement beginRead, commitRead, users, conduits, actions;
        // Moves with every commit of another connection: a cheap "anything new?".
        sql::Statement dataVersion;
    };

    // Opens the store when there is one; false when there is none yet.
    bool open();
    sql::Database openChecked() const;
    void checkHeader() const;
    // Reads the whole content in one read transaction (or in the write transaction open now).
    void read();
    // Makes the store from `content` plus `change`, in a private file that gets the store's
    // name only when complete. False when another process made the store first.
    bool create(const Snapshot& content,
                const std::function<void(sql::Database&, const Snapshot&)>& change);
    bool importIni();
    // The copy of the content must be read again before it is used.
    void forget();
    [[noreturn]] void failSql(const sql::Error& e, bool writing) const;
    [[noreturn]] void dropAfter(const sql::Error& e);

    QString m_path;
    QByteArray m_nativePath;
    int m_busyTimeoutMs = 5000;
    std::optional<Connection> m_conn;
    std::optional<std::int64_t> m_dataVersion; // of m_snapshot, while it came from m_conn
    std::optional<std::uint64_t> m_readTurn;   // the event-loop turn m_snapshot was checked in
    Snapshot m_snapshot;
    bool m_read = false;
};

} // namespace zelvanta::palmcntl
