// Assertions for programming errors: they name the source (a module tag such
// as WINOBJ or SOCKET) and a line, and end the program through Fatal with
// "Assertion failed: <expression>, file <source>, line <line>".
#pragma once

[[noreturn]] void AssertionFailed(const char* expression, const char* source, int line);

#define S_ASSERT(condition, text, source, line) \
    ((condition) ? (void)0 : AssertionFailed(text, source, line))
