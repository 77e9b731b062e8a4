/*
 * Hands the whole start-up to zelvantaMain and exits with its status.
 */
#include "app/zelvanta_app.h"

int main(int argc, char** argv)
{
    return zelvanta::app::zelvantaMain(argc, argv);
}
