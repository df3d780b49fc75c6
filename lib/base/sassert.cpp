/*
 * Builds a failed assertion's message in a fixed stack buffer, whose size bounds the formatting,
 * and passes it to Fatal, which must not return.
 */
#include "lib/base/sassert.h"
#include "lib/base/fatal.h"
#include "lib/base/sformat.h"

static void Print(char* out, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatText(out, size, format, args);
    va_end(args);
}

void AssertionFailed(const char* expression, const char* source, int line) {
    char text[512];
    Print(text, sizeof text, "Assertion failed: %s, file %s, line %d", expression, source, line);
    Fatal(text);
}
