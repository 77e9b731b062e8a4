// hotsyncctl: the HotSync side of the stand-in library. Installs and removes conduits, sets and
// lists actions, and simulates a HotSync. Works on the first desktop user.
#include "platform/palmcntl/hotsync_log.h"
#include "platform/palmcntl/store/failure.h"
#include "platform/palmcntl/store/store.h"
#include "settings/creator_id.h"
#include "settings/hotsync_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <cstdio>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

namespace
{

// Exit status for a command line that cannot be run as given: a parse error or a Usage thrown by
// run(), each followed by the help text.
constexpr int UsageError = 2;
// Exit status when the store or the log refuses: any HotSyncError, reported with its message
// alone.
constexpr int Failure = 1;

// Thrown for a bad command line; main() prints the message followed by the full help text.
struct Usage {
    QString message;
};

// Made once on first use and reused by every later call.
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

// Every command works on the user listed first; an empty user list fails with NoUsers and the
// store's path rather than with a usage error.
std::int32_t firstUser(const HotSyncStore& store, const Snapshot& s)
{
    if (s.users.isEmpty())
        fail(Reason::NoUsers, store.path());
    return s.users.front().id;
}

// One line per installed conduit in snapshot order: escaped creator, the first user's permanent
// and next-sync action values as decimal numbers, escaped name. Written as raw bytes so that
// escapedField's output reaches stdout unchanged.
void list(HotSyncStore& store)
{
    const Snapshot s = store.snapshot();
    const std::int32_t user = firstUser(store, s);
    QByteArray text;
    for (const StoredConduit& c : s.conduits) {
        text += escapedField(c.creator.toUtf8()) + '\t' +
                QByteArray::number(s.action(user, c.creatorId, ActionKind::Permanent)) + '\t' +
                QByteArray::number(s.action(user, c.creatorId, ActionKind::NextSync)) + '\t' +
                escapedField(c.name) + '\n';
    }
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
}

// The log is opened before the HotSync takes the store's write lock: a log that is refused clears
// nothing and holds nobody up. Its lines are appended after the commit: a kill in between loses
// them, it never logs a HotSync that did not take place.
void sync(HotSyncStore& store)
{
    // Opened without O_CREAT, so a missing log is only made at append, and a refused log throws
    // before store.sync() changes anything.
    LogAppender log(store.logPath());
    const QByteArray lines = hotSyncLogLines(store.sync(), QDateTime::currentDateTime());
    // The lines go to stdout and are flushed before the append, so they are shown even when append
    // then throws SyncNotLogged and the exit status is 1.
    std::fwrite(lines.constData(), 1, std::size_t(lines.size()), stdout);
    std::fflush(stdout);
    log.append(lines);
}

// Accepts what toLongLong parses in base 10 and what fits in 32 bits: "-1" gives -1, while
// "2147483648" is over INT32_MAX and throws Usage.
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
    // n counts the arguments after the command: expect(2) for "add memo Notes" wants args.size()
    // == 3.
    auto expect = [&](qsizetype n) {
        if (args.size() != n + 1)
            throw Usage{QStringLiteral("\"%1\" takes %2 argument(s)").arg(command).arg(n)};
    };
    if (command == QLatin1String("list")) {
        expect(0);
        list(store);
    } else if (command == QLatin1String("add")) {
        expect(2);
        // Checked before the store is touched, and echoed escaped so that control characters in it
        // never reach the terminal.
        if (!HotSyncStore::isValidCreator(args[1]))
            throw Usage{QStringLiteral("CREATOR must be exactly four characters, none of them a "
                                       "control character, not \"%1\"")
                            .arg(QString::fromUtf8(escapedField(args[1].toUtf8())))};
        // The name is passed as the bytes it was given on the command line rather than as decoded
        // text.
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
        // The value is parsed, so a bad number is reported as Usage, before the store is read; any
        // 32-bit value is passed on, unlike the checked writes through UserData.
        const std::int32_t value = parseValue(args[3]);
        const Snapshot s = store.snapshot();
        // An ill-formed creator cannot be installed, so it is reported as NoSuchConduit instead of
        // a usage error; only a valid one is packed.
        if (!HotSyncStore::isValidCreator(args[1]))
            fail(Reason::NoSuchConduit, store.path(), {args[1].toStdString()});
        // Whether the conduit is installed is decided inside the write's transaction.
        store.setAction(firstUser(store, s), packCreatorId(args[1].toLatin1().toStdString()), kind,
                        value);
    } else if (command == QLatin1String("sync")) {
        expect(0);
        sync(store);
    } else if (command == QLatin1String("log")) {
        expect(0);
        // Copies the whole log, not the bounded tail the log window shows; nothing is printed when
        // there is no log.
        copyHotSyncLog(store.logPath(), stdout);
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
    parser.setApplicationDescription(QStringLiteral(
        "Plays the HotSync side of the stand-in HotSync control library.\n\n"
        "Configuration: $XDG_CONFIG_HOME/hotsync/hotsync.db\n"
        "(~/.config/hotsync/hotsync.db where XDG_CONFIG_HOME is unset or not an\n"
        "absolute path)\n\n"
        "Commands (all on the first desktop user):\n"
        "  list                              creator, permanent, next-sync, name\n"
        "                                    (tab separated; in names \\t \\n \\r \\\\\n"
        "                                    and \\xNN for the bytes of other control\n"
        "                                    characters, line and paragraph separators,\n"
        "                                    bidirectional controls, and of bytes that\n"
        "                                    are not UTF-8)\n"
        "  add CREATOR NAME                  install a conduit (4-character "
        "creator)\n"
        "  remove CREATOR                    remove a conduit\n"
        "  set CREATOR permanent|next VALUE  store any 32-bit action value\n"
        "  sync                              simulate a HotSync: clear the next-sync\n"
        "                                    actions, then log what applied\n"
        "  log                               print the HotSync log"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."),
                                 QStringLiteral("command [arguments...]"));
    // Unknown options and the like end here with the parser's error and the help text, status 2.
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
    // For "hotsyncctl set memo next -1", argc is 5 and args holds 4, so raw starts at argv[1] and
    // raw[i] pairs with args[i].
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
