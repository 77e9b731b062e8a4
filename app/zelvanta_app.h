// The whole start-up of Zelvanta, so that the program and the start-up benchmark run the same code.
#pragma once

#include <functional>

namespace zelvanta::app
{

struct StartupHooks {
    // Runs once the quick window is loaded and the tray icon added, before the event loop.
    std::function<void()> ready;
};

int zelvantaMain(int argc, char** argv, const StartupHooks& hooks = {});

} // namespace zelvanta::app
