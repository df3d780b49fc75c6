// The store behind the settings functions: the registry on Windows
// (settings_win32.cpp), a settings file elsewhere (settings_posix.cpp).
// Keys are full paths such as "Software\Veded\Zavirev\Options"; names of
// keys and values compare without regard to case.
#pragma once
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

namespace settingsplatform {

enum ValueType { TextValue = 1, NumberValue = 4, OtherValue = 99 };

enum QueryResult {
    QueryMissing,  // no such key or value
    QueryOk,       // the value is in the buffer
    QueryTooBig,   // the value does not fit the buffer
};

// Reads a value into buffer (size bytes). A text comes with its NUL (and the
// NUL counts towards size); a number as 4 bytes, least significant first.
// *type is set for QueryOk and QueryTooBig; a value of any other type, or a
// number that is not 4 bytes long, is OtherValue.
QueryResult Query(int perUser, const char* key, const char* name, char* buffer, int size, int* type);

// Create the key (and those above it) when needed; a key that cannot be
// created or written skips the write.
void WriteText(int perUser, const char* key, const char* name, const char* text);
void WriteNumber(int perUser, const char* key, const char* name, unsigned value);

// Missing keys and values are ignored.
void DeleteValue(int perUser, const char* key, const char* name);
// Deletes sub below parent; refused while sub still has keys below it.
void DeleteKey(int perUser, const char* parent, const char* sub);

// Appends the names of the key's text values, whatever their length, in the
// store's order. Returns the number appended.
int ListTextNames(int perUser, const char* key, SArray<SString>& names);

// The read-only fallback: the value of name in section of "Zavirev.ini",
// as the platform's profile functions read it, or def; at most size-1
// characters, always terminated.
void ReadFallback(const char* section, const char* name, const char* def, char* buffer, int size);

// Where a setting that could not be kept whole is reported when the program
// set no hook: the standard error stream, or the debugger's output.
void ReportProblem(const char* message);

}  // namespace settingsplatform
