#include "lib/win/edit_keys.h"

namespace {

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

// Letters and digits of any script; everything below 128 that is neither is a
// separator.
bool IsWordChar(char16_t c) {
    if (c >= 128) return c != 0xA0;
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

size_t EditWordStart(const char16_t* text, size_t length, size_t caret) {
    if (caret > length) caret = length;
    size_t i = caret;
    while (i > 0 && IsSpace(text[i - 1])) i--;
    while (i > 0 && !IsSpace(text[i - 1]) && !IsWordChar(text[i - 1])) i--;
    while (i > 0 && IsWordChar(text[i - 1])) i--;
    return i;
}
