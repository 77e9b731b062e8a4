#include "platform/palmcntl/store/ini_import.h"

#include "platform/palmcntl/store/failure.h"
#include "platform/palmcntl/store/store_file.h"
#include "settings/creator_id.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

// Far more than any configuration of conduits; a file beyond it is not one.
constexpr qint64 MaxIniSize = 16 << 20;

// The file's bytes, from a regular file only: nothing waits on a FIFO or reads a device.
QByteArray readRegular(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        fail(Reason::Unreadable, path, {}, systemError(errno));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(Reason::Unreadable, path, {}, QStringLiteral("not a regular file"));
    }
    if (st.st_size > MaxIniSize) {
        ::close(fd);
        fail(Reason::Unparsable, path, {},
             QStringLiteral("%1 bytes, too large for a HotSync configuration").arg(st.st_size));
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            fail(Reason::Unreadable, path, {}, systemError(error));
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

} // namespace

Snapshot readIni(const QString& iniPath)
{
    auto unparsable = [&](const QString& why) { fail(Reason::Unparsable, iniPath, {}, why); };
    // QSettings keeps one parsed copy of each file name per process and tells only its first
    // reader that the file did not parse. A private copy under a fresh name is parsed afresh.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(readRegular(iniPath)) < 0 || !copy.flush())
        fail(Reason::Unreadable, iniPath, {}, copy.errorString());
    copy.close();
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    // Sections are parsed when first read, and only then report their errors.
    settings.allKeys();
    switch (settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        fail(Reason::Unreadable, iniPath);
    case QSettings::FormatError:
        unparsable({});
    }
    Snapshot s;
    auto toInt = [](const QVariant& v, bool* ok) {
        const qlonglong n = v.toString().trimmed().toLongLong(ok);
        if (*ok && (n < INT32_MIN || n > INT32_MAX))
            *ok = false;
        return static_cast<std::int32_t>(n);
    };
    bool ok = true;
    auto bad = [&](const QString& key) { unparsable(QStringLiteral("bad value for %1").arg(key)); };
    auto arraySize = [&](const char* group) {
        const QString key = QStringLiteral("%1/size").arg(QLatin1String(group));
        if (!settings.contains(key))
            unparsable(QStringLiteral("%1 is missing").arg(key));
        const std::int32_t n = toInt(settings.value(key), &ok);
        if (!ok || n < 0)
            bad(key);
        return int(n);
    };
    // A name is a text, or bytes as "@ByteArray(...)" gives them; "@Variant(...)" and the like
    // would come out empty.
    auto name = [&](const QString& key) {
        const QVariant v = settings.value(key);
        if (!v.isValid())
            return QByteArray();
        if (v.typeId() == QMetaType::QString)
            return v.toString().toUtf8();
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        unparsable(QStringLiteral("%1 is not a text").arg(key));
        return QByteArray();
    };
    QHash<std::int32_t, bool> userIds;
    const int users = arraySize("users");
    if (users == 0)
        unparsable(QStringLiteral("it lists no desktop user"));
    for (int i = 1; i <= users; ++i) {
        const QString key = QStringLiteral("users/%1/id").arg(i);
        const std::int32_t id = toInt(settings.value(key), &ok);
        if (!ok || userIds.contains(id))
            bad(key);
        userIds.insert(id, true);
        s.users.push_back({id, name(QStringLiteral("users/%1/name").arg(i))});
    }
    const int conduits = arraySize("conduits");
    for (int i = 1; i <= conduits; ++i) {
        const QString key = QStringLiteral("conduits/%1/creator").arg(i);
        const QString creator = settings.value(key).toString();
        if (!isValidCreator(creator))
            bad(key);
        const std::int32_t id = packCreatorId(creator.toLatin1().toStdString());
        if (s.conduitIndex.contains(id))
            bad(key);
        s.conduitIndex.insert(id, int(s.conduits.size()));
        s.conduits.push_back({id, creator, name(QStringLiteral("conduits/%1/name").arg(i))});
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

bool importIni(const QString& iniPath, const QString& storePath, int busyTimeoutMs)
{
    const QByteArray from = QFile::encodeName(iniPath);
    struct stat st = {};
    if (::stat(from.constData(), &st) != 0) {
        if (errno == ENOENT)
            return false;
        fail(Reason::Unreadable, iniPath, {}, systemError(errno));
    }
    checkPrivate(iniPath);
    createStore(storePath, readIni(iniPath), busyTimeoutMs);
    // Whoever made the store, the INI has been read into it: it is not read again.
    if (::rename(from.constData(), (from + ".imported").constData()) != 0 && errno != ENOENT)
        fail(Reason::Unwritable, iniPath, {},
             QStringLiteral("imported, but cannot be renamed: %1").arg(systemError(errno)));
    return true;
}

} // namespace zelvanta::palmcntl
