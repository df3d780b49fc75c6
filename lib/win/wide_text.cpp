#include "lib/win/wide_text.h"
#include <vector>

SString WindowTextUtf8(HWND window) {
    int n = GetWindowTextLengthW(window);
    if (n <= 0) return SString();
    std::vector<wchar_t> wide(size_t(n) + 1);
    int got = GetWindowTextW(window, wide.data(), n + 1);
    std::string s = Utf8(wide.data(), size_t(got > 0 ? got : 0));
    return SString(s.c_str(), int(s.size()));
}

BOOL SetWindowTextUtf8(HWND window, const char* text) {
    return SetWindowTextW(window, WideArg(text ? text : ""));
}

int GetWindowTextUtf8(HWND window, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = 0;
    int n = GetWindowTextLengthW(window);
    if (n <= 0) return 0;
    std::vector<wchar_t> wide(size_t(n) + 1);
    int got = GetWindowTextW(window, wide.data(), n + 1);
    return int(Utf8Into(buffer, size_t(size), wide.data(), size_t(got > 0 ? got : 0)));
}

int GetDlgItemTextUtf8(HWND dialog, int id, char* buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowTextUtf8(item, buffer, size);
}

BOOL SetDlgItemTextUtf8(HWND dialog, int id, const char* text) {
    return SetDlgItemTextW(dialog, id, WideArg(text ? text : ""));
}

int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type) {
    return MessageBoxW(owner, WideArg(text), WideArg(caption), type);
}

SString WindowClassName(HWND window) {
    wchar_t name[256];
    int n = GetClassNameW(window, name, 256);
    std::string s = Utf8(name, size_t(n > 0 ? n : 0));
    return SString(s.c_str(), int(s.size()));
}

SString ModulePath(HMODULE module) {
    std::vector<wchar_t> wide(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(module, wide.data(), DWORD(wide.size()));
        if (n == 0) return SString();
        if (n < wide.size()) {
            std::string s = Utf8(wide.data(), n);
            return SString(s.c_str(), int(s.size()));
        }
        wide.resize(wide.size() * 2);
    }
}

namespace {

std::wstring WideOf(const char* text, int length) {
    if (!text) return std::wstring();
    return length < 0 ? Utf16(text) : Utf16(text, size_t(length));
}

}  // namespace

SIZE TextExtentUtf8(HDC dc, const char* text, int length) {
    SIZE s = {0, 0};
    std::wstring w = WideOf(text, length);
    GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &s);
    return s;
}

BOOL TextOutUtf8(HDC dc, int x, int y, const char* text, int length) {
    std::wstring w = WideOf(text, length);
    return TextOutW(dc, x, y, w.c_str(), int(w.size()));
}

BOOL ExtTextOutUtf8(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int length) {
    std::wstring w = WideOf(text, length);
    return ExtTextOutW(dc, x, y, options, rect, w.c_str(), UINT(w.size()), nullptr);
}

int DrawTextUtf8(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    std::wstring w = WideOf(text, length);
    return DrawTextW(dc, w.c_str(), int(w.size()), rect, format);
}

int Utf8Prefix(const char* text, int length) {
    int n = length;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
    return n;
}

LRESULT SendTextMessage(HWND window, UINT message, WPARAM wParam, const char* text) {
    return SendMessageW(window, message, wParam, LPARAM(WideArg(text ? text : "").Get()));
}

SString ListBoxItemText(HWND list, int index) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR || length <= 0) return SString();
    std::vector<wchar_t> wide(size_t(length) + 1);
    LRESULT got = SendMessageW(list, LB_GETTEXT, WPARAM(index), LPARAM(wide.data()));
    if (got == LB_ERR) return SString();
    std::string s = Utf8(wide.data(), size_t(got));
    return SString(s.c_str(), int(s.size()));
}
