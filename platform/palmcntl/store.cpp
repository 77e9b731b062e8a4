#include "store.h"

#include "hotsync_error.h"
#include "roster.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>

namespace zelvanta::palmcntl
{

namespace
{

constexpr auto UsersGroup = "users";
constexpr auto ConduitsGroup = "conduits";

std::int32_t toInt(const QVariant& v, bool* ok)
{
    const qlonglong n = v.toString().trimmed().toLongLong(ok);
    if (*ok && (n < INT32_MIN || n > INT32_MAX))
        *ok = false;
    return static_cast<std::int32_t>(n);
}

} // namespace

HotSyncStore::HotSyncStore(QString path)
    : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path))
{
}

QString HotSyncStore::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/hotsync/hotsync.ini");
}

QString HotSyncStore::logPath() const
{
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/hotsync.log");
}

bool HotSyncStore::isValidCreator(const QString& creator)
{
    if (creator.size() != 4)
        return false;
    for (QChar c : creator) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    return true;
}

Snapshot HotSyncStore::defaultDesktop()
{
    Snapshot s;
    s.users.push_back({1, QStringLiteral("HotSync User")});
    const std::pair<const char*, const char*> conduits[] = {
        {"date", "Datebook Conduit"}, {"addr", "Address Conduit"}, {"todo", "ToDo Conduit"},
        {"memo", "Memo Pad Conduit"}, {"npad", "Note Pad"},        {"exps", "Expense"},
        {"inst", "Install"},          {"psys", "System"},
    };
    for (const auto& [creator, name] : conduits) {
        const std::int32_t id = packCreatorId(creator);
        s.conduitIndex.insert(id, int(s.conduits.size()));
        s.conduits.push_back({id, QString::fromLatin1(creator), QString::fromUtf8(name)});
    }
    return s;
}

QString HotSyncStore::actionKey(std::int32_t userId, std::int32_t creatorId, ActionKind kind)
{
    return QStringLiteral("actions/%1/%2/%3")
        .arg(userId)
        .arg(static_cast<quint32>(creatorId), 8, 16, QLatin1Char('0'))
        .arg(kind == ActionKind::Permanent ? QStringLiteral("permanent") : QStringLiteral("next"));
}

void HotSyncStore::fail(const QString& what) const
{
    throw HotSyncError(
        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), what).toStdString());
}

HotSyncStore::FileStamp HotSyncStore::stamp() const
{
    FileStamp f;
    struct stat st = {};
    if (::stat(m_nativePath.constData(), &st) != 0)
        return f;
    f.exists = true;
    f.size = st.st_size;
    f.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    f.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    f.inode = st.st_ino;
    return f;
}

Snapshot HotSyncStore::parse(QSettings& settings, const FileStamp& before) const
{
    // QSettings keeps one parsed copy of a file per process and tells only the first reader
    // that it did not parse; later readers get what it understood. So the verdict on a file is
    // kept here, for as long as the file stays the same.
    static QHash<QString, std::pair<FileStamp, std::string>> unparsable;
    const auto known = unparsable.constFind(m_path);
    if (known != unparsable.cend() && known->first == before)
        throw HotSyncError(known->second);
    try {
        return parseSettings(settings);
    } catch (const HotSyncError& e) {
        unparsable.insert(m_path, {before, e.what()});
        throw;
    }
}

