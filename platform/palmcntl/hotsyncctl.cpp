// hotsyncctl: the HotSync side of the stand-in library. Installs and removes conduits, sets and
// lists actions, and simulates a HotSync. Works on the first desktop user.
#include "hotsync_error.h"
#include "palmcntl.h"
#include "roster.h"
#include "store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace zelvanta;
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
    throw HotSyncError(
        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(store.path()), what).toStdString());
}

const StoredConduit& findConduit(const HotSyncStore& store, const Snapshot& s,
                                 const QString& creator)
{
    if (HotSyncStore::isValidCreator(creator)) {
        const auto it = s.conduitIndex.find(packCreatorId(creator.toLatin1().toStdString()));
        if (it != s.conduitIndex.end())
            return s.conduits[*it];
    }
    fail(store, QStringLiteral("no conduit with creator ID \"%1\"").arg(creator));
}

std::int32_t firstUser(const HotSyncStore& store, const Snapshot& s)
{
    if (s.users.isEmpty())
        fail(store, QStringLiteral("the HotSync configuration lists no desktop user"));
    return s.users.front().id;
}

void list(HotSyncStore& store)
{
    const Snapshot s = store.snapshot();
    const std::int32_t user = firstUser(store, s);
    for (const StoredConduit& c : s.conduits) {
        out() << c.creator << '\t' << store.action(user, c.creatorId, ActionKind::Permanent) << '\t'
              << store.action(user, c.creatorId, ActionKind::NextSync) << '\t' << c.name << '\n';
    }
}

void sync(HotSyncStore& store)
{
    const Snapshot s = store.snapshot();
    const std::int32_t user = firstUser(store, s);
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    QString lines;
    for (const StoredConduit& c : s.conduits) {
        std::int32_t applied = store.action(user, c.creatorId, ActionKind::NextSync);
        if (applied == -1)
            applied = store.action(user, c.creatorId, ActionKind::Permanent);
        if (applied == -1)
            applied = 0;
        lines +=
            QStringLiteral("%1\t%2\t%3\t%4\n").arg(stamp, c.creator, actionName(applied), c.name);
    }
    // The log first: if clearing fails afterwards, the record of the HotSync is still there.
    QFile log(store.logPath());
    QDir().mkpath(QFileInfo(log).absolutePath());
    const QByteArray bytes = lines.toUtf8();
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(bytes) != bytes.size() ||
        !log.flush())
        throw HotSyncError(QStringLiteral("%1: cannot write the HotSync log (%2)")
                               .arg(QDir::toNativeSeparators(log.fileName()), log.errorString())
                               .toStdString());
    log.close();
    store.clearNextSyncActions();
    out() << lines;
}

std::int32_t parseValue(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        throw Usage{QStringLiteral("VALUE must be a 32-bit integer, not \"%1\"").arg(text)};
    return static_cast<std::int32_t>(v);
}

void run(const QStringList& args, HotSyncStore& store)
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
        store.addConduit(args[1], args[2]);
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
        store.setAction(firstUser(store, s), findConduit(store, s, args[1]).creatorId, kind, value);
    } else if (command == QLatin1String("sync")) {
        expect(0);
        sync(store);
    } else if (command == QLatin1String("log")) {
        expect(0);
        out() << readHotSyncLog(store.logPath());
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
        QStringLiteral("Plays the HotSync side of the stand-in HotSync control library.\n"
                       "Configuration: %1\n\n"
                       "Commands (all on the first desktop user):\n"
                       "  list                              creator, permanent, next-sync, name\n"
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

    HotSyncStore store;
    try {
        run(parser.positionalArguments(), store);
    } catch (const Usage& u) {
        err() << "hotsyncctl: " << u.message << "\n\n" << parser.helpText();
        return UsageError;
    } catch (const HotSyncError& e) {
        err() << "hotsyncctl: " << QString::fromStdString(e.what()) << '\n';
        return Failure;
    }
    return 0;
}
