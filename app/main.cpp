#include "zelvanta_app.h"

int main(int argc, char** argv)
{
    return zelvantaMain(argc, argv);
}
