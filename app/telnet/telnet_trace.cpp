/*
 * Formats trace lines and hands them to a single function pointer shared by the whole program,
 * which SetTelnetTrace exchanges.
 */
#include "app/telnet/telnet_trace.h"
#include <stdarg.h>
#include "lib/base/sstring.h"

static TelnetTraceFunction traceFunction = nullptr;

TelnetTraceFunction SetTelnetTrace(TelnetTraceFunction function) {
    TelnetTraceFunction old = traceFunction;
    traceFunction = function;
    return old;
}

bool TelnetTraceOpen() {
    return traceFunction != nullptr;
}

void TelnetTrace(const char* format, ...) {
    if (!traceFunction) return;
    SString line;
    va_list args;
    va_start(args, format);
    line.FormatV(format, args);
    va_end(args);
    // The text belongs to the local string, so a receiver that keeps it must copy it.
    traceFunction(line);
}
