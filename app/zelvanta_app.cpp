// Start-up: the quick window is the start-up object, the event loop the only loop.
#include "app/zelvanta_app.h"

#include "app/program.h"
#include "platform/library.h"

#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/instance/single_instance.h"
#include "platform/session/allocator.h"
#include "platform/session/standard_streams.h"
#include "platform/session/termination.h"
#include "resources/appicon.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace zelvanta::app
{

using instance::SingleInstance;

namespace
{

// The context of the start-up's own texts.
struct Startup {
    Q_DECLARE_TR_FUNCTIONS(Startup)
};

// Ours and Qt's own texts (message box buttons, standard menus) in the user's language.
std::vector<std::unique_ptr<QTranslator>> installTranslations()
{
    std::vector<std::unique_ptr<QTranslator>> installed;
    const QLocale locale;
    // Qt's own come from Qt's translations folder, or where Qt is linked into the program and
    // has none (the Windows build), from ours.
    const std::pair<QString, QStringList> catalogues[] = {
        {QStringLiteral("zelvanta"), {QStringLiteral(":/i18n")}},
        {QStringLiteral("qtbase"),
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral(":/i18n")}}};
    for (const auto& [name, folders] : catalogues) {
        for (const QString& folder : folders) {
            auto t = std::make_unique<QTranslator>();
            if (t->load(locale, name, QStringLiteral("_"), folder) &&
                QCoreApplication::installTranslator(t.get())) {
                installed.push_back(std::move(t));
                break;
            }
        }
    }
    return installed;
}

void toStderr(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
}

// The options Qt's own start-up takes from the command line; they are Qt's to handle.
void acceptQtOptions(QCommandLineParser& parser)
{
    const char* withValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
        "style",       "stylesheet",         "title",         "name",    "qmljsdebugger"};
    for (const char* name : withValue) {
        QCommandLineOption o(QLatin1String(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption o{QLatin1String(name)};
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
}

// Qt ends the process with abort() when no platform plugin can open a display; while this
// lives, that says so plainly and ends with status 1 instead. Qt's handler is a plain function:
// it reaches the text through the one guard installed.
class NoDisplayGuard
{
public:
    explicit NoDisplayGuard(QString text) : m_text(std::move(text))
    {
        s_installed = this;
        m_previous = qInstallMessageHandler(handle);
    }
    ~NoDisplayGuard()
    {
        qInstallMessageHandler(m_previous);
        s_installed = nullptr;
    }
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        NoDisplayGuard* self = s_installed;
        if (type != QtFatalMsg) {
            if (self && self->m_previous)
                self->m_previous(type, context, text);
            return;
        }
        toStderr(text);
        if (self)
            toStderr(self->m_text);
        std::_Exit(1);
    }

    static inline NoDisplayGuard* s_installed = nullptr;
    QString m_text;
    QtMessageHandler m_previous = nullptr;
};

enum class CommandLine { Run, Done, UsageError };

struct Parsed {
    CommandLine result = CommandLine::Run;
    // Started by the desktop session, from the autostart entry.
    bool atLogin = false;
    // In the user's language, made while the translations are at hand.
    QString noDisplayText;
};

// Before any window, display or configuration: --help and --version work anywhere.
Parsed parseCommandLine(int argc, char** argv)
{
    Parsed parsed;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELVANTA_VERSION));
    const auto translations = installTranslations();
    parsed.noDisplayText =
        Startup::tr("zelvanta: no display could be opened (DISPLAY=%1, WAYLAND_DISPLAY=%2). "
                    "Zelvanta needs a desktop session.")
            .arg(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    QCommandLineParser parser;
    parser.setApplicationDescription(Startup::tr(
        "Choose what the next HotSync does with each conduit. Zelvanta lives in the "
        "notification area: its icon opens the quick window, the right button its menu."));
    // Qt's own options come with one dash, as in -platform wayland.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's --help-all would list the options above; ours are what a user needs.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        Startup::tr("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption atLogin(
        QStringLiteral("autostart"),
        Startup::tr("Started with the desktop session: waits longer for a notification area."));
    parser.addOption(atLogin);
    acceptQtOptions(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        toStderr(Startup::tr("zelvanta: %1\nTry 'zelvanta --help' for more information.")
                     .arg(parser.errorText()));
        parsed.result = CommandLine::UsageError;
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        toStderr(Startup::tr("zelvanta: unexpected argument '%1'\nTry 'zelvanta --help' for more "
                             "information.")
                     .arg(parser.positionalArguments().constFirst()));
        parsed.result = CommandLine::UsageError;
        return parsed;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        parsed.result = CommandLine::Done;
        return parsed;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", "Zelvanta", ZELVANTA_VERSION);
        parsed.result = CommandLine::Done;
        return parsed;
    }
    parsed.atLogin = parser.isSet(atLogin);
    return parsed;
}

// A start that cannot go on says why, on stderr and in a box (started from a menu, nobody reads
// stderr). Status 1 once the box is answered; 0 when the session asks the program to end first.
int cannotStart(const QString& text)
{
    toStderr(QStringLiteral("zelvanta: ") + text);
    forms::Registry windows;
    session::TerminationRequests termination;
    QObject::connect(&termination, &session::TerminationRequests::requested,
                     [] { QCoreApplication::exit(0); });
    windows.showError(nullptr, text);
    windows.whenAnswered([] { QCoreApplication::exit(1); });
    return QApplication::exec();
}

} // namespace

int zelvantaMain(int argc, char** argv)
{
    session::setUpAllocator();
    // Before any file is opened: one opened now must not become stderr.
    session::openClosedStandardStreams();
    const Parsed parsed = parseCommandLine(argc, argv);
    switch (parsed.result) {
    case CommandLine::Done:
        return 0;
    case CommandLine::UsageError:
        return 2;
    case CommandLine::Run:
        break;
    }

    std::optional<NoDisplayGuard> noDisplay(std::in_place, parsed.noDisplayText);
    QApplication app(argc, argv);
    noDisplay.reset();
    const auto translations = installTranslations();
    QApplication::setApplicationName(QStringLiteral("Zelvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ZELVANTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("zelvanta"));
    QApplication::setWindowIcon(resources::zelvantaIcon());
    // Hidden windows and the tray icon are the program; closing a window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    forms::installFontSubstitutes();

    // Before the configuration is opened: one Zelvanta per HotSync configuration.
    SingleInstance instance(QString::fromStdString(platform::configurationKey()));
    if (instance.role() == SingleInstance::Role::Secondary) {
        if (instance.askRunningToShow())
            return 0; // the running one shows itself
        if (instance.role() == SingleInstance::Role::Secondary)
            return cannotStart(
                Startup::tr("Another Zelvanta runs on this HotSync configuration but did not "
                            "answer: it may be stopped or busy. Zelvanta cannot start."));
        // The running one ended meanwhile: this one is the instance now.
    }
    if (instance.role() == SingleInstance::Role::Unguarded)
        std::fprintf(stderr, "zelvanta: running without the single-instance guard: %s\n",
                     qPrintable(instance.problem()));

    Program program(instance, parsed.atLogin);
    program.start();
    return app.exec();
}

} // namespace zelvanta::app