Snapshot HotSyncStore::parseSettings(QSettings& settings) const
{
    // Sections are parsed when first read, and only then report their errors.
    settings.allKeys();
    switch (settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        fail(QStringLiteral("cannot read the HotSync configuration"));
    case QSettings::FormatError:
        fail(QStringLiteral("the HotSync configuration cannot be parsed"));
    }
    Snapshot s;
    bool ok = true;
    auto bad = [this](const QString& key) {
        fail(QStringLiteral("the HotSync configuration cannot be parsed (bad value for %1)")
                 .arg(key));
    };
    auto arraySize = [&](const char* group) {
        // Every file this library writes lists both; one that does not is not ours to trust.
        const QString key = QStringLiteral("%1/size").arg(QLatin1String(group));
        if (!settings.contains(key))
            fail(QStringLiteral("the HotSync configuration cannot be parsed (%1 is missing)")
                     .arg(key));
        const std::int32_t n = toInt(settings.value(key), &ok);
        if (!ok || n < 0)
            bad(key);
        return int(n);
    };

    const int users = arraySize(UsersGroup);
    for (int i = 1; i <= users; ++i) {
        const QString key = QStringLiteral("users/%1/id").arg(i);
        const std::int32_t id = toInt(settings.value(key), &ok);
        if (!ok)
            bad(key);
        s.users.push_back({id, settings.value(QStringLiteral("users/%1/name").arg(i)).toString()});
    }
    const int conduits = arraySize(ConduitsGroup);
    for (int i = 1; i <= conduits; ++i) {
        const QString key = QStringLiteral("conduits/%1/creator").arg(i);
        const QString creator = settings.value(key).toString();
        if (!isValidCreator(creator))
            bad(key);
        const std::int32_t id = packCreatorId(creator.toLatin1().toStdString());
        if (s.conduitIndex.contains(id))
            bad(key);
        s.conduitIndex.insert(id, int(s.conduits.size()));
        s.conduits.push_back(
            {id, creator, settings.value(QStringLiteral("conduits/%1/name").arg(i)).toString()});
    }
    // Keys are "<user>/<CreatorId as 8 hex digits>/permanent|next".
    settings.beginGroup(QStringLiteral("actions"));
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        const QStringList parts = key.split(QLatin1Char('/'));
        bool userOk = false;
        bool creatorOk = false;
        const std::int32_t v = toInt(settings.value(key), &ok);
        if (!ok || parts.size() != 3 || parts[1].size() != 8)
            bad(QStringLiteral("actions/") + key);
        const std::int32_t user = parts[0].toInt(&userOk);
        const auto creator = std::int32_t(parts[1].toUInt(&creatorOk, 16));
        const quint64 slot = Snapshot::slot(user, creator);
        if (!userOk || !creatorOk)
            bad(QStringLiteral("actions/") + key);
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

const Snapshot& HotSyncStore::snapshot()
{
    const FileStamp now = stamp();
    if (m_stamp && *m_stamp == now)
        return m_snapshot;
    if (!now.exists) {
        // A directory or a broken link in its place is not "no file yet".
        if (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink())
            fail(QStringLiteral("cannot read the HotSync configuration"));
        m_snapshot = defaultDesktop();
    } else {
        if (!QFileInfo(m_path).isFile())
            fail(QStringLiteral("cannot read the HotSync configuration (not a file)"));
        QSettings settings(m_path, QSettings::IniFormat);
        m_snapshot = parse(settings, now);
    }
    m_stamp = now;
    return m_snapshot;
}

const Snapshot& HotSyncStore::lastRead()
{
    return m_stamp ? m_snapshot : snapshot();
}

std::int32_t HotSyncStore::action(std::int32_t userId, std::int32_t creatorId, ActionKind kind)
{
    return snapshot().action(userId, creatorId, kind);
}

void HotSyncStore::update(const std::function<void(QSettings&, const Snapshot&)>& change,
                          bool structural)
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        fail(QStringLiteral("cannot create the folder %1")
                 .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("cannot read the HotSync configuration (not a file)"));

    // QSettings keeps the changes of a write it could not make in a per-process cache and makes
    // them with the next access to the file, long after the caller was told they failed. So a
    // write that cannot succeed is refused here, before QSettings holds any change.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        fail(QStringLiteral("cannot write the HotSync configuration (no permission to write)"));
    const QStorageInfo volume(folder.absoluteFilePath());
    if (volume.isReadOnly() || volume.bytesAvailable() < 2 * info.size() + 65536)
        fail(QStringLiteral("cannot write the HotSync configuration (the disk is full or "
                            "read-only)"));

    QLockFile editLock(m_path + QStringLiteral(".edit-lock"));
    if (structural && !editLock.lock())
        fail(QStringLiteral("cannot lock the HotSync configuration for editing"));

    const FileStamp before = stamp();
    QSettings settings(m_path, QSettings::IniFormat);
    // Never write over a file that cannot be read: QSettings would keep only what it understood.
    const bool existed = QFileInfo::exists(m_path);
    const Snapshot current = existed ? parse(settings, before) : defaultDesktop();
    if (!existed) {
        // First write: the default desktop becomes the file.
        settings.beginWriteArray(UsersGroup, int(current.users.size()));
        for (int i = 0; i < current.users.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("id"), current.users[i].id);
            settings.setValue(QStringLiteral("name"), current.users[i].name);
        }
        settings.endArray();
        settings.beginWriteArray(ConduitsGroup, int(current.conduits.size()));
        for (int i = 0; i < current.conduits.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("creator"), current.conduits[i].creator);
            settings.setValue(QStringLiteral("name"), current.conduits[i].name);
        }
        settings.endArray();
    }
    try {
        change(settings, current);
    } catch (...) {
        // QSettings writes on destruction: a refused first change must not leave the default
        // desktop behind as a new file. (The changes themselves refuse before they set anything.)
        if (!existed)
            settings.clear();
        throw;
    }
    settings.sync();
    if (settings.status() != QSettings::NoError)
        fail(QStringLiteral("cannot write the HotSync configuration"));
    m_stamp.reset();
}

