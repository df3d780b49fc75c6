// Entry names of an archive: decoding to UTF-8, the safe relative path an
// entry may be written to, and the pattern of names to extract.
#pragma once
#include <string>

// Bytes of a name stored in code page 437 (the classic DOS encoding of
// archive names) as UTF-8.
std::string Cp437ToUtf8(const char* name, size_t length);

// Bytes of a name in the system's OEM code page (437 where the system has
// no other, as natively) as UTF-8: what the format says an unflagged name
// is written in. A byte sequence that is no character there becomes U+FFFD.
std::string OemToUtf8(const char* name, size_t length);

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates).
bool IsValidUtf8(const char* text, size_t length);

// Sets path to where below the destination an entry may be written, with
// "/" between its parts ("" is the destination itself), and returns true;
// returns false when the name must not be written at all: an
// absolute name, a drive letter or any ":" (a Windows stream), a device
// name (CON, NUL, COM1, ...), a part of only dots and spaces other than
// "." and "..", a NUL or control byte, or ".." parts that climb above the
// destination. "\" counts as a separator, "." and empty parts vanish and
// ".." is resolved within the name, so "a/../b" is "b".
bool SafeRelativePath(const std::string& name, std::string* path);

// Whether name matches pattern: "*" (any run, "/" included) and "?" (one
// byte), letters compared without case. A null or empty pattern, "*" and
// "*.*" match every name.
bool MatchesPattern(const char* pattern, const std::string& name);
