// The "UnixBar" section through GetPrivateProfileStringA and
// WritePrivateProfileStringA, with 4096-byte buffers for the key list and
// for each value.
#include "app/unixbar/unixbar_store_win32.h"
#include <windows.h>

static const char Section[] = "UnixBar";
enum { ProfileBufferSize = 4096 };

ProfileUnixBarStore::ProfileUnixBarStore(const char* file) : file(file) {}

void ProfileUnixBarStore::Keys(SArray<SString>& keys) {
    char buffer[ProfileBufferSize];
    DWORD n = GetPrivateProfileStringA(Section, nullptr, "", buffer, sizeof buffer, file);
    // The list is NUL-separated and ends in two NULs; a list cut by the
    // buffer ends in a half name, which is dropped.
    if (n >= sizeof buffer - 2) {
        while (n > 0 && buffer[n - 1]) n--;
    }
    // The count says where the list ends: a line "=value" gives an empty
    // name inside it, which must not hide the keys after it.
    for (DWORD i = 0; i < n;) {
        const char* name = buffer + i;
        DWORD length = DWORD(lstrlenA(name));
        if (length > 0) keys.Add(SString(name));
        i += length + 1;
    }
}

SString ProfileUnixBarStore::Read(const char* key) {
    char buffer[ProfileBufferSize];
    GetPrivateProfileStringA(Section, key, "", buffer, sizeof buffer, file);
    return SString(buffer);
}

void ProfileUnixBarStore::Write(const char* key, const char* value) {
    WritePrivateProfileStringA(Section, key, value, file);
}

void ProfileUnixBarStore::Delete(const char* key) { WritePrivateProfileStringA(Section, key, nullptr, file); }

void ProfileUnixBarStore::Clear() { WritePrivateProfileStringA(Section, nullptr, nullptr, file); }

ProfileUnixBarStore& DefaultUnixBarStore() {
    static ProfileUnixBarStore store;
    return store;
}
