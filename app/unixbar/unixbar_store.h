// Where the UnixBar's commands live: the section "UnixBar" of the INI file
// "Zavirev.ini", one key per button in button order, each value the command
// and the description joined by ";". UnixBarStore is that section's reader
// and writer; ProfileUnixBarStore (unixbar_store_win32.h) is the Windows
// profile-file one, and tests bring their own.
#pragma once
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

class UnixBarStore {
public:
    virtual ~UnixBarStore() {}
    // The section's keys in file order (empty when there is no section).
    virtual void Keys(SArray<SString>& keys) = 0;
    // The key's value, empty when it has none.
    virtual SString Read(const char* key) = 0;
    // Replaces the key's value, or adds the key at the section's end.
    virtual void Write(const char* key, const char* value) = 0;
    virtual void Delete(const char* key) = 0;
    // Deletes the whole section.
    virtual void Clear() = 0;
};
