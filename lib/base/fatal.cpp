/*
 * Lets an installed hook see the message first, then hands it to PlatformFatal.
 */
#include "lib/base/fatal.h"

static FatalHook fatalHook = nullptr;

FatalHook SetFatalHook(FatalHook hook) {
    FatalHook old = fatalHook;
    fatalHook = hook;
    return old;
}

void Fatal(const char* message) {
    if (fatalHook) fatalHook(message);
    PlatformFatal(message);
}
