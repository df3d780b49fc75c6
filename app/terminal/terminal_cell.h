// A cell of the Unicode grid: one character (with up to two combining marks
// after it), its colours and its attributes. A character two cells wide
// has CellWide in its left cell; the right cell is a continuation (code 0).
#pragma once
#include <stdint.h>

// A colour: the default colour of the text or background, one of the 256
// indexed colours (the first 16 are the 16-colour palette), or 24-bit RGB.
typedef uint32_t TermColor;
enum : uint32_t {
    ColorDefault = 0,
    ColorIndexed = 0x01000000,  // | index 0..255
    ColorRGB = 0x02000000,      // | 0xRRGGBB
    ColorKindMask = 0xFF000000,
};
inline TermColor IndexedColor(int index) { return ColorIndexed | uint32_t(index & 0xFF); }
inline TermColor RGBColor(int r, int g, int b) {
    return ColorRGB | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

enum : uint16_t {
    CellBold = 1 << 0,
    CellDim = 1 << 1,
    CellItalic = 1 << 2,
    CellUnderline = 1 << 3,
    CellBlink = 1 << 4,
    CellInverse = 1 << 5,
    CellInvisible = 1 << 6,
    CellStrike = 1 << 7,
    CellDoubleUnderline = 1 << 8,
    CellWide = 1 << 15,  // the left half of a wide character
};

// What a cell is drawn with.
struct TermAttr {
    TermColor foreground = ColorDefault, background = ColorDefault;
    uint16_t flags = 0;
    bool operator==(const TermAttr& o) const {
        return foreground == o.foreground && background == o.background && flags == o.flags;
    }
    bool operator!=(const TermAttr& o) const { return !(*this == o); }
};

struct TermCell {
    char32_t code = ' ';         // 0: the right half of a wide character
    char32_t marks[2] = {0, 0};  // combining marks, 0 where none
    TermColor foreground = ColorDefault, background = ColorDefault;
    uint16_t flags = 0;
    uint16_t unused = 0;

    bool IsContinuation() const { return code == 0; }
    bool IsWide() const { return (flags & CellWide) != 0; }
    bool operator==(const TermCell& o) const {
        return code == o.code && marks[0] == o.marks[0] && marks[1] == o.marks[1] && foreground == o.foreground &&
               background == o.background && flags == o.flags;
    }
    bool operator!=(const TermCell& o) const { return !(*this == o); }
};

// The 16-colour attribute byte as cell colours (palette indexes).
inline TermAttr AttrOfByte(unsigned char attribute) {
    TermAttr a;
    a.foreground = IndexedColor(attribute & 0x0F);
    a.background = IndexedColor(attribute >> 4);
    return a;
}

inline TermCell BlankCell(const TermAttr& a) {
    TermCell c;
    c.foreground = a.foreground;
    c.background = a.background;
    c.flags = uint16_t(a.flags & ~CellWide);
    return c;
}
