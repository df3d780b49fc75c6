/*
 * Prints the message and leaves through _Exit, skipping exit handlers.
 */
#include "lib/base/fatal.h"
#include <stdio.h>
#include <stdlib.h>

void PlatformFatal(const char* message) {
    fprintf(stderr, "Zavirev: %s\n", message);
    fflush(stderr);
    _Exit(0);
}
