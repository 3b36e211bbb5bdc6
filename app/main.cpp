/*
 * Passes the command line to STARTUP_Run and returns its result.
 */
#include "startup.h"

int main(int argc, char** argv) { return STARTUP_Run(argc, argv); }
