// The HotSync configuration of the stand-in library: one SQLite database shared by every process
// that reads or writes it (Zelvanta, hotsyncctl, the HotSync side).
#pragma once

#include "platform/palmcntl/store/event_turns.h"
#include "platform/palmcntl/store/snapshot.h"
#include "platform/palmcntl/store/tables.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zelvanta::palmcntl
{

class HotSyncStore
{
public:
    static constexpr int SchemaVersion = Tables::SchemaVersion;
    static constexpr std::int32_t ApplicationId = Tables::ApplicationId;

    // Defaults to $XDG_CONFIG_HOME/hotsync/hotsync.db (~/.config where unset).
    explicit HotSyncStore(QString path = defaultPath());
    ~HotSyncStore();
    HotSyncStore(const HotSyncStore&) = delete;
    HotSyncStore& operator=(const HotSyncStore&) = delete;

    static QString defaultPath();
    static Snapshot defaultDesktop();
    static bool isValidCreator(const QString& creator) { return palmcntl::isValidCreator(creator); }

    const QString& path() const { return m_path; }
    QString logPath() const;
    // The INI file of earlier versions, imported once when there is no database yet.
    QString iniPath() const;

    // How long a write waits for another writer before it gives up as busy.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }

    // The current content: what every process committed up to now. While an event loop runs,
    // reads within one of its turns (one handler: a roster load, a refresh) all see the content
    // as the turn's first read found it. A store this process cannot write is still read.
    const Snapshot& snapshot();
    // The content as last read, without asking whether anything changed since.
    const Snapshot& lastRead();

    std::int32_t action(std::int32_t userId, std::int32_t creatorId, ActionKind kind);

    // Each write is one transaction (BEGIN IMMEDIATE ... COMMIT), durable when it returns, or
    // joins the writes gathered by beginWrites(). Whether the user and conduit are there is
    // decided inside the transaction. With no store yet, the store is made with the default
    // desktop first; a write that the default desktop refuses makes nothing.
    //
    // Stores any 32-bit value; checking the range is the caller's business.
    void setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                   std::int32_t value);
    void addConduit(const QString& creator, const QByteArray& name);
    void removeConduit(const QString& creator);

    // A HotSync of the first desktop user, as the HotSync side runs it, in one transaction: every
    // next-sync action of that user is cleared, and what applied to each conduit is returned once
    // that is committed. A change that lands meanwhile waits for it and is kept for the next
    // HotSync.
    QVector<AppliedAction> sync();

    // Writes that make one decision. Every write through this store until commit() joins one
    // write transaction, begun at the first of them: kept all or none, seen by other processes
    // all at once. Ended without commit(), or after one of them failed, none is kept.
    class Writes
    {
    public:
        Writes(Writes&& other) noexcept;
        Writes& operator=(Writes&&) = delete;
        ~Writes();
        void commit();

    private:
        friend class HotSyncStore;
        explicit Writes(HotSyncStore* store) : m_store(store) {}
        HotSyncStore* m_store;
    };
    Writes beginWrites();

private:
    struct Connection {
        sql::Database db;
        std::unique_ptr<Tables> tables;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // The transaction of gathered writes, once one was written, and the failure that ended them.
    struct Gathering {
        std::optional<sql::Transaction> transaction;
        std::exception_ptr failure;
    };
    // No store yet; an open connection; or a store this process may only read as it lies.
    enum class Found { None, Open, InPlace };

    Found open();
    void checkVersion(sql::Database& db);
    // What a creator of a first store that died left in the store's folder goes, once.
    void clearLeftoversOnce();
    // Reads the whole content in one read transaction (or in the write transaction open now).
    void read();
    // Reads a store that cannot be shared here, through a connection of its own.
    void readInPlace();
    // The write transaction a change goes into, with the content read inside it. With no store
    // yet, `check` is asked against the default desktop before the store is made.
    sql::Transaction beginWrite(const std::function<void(const Snapshot&)>& check);
    // One change: `check` refuses it against the content inside the transaction, `change` writes
    // it, `applied` then brings this process's copy along (its own commit does not move
    // data_version).
    void write(const std::function<void(const Snapshot&)>& check,
               const std::function<void(Tables&)>& change,
               const std::function<void(Snapshot&)>& applied);
    void writeGathered(const std::function<void(const Snapshot&)>& check,
                       const std::function<void(Tables&)>& change,
                       const std::function<void(Snapshot&)>& applied);
    void commitWrites();
    void endWrites();
    // The copy of the content must be read again before it is used.
    void forget();
    [[noreturn]] void failSql(const sql::Error& e, bool writing) const;
    [[noreturn]] void dropAfter(const sql::Error& e);

    QString m_path;
    QByteArray m_nativePath;
    int m_busyTimeoutMs = 5000;
    std::unique_ptr<Connection> m_conn;
    std::optional<Gathering> m_gathering;
    EventTurns m_turns;
    std::optional<std::int64_t> m_dataVersion; // of m_snapshot, while it came from m_conn
    std::optional<std::uint64_t> m_readTurn;   // the event-loop turn m_snapshot was checked in
    Snapshot m_snapshot;
    bool m_read = false;
    bool m_leftoversCleared = false;
};

} // namespace zelvanta::palmcntl
