// hotsyncctl: the HotSync side of the stand-in library. Installs and removes conduits, sets and
// lists actions, and simulates a HotSync. Works on the first desktop user.
#include "platform/palmcntl/palmcntl.h"
#include "platform/palmcntl/store.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

namespace
{

constexpr int UsageError = 2;
constexpr int Failure = 1;

struct Usage {
    QString message;
};

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QString actionName(std::int32_t code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Synchronize");
    case 1:
        return QStringLiteral("Desktop overwrites Handheld");
    case 2:
        return QStringLiteral("Handheld overwrites Desktop");
    case 3:
        return QStringLiteral("Do nothing");
    }
    return QStringLiteral("action %1").arg(code);
}

// Like the library's own errors: what failed, and on which file.
[[noreturn]] void fail(const HotSyncStore& store, const QString& what)
{
    throw HotSyncError(Reason::LibraryFailed, {}, what.toStdString(),
                       QDir::toNativeSeparators(store.path()).toStdString());
}

std::int32_t firstUser(const HotSyncStore& store, const Snapshot& s)
{
    if (s.users.isEmpty())
        fail(store, QStringLiteral("the HotSync configuration lists no desktop user"));
    return s.users.front().id;
}

// A name or creator as one field of a line: nothing in it can end the field or the line, or
// pass for another one. Control characters, backslashes and bytes that are not UTF-8 are
// escaped; everything else is written as it is.
QByteArray escaped(const QByteArray& bytes)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        int len = 0;
        if (c >= 0x20 && c < 0x7f)
            len = 1;
        else if (c >= 0xc2 && c <= 0xdf)
            len = 2;
        else if (c >= 0xe0 && c <= 0xef)
            len = 3;
        else if (c >= 0xf0 && c <= 0xf4)
            len = 4;
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k)
            ok = (p[i + k] & 0xc0) == 0x80;
        if (ok && len == 3) {
            // No overlong forms, no surrogates.
            ok = !(c == 0xe0 && p[i + 1] < 0xa0) && !(c == 0xed && p[i + 1] >= 0xa0);
        } else if (ok && len == 4) {
            ok = !(c == 0xf0 && p[i + 1] < 0x90) && !(c == 0xf4 && p[i + 1] >= 0x90);
        }
        // C1 control characters (U+0080..U+009F) are control characters too.
        if (ok && len == 2 && c == 0xc2 && p[i + 1] < 0xa0)
            ok = false;
        if (ok && c == '\\') {
            out += "\\\\";
            ++i;
        } else if (ok) {
            out.append(bytes.constData() + i, len);
            i += len;
        } else if (c == '\t') {
            out += "\\t", ++i;
        } else if (c == '\n') {
            out += "\\n", ++i;
        } else if (c == '\r') {
            out += "\\r", ++i;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
            ++i;
        }
    }
    return out;
}

QByteArray escaped(const QString& creator)
{
    return escaped(creator.toUtf8());
}

void list(HotSyncStore& store)
{
    const Snapshot s = store.snapshot();
    const std::int32_t user = firstUser(store, s);
    QByteArray text;
    for (const StoredConduit& c : s.conduits) {
        text += escaped(c.creator) + '\t' +
                QByteArray::number(s.action(user, c.creatorId, ActionKind::Permanent)) + '\t' +
                QByteArray::number(s.action(user, c.creatorId, ActionKind::NextSync)) + '\t' +
                escaped(c.name) + '\n';
    }
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
}

// Reads the actions, logs what applies and clears the next-sync actions in one transaction: a
// change that lands meanwhile waits for it, and is kept for the next HotSync.
void sync(HotSyncStore& store)
{
    QByteArray lines;
    store.update([&](sql::Database& db, const Snapshot& s) {
        const std::int32_t user = firstUser(store, s);
        const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
        lines.clear();
        for (const StoredConduit& c : s.conduits) {
            std::int32_t applied = s.action(user, c.creatorId, ActionKind::NextSync);
            if (applied == -1)
                applied = s.action(user, c.creatorId, ActionKind::Permanent);
            if (applied == -1)
                applied = 0;
            lines += stamp + '\t' + escaped(c.creator) + '\t' + actionName(applied).toUtf8() +
                     '\t' + escaped(c.name) + '\n';
        }
        sql::Statement clear =
            db.prepare("DELETE FROM actions WHERE user_id = ? AND kind = 'next'");
        clear.bind(1, user);
        clear.run();
        // The log before the commit: a HotSync that cannot be logged clears nothing.
        QFile log(store.logPath());
        const QByteArray bytes = lines;
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append) ||
            log.write(bytes) != bytes.size() || !log.flush() || ::fsync(log.handle()) != 0)
            throw HotSyncError(Reason::LogUnwritable, {}, log.errorString().toStdString(),
                               QDir::toNativeSeparators(log.fileName()).toStdString());
    });
    std::fwrite(lines.constData(), 1, std::size_t(lines.size()), stdout);
}

