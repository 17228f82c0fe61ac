/*
 * Hands the arguments to RunVynoa and returns its exit code.
 */
#include "app/VynoaMain.h"

int main(int argc, char* argv[]) {
    return vynoa::RunVynoa(argc, argv);
}
