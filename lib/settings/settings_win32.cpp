// The settings store in the registry, with "Zavirev.ini" in the Windows
// directory as the fallback. Keys, names and texts go through the wide
// calls: the registry keeps them in UTF-16 and the program in UTF-8. A text
// an earlier version wrote with the ANSI calls was converted from the ANSI
// code page by the registry when it was written, so it reads back whole.
#include "lib/settings/settings_platform.h"
#include <windows.h>
#include <string.h>
#include <vector>
#include "lib/base/utf16_win32.h"

namespace settingsplatform {

namespace {

// Writing below HKEY_LOCAL_MACHINE usually takes administrator rights; without them CreateKey
// returns null and the write is skipped.
HKEY Root(int perUser) {
    return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

HKEY OpenKey(int perUser, const char* key, REGSAM access) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(Root(perUser), WideArg(key), 0, access, &h) != ERROR_SUCCESS) return nullptr;
    return h;
}

HKEY CreateKey(int perUser, const char* key) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(Root(perUser), WideArg(key), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return h;
}

// Expandable, multi-line and binary values all end up as OtherValue; Query hands out their bytes
// without adding a terminator.
int TypeOf(DWORD t) {
    if (t == REG_SZ) return TextValue;
    if (t == REG_DWORD) return NumberValue;
    return OtherValue;
}

}  // namespace

QueryResult Query(int perUser, const char* key, const char* name, char* buffer, int size, int* type) {
    HKEY h = OpenKey(perUser, key, KEY_QUERY_VALUE);
    if (!h) return QueryMissing;
    // A text of size UTF-8 bytes has at most size UTF-16 units; its UTF-8
    // form is measured after the conversion.
    // On the stack for the sizes the store asks for: reads must work where
    // large allocations fail.
    wchar_t local[1025];
    std::vector<wchar_t> heap;
    wchar_t* wide = local;
    if (size > 1024) {
        heap.resize(size_t(size) + 1);
        wide = heap.data();
    }
    DWORD t = 0, n = DWORD(size) * sizeof(wchar_t);
    LONG r = RegQueryValueExW(h, WideArg(name), nullptr, &t, reinterpret_cast<BYTE*>(wide), &n);
    RegCloseKey(h);
    if (r == ERROR_MORE_DATA) {
        *type = TypeOf(t);
        return QueryTooBig;
    }
    if (r != ERROR_SUCCESS) return QueryMissing;
    // A number of another length (written by hand or by another program) is
    // no number of ours.
    *type = t == REG_DWORD && n != 4 ? OtherValue : TypeOf(t);
    if (t == REG_SZ) {
        // A text stored without its NUL (or of an odd length) still ends
        // where its bytes end; its UTF-8 form and NUL must fit the buffer.
        size_t units = n / sizeof(wchar_t);
        wide[units] = 0;
        units = wcslen(wide);
        if (units == 0) {
            buffer[0] = 0;
            return QueryOk;
        }
        size_t bytes = Utf8Length(wide, units);
        if (bytes == 0 || bytes >= size_t(size)) return QueryTooBig;
        Utf8Into(buffer, size_t(size), wide, units);
    } else {
        memcpy(buffer, wide, n < DWORD(size) ? n : DWORD(size));
    }
    return QueryOk;
}

void WriteText(int perUser, const char* key, const char* name, const char* text) {
    HKEY h = CreateKey(perUser, key);
    if (!h) return;
    std::wstring wide = Utf16(text);
    RegSetValueExW(h, WideArg(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

void WriteNumber(int perUser, const char* key, const char* name, unsigned value) {
    HKEY h = CreateKey(perUser, key);
    if (!h) return;
    DWORD v = value;
    RegSetValueExW(h, WideArg(name), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(h);
}

void DeleteValue(int perUser, const char* key, const char* name) {
    HKEY h = OpenKey(perUser, key, KEY_SET_VALUE);
    if (!h) return;
    RegDeleteValueW(h, WideArg(name));
    RegCloseKey(h);
}

void DeleteKey(int perUser, const char* parent, const char* sub) {
    HKEY h = OpenKey(perUser, parent, KEY_WRITE);
    if (!h) return;
    RegDeleteKeyW(h, WideArg(sub));
    RegCloseKey(h);
}

int ListTextNames(int perUser, const char* key, SArray<SString>& names) {
    HKEY h = OpenKey(perUser, key, KEY_QUERY_VALUE);
    if (!h) return 0;
    // Names may be as long as the registry allows (16383 characters): the
    // buffer starts at the longest name the key holds and grows when a name
    // outgrows it.
    DWORD longest = 0;
    RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                     nullptr);
    DWORD size = (longest + 1) * 2;
    if (size < 256) size = 256;
    std::vector<wchar_t> buffer(size);
    int added = 0;
    for (DWORD i = 0;;) {
        DWORD n = size, t = 0;
        LONG r = RegEnumValueW(h, i, buffer.data(), &n, nullptr, &t, nullptr, nullptr);
        if (r == ERROR_MORE_DATA && size < 65536) {
            size *= 2;
            buffer.assign(size, L'\0');
            continue;  // the same index again
        }
        // The end, or a key that went away meanwhile.
        if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) break;
        i++;
        if (r != ERROR_SUCCESS || t != REG_SZ) continue;  // a name past any limit, or no text
        std::string name = Utf8(buffer.data(), n);
        names.Add(SString(name.c_str(), int(name.size())));
        added++;
    }
    RegCloseKey(h);
    return added;
}

void ReadFallback(const char* section, const char* name, const char* def, char* buffer, int size) {
    // The profile functions read a file without a byte-order mark in the ANSI
    // code page and one with a mark in UTF-16 (or UTF-8).
    wchar_t local[1025];
    std::vector<wchar_t> heap;
    wchar_t* wide = local;
    if (size > 1024) {
        heap.resize(size_t(size) + 1);
        wide = heap.data();
    }
    DWORD n = GetPrivateProfileStringW(WideArg(section), WideArg(name), WideArg(def), wide, DWORD(size),
                                       L"Zavirev.ini");
    Utf8Into(buffer, size_t(size), wide, n);
}

void ReportProblem(const char* message) {
    OutputDebugStringW(WideArg(message));
    OutputDebugStringW(L"\n");
}

}  // namespace settingsplatform
