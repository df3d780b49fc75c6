// Characters in the terminal: how many cells a code point takes, the UTF-8
// decoder of the host's output, UTF-8 and UTF-16 encoding, and the OEM glyph
// set (code page 437 with its pictures for the control codes) that the
// byte grid shows.
#pragma once
#include <stdint.h>
#include <string>
#include "lib/base/code_page.h"

enum CharClass {
    CharCombining = 0,  // joins the character before it
    CharNarrow = 1,
    CharWide = 2,       // East Asian wide or full-width: two cells
    CharNoCell = 3,     // format characters: take no cell and are dropped
};

// The classes of the Basic Multilingual Plane, two bits each (four code
// points to a byte, the lowest in the lowest bits), generated at build time.
extern const unsigned char BmpCharClasses[0x10000 / 4];
// The class of a code point above the Basic Multilingual Plane.
CharClass ClassOfAstralChar(char32_t c);

// The class of a code point, from the Unicode data (generated at build time).
inline CharClass ClassOfChar(char32_t c) {
    if (c < 0x10000) return CharClass((BmpCharClasses[c >> 2] >> ((c & 3) * 2)) & 3);
    return ClassOfAstralChar(c);
}

// The code point each byte of the OEM glyph set shows (0x00 shows
// nothing): code page 437's glyphs.
inline constexpr const char16_t* OemGlyphs = Cp437Glyphs;
// The OEM byte that shows the code point, or '?' when none does.
unsigned char OemByteFor(char32_t c);

const char32_t ReplacementChar = 0xFFFD;

// UTF-8 decoding that survives being cut anywhere: a sequence begun in one
// call is completed by the next. Malformed input becomes U+FFFD once per
// maximal subpart (the Unicode standard's recommended practice).
class Utf8Decoder {
public:
    // Decodes n bytes into out, which holds at least n + 1 code points;
    // returns how many were written.
    int Decode(const unsigned char* p, int n, char32_t* out);
    // Ends a sequence in progress (something else came between its bytes):
    // writes U+FFFD to out and returns 1, else returns 0.
    int Flush(char32_t* out);
    bool Pending() const { return need != 0; }
    void Reset() { need = 0; }

private:
    char32_t code = 0;
    int need = 0;                   // continuation bytes still to come
    unsigned char low = 0x80, high = 0xBF;  // the range of the next one
};

// Appends the UTF-16 form of c (U+FFFD for surrogates and values past
// U+10FFFF); AppendUtf8 (lib/base/code_page.h) gives the UTF-8 form.
void AppendUtf16(std::u16string& out, char32_t c);
// UTF-16 of well-formed UTF-8 (malformed bytes become U+FFFD).
std::u16string Utf16FromUtf8(const std::string& text);
