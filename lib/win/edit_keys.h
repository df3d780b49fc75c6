// The editing keys users expect in every one-line text field and path box,
// apart from any window: where Ctrl+Backspace deletes back to.
#pragma once
#include <stddef.h>

// The start of the word before caret in text (UTF-16, length characters):
// the spaces before the caret, then a run of separators (path and URL
// marks such as "\", "/", ".", ":"), then a run of letters and digits.
// Ctrl+Backspace deletes from there to the caret.
size_t EditWordStart(const char16_t* text, size_t length, size_t caret);
