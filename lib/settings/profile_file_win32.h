// INI files written through the system's profile functions, kept so that
// they hold any character: the profile functions write Unicode into a file
// that starts with the UTF-16 LE byte-order mark and the ANSI code page into
// any other.
#pragma once
#include <string>

// Where the profile functions find file: a bare name in the Windows
// directory, a path as it is. UTF-8.
std::string ProfileFilePath(const char* file);

// Readies file for a write: a missing file is created holding only the
// byte-order mark; a file without it (written by an earlier version in the
// ANSI code page, or by hand) is rewritten as UTF-16 LE with the mark, its
// text read in the ANSI code page, or as UTF-8 after a UTF-8 mark. The
// rewrite goes to a file beside it that then replaces it, so a failure
// leaves the old file whole. Returns false when the file is left as it was.
bool PrepareUnicodeProfile(const char* file);
