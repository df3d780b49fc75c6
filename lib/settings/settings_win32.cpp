// The settings store in the registry, with "Zavirev.ini" in the Windows
// directory as the fallback.
#include "lib/settings/settings_platform.h"
#include <windows.h>
#include <string.h>

namespace settingsplatform {

namespace {

HKEY Root(int perUser) {
    return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

HKEY OpenKey(int perUser, const char* key, REGSAM access) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(Root(perUser), key, 0, access, &h) != ERROR_SUCCESS) return nullptr;
    return h;
}

HKEY CreateKey(int perUser, const char* key) {
    HKEY h = nullptr;
    if (RegCreateKeyExA(Root(perUser), key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return h;
}

int TypeOf(DWORD t) {
    if (t == REG_SZ) return TextValue;
    if (t == REG_DWORD) return NumberValue;
    return OtherValue;
}

}  // namespace

QueryResult Query(int perUser, const char* key, const char* name, char* buffer, int size, int* type) {
    HKEY h = OpenKey(perUser, key, KEY_QUERY_VALUE);
    if (!h) return QueryMissing;
    DWORD t = 0, n = DWORD(size);
    LONG r = RegQueryValueExA(h, name, nullptr, &t, reinterpret_cast<BYTE*>(buffer), &n);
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
        // A text stored without its NUL still ends inside the buffer.
        if (n >= DWORD(size) && (n == 0 || buffer[n - 1] != 0)) return QueryTooBig;
        buffer[n < DWORD(size) ? n : n - 1] = 0;
    }
    return QueryOk;
}

void WriteText(int perUser, const char* key, const char* name, const char* text) {
    HKEY h = CreateKey(perUser, key);
    if (!h) return;
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
    RegCloseKey(h);
}

void WriteNumber(int perUser, const char* key, const char* name, unsigned value) {
    HKEY h = CreateKey(perUser, key);
    if (!h) return;
    DWORD v = value;
    RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(h);
}

void DeleteValue(int perUser, const char* key, const char* name) {
    HKEY h = OpenKey(perUser, key, KEY_SET_VALUE);
    if (!h) return;
    RegDeleteValueA(h, name);
    RegCloseKey(h);
}

void DeleteKey(int perUser, const char* parent, const char* sub) {
    HKEY h = OpenKey(perUser, parent, KEY_WRITE);
    if (!h) return;
    RegDeleteKeyA(h, sub);
    RegCloseKey(h);
}

int ListTextNames(int perUser, const char* key, SArray<SString>& names) {
    HKEY h = OpenKey(perUser, key, KEY_QUERY_VALUE);
    if (!h) return 0;
    // Names may be as long as the registry allows (16383 characters, each
    // up to two bytes in a double-byte code page): the buffer starts at the
    // longest name the key holds and grows when a name outgrows it.
    DWORD longest = 0;
    RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                     nullptr);
    DWORD size = (longest + 1) * 2;
    if (size < 256) size = 256;
    SString buffer;
    buffer.Spaces(int(size));
    int added = 0;
    for (DWORD i = 0;;) {
        DWORD n = size, t = 0;
        LONG r = RegEnumValueA(h, i, buffer.Writable(), &n, nullptr, &t, nullptr, nullptr);
        if (r == ERROR_MORE_DATA && size < 65536) {
            size *= 2;
            buffer.Spaces(int(size));
            continue;  // the same index again
        }
        // The end, or a key that went away meanwhile.
        if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) break;
        i++;
        if (r != ERROR_SUCCESS || t != REG_SZ) continue;  // a name past any limit, or no text
        names.Add(SString(buffer.Text(), int(n)));
        added++;
    }
    RegCloseKey(h);
    return added;
}

void ReadFallback(const char* section, const char* name, const char* def, char* buffer, int size) {
    GetPrivateProfileStringA(section, name, def, buffer, DWORD(size), "Zavirev.ini");
    buffer[size - 1] = 0;
}

void ReportProblem(const char* message) {
    OutputDebugStringA(message);
    OutputDebugStringA("\n");
}

}  // namespace settingsplatform
