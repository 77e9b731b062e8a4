// Writes through one long-lived PalmCntlLibrary, as a window does, while other processes write
// too.
//   palmcntl_writer VALUE CREATOR...   both actions of each conduit := VALUE, in order
//   palmcntl_writer                    one command per line on stdin, one answer line each:
//     use PATH                         the library (and store) from now on: PATH
//     set CREATOR permanent|next VALUE through the library's dispatch, as a window writes
//     add CREATOR NAME | remove CREATOR
//     both CREATOR VALUE               both actions in one transaction (for the crash test)
//     hold [CREATOR VALUE]             a write transaction (setting CREATOR's next-sync action
//                                      to VALUE, or the first conduit's permanent action to what
//                                      it is), held until the next line
//     loop CREATOR                     "both" with 0, 1, 2, ... until killed; prints each value
//                                      after its commit, then pauses 2 ms (as a HotSync side's
//                                      loop of one process per write leaves room between them)
//     ok VALUE [pause]                 an OK over every conduit, as a window makes it: in one
//                                      scope of writes, both actions of each row := VALUE;
//                                      prints "at N" after every 500 rows; with "pause", prints
//                                      "half" halfway and waits for a line before going on
//   Answers: "ok" or "error: <message>".
#include "platform/palmcntl/palmcntl.h"
#include "settings/hotsync.h"
#include "settings/hotsync_error.h"
#include "settings/roster.h"
#include "tests/support/roster_steps.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

namespace
{

// Both actions of a conduit in one transaction.
void writeBoth(HotSyncStore& store, const std::string& creator, std::int32_t value)
{
    const std::int32_t id = packCreatorId(creator);
    HotSyncStore::Writes writes = store.beginWrites();
    const std::int32_t user = store.snapshot().users.front().id;
    store.setAction(user, id, ActionKind::Permanent, value);
    store.setAction(user, id, ActionKind::NextSync, value);
    writes.commit();
}

int lineMode()
{
    std::unique_ptr<PalmCntlLibrary> library = std::make_unique<PalmCntlLibrary>();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, creator, kind;
        in >> command;
        try {
            if (command == "use") {
                std::string path;
                in >> path;
                library = std::make_unique<PalmCntlLibrary>(QString::fromStdString(path));
            } else if (command == "set") {
                int value = 0;
                in >> creator >> kind >> value;
                auto lib = LibraryObjects::create(*library);
                std::int32_t user = UserIdAt(*lib.userManager, 0);
                SelectUser(*lib.userData, user);
                std::int32_t id = packCreatorId(creator);
                if (kind == "permanent")
                    WritePermanent(*lib.userData, id, SyncAction(value));
                else
                    WriteNextSync(*lib.userData, id, SyncAction(value));
            } else if (command == "add") {
                std::string name;
                in >> creator >> name;
                library->store().addConduit(QString::fromStdString(creator),
                                            QByteArray::fromStdString(name));
            } else if (command == "remove") {
                in >> creator;
                library->store().removeConduit(QString::fromStdString(creator));
            } else if (command == "both") {
                int value = 0;
                in >> creator >> value;
                writeBoth(library->store(), creator, value);
            } else if (command == "hold") {
                int value = 0;
                in >> creator >> value;
                HotSyncStore& store = library->store();
                HotSyncStore::Writes writes = store.beginWrites();
                const Snapshot& s = store.snapshot();
                const std::int32_t user = s.users.front().id;
                if (creator.empty()) {
                    // The write lock, taken by writing what is there already.
                    const StoredConduit& first = s.conduits.front();
                    store.setAction(user, first.creatorId, ActionKind::Permanent,
                                    s.action(user, first.creatorId, ActionKind::Permanent));
                } else {
                    store.setAction(user, packCreatorId(creator), ActionKind::NextSync, value);
                }
                std::printf("held\n");
                std::fflush(stdout);
                std::string rest;
                std::getline(std::cin, rest);
                writes.commit();
            } else if (command == "ok") {
                int value = 0;
                std::string pause;
                in >> value >> pause;
                auto lib = LibraryObjects::create(*library);
                std::int32_t user = UserIdAt(*lib.userManager, 0);
                SelectUser(*lib.userData, user);
                const int rows = ConduitCount(*lib.conduitManager);
                std::unique_ptr<WriteScope> scope = library->beginWrites();
                for (int i = 0; i < rows; ++i) {
                    if (pause == "pause" && i == rows / 2) {
                        std::printf("half\n");
                        std::fflush(stdout);
                        std::string rest;
                        std::getline(std::cin, rest);
                    }
                    std::int32_t id = testing::AddressConduit(lib, i);
                    WritePermanent(*lib.userData, id, SyncAction(value));
                    WriteNextSync(*lib.userData, id, SyncAction(value));
                    if ((i + 1) % 500 == 0) {
                        std::printf("at %d\n", i + 1);
                        std::fflush(stdout);
                    }
                }
                if (scope)
                    scope->commit();
            } else if (command == "loop") {
                in >> creator;
                for (int value = 0;; ++value) {
                    writeBoth(library->store(), creator, value);
                    std::printf("%d\n", value);
                    std::fflush(stdout);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            } else {
                std::printf("error: unknown command\n");
                std::fflush(stdout);
                continue;
            }
            std::printf("ok\n");
        } catch (const HotSyncError& e) {
            std::printf("error: %s\n", e.what());
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return lineMode();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: palmcntl_writer VALUE CREATOR...\n");
        return 2;
    }
    bool ok = false;
    const int value = args[0].toInt(&ok);
    if (!ok)
        return 2;
    PalmCntlLibrary library;
    auto lib = LibraryObjects::create(library);
    try {
        std::int32_t userId = UserIdAt(*lib.userManager, 0);
        SelectUser(*lib.userData, userId);
        for (const QString& creator : args.mid(1)) {
            std::int32_t id = packCreatorId(creator.toStdString());
            // Read first, as a window does: the library's copy then holds this process's view.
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
