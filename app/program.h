// The running program, composed once: the HotSync control library, the notification area, the
// windows, and the single-instance guard that brings them forward. Members are declared in the
// order they are made, so they go in the reverse: windows first, then what they use.
#pragma once

#include "platform/forms/registry.h"
#include "platform/instance/single_instance.h"
#include "platform/session/termination.h"
#include "quick/traydec.h"
#include "settings/dispatch.h"

#include <memory>

namespace zelvanta::app
{

class Program
{
public:
    // With the QApplication made and the guard taken: opens the library and declares the
    // windows. Nothing is loaded yet. `atLogin`: started by the desktop session.
    Program(instance::SingleInstance& guard, bool atLogin);

    // Loads the quick window (the roster load, the tray icon). Where the configuration cannot be
    // read, the user is told, and the event loop ends with status 1 once the message is answered
    // (with 0 when the session asks the program to end first).
    void start();

private:
    instance::SingleInstance& m_guard;
    std::unique_ptr<settings::Library> m_library;
    // The notification area, followed for the whole run; the quick window's icon lives there.
    quick::TrayDec::Shell m_shell;
    forms::Registry m_windows;
    session::TerminationRequests m_termination;
};

} // namespace zelvanta::app