std::int32_t parseValue(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        throw Usage{QStringLiteral("VALUE must be a 32-bit integer, not \"%1\"").arg(text)};
    return static_cast<std::int32_t>(v);
}

// `raw` are the same arguments as the bytes they came as, for names.
void run(const QStringList& args, const QList<QByteArray>& raw, HotSyncStore& store)
{
    if (args.isEmpty())
        throw Usage{QStringLiteral("a command is missing")};
    const QString& command = args.front();
    auto expect = [&](qsizetype n) {
        if (args.size() != n + 1)
            throw Usage{QStringLiteral("\"%1\" takes %2 argument(s)").arg(command).arg(n)};
    };
    if (command == QLatin1String("list")) {
        expect(0);
        list(store);
    } else if (command == QLatin1String("add")) {
        expect(2);
        if (!HotSyncStore::isValidCreator(args[1]))
            throw Usage{
                QStringLiteral("CREATOR must be exactly four characters, not \"%1\"").arg(args[1])};
        store.addConduit(args[1], raw[2]);
    } else if (command == QLatin1String("remove")) {
        expect(1);
        store.removeConduit(args[1]);
    } else if (command == QLatin1String("set")) {
        expect(3);
        ActionKind kind;
        if (args[2] == QLatin1String("permanent"))
            kind = ActionKind::Permanent;
        else if (args[2] == QLatin1String("next"))
            kind = ActionKind::NextSync;
        else
            throw Usage{QStringLiteral("the action must be \"permanent\" or \"next\"")};
        const std::int32_t value = parseValue(args[3]);
        const Snapshot s = store.snapshot();
        if (!HotSyncStore::isValidCreator(args[1]))
            fail(store, QStringLiteral("no conduit with creator ID \"%1\"").arg(args[1]));
        // Whether the conduit is installed is decided inside the write's transaction.
        store.setAction(firstUser(store, s), packCreatorId(args[1].toLatin1().toStdString()), kind,
                        value);
    } else if (command == QLatin1String("sync")) {
        expect(0);
        sync(store);
    } else if (command == QLatin1String("log")) {
        expect(0);
        out() << readHotSyncLog(store.logPath());
        out().flush();
    } else {
        throw Usage{QStringLiteral("unknown command \"%1\"").arg(command)};
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hotsyncctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELVANTA_VERSION));

    QCommandLineParser parser;
    // Everything after the command is its arguments, so "set memo next -1" is not an option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.setApplicationDescription(
        QStringLiteral(
            "Plays the HotSync side of the stand-in HotSync control library.\n"
            "Configuration: %1\n\n"
            "Commands (all on the first desktop user):\n"
            "  list                              creator, permanent, next-sync, name\n"
            "                                    (tab separated; in names \\t \\n \\r \\\\\n"
            "                                    and \\xNN for other control characters\n"
            "                                    and bytes that are not UTF-8)\n"
            "  add CREATOR NAME                  install a conduit (4-character "
            "creator)\n"
            "  remove CREATOR                    remove a conduit\n"
            "  set CREATOR permanent|next VALUE  store any 32-bit action value\n"
            "  sync                              simulate a HotSync\n"
            "  log                               print the HotSync log")
            .arg(QDir::toNativeSeparators(HotSyncStore::defaultPath())));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."),
                                 QStringLiteral("command [arguments...]"));
    if (!parser.parse(app.arguments())) {
        err() << "hotsyncctl: " << parser.errorText() << "\n\n" << parser.helpText();
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "hotsyncctl " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    // Positional arguments come last: the same ones, as the bytes they were given.
    QList<QByteArray> raw;
    for (int i = argc - int(args.size()); i < argc; ++i)
        raw << QByteArray(argv[i]);
    HotSyncStore store;
    try {
        run(args, raw, store);
    } catch (const Usage& u) {
        err() << "hotsyncctl: " << u.message << "\n\n" << parser.helpText();
        return UsageError;
    } catch (const HotSyncError& e) {
        err() << "hotsyncctl: " << QString::fromStdString(e.what()) << '\n';
        return Failure;
    }
    return 0;
}
