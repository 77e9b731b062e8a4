// The whole start-up of Zelvanta, so that the program and the start-up benchmark run the same code.
#pragma once

namespace zelvanta::app
{

int zelvantaMain(int argc, char** argv);

} // namespace zelvanta::app
