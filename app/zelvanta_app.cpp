// Start-up: the quick window is the start-up object, the event loop the only loop.
#include "zelvanta_app.h"

#include "appicon.h"
#include "controls.h"
#include "detail.h"
#include "errors.h"
#include "hotsync_error.h"
#include "logwindow.h"
#include "palmcntl.h"
#include "simple.h"
#include "single_instance.h"
#include "windows.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int zelvantaMain(int argc, char** argv, const StartupHooks& hooks)
{
    // Before anything else: one Zelvanta per HotSync configuration.
    SingleInstance instance(zelvanta::palmcntl::HotSyncStore::defaultPath());
    if (instance.role() == SingleInstance::Role::Secondary) {
        if (instance.askRunningToShow())
            return 0; // the running one shows itself
        if (instance.role() == SingleInstance::Role::Secondary) {
            std::fprintf(stderr, "zelvanta: another Zelvanta runs on this HotSync configuration "
                                 "but did not answer\n");
            return 1;
        }
        // The running one ended meanwhile: this one is the instance now.
    }
    if (instance.role() == SingleInstance::Role::Unguarded)
        std::fprintf(stderr, "zelvanta: running without the single-instance guard: %s\n",
                     qPrintable(instance.problem()));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ZELVANTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("zelvanta"));
    QApplication::setWindowIcon(zelvantaIcon());
    // Hidden windows and the tray icon are the program; closing a window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    forms::installFontSubstitutes();

    zelvanta::palmcntl::PalmCntlLibrary library;
    library.setLogPresenter(zelvanta::palmcntl::presentLog);

    // Listening at once: a later start asking meanwhile is answered, and this one shows anyway.
    instance.listen([] {
        if (auto* simple = forms::find<Simple>(QStringLiteral("Simple")))
            forms::guarded(nullptr, [simple] { simple->showFromTray(); });
    });

    forms::registerWindow(QStringLiteral("Simple"), [&library] { return new Simple(library); });
    registerDetailWindows(library);

    try {
        forms::load(QStringLiteral("Simple"));
    } catch (const zelvanta::HotSyncError& e) {
        forms::showError(nullptr,
                         forms::messageOf(e) + QStringLiteral("\n\nZelvanta cannot start."));
        return 1;
    }
    if (hooks.ready)
        hooks.ready();
    const int status = app.exec();
    // Windows go before the library they call.
    forms::clearRegistry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
