// The terminal's attribute byte and its fixed 16-colour palette. Bits 0-3 of
// an attribute are the foreground index, bits 4-7 the background index; bit 3
// makes the foreground bright and bit 7 the background. Site colour lists and
// site buttons use the same layout.
#pragma once

struct TerminalRGB {
    unsigned char red, green, blue;
};

extern const TerminalRGB TerminalPalette[16];

inline int AttributeForeground(unsigned char attribute) { return attribute & 0x0F; }
inline int AttributeBackground(unsigned char attribute) { return attribute >> 4; }
inline unsigned char MakeAttribute(int foreground, int background) {
    return static_cast<unsigned char>((foreground & 0x0F) | ((background & 0x0F) << 4));
}

enum : unsigned char {
    DefaultNormalColour = 0x07,   // light grey on black
    DefaultReverseColour = 0x70,  // black on light grey
    BlankAttribute = 0x07,
};
