// In-place operations on NUL-terminated byte strings.
#pragma once

// Cuts text at each separator byte into at most max pieces, storing a pointer
// to each in pieces; the last piece keeps the rest of the text. Separators are
// overwritten with NUL. Returns the number of pieces (0 when max <= 0).
int SplitString(char* text, char separator, char** pieces, int max);

// Removes leading and trailing white space (every byte 1..32) and turns each
// inner run into one space; returns the new length.
int CompressSpaces(char* text);

// Compares two texts with ASCII letters folded to lower case (the way the
// registry and the INI functions compare names); other bytes must be equal.
bool EqualNoCase(const char* a, const char* b);
