// The terminal's font when the user has chosen none: a modern fixed-pitch
// face where the system has one, else the classic "Terminal" font.
#pragma once

// Whether a font face of that name is installed.
typedef bool (*TerminalFaceInstalled)(void* context, const char* face);

// The font description ("Fonts" form) of the default terminal font:
// Consolas, then Lucida Console (both asked for in the OEM character set,
// which they carry, so line-drawing bytes show as lines), then "-12
// Terminal".
const char* DefaultTerminalFont(TerminalFaceInstalled installed, void* context);

// The glyph index of a code point in a TrueType or OpenType 'cmap' table
// (the whole table as the font holds it), from its segmented-coverage
// subtable (format 12, the one that reaches past the Basic Multilingual
// Plane); 0 where the table has none or is cut short. The view draws
// supplementary-plane characters (emoji) by these indices: the system's
// character calls under Wine take a surrogate pair as two characters.
unsigned CmapGlyph(const unsigned char* table, unsigned size, char32_t code);