void HotSyncStore::setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                             std::int32_t value)
{
    update([&](QSettings& settings, const Snapshot& current) {
        if (!current.conduitIndex.contains(creatorId))
            fail(QStringLiteral("no conduit with creator ID \"%1\"")
                     .arg(QString::fromLatin1(unpackCreatorId(creatorId).c_str(), 4)));
        settings.setValue(actionKey(userId, creatorId, kind), value);
    });
}

void HotSyncStore::addConduit(const QString& creator, const QString& name)
{
    update(
        [&](QSettings& settings, const Snapshot& current) {
            const std::int32_t id = packCreatorId(creator.toLatin1().toStdString());
            if (current.conduitIndex.contains(id))
                fail(QStringLiteral("the conduit \"%1\" is already installed").arg(creator));
            const int n = int(current.conduits.size());
            settings.beginWriteArray(ConduitsGroup, n + 1);
            settings.setArrayIndex(n);
            settings.setValue(QStringLiteral("creator"), creator);
            settings.setValue(QStringLiteral("name"), name);
            settings.endArray();
        },
        true);
}

void HotSyncStore::removeConduit(const QString& creator)
{
    update(
        [&](QSettings& settings, const Snapshot& current) {
            const std::int32_t id = packCreatorId(creator.toLatin1().toStdString());
            const auto it = current.conduitIndex.find(id);
            if (it == current.conduitIndex.end())
                fail(QStringLiteral("no conduit with creator ID \"%1\"").arg(creator));
            settings.remove(QLatin1String(ConduitsGroup));
            settings.beginWriteArray(ConduitsGroup, int(current.conduits.size()) - 1);
            int out = 0;
            for (const StoredConduit& c : current.conduits) {
                if (c.creatorId == id)
                    continue;
                settings.setArrayIndex(out++);
                settings.setValue(QStringLiteral("creator"), c.creator);
                settings.setValue(QStringLiteral("name"), c.name);
            }
            settings.endArray();
            for (const StoredUser& u : current.users) {
                settings.remove(actionKey(u.id, id, ActionKind::Permanent));
                settings.remove(actionKey(u.id, id, ActionKind::NextSync));
            }
        },
        true);
}

void HotSyncStore::clearNextSyncActions()
{
    update([&](QSettings& settings, const Snapshot& current) {
        if (current.users.isEmpty())
            return;
        for (const StoredConduit& c : current.conduits)
            settings.remove(actionKey(current.users.front().id, c.creatorId, ActionKind::NextSync));
    });
}

} // namespace zelvanta::palmcntl
