// Starts as Zelvanta's start-up does, as far as the single-instance guard goes, and says what it
// became. Usage: instance_probe KEY [LISTEN_AFTER_MS [WAIT_MS]]
//   primary:   prints "primary", listens after LISTEN_AFTER_MS (a slow start-up), prints
//              "listening", then "shown" for each request; ends when stdin closes
//   secondary: prints "secondary", asks the running one (waiting up to WAIT_MS), then prints
//              "answered", "no answer" or "took over", and ends
//   unguarded: prints "unguarded: <why>" and ends with status 3
#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace zelvanta;
using namespace zelvanta::instance;

namespace
{

void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int listenAfter = argc > 2 ? std::atoi(argv[2]) : 0;
    const int wait = argc > 3 ? std::atoi(argv[3]) : 5000;
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (instance.role() == SingleInstance::Role::Unguarded) {
        std::printf("unguarded: %s\n", qPrintable(instance.problem()));
        return 3;
    }
    if (instance.role() == SingleInstance::Role::Secondary) {
        say("secondary");
        const bool answered = instance.askRunningToShow(wait);
        say(answered                                           ? "answered"
            : instance.role() == SingleInstance::Role::Primary ? "took over"
                                                               : "no answer");
        return 0;
    }
    say("primary");
    QCoreApplication app(argc, argv);
    QTimer::singleShot(listenAfter, &app, [&instance] {
        if (instance.listen([] { say("shown"); }))
            say("listening");
    });
    // Read on a thread of its own: a pipe cannot be waited for in the event loop on Windows.
    std::thread([&app] {
        while (std::getchar() != EOF) {
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    return QCoreApplication::exec();
}
