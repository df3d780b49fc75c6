#include "lib/base/utf16_win32.h"
#include <windows.h>
#include <string.h>

std::wstring Utf16(const char* utf8) {
    return utf8 ? Utf16(utf8, strlen(utf8)) : std::wstring();
}

std::wstring Utf16(const char* utf8, size_t length) {
    if (!utf8 || length == 0) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, int(length), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, int(length), &wide[0], n);
    return wide;
}

std::string Utf8(const wchar_t* wide) {
    return wide ? Utf8(wide, wcslen(wide)) : std::string();
}

std::string Utf8(const wchar_t* wide, size_t length) {
    if (!wide || length == 0) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, int(length), &s[0], n, nullptr, nullptr);
    return s;
}

std::string CodePageToUtf8(const char* bytes, size_t length, unsigned codePage) {
    if (!bytes || length == 0) return std::string();
    UINT cp = codePage ? codePage : CP_ACP;
    int n = MultiByteToWideChar(cp, 0, bytes, int(length), nullptr, 0);
    if (n <= 0) return std::string();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(cp, 0, bytes, int(length), &wide[0], n);
    return Utf8(wide);
}

bool IsUtf8(const char* text, size_t length) {
    if (length == 0) return true;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, int(length), nullptr, 0) > 0;
}

size_t Utf8Into(char* buffer, size_t size, const wchar_t* wide, size_t length) {
    if (size == 0) return 0;
    buffer[0] = 0;
    if (!wide) return 0;
    std::string s = length == size_t(-1) ? Utf8(wide) : Utf8(wide, length);
    size_t n = s.size();
    if (n > size - 1) {
        n = size - 1;
        // Back to the start of the character that does not fit.
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    }
    memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return n;
}

WideArg::WideArg(const char* utf8) : number(nullptr), null(utf8 == nullptr) {
    if (utf8 && IS_INTRESOURCE(utf8))
        number = reinterpret_cast<const wchar_t*>(utf8);
    else if (utf8)
        text = Utf16(utf8);
}

std::string AsciiHostName(const char* utf8) {
    std::string name = utf8 ? utf8 : "";
    bool ascii = true;
    for (unsigned char c : name)
        if (c >= 0x80) ascii = false;
    if (ascii) return name;
    // Windows Vista and later have it in kernel32; Windows XP in the
    // separately installed normaliz.dll.
    typedef int(WINAPI * IdnToAsciiProc)(DWORD, LPCWSTR, int, LPWSTR, int);
    IdnToAsciiProc idnToAscii = nullptr;
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        idnToAscii = reinterpret_cast<IdnToAsciiProc>(reinterpret_cast<void*>(GetProcAddress(kernel, "IdnToAscii")));
    if (!idnToAscii)
        if (HMODULE normaliz = LoadLibraryW(L"normaliz.dll"))
            idnToAscii =
                reinterpret_cast<IdnToAsciiProc>(reinterpret_cast<void*>(GetProcAddress(normaliz, "IdnToAscii")));
    if (!idnToAscii) return name;
    std::wstring wide = Utf16(name);
    wchar_t out[256];
    int n = idnToAscii(0, wide.c_str(), int(wide.size()), out, 256);
    if (n <= 0) return name;
    return Utf8(out, size_t(n));
}
