// The system's code pages: how bytes in a single- or double-byte set become
// Unicode and back (MultiByteToWideChar / WideCharToMultiByte on Windows,
// iconv elsewhere), a character at a time or a whole text into UTF-8. The
// terminal's character sets and the FTP client's file names both use it.
#pragma once
#include <string>

// One code page of the system, a character at a time.
class CodePageConverter {
public:
    // Null when the system has no such code page (and for UTF-8, which
    // needs no converter).
    static CodePageConverter* Open(int codePage);
    virtual ~CodePageConverter() = default;
    // The UTF-16 of the bytes of one character: the number of units
    // written to out (at most 2), 0 when the bytes are only the start of a
    // character, -1 when they are not one.
    virtual int DecodeChar(const unsigned char* bytes, int n, char16_t* out) = 0;
    // The bytes of one character given as UTF-16 (at most 8 written), 0
    // when the code page cannot hold it.
    virtual int EncodeChar(const char16_t* units, int n, char* out) = 0;
};

// The system's ANSI and OEM code pages (1252 and 437 where it has none).
int SystemAnsiCodePage();
int SystemOemCodePage();

// Code page 437 as the PC's screen shows it: its pictures for the control
// codes (0x00 shows nothing and is 0), ASCII, the house at 0x7F, and the
// upper half (accented letters, box drawing, Greek and mathematics).
extern const char16_t Cp437Glyphs[256];

// Appends a code point as UTF-8 (a surrogate or a value past U+10FFFF as
// U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// Whole texts. Each returns false when the text did not survive as it
// stood; nothing is guessed into another character.
// UTF-8 as it is where well formed; a malformed sequence (a stray byte, an
// overlong form, a surrogate, a cut character) becomes U+FFFD.
bool CleanUtf8(const std::string& text, std::string* utf8);
// Bytes of the code page into UTF-8; a byte sequence that is no character
// there becomes U+FFFD.
bool CodePageToUtf8(CodePageConverter& page, const std::string& bytes, std::string* utf8);
// UTF-8 into the code page's bytes; false (and *bytes incomplete) when a
// character has no form there or the text is not well-formed UTF-8.
bool Utf8ToCodePage(CodePageConverter& page, const std::string& utf8, std::string* bytes);
