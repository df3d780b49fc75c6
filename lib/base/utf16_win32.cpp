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
    if (length == size_t(-1)) length = wcslen(wide);
    if (length == 0) return 0;
    // Straight into the buffer when it fits (no heap); cut otherwise.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, int(length), buffer, int(size - 1), nullptr, nullptr);
    if (n > 0) {
        buffer[n] = 0;
        return size_t(n);
    }
    std::string s = Utf8(wide, length);
    size_t m = s.size() < size - 1 ? s.size() : size - 1;
    // Back to the start of the character that does not fit.
    while (m > 0 && m < s.size() && (static_cast<unsigned char>(s[m]) & 0xC0) == 0x80) m--;
    memcpy(buffer, s.data(), m);
    buffer[m] = 0;
    return m;
}

WideArg::WideArg(const char* utf8) : number(nullptr), null(utf8 == nullptr) {
    shortText[0] = 0;
    if (utf8 && IS_INTRESOURCE(utf8))
        number = reinterpret_cast<const wchar_t*>(utf8);
    else if (utf8)
        Set(utf8, strlen(utf8));
}

WideArg::WideArg(const std::string& utf8) : number(nullptr), null(false) {
    shortText[0] = 0;
    Set(utf8.data(), utf8.size());
}

void WideArg::Set(const char* utf8, size_t length) {
    if (length == 0) return;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, int(length), shortText, ShortLength);
    if (n > 0) {
        shortText[n] = 0;
        return;
    }
    shortText[0] = 0;
    longText = Utf16(utf8, length);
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

bool Utf8ToCodePage(const char* utf8, std::string* out, unsigned codePage) {
    out->clear();
    std::wstring wide = Utf16(utf8);
    if (wide.empty()) return true;
    UINT cp = codePage ? codePage : CP_ACP;
    BOOL lossy = FALSE;
    BOOL* lossyArg = cp == CP_UTF8 || cp == CP_UTF7 ? nullptr : &lossy;
    DWORD flags = lossyArg ? WC_NO_BEST_FIT_CHARS : 0;
    int n = WideCharToMultiByte(cp, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr, lossyArg);
    if (n <= 0) return false;
    out->resize(size_t(n));
    WideCharToMultiByte(cp, flags, wide.data(), int(wide.size()), &(*out)[0], n, nullptr, lossyArg);
    return !lossy;
}

size_t Utf8Length(const wchar_t* wide, size_t length) {
    if (!wide || length == 0) return 0;
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
    return n > 0 ? size_t(n) : 0;
}
