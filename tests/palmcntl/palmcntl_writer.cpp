// Writes through one long-lived PalmCntlLibrary, as a window does, while another process writes
// too. Usage: palmcntl_writer VALUE CREATOR... (both actions of each conduit := VALUE, in order).
#include "hotsync.h"
#include "hotsync_error.h"
#include "palmcntl.h"
#include "roster.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace zelvanta;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: palmcntl_writer VALUE CREATOR...\n");
        return 2;
    }
    bool ok = false;
    const int value = args[0].toInt(&ok);
    if (!ok)
        return 2;
    palmcntl::PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    try {
        std::int32_t userId = UserIdAt(*lib.userManager, 0);
        SelectUser(*lib.userData, userId);
        for (const QString& creator : args.mid(1)) {
            std::int32_t id = packCreatorId(creator.toStdString());
            // Read first, as a window does: the library's cache then holds this process's view.
            ReadPermanent(*lib.userData, id);
            WritePermanent(*lib.userData, id, SyncAction(value));
            WriteNextSync(*lib.userData, id, SyncAction(value));
        }
    } catch (const HotSyncError& e) {
        std::fprintf(stderr, "palmcntl_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
