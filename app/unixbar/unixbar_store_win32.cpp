// The "UnixBar" section through GetPrivateProfileStringW and
// WritePrivateProfileStringW, with 4096-character buffers for the key list
// and for each value. Before a write the file is readied to keep Unicode
// (lib/settings/profile_file_win32.h): an earlier version's ANSI file is
// rewritten in UTF-16 with its byte-order mark, nothing in it lost.
#include "app/unixbar/unixbar_store_win32.h"
#include <windows.h>
#include <string>
#include "lib/base/utf16_win32.h"
#include "lib/settings/profile_file_win32.h"

static const wchar_t Section[] = L"UnixBar";
enum { ProfileBufferSize = 4096 };

ProfileUnixBarStore::ProfileUnixBarStore(const char* file) : file(file) {}

static SString FromWide(const wchar_t* text, size_t length) {
    std::string s = Utf8(text, length);
    return SString(s.c_str(), int(s.size()));
}

void ProfileUnixBarStore::Keys(SArray<SString>& keys) {
    wchar_t buffer[ProfileBufferSize];
    DWORD n = GetPrivateProfileStringW(Section, nullptr, L"", buffer, ProfileBufferSize, WideArg(file));
    // The list is NUL-separated and ends in two NULs; a list cut by the
    // buffer ends in a half name, which is dropped.
    if (n >= ProfileBufferSize - 2) {
        while (n > 0 && buffer[n - 1]) n--;
    }
    // The count says where the list ends: a line "=value" gives an empty
    // name inside it, which must not hide the keys after it.
    for (DWORD i = 0; i < n;) {
        const wchar_t* name = buffer + i;
        DWORD length = DWORD(wcslen(name));
        if (length > 0) keys.Add(FromWide(name, length));
        i += length + 1;
    }
}

SString ProfileUnixBarStore::Read(const char* key) {
    wchar_t buffer[ProfileBufferSize];
    DWORD n = GetPrivateProfileStringW(Section, WideArg(key), L"", buffer, ProfileBufferSize, WideArg(file));
    return FromWide(buffer, n);
}

void ProfileUnixBarStore::Write(const char* key, const char* value) {
    PrepareUnicodeProfile(file);
    WritePrivateProfileStringW(Section, WideArg(key), WideArg(value), WideArg(file));
}

void ProfileUnixBarStore::Delete(const char* key) {
    PrepareUnicodeProfile(file);
    WritePrivateProfileStringW(Section, WideArg(key), nullptr, WideArg(file));
}

void ProfileUnixBarStore::Clear() {
    PrepareUnicodeProfile(file);
    WritePrivateProfileStringW(Section, nullptr, nullptr, WideArg(file));
}

ProfileUnixBarStore& DefaultUnixBarStore() {
    static ProfileUnixBarStore store;
    return store;
}
