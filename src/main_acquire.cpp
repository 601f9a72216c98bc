/*
 * Starts the acquisition program; runAcquire's result is the exit status.
 */
#include "acquire/Acquisition.h"

int main(int argc, char** argv) {
    return runAcquire(argc, argv);
}
