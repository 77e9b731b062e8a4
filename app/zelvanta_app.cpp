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

int zelvantaMain(int argc, char** argv, const StartupHooks& hooks)
{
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

    SingleInstance instance(library.store().path());
    if (instance.askRunningToShow())
        return 0;

    forms::registerWindow(QStringLiteral("Simple"), [&library] { return new Simple(library); });
    registerDetailWindows(library);

    try {
        forms::load(QStringLiteral("Simple"));
    } catch (const zelvanta::HotSyncError& e) {
        forms::showError(nullptr,
                         forms::messageOf(e) + QStringLiteral("\n\nZelvanta cannot start."));
        return 1;
    }
    instance.listen([] {
        if (auto* simple = forms::find<Simple>(QStringLiteral("Simple")))
            forms::guarded(nullptr, [simple] { simple->showFromTray(); });
    });
    if (hooks.ready)
        hooks.ready();
    const int status = app.exec();
    // Windows go before the library they call.
    forms::clearRegistry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
