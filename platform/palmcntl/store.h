// The HotSync configuration file of the stand-in library, read and written through QSettings.
#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

class QSettings;

namespace zelvanta::palmcntl
{

enum class ActionKind { Permanent, NextSync };

struct StoredUser {
    std::int32_t id = 0;
    QString name;
};

struct StoredConduit {
    std::int32_t creatorId = 0;
    QString creator; // exactly four characters, each within Latin-1
    QString name;
};

// What the file says at one moment, checked and indexed.
struct Snapshot {
    QVector<StoredUser> users;
    QVector<StoredConduit> conduits;
    QHash<std::int32_t, int> conduitIndex; // CreatorId -> index
    // (user, CreatorId) -> code, one table per kind of action.
    QHash<quint64, std::int32_t> permanent;
    QHash<quint64, std::int32_t> next;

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
    // Defaults to $XDG_CONFIG_HOME/hotsync/hotsync.ini (~/.config where unset).
    explicit HotSyncStore(QString path = defaultPath());

    static QString defaultPath();
    static Snapshot defaultDesktop();
    static bool isValidCreator(const QString& creator);

    const QString& path() const { return m_path; }
    QString logPath() const;

    // The current content; re-read only when the file changed since the last read.
    const Snapshot& snapshot();
    // The content as last read, without asking whether the file changed since.
    const Snapshot& lastRead();

    std::int32_t action(std::int32_t userId, std::int32_t creatorId, ActionKind kind);
    // Stores any 32-bit value; checking the range is the caller's business.
    void setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                   std::int32_t value);

    void addConduit(const QString& creator, const QString& name);
    void removeConduit(const QString& creator);

    // Clears every next-sync action of the first user, in one write.
    void clearNextSyncActions();

    // Writes `change` in one durable, locked, merged update of the file.
    // `structural` edits (the conduit list) are also serialised against one another.
    void update(const std::function<void(QSettings&, const Snapshot&)>& change,
                bool structural = false);

    static QString actionKey(std::int32_t userId, std::int32_t creatorId, ActionKind kind);

private:
    struct FileStamp {
        bool exists = false;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0; // also moves when only the mode changes
        quint64 inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stamp() const;
    // `before` is the file's stamp taken before `settings` read it.
    Snapshot parse(QSettings& settings, const FileStamp& before) const;
    Snapshot parseSettings(QSettings& settings) const;
    [[noreturn]] void fail(const QString& what) const;

    QString m_path;
    QByteArray m_nativePath;
    std::optional<FileStamp> m_stamp;
    Snapshot m_snapshot;
};

} // namespace zelvanta::palmcntl
