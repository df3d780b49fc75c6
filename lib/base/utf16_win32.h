// UTF-8 inside, UTF-16 at Windows' door: the conversions between the
// program's text (UTF-8) and the system's wide-character calls. The settings
// back-end, lib/win's window helpers and the Windows modules convert here
// (scripts/check-portable keeps the system's ANSI calls out of the program).
#pragma once
#include <stddef.h>
#include <string>

// UTF-8 to UTF-16 (null gives empty); a byte that is not UTF-8 becomes
// U+FFFD rather than being dropped.
std::wstring Utf16(const char* utf8);
std::wstring Utf16(const char* utf8, size_t length);
inline std::wstring Utf16(const std::string& utf8) { return Utf16(utf8.data(), utf8.size()); }

// UTF-16 to UTF-8 (null gives empty); a lone surrogate becomes U+FFFD.
std::string Utf8(const wchar_t* wide);
std::string Utf8(const wchar_t* wide, size_t length);
inline std::string Utf8(const std::wstring& wide) { return Utf8(wide.data(), wide.size()); }

// Bytes in a code page (0: the system's ANSI code page) to UTF-8.
std::string CodePageToUtf8(const char* bytes, size_t length, unsigned codePage = 0);

// True when text is valid UTF-8 (ASCII is).
bool IsUtf8(const char* text, size_t length);

// The UTF-8 form of a wide text written into buffer (size bytes with the
// terminating NUL), cut before a character that does not fit whole. Returns
// the bytes written without the NUL.
size_t Utf8Into(char* buffer, size_t size, const wchar_t* wide, size_t length = size_t(-1));

// A wide copy of a text for one call's argument, living as long as the
// full expression: SetWindowTextW(w, WideArg(title)). Null stays null, and
// a resource or atom number (MAKEINTRESOURCE, MAKEINTATOM) passes through.
class WideArg {
public:
    WideArg(const char* utf8);
    WideArg(const std::string& utf8);
    WideArg(const WideArg&) = delete;
    WideArg& operator=(const WideArg&) = delete;
    operator const wchar_t*() const { return Get(); }
    const wchar_t* Get() const { return number ? number : null ? nullptr : longText.empty() ? shortText : longText.c_str(); }
    // For structures whose text member is not const (LVITEMW::pszText).
    wchar_t* Writable() { return const_cast<wchar_t*>(Get()); }

private:
    void Set(const char* utf8, size_t length);
    // A text of up to ShortLength characters needs no heap (the settings
    // store is read where large allocations may fail).
    enum { ShortLength = 260 };
    wchar_t shortText[ShortLength + 1];
    std::wstring longText;
    const wchar_t* number;
    bool null;
};

// A host name as the resolver takes it: an ASCII name as it is, an
// internationalized one (UTF-8) in its ASCII form ("xn--...") made by the
// system's IdnToAscii. A name the system refuses, or a system without the
// function, leaves the name as it is (its lookup then fails as before).
std::string AsciiHostName(const char* utf8);

// UTF-8 to a code page (0: the system's ANSI code page), for the few
// interfaces that take nothing else; false when a character has no form
// there (out then holds the lossy form).
bool Utf8ToCodePage(const char* utf8, std::string* out, unsigned codePage = 0);

// The length in bytes of the UTF-8 form of a wide text.
size_t Utf8Length(const wchar_t* wide, size_t length);
