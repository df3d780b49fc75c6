/*
 * Edits and compares byte strings in place, without allocating. The pieces from SplitString point
 * into the caller's buffer and live as long as it does.
 */
#include "lib/base/text.h"
#include <string.h>

int SplitString(char* text, char separator, char** pieces, int max) {
    if (max <= 0 || !text) return 0;
    int count = 0;
    char* start = text;
    for (;;) {
        pieces[count++] = start;
        if (count == max) break;
        char* sep = strchr(start, separator);
        // A zero separator would match the terminator itself, and the next search would start
        // beyond the text.
        if (!sep || separator == 0) break;
        *sep = 0;
        start = sep + 1;
    }
    return count;
}

int CompressSpaces(char* text) {
    if (!text) return 0;
    const unsigned char* in = reinterpret_cast<unsigned char*>(text);
    char* out = text;
    bool pending = false;  // white space seen since the last word
    for (; *in; in++) {
        if (*in <= 32) {
            // Stays false until a word has been written, which drops leading space; trailing space
            // is dropped because no later word writes it out.
            pending = out != text;
            continue;
        }
        if (pending) *out++ = ' ';
        pending = false;
        *out++ = char(*in);
    }
    *out = 0;
    return int(out - text);
}

bool EqualNoCase(const char* a, const char* b) {
    for (;; a++, b++) {
        int x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
        if (!x) return true;
    }
}
