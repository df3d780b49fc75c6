// Reading one value of an INI file the way the Windows profile functions
// (GetPrivateProfileString) read it: sections "[name]", lines "key=value",
// names compared without regard to case, white space around keys and values
// dropped, one pair of matching quotes around a value removed. Lines may end
// in CR LF, LF or CR. Used for the settings fallback on platforms without
// those functions and for Internet shortcut files on every platform.
#pragma once
#include <stddef.h>

enum IniResult {
    IniNoFile = -1,   // the file could not be read (def was copied)
    IniDefault = 0,   // no such section or key (def was copied)
    IniFound = 1,     // the key's value was copied
};

// Copies the value of key in section, or def (without its trailing spaces),
// into buffer: at most size-1 characters, always terminated when size > 0.
IniResult ReadIniText(const char* data, size_t length, const char* section, const char* key,
                      const char* def, char* buffer, int size);

// The same for a file on disk; files over 16 MB are not read.
IniResult ReadIniFile(const char* path, const char* section, const char* key, const char* def,
                      char* buffer, int size);
