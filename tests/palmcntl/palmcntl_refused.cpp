// One process meets a folder it cannot write to, then, once the folder is writable again, writes
// another conduit. Usage: palmcntl_refused; prints "refused" after the first write failed and
// waits for a line on stdin before the second. Exit 0 when the first failed and the second worked.
#include "platform/palmcntl/palmcntl.h"
#include "settings/hotsync.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    palmcntl::PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    std::int32_t memo = packCreatorId("memo");
    std::int32_t todo = packCreatorId("todo");
    try {
        WritePermanent(*lib.userData, memo, SyncAction::Synchronize);
        std::fprintf(stderr, "palmcntl_refused: the first write went through\n");
        return 1;
    } catch (const HotSyncError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    std::printf("refused\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    try {
        WritePermanent(*lib.userData, todo, SyncAction::DoNothing);
    } catch (const HotSyncError& e) {
        std::fprintf(stderr, "palmcntl_refused: %s\n", e.what());
        return 1;
    }
    return 0;
}
