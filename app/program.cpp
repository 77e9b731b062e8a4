#include "app/program.h"

#include "detail/detail.h"
#include "platform/forms/errors.h"
#include "platform/forms/window_names.h"
#include "platform/library.h"
#include "quick/simple.h"
#include "settings/hotsync_error.h"

#include <QCoreApplication>

#include <cstdio>

namespace zelvanta::app
{

namespace
{

// The context of the start-up's own texts.
struct Startup {
    Q_DECLARE_TR_FUNCTIONS(Startup)
};

} // namespace

Program::Program(instance::SingleInstance& guard, bool atLogin)
    : m_guard(guard), m_library(platform::openLibrary()),
      m_shell(atLogin ? quick::TrayDec::LoginNotificationAreaWaitMs
                      : quick::TrayDec::NotificationAreaWaitMs)
{
    settings::Library& library = *m_library;
    platform::declareLibraryWindows(library, m_windows);
    m_windows.add(window::Simple, forms::WindowGroup::Main,
                  [this, &library](forms::Registry& windows) {
                      return new quick::Simple(windows, library, m_shell);
                  });
    detail::registerDetailWindows(m_windows, library);

    // Listening at once: a later start asking meanwhile is answered, and this one shows anyway.
    m_guard.listen([this] {
        if (auto* simple = m_windows.find<quick::Simple>(window::Simple)) {
            m_shell.fallbackAskedFor();
            m_windows.guarded(nullptr, [simple] { simple->showFromTray(); });
        }
    });
    // Asked to end by the system: the same as Exit, so the icon goes and nothing is half done.
    QObject::connect(&m_termination, &session::TerminationRequests::requested, [this] {
        if (auto* simple = m_windows.find<quick::Simple>(window::Simple))
            simple->exitProgram();
        else
            QCoreApplication::quit();
    });
}

void Program::start()
{
    try {
        m_windows.load(window::Simple);
    } catch (const settings::HotSyncError& e) {
        const QString text = forms::messageOf(e) + Startup::tr("\n\nZelvanta cannot start.");
        // Also for a start from a terminal or a session log, where a box may go unseen.
        std::fputs(qPrintable(QStringLiteral("zelvanta: ") + text + QLatin1Char('\n')), stderr);
        m_windows.showError(nullptr, text);
        // The event loop runs until the user has read it, or the session asks the program to end.
        m_windows.whenAnswered([] { QCoreApplication::exit(1); });
    }
}

} // namespace zelvanta::app
