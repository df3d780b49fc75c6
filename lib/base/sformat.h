// printf-style formatting with the conversions the program uses: %s %c %d %i
// %u %x %X %o %p %%, the flags '-', '0', '+', ' ', '#', a width and a precision
// (digits or '*'), and the size prefixes h, l, ll and I64. No floating point.
#pragma once
#include <stdarg.h>

// Formats into out[0 .. size-1], never writing past it, always terminated
// when size > 0. Returns the full length the result would have.
int FormatText(char* out, int size, const char* format, va_list args);

// The shared 1024-character line of Format and Printf: formats into line and
// returns the length; a result of 1024 characters or more is fatal
// ("Format line too long") before anything is written past the line.
enum { FormatLineSize = 1024 };
int FormatLine(char (&line)[FormatLineSize], const char* format, va_list args);
