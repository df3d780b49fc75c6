// The xterm emulation of Terminal: what xterm's control-sequence
// documentation gives each sequence, on the Unicode grid. Deferred
// auto-wrap, origin and insert modes, margins, tab stops, the alternate
// screen, SGR with 256 and 24-bit colours, the reports xterm answers, OSC
// titles and palette, mouse and focus reports, bracketed paste.
#include <stdio.h>
#include <algorithm>
#include <memory>
#include <string.h>
#include "app/terminal/terminal.h"
#include "app/terminal/terminal_keys.h"
#include "app/terminal/terminal_unicode.h"

namespace {

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The DEC special graphics set for 0x5F .. 0x7E.
const char16_t DecGraphics[32] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// xterm's colours 0-15 (ANSI order) as the palette's indexes (PC order):
// the cells' indexed colours 0-15 are the 16-colour palette.
const unsigned char AnsiToPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

TermColor XtermIndexed(int n) { return IndexedColor(n < 16 ? AnsiToPc[n] : n); }

const char* const VersionText = "Zavirev terminal";

}  // namespace

unsigned char Terminal::XtermByte() const {
    // The 16-colour attribute nearest the current one, for the byte grid.
    auto pc = [](TermColor c, int otherwise) {
        return (c & ColorKindMask) == ColorIndexed && (c & 0xFF) < 16 ? int(c & 0x0F) : otherwise;
    };
    int f = pc(xt.attr.foreground, 7), b = pc(xt.attr.background, 0);
    return static_cast<unsigned char>(f | (b << 4));
}

void Terminal::XtermBlank() {
    // Erased cells take the current background (xterm's colour erase).
    cellBlanks = true;
    cellBlankAttr = TermAttr();
    cellBlankAttr.background = xt.attr.background;
}

void Terminal::ResetPalette() {
    for (int i = 0; i < 16; i++) palette[i] = TerminalPalette[AnsiToPc[i]];
    static const unsigned char steps[6] = {0, 95, 135, 175, 215, 255};
    for (int i = 16; i < 232; i++) {
        int n = i - 16;
        palette[i] = TerminalRGB{steps[n / 36], steps[(n / 6) % 6], steps[n % 6]};
    }
    for (int i = 232; i < 256; i++) {
        unsigned char v = static_cast<unsigned char>(8 + 10 * (i - 232));
        palette[i] = TerminalRGB{v, v, v};
    }
    defaultForeground = TerminalPalette[7];
    defaultBackground = TerminalPalette[0];
    hostForeground = hostBackground = false;
}

TerminalRGB Terminal::DefaultColour(bool foreground) const {
    if (foreground ? hostForeground : hostBackground) return foreground ? defaultForeground : defaultBackground;
    return TerminalPalette[foreground ? (normalColour & 15) : (normalColour >> 4) & 15];
}

void Terminal::XtermReset(bool hard) {
    xtermParser.Reset();
    bool alt = xt.altScreen;
    XtermModes fresh;
    if (!hard) {
        // DECSTR keeps the screen, tab stops and the mouse and paste modes.
        memcpy(fresh.tabs, xt.tabs, sizeof fresh.tabs);
        fresh.altScreen = xt.altScreen;
        fresh.bracketedPaste = xt.bracketedPaste;
        fresh.mouseMode = xt.mouseMode;
        fresh.sgrMouse = xt.sgrMouse;
        fresh.focusEvents = xt.focusEvents;
        fresh.cursorShape = xt.cursorShape;
        fresh.reverseScreen = xt.reverseScreen;
    } else {
        for (int x = 8; x < 256; x += 8) fresh.tabs[x] = true;
    }
    xt = fresh;
    xtSaved[0] = xtSaved[1] = XtermSavedCursor();
    cursorKeysApplication = false;
    keypadApplication = false;
    regionTop = requestedTop = 0;
    regionBottom = requestedBottom = height - 1;
    currentAttribute = XtermByte();
    XtermBlank();
    if (hard) {
        if (alt) XtermSwitchScreen(false, false);
        otherCells.clear();
        otherChars.clear();
        otherAttributes.clear();
        ResetPalette();
        ClearRect(TermRect{0, 0, width, height}, currentAttribute);
        SetCursor(0, 0);
    }
}

void Terminal::Answer(const std::string& text) {
    if (output) output->Write(text.data(), int(text.size()));
}

namespace {

// How many of the bytes are ASCII before the first that is not (eight at
// a time).
int AsciiLength(const unsigned char* p, int n) {
    int i = 0;
    uint64_t v;
    while (i + 8 <= n && (memcpy(&v, p + i, 8), (v & 0x8080808080808080ull) == 0)) i += 8;
    while (i < n && p[i] < 0x80) i++;
    return i;
}

}  // namespace

void Terminal::XtermText(const unsigned char* p, int n) {
    char32_t decoded[257];
    // Printable ASCII is itself in UTF-8 and over OEM bytes: while no set
    // applies and no character is in progress it goes straight from the
    // bytes to the cells, and only the rest is decoded. In UTF-8 whole
    // characters go straight to the cells too, a row's run at a time.
    bool direct = !charset || charset->CharsetKind() != TerminalCharset::CodePage;
    bool utf8 = charset && charset->CharsetKind() == TerminalCharset::Utf8;
    // Only a session of one byte a character has a GR: in UTF-8 (and the
    // double-byte code pages) the upper half is parts of characters.
    bool singleByte = !charset || charset->SingleByte();
    while (n > 0) {
        int k;
        bool noSets = xt.sets[xt.shift] == 0 && !xt.singleShift && xt.rightShift < 0;
        if (direct && noSets && !(charset && charset->Pending())) {
            // Text that is all ASCII (most of it) is put as bytes; in UTF-8
            // the rest is put a row's run at a time.
            k = AsciiLength(p, n);
            if (utf8 && k < n && !xt.insertMode && width >= 2) k = XtermUtf8(p, n);
            else if (k > 0) XtermAscii(p, k);
            if (k > 0) {
                p += k;
                n -= k;
                continue;
            }
        }
        if (direct && noSets) {
            // One character (or the rest of one) for the decoder, or, over
            // OEM bytes, the bytes up to the next ASCII.
            k = 1;
            if (utf8) {
                while (k < n && p[k] >= 0x80 && p[k] < 0xC0) k++;
            } else {
                while (k < n && k < 256 && p[k] >= 0x80) k++;
            }
        } else {
            k = n < 256 ? n : 256;
        }
        int got;
        if (charset && charset->CharsetKind() != TerminalCharset::Oem) {
            got = charset->Decode(p, k, decoded);
        } else {
            for (int i = 0; i < k; i++) decoded[i] = p[i] < 0x80 ? char32_t(p[i]) : char32_t(OemGlyphs[p[i]]);
            got = k;
        }
        if (xt.sets[xt.shift] != 0 || xt.singleShift || xt.rightShift >= 0) got = XtermApplySets(singleByte ? p : nullptr, decoded, got);
        XtermPrint(decoded, got);
        p += k;
        n -= k;
    }
}

void Terminal::XtermIndex() {
    int top = regionTop, bottom = regionBottom;
    if (cursorRow == bottom) {
        XtermScroll(top, bottom, 1);
    } else if (cursorRow < height - 1) {
        SetCursor(cursorColumn, cursorRow + 1);
    }
}

void Terminal::XtermReverseIndex() {
    if (cursorRow == regionTop) XtermScroll(regionTop, regionBottom, -1);
    else if (cursorRow > 0) SetCursor(cursorColumn, cursorRow - 1);
}

void Terminal::XtermScroll(int top, int bottom, int n) {
    // Rows leaving the top of the whole main screen go to the history.
    XtermBlank();
    if (n > 0 && top == 0 && !xt.altScreen) {
        int rows = n < bottom - top + 1 ? n : bottom - top + 1;
        for (int i = 0; i < rows; i++) SaveRowToHistory(i);
    }
    ScrollRows(TermRect{0, top, width, bottom + 1}, n, XtermByte());
    if (lastRow >= top && lastRow <= bottom) {
        lastRow -= n;
        if (lastRow < top || lastRow > bottom) lastRow = -1;
    }
}

namespace {

// DEC Supplemental for 0x21 .. 0x7E (shown in GR as 0xA1 .. 0xFE): ISO
// Latin-1 but for the OE ligatures, Y with diaeresis and the currency sign;
// its reserved places show U+FFFD.
const char16_t DecSupplemental[94] = {
    0x00A1, 0x00A2, 0x00A3, 0xFFFD, 0x00A5, 0xFFFD, 0x00A7, 0x00A4, 0x00A9, 0x00AA, 0x00AB, 0xFFFD, 0xFFFD, 0xFFFD,
    0xFFFD, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0xFFFD, 0x00B5, 0x00B6, 0x00B7, 0xFFFD, 0x00B9, 0x00BA, 0x00BB, 0x00BC,
    0x00BD, 0xFFFD, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA,
    0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0xFFFD, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x0152, 0x00D8,
    0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0178, 0xFFFD, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6,
    0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0xFFFD, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x0153, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FF, 0xFFFD,
};

// The other 96-character sets xterm names (5 ISO Latin-2, 6 Greek, 7
// Hebrew, 8 Latin-Cyrillic, 9 Latin-5): the upper halves of ISO 8859-2,
// -7, -8, -5 and -9 as the system's code pages have them, U+FFFD where a
// part has no character (or the system not the code page).
const char16_t* IsoUpperHalf(int set) {
    struct Half {
        char16_t chars[96];
        explicit Half(int codePage) {
            std::unique_ptr<CodePageConverter> page(CodePageConverter::Open(codePage));
            for (int i = 0; i < 96; i++) {
                unsigned char byte = static_cast<unsigned char>(0xA0 + i);
                char16_t u[2] = {};
                chars[i] = page && page->DecodeChar(&byte, 1, u) == 1 ? u[0] : char16_t(0xFFFD);
            }
        }
    };
    static const Half latin2(28592), greek(28597), hebrew(28598), cyrillic(28595), latin5(28599);
    const Half* halves[] = {&latin2, &greek, &hebrew, &cyrillic, &latin5};
    return halves[set - 5]->chars;
}

// The character at place c (0x20 .. 0x7F, in GL or GR alike) of a
// designated set: 0 ASCII, 1 DEC line drawing, 2 UK, 3 the upper half of
// ISO Latin-1, 4 DEC Supplemental, 5-9 the other ISO upper halves. A
// 96-character set (3, 5-9) has characters at 0x20 and 0x7F too; a
// 94-character set has a space there and nothing (0) for DEL.
char32_t XtermSetCharacter(int set, char32_t c) {
    if (set == 3) return c + 0x80;
    if (set >= 5) return IsoUpperHalf(set)[c - 0x20];
    if (c == 0x7F) return 0;
    if (set == 1 && c >= 0x5F && c <= 0x7E) return DecGraphics[c - 0x5F];
    if (set == 2 && c == '#') return 0x00A3;
    if (set == 4 && c > 0x20) return DecSupplemental[c - 0x21];
    return c;
}

}  // namespace

int Terminal::XtermApplySets(const unsigned char* raw, char32_t* codes, int n) {
    // codes are what the session's set decoded; raw, where given, the byte
    // of each (one byte a character), whose upper half 0xA0 .. 0xFF goes
    // through the set in GR once a host invoked one. A single shift takes
    // the next character, from either half, from G2 or G3.
    int gl = xt.sets[xt.shift];
    int out = 0;
    for (int i = 0; i < n; i++) {
        char32_t c = codes[i];
        bool upper = raw && raw[i] >= 0xA0;
        char32_t place = upper ? char32_t(raw[i] - 0x80) : c >= 0x20 && c < 0x7F ? c : 0;
        int set = -1;
        if (xt.singleShift) {
            set = xt.sets[xt.singleShift];
            xt.singleShift = 0;
        } else if (upper) {
            if (xt.rightShift >= 0) set = xt.sets[xt.rightShift];
        } else if (gl != 0) {
            set = gl;
        }
        if (place && set >= 0) c = XtermSetCharacter(set, place);
        if (c) codes[out++] = c;
    }
    return out;
}

void Terminal::XtermPrint(const char32_t* codes, int n) {
    TermCell* run = printRun;
    char32_t narrow[256];
    for (int i = 0; i < n;) {
        char32_t c = codes[i];
        if (c < 0x20) c = ' ';
        CharClass cls = c < 0x300 ? CharNarrow : ClassOfChar(c);
        if (cls == CharNoCell) {
            i++;
            continue;
        }
        if (cls == CharCombining) {
            if (lastRow >= 0) AddMark(lastColumn, lastRow, c);
            i++;
            continue;
        }
        int w = cls == CharWide && width >= 2 ? 2 : 1;
        if (xt.pendingWrap && xt.autoWrap) {
            XtermIndex();
            SetCursor(0, cursorRow);
        }
        xt.pendingWrap = false;
        if (w == 2 && cursorColumn == width - 1) {
            if (xt.autoWrap) {
                XtermIndex();
                SetCursor(0, cursorRow);
            } else {
                SetCursor(width - 2, cursorRow);
            }
        }
        TermCell cell;
        cell.foreground = xt.attr.foreground;
        cell.background = xt.attr.background;
        cell.flags = xt.attr.flags;
        int k = 0;
        if (w == 2) {
            // Wide characters up to the row's end, put at once (one at a
            // time in insert mode).
            int room = xt.insertMode ? 2 : width - cursorColumn;
            for (;;) {
                run[k] = cell;
                run[k].code = c;
                run[k].flags |= CellWide;
                run[k + 1] = cell;
                run[k + 1].code = 0;
                k += 2;
                xt.lastChar = c;
                i++;
                if (k + 2 > room || i >= n || codes[i] < 0x300 || ClassOfChar(codes[i]) != CharWide) break;
                c = codes[i];
            }
        } else {
            // Narrow characters up to the row's end, put at once.
            int room = width - cursorColumn;
            while (k < room && i < n) {
                char32_t d = codes[i];
                if (k > 0) {
                    if (d < 0x20) d = ' ';
                    if (d >= 0x300 && ClassOfChar(d) != CharNarrow) break;
                } else {
                    d = c;
                }
                narrow[k] = d;
                xt.lastChar = d;
                k++;
                i++;
            }
        }
        currentAttribute = XtermByte();
        XtermBlank();
        if (xt.insertMode) ShiftCells(TermRect{cursorColumn, cursorRow, width, cursorRow + 1}, -k, currentAttribute);
        if (w == 2) PutCells(cursorColumn, cursorRow, run, k);
        else PutNarrow(cursorColumn, cursorRow, narrow, k, xt.attr);
        lastColumn = cursorColumn + k - (w == 2 ? 2 : 1);
        lastRow = cursorRow;
        if (cursorColumn + k >= width) {
            SetCursor(width - 1, cursorRow);
            xt.pendingWrap = xt.autoWrap;
        } else {
            SetCursor(cursorColumn + k, cursorRow);
        }
    }
}

void Terminal::XtermAscii(const unsigned char* p, int n) {
    // XtermPrint of printable ASCII with no set designated: a row's run at
    // a time.
    while (n > 0) {
        if (xt.pendingWrap && xt.autoWrap) {
            XtermIndex();
            SetCursor(0, cursorRow);
        }
        xt.pendingWrap = false;
        int k = width - cursorColumn;
        if (k > n) k = n;
        currentAttribute = XtermByte();
        XtermBlank();
        if (xt.insertMode) ShiftCells(TermRect{cursorColumn, cursorRow, width, cursorRow + 1}, -k, currentAttribute);
        PutAscii(cursorColumn, cursorRow, p, k, xt.attr);
        xt.lastChar = p[k - 1];
        lastColumn = cursorColumn + k - 1;
        lastRow = cursorRow;
        if (cursorColumn + k >= width) {
            SetCursor(width - 1, cursorRow);
            xt.pendingWrap = xt.autoWrap;
        } else {
            SetCursor(cursorColumn + k, cursorRow);
        }
        p += k;
        n -= k;
    }
}

int Terminal::XtermUtf8(const unsigned char* p, int n) {
    char32_t run[256];
    int taken = 0;
    while (taken < n) {
        // A pending wrap is taken only once there is a cell to put, so a run
        // after one is decoded before it is put; every other run is
        // decoded into the cells in one pass.
        bool wrap = xt.pendingWrap && xt.autoWrap;
        if (!wrap) {
            int room = width - cursorColumn;
            TerminalWindow::Utf8Run put;
            int used = PutUtf8(cursorColumn, cursorRow, p + taken, n - taken, xt.attr, put);
            taken += used;
            if (put.cells > 0) {
                // What XtermPrint sets as it puts a character.
                xt.pendingWrap = false;
                currentAttribute = XtermByte();
                XtermBlank();
                xt.lastChar = put.last;
                lastColumn = cursorColumn + put.cells - (put.lastWide ? 2 : 1);
                lastRow = cursorRow;
                if (cursorColumn + put.cells >= width) {
                    SetCursor(width - 1, cursorRow);
                    xt.pendingWrap = xt.autoWrap;
                } else {
                    SetCursor(cursorColumn + put.cells, cursorRow);
                }
            }
            if (put.mark) {
                // A combining mark joins the character before it, as in XtermPrint.
                if (lastRow >= 0) AddMark(lastColumn, lastRow, put.mark);
                taken += put.markBytes;
                continue;
            }
            if (used == 0) break;
            // Stopped before something the decoder or XtermPrint must do.
            if (put.cells < room && taken < n && put.cells > 0) break;
            continue;
        }
        int column = wrap ? 0 : cursorColumn;
        int room = width - column;
        int cells, markBytes;
        char32_t mark;
        int used = DecodeCellRun(p + taken, n - taken, room, run, cells, mark, markBytes);
        taken += used;
        if (cells == 0) {
            if (mark) {
                // A combining mark joins the character before it, as in XtermPrint.
                if (lastRow >= 0) AddMark(lastColumn, lastRow, mark);
                taken += markBytes;
                continue;
            }
            if (used == 0) break;
            continue;
        }
        if (wrap) {
            XtermIndex();
            SetCursor(0, cursorRow);
        }
        xt.pendingWrap = false;
        currentAttribute = XtermByte();
        XtermBlank();
        PutRun(cursorColumn, cursorRow, run, cells, xt.attr);
        bool wide = run[cells - 1] == 0;
        xt.lastChar = run[cells - (wide ? 2 : 1)] & ~CellRunWide;
        lastColumn = cursorColumn + cells - (wide ? 2 : 1);
        lastRow = cursorRow;
        if (cursorColumn + cells >= width) {
            SetCursor(width - 1, cursorRow);
            xt.pendingWrap = xt.autoWrap;
        } else {
            SetCursor(cursorColumn + cells, cursorRow);
        }
        if (mark) {
            AddMark(lastColumn, lastRow, mark);
            taken += markBytes;
            continue;
        }
        // Stopped before something the decoder or XtermPrint must do.
        if (cells < room) break;
    }
    return taken;
}

void Terminal::XtermControl(unsigned char c) {
    EndCharacter();
    switch (c) {
    case 0x07: view->Bell(); break;
    case 0x08:
        if (cursorColumn > 0) SetCursor(cursorColumn - 1, cursorRow);
        xt.pendingWrap = false;
        break;
    case 0x09: {
        int x = cursorColumn + 1;
        while (x < width - 1 && !xt.tabs[x]) x++;
        SetCursor(x < width ? x : width - 1, cursorRow);
        break;
    }
    case 0x0A: case 0x0B: case 0x0C:
        xt.pendingWrap = false;
        XtermIndex();
        if (xt.newLineMode) SetCursor(0, cursorRow);
        view->Update();
        break;
    case 0x0D:
        xt.pendingWrap = false;
        SetCursor(0, cursorRow);
        break;
    case 0x0E: xt.shift = 1; break;
    case 0x0F: xt.shift = 0; break;
    case 0x7F: {
        // DEL is a character of a 96-character set (ISO Latin-1's y with
        // diaeresis) and nothing in the others.
        int set = xt.singleShift ? xt.sets[xt.singleShift] : xt.sets[xt.shift];
        xt.singleShift = 0;
        char32_t c = XtermSetCharacter(set, 0x7F);
        if (c) XtermPrint(&c, 1);
        break;
    }
    default: break;
    }
}

void Terminal::XtermCancelled() { EndCharacter(); }

void Terminal::XtermPlace(int column, int row) {
    // Rows count from the top margin in origin mode and stay inside it.
    xt.pendingWrap = false;
    if (xt.originMode) row = Clamp(row + regionTop, regionTop, regionBottom);
    SetCursor(Clamp(column, 0, width - 1), Clamp(row, 0, height - 1));
}

void Terminal::XtermSaveCursor(XtermSavedCursor& to) {
    to.valid = true;
    to.column = cursorColumn;
    to.row = cursorRow;
    to.attr = xt.attr;
    to.pendingWrap = xt.pendingWrap;
    to.originMode = xt.originMode;
    memcpy(to.sets, xt.sets, sizeof to.sets);
    to.shift = xt.shift;
    to.rightShift = xt.rightShift;
}

void Terminal::XtermRestoreCursor(const XtermSavedCursor& from) {
    if (!from.valid) {
        // Nothing saved: home, default attributes and sets.
        xt.attr = TermAttr();
        xt.originMode = false;
        memset(xt.sets, 0, sizeof xt.sets);
        xt.shift = 0;
        xt.rightShift = -1;
        xt.pendingWrap = false;
        SetCursor(0, 0);
        return;
    }
    xt.attr = from.attr;
    xt.originMode = from.originMode;
    memcpy(xt.sets, from.sets, sizeof xt.sets);
    xt.shift = from.shift;
    xt.rightShift = from.rightShift;
    SetCursor(Clamp(from.column, 0, width - 1), Clamp(from.row, 0, height - 1));
    xt.pendingWrap = from.pendingWrap && cursorColumn == width - 1;
}

void Terminal::XtermSwitchScreen(bool alt, bool clear) {
    if (alt == xt.altScreen) {
        if (alt && clear) ClearRect(TermRect{0, 0, width, height}, currentAttribute);
        return;
    }
    size_t n = size_t(width) * size_t(height);
    if (otherCells.size() != n) {
        // The other screen starts blank.
        PackedCell blank;
        blank.code = ' ';
        blank.look = 0;  // the default rendition
        blank.bits = 0;
        otherCells.assign(n, blank);
        otherChars.assign(n, ' ');
        otherAttributes.assign(n, 7);
    }
    for (int y = 0; y < height; y++) {
        size_t at = size_t(y) * size_t(width);
        std::swap_ranges(CellsOf(y), CellsOf(y) + width, otherCells.begin() + at);
        std::swap_ranges(CharsOf(y), CharsOf(y) + width, otherChars.begin() + at);
        std::swap_ranges(AttrsOf(y), AttrsOf(y) + width, otherAttributes.begin() + at);
    }
    ForgetPlainRows();
    xt.altScreen = alt;
    lastColumn = lastRow = -1;
    if (alt && clear) {
        XtermBlank();
        ClearRect(TermRect{0, 0, width, height}, XtermByte());
    }
    view->InvalidateCells(TermRect{0, 0, width, height});
}

void Terminal::XtermErase(int left, int top, int right, int bottom) {
    XtermBlank();
    ClearRect(TermRect{left, top, right, bottom}, XtermByte());
}

void Terminal::XtermEscape(const unsigned char* intermediates, int n, unsigned char final) {
    EndCharacter();
    if (n >= 1 && (intermediates[0] == '(' || intermediates[0] == ')' || intermediates[0] == '*' || intermediates[0] == '+')) {
        // A 94-character set; "%5" is DEC Supplemental by its VT300 name.
        int g = intermediates[0] == '(' ? 0 : intermediates[0] == ')' ? 1 : intermediates[0] == '*' ? 2 : 3;
        if (n == 1) xt.sets[g] = final == '0' ? 1 : final == 'A' ? 2 : final == '<' ? 4 : 0;
        else if (n == 2 && intermediates[1] == '%' && final == '5') xt.sets[g] = 4;
        return;
    }
    if (n == 1 && (intermediates[0] == '-' || intermediates[0] == '.' || intermediates[0] == '/')) {
        // A 96-character set in G1-G3: ISO Latin-1, Latin-2, Greek, Hebrew,
        // Latin-Cyrillic, Latin-5; another final changes nothing.
        static const char finals[] = "ABFHLM";
        const char* f = final ? strchr(finals, final) : nullptr;
        if (f) xt.sets[intermediates[0] - '-' + 1] = f == finals ? 3 : int(f - finals) + 4;
        return;
    }
    if (n == 1 && intermediates[0] == '#' && final == '8') {
        // DECALN: the screen full of E, margins reset, cursor home.
        TermCell e;
        e.code = 'E';
        e.foreground = e.background = ColorDefault;
        std::vector<TermCell> row(size_t(width), e);
        for (int y = 0; y < height; y++) PutCells(0, y, row.data(), width);
        regionTop = 0;
        regionBottom = height - 1;
        xt.pendingWrap = false;
        SetCursor(0, 0);
        return;
    }
    if (n > 0) return;
    switch (final) {
    case '7': XtermSaveCursor(xtSaved[xt.altScreen]); break;
    case '8': XtermRestoreCursor(xtSaved[xt.altScreen]); break;
    case 'D': xt.pendingWrap = false; XtermIndex(); break;
    case 'E':
        xt.pendingWrap = false;
        XtermIndex();
        SetCursor(0, cursorRow);
        break;
    case 'M': xt.pendingWrap = false; XtermReverseIndex(); break;
    case 'H': xt.tabs[cursorColumn] = true; break;
    case 'n': xt.shift = 2; break;        // LS2
    case 'o': xt.shift = 3; break;        // LS3
    case '~': xt.rightShift = 1; break;   // LS1R
    case '}': xt.rightShift = 2; break;   // LS2R
    case '|': xt.rightShift = 3; break;   // LS3R
    case 'N': xt.singleShift = 2; break;  // SS2
    case 'O': xt.singleShift = 3; break;  // SS3
    case 'c': XtermReset(true); break;
    case '=': keypadApplication = true; break;
    case '>': keypadApplication = false; break;
    default: break;
    }
}

void Terminal::XtermGraphics(const XtermCsi& s) {
    TermAttr& a = xt.attr;
    for (int i = 0; i < s.count; i++) {
        int v = s.values[i];
        if (s.sub[i]) continue;  // sub-parameters belong to the one before
        // The sub-parameters of this one, if any.
        int subs = 0;
        while (i + 1 + subs < s.count && s.sub[i + 1 + subs]) subs++;
        switch (v) {
        case 0: a = TermAttr(); break;
        case 1: a.flags |= CellBold; break;
        case 2: a.flags |= CellDim; break;
        case 3: a.flags |= CellItalic; break;
        case 4:
            a.flags &= uint16_t(~(CellUnderline | CellDoubleUnderline));
            if (subs == 0 || s.values[i + 1] == 1 || s.values[i + 1] >= 3) a.flags |= CellUnderline;
            else if (s.values[i + 1] == 2) a.flags |= CellDoubleUnderline;
            break;
        case 5: case 6: a.flags |= CellBlink; break;
        case 7: a.flags |= CellInverse; break;
        case 8: a.flags |= CellInvisible; break;
        case 9: a.flags |= CellStrike; break;
        case 21: a.flags = uint16_t((a.flags & ~CellUnderline) | CellDoubleUnderline); break;
        case 22: a.flags &= uint16_t(~(CellBold | CellDim)); break;
        case 23: a.flags &= uint16_t(~CellItalic); break;
        case 24: a.flags &= uint16_t(~(CellUnderline | CellDoubleUnderline)); break;
        case 25: a.flags &= uint16_t(~CellBlink); break;
        case 27: a.flags &= uint16_t(~CellInverse); break;
        case 28: a.flags &= uint16_t(~CellInvisible); break;
        case 29: a.flags &= uint16_t(~CellStrike); break;
        case 39: a.foreground = ColorDefault; break;
        case 49: a.background = ColorDefault; break;
        case 38: case 48: {
            TermColor colour = 0;
            bool ok = false;
            if (subs > 0) {
                // 38:5:n, 38:2:r:g:b or 38:2:space:r:g:b
                int kind = s.values[i + 1];
                if (kind == 5 && subs >= 2) {
                    colour = XtermIndexed(s.values[i + 2] & 0xFF);
                    ok = s.values[i + 2] <= 255;
                } else if (kind == 2 && subs >= 4) {
                    int at = subs >= 5 ? i + 3 : i + 2;
                    colour = RGBColor(s.values[at], s.values[at + 1], s.values[at + 2]);
                    ok = s.values[at] <= 255 && s.values[at + 1] <= 255 && s.values[at + 2] <= 255;
                }
                i += subs;
            } else if (i + 2 < s.count && s.values[i + 1] == 5) {
                colour = XtermIndexed(s.values[i + 2] & 0xFF);
                ok = s.values[i + 2] <= 255;
                i += 2;
            } else if (i + 4 < s.count && s.values[i + 1] == 2) {
                colour = RGBColor(s.values[i + 2], s.values[i + 3], s.values[i + 4]);
                ok = s.values[i + 2] <= 255 && s.values[i + 3] <= 255 && s.values[i + 4] <= 255;
                i += 4;
            } else {
                i = s.count;  // a malformed colour ends the list, as in xterm
            }
            if (ok) (v == 38 ? a.foreground : a.background) = colour;
            continue;
        }
        default:
            if (v >= 30 && v <= 37) a.foreground = XtermIndexed(v - 30);
            else if (v >= 40 && v <= 47) a.background = XtermIndexed(v - 40);
            else if (v >= 90 && v <= 97) a.foreground = XtermIndexed(v - 90 + 8);
            else if (v >= 100 && v <= 107) a.background = XtermIndexed(v - 100 + 8);
            break;
        }
        i += subs;
    }
    currentAttribute = XtermByte();
}

int Terminal::XtermModeState(int mode, bool isPrivate) const {
    // DECRQM: 1 set, 2 reset, 0 not recognised.
    auto state = [](bool on) { return on ? 1 : 2; };
    if (!isPrivate) {
        if (mode == 4) return state(xt.insertMode);
        if (mode == 20) return state(xt.newLineMode);
        return 0;
    }
    switch (mode) {
    case 1: return state(cursorKeysApplication);
    case 5: return state(xt.reverseScreen);
    case 6: return state(xt.originMode);
    case 7: return state(xt.autoWrap);
    case 25: return state(xt.cursorVisible);
    case 9: case 1000: case 1002: case 1003: return state(xt.mouseMode == mode);
    case 1004: return state(xt.focusEvents);
    case 1006: return state(xt.sgrMouse);
    case 47: case 1047: case 1049: return state(xt.altScreen);
    case 2004: return state(xt.bracketedPaste);
    default: return 0;
    }
}

void Terminal::XtermMode(int mode, bool set, bool isPrivate) {
    if (!isPrivate) {
        if (mode == 4) xt.insertMode = set;
        else if (mode == 20) xt.newLineMode = set;
        return;
    }
    switch (mode) {
    case 1: cursorKeysApplication = set; break;
    case 3:
        // DECCOLM: the window keeps its width, but the screen is cleared,
        // the margins reset and the cursor homed, as a switch does.
        regionTop = requestedTop = 0;
        regionBottom = requestedBottom = height - 1;
        XtermErase(0, 0, width, height);
        XtermPlace(0, 0);
        break;
    case 5:
        if (xt.reverseScreen != set) {
            xt.reverseScreen = set;
            view->InvalidateCells(TermRect{0, 0, width, height});
        }
        break;
    case 6:
        xt.originMode = set;
        XtermPlace(0, 0);
        break;
    case 7:
        xt.autoWrap = set;
        if (!set) xt.pendingWrap = false;
        break;
    case 25: xt.cursorVisible = set; break;
    case 9: case 1000: case 1002: case 1003: xt.mouseMode = set ? mode : 0; break;
    case 1004: xt.focusEvents = set; break;
    case 1006: xt.sgrMouse = set; break;
    case 2004: xt.bracketedPaste = set; break;
    case 47: XtermSwitchScreen(set, false); break;
    case 1047:
        if (!set && xt.altScreen) XtermErase(0, 0, width, height);
        XtermSwitchScreen(set, false);
        break;
    case 1048:
        if (set) XtermSaveCursor(xtSaved[xt.altScreen]); else XtermRestoreCursor(xtSaved[xt.altScreen]);
        break;
    case 1049:
        if (set) {
            if (!xt.altScreen) XtermSaveCursor(xtSaved[0]);
            XtermSwitchScreen(true, true);
        } else if (xt.altScreen) {
            XtermSwitchScreen(false, false);
            XtermRestoreCursor(xtSaved[0]);
        }
        break;
    default: break;
    }
}

void Terminal::XtermSequence(const XtermCsi& s) {
    // SGR and CUP, most of what a redraw sends, without the set-up that
    // the other sequences share.
    if (s.marker == 0 && s.intermediateCount == 0) {
        if (s.final == 'm') {
            EndCharacter();
            XtermGraphics(s);
            return;
        }
        if (s.final == 'H' || s.final == 'f') {
            EndCharacter();
            int row = s.values[0] ? s.values[0] : 1;
            XtermPlace(s.Param(1, 1) - 1, row - 1);
            return;
        }
    }
    XtermOtherSequence(s);
}

void Terminal::XtermOtherSequence(const XtermCsi& s) {
    EndCharacter();
    int p = s.values[0];
    int n = p ? p : 1;
    int x = cursorColumn, y = cursorRow;
    int top = regionTop, bottom = regionBottom;
    char buffer[96];
    unsigned char inter = s.intermediateCount ? s.intermediates[0] : 0;
    if (s.marker == '?') {
        if (inter == '$' && s.final == 'p') {
            snprintf(buffer, sizeof buffer, "\x1b[?%d;%d$y", p, XtermModeState(p, true));
            Answer(buffer);
            return;
        }
        if (inter) return;
        if (s.final == 'h' || s.final == 'l') {
            for (int i = 0; i < s.count; i++) XtermMode(s.values[i], s.final == 'h', true);
        } else if (s.final == 'n' && p == 6) {
            int row = xt.originMode ? y - top : y;
            snprintf(buffer, sizeof buffer, "\x1b[?%d;%dR", row + 1, x + 1);
            Answer(buffer);
        }
        return;
    }
    if (s.marker == '>') {
        if (s.final == 'c' && p == 0) Answer("\x1b[>41;0;0c");
        else if (s.final == 'q' && p == 0) Answer(std::string("\x1bP>|") + VersionText + "\x1b\\");
        return;
    }
    if (s.marker == '=') {
        // DA3: the unit ID, zeros for its site code and serial number as xterm's.
        if (s.final == 'c' && p == 0 && !inter) Answer("\x1bP!|00000000\x1b\\");
        return;
    }
    if (s.marker) return;
    if (inter == '$' && s.final == 'p') {
        snprintf(buffer, sizeof buffer, "\x1b[%d;%d$y", p, XtermModeState(p, false));
        Answer(buffer);
        return;
    }
    if (inter == '!' && s.final == 'p') {
        XtermReset(false);
        return;
    }
    if (inter == ' ' && s.final == 'q') {
        if (p <= 6) xt.cursorShape = p;
        return;
    }
    if (inter) return;
    switch (s.final) {
    case '@':
        xt.pendingWrap = false;
        XtermBlank();
        ShiftCells(TermRect{x, y, width, y + 1}, -n, XtermByte());
        break;
    case 'P':
        xt.pendingWrap = false;
        XtermBlank();
        ShiftCells(TermRect{x, y, width, y + 1}, n, XtermByte());
        break;
    case 'X':
        xt.pendingWrap = false;
        XtermErase(x, y, x + n, y + 1);
        break;
    case 'A':
        xt.pendingWrap = false;
        SetCursor(x, Clamp(y - n, y >= top ? top : 0, height - 1));
        break;
    case 'B': case 'e':
        xt.pendingWrap = false;
        SetCursor(x, Clamp(y + n, 0, y <= bottom ? bottom : height - 1));
        break;
    case 'C': case 'a':
        xt.pendingWrap = false;
        SetCursor(Clamp(x + n, 0, width - 1), y);
        break;
    case 'D':
        xt.pendingWrap = false;
        SetCursor(Clamp(x - n, 0, width - 1), y);
        break;
    case 'E':
        xt.pendingWrap = false;
        SetCursor(0, Clamp(y + n, 0, y <= bottom ? bottom : height - 1));
        break;
    case 'F':
        xt.pendingWrap = false;
        SetCursor(0, Clamp(y - n, y >= top ? top : 0, height - 1));
        break;
    case 'G': case '`':
        xt.pendingWrap = false;
        SetCursor(Clamp(n - 1, 0, width - 1), y);
        break;
    case 'H': case 'f':
        XtermPlace(s.Param(1, 1) - 1, n - 1);
        break;
    case 'd':
        XtermPlace(x, n - 1);
        break;
    case 'I':
        for (int i = 0; i < n; i++) XtermControl(0x09);
        break;
    case 'Z': {
        xt.pendingWrap = false;
        int c = x;
        for (int i = 0; i < n && c > 0; i++) {
            c--;
            while (c > 0 && !xt.tabs[c]) c--;
        }
        SetCursor(c, y);
        break;
    }
    case 'J':
        xt.pendingWrap = false;
        if (p == 0) {
            XtermErase(x, y, width, y + 1);
            XtermErase(0, y + 1, width, height);
        } else if (p == 1) {
            XtermErase(0, 0, width, y);
            XtermErase(0, y, x + 1, y + 1);
        } else if (p == 2) {
            XtermErase(0, 0, width, height);
        }
        break;
    case 'K':
        xt.pendingWrap = false;
        if (p == 0) XtermErase(x, y, width, y + 1);
        else if (p == 1) XtermErase(0, y, x + 1, y + 1);
        else if (p == 2) XtermErase(0, y, width, y + 1);
        break;
    case 'L':
        if (y >= top && y <= bottom) {
            XtermBlank();
            ScrollRows(TermRect{0, y, width, bottom + 1}, -n, XtermByte());
            xt.pendingWrap = false;
            SetCursor(0, y);
        }
        break;
    case 'M':
        if (y >= top && y <= bottom) {
            XtermBlank();
            ScrollRows(TermRect{0, y, width, bottom + 1}, n, XtermByte());
            xt.pendingWrap = false;
            SetCursor(0, y);
        }
        break;
    case 'S': XtermScroll(top, bottom, n < height ? n : height); break;
    case 'T':
        if (s.count <= 1) XtermScroll(top, bottom, -(n < height ? n : height));
        break;
    case 'b':
        if (xt.lastChar) {
            char32_t repeat[256];
            int k = n < 65535 ? n : 65535;
            while (k > 0) {
                int m = k < 256 ? k : 256;
                for (int i = 0; i < m; i++) repeat[i] = xt.lastChar;
                // (the set was applied when the character was first shown)
                XtermPrint(repeat, m);
                k -= m;
            }
        }
        break;
    case 'c':
        // A VT420 (as DA2 says, and as xterm answers by default) with ANSI
        // colour; hosts then use the VT300's 96-character designations.
        if (p == 0) Answer("\x1b[?64;22c");
        break;
    case 'g':
        if (p == 0) xt.tabs[x] = false;
        else if (p == 3) memset(xt.tabs, 0, sizeof xt.tabs);
        break;
    case 'h': case 'l':
        for (int i = 0; i < s.count; i++) XtermMode(s.values[i], s.final == 'h', false);
        break;
    case 'm': XtermGraphics(s); break;
    case 'n':
        if (p == 5) {
            Answer("\x1b[0n");
        } else if (p == 6) {
            int row = xt.originMode ? y - top : y;
            snprintf(buffer, sizeof buffer, "\x1b[%d;%dR", row + 1, x + 1);
            Answer(buffer);
        }
        break;
    case 'x':
        // DECREQTPARM: as xterm, no parity, 8 bits, 38400 baud both ways,
        // an unsolicited report (2) for 0 and a solicited one (3) for 1.
        if (p == 0 || p == 1) Answer(p == 0 ? "\x1b[2;1;1;128;128;1;0x" : "\x1b[3;1;1;128;128;1;0x");
        break;
    case 'r': {
        int t = s.Param(0, 1) - 1, b = s.Param(1, height) - 1;
        if (b > height - 1) b = height - 1;
        if (t < b) {
            regionTop = requestedTop = t;
            regionBottom = requestedBottom = b;
            XtermPlace(0, 0);
        }
        break;
    }
    case 's': XtermSaveCursor(xtSaved[xt.altScreen]); break;
    case 'u': XtermRestoreCursor(xtSaved[xt.altScreen]); break;
    default: break;  // everything else is consumed and ignored
    }
}

namespace {

// A colour as an X11 "rgb:rrrr/gggg/bbbb".
std::string ColourText(const TerminalRGB& c) {
    char text[32];
    snprintf(text, sizeof text, "rgb:%02x%02x/%02x%02x/%02x%02x", c.red, c.red, c.green, c.green, c.blue, c.blue);
    return text;
}

// "rgb:r/g/b" (1 to 4 hex digits each) or "#rrggbb"; false otherwise.
bool ParseColour(const std::string& colourText, TerminalRGB& out) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (colourText.size() == 7 && colourText[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; i++)
            if ((v[i] = hex(colourText[size_t(i) + 1])) < 0) return false;
        out = TerminalRGB{static_cast<unsigned char>(v[0] * 16 + v[1]), static_cast<unsigned char>(v[2] * 16 + v[3]),
                          static_cast<unsigned char>(v[4] * 16 + v[5])};
        return true;
    }
    if (colourText.compare(0, 4, "rgb:") != 0) return false;
    unsigned char parts[3];
    size_t at = 4;
    for (int p = 0; p < 3; p++) {
        int digits = 0, value = 0;
        while (at < colourText.size() && colourText[at] != '/') {
            int h = hex(colourText[at++]);
            if (h < 0 || ++digits > 4) return false;
            value = value * 16 + h;
        }
        if (digits == 0) return false;
        // Scale to 8 bits whatever the number of digits.
        int max = (1 << (4 * digits)) - 1;
        parts[p] = static_cast<unsigned char>((value * 255 + max / 2) / max);
        if (p < 2) {
            if (at >= colourText.size()) return false;
            at++;
        }
    }
    if (at != colourText.size()) return false;
    out = TerminalRGB{parts[0], parts[1], parts[2]};
    return true;
}

}  // namespace

void Terminal::XtermDeviceString(const std::string& text) {
    EndCharacter();
    // DECRQSS: the conformance level (a VT420's, 7-bit controls) and the
    // margins; every other setting asked for is refused.
    if (text.compare(0, 2, "$q") != 0) return;
    std::string setting = text.substr(2);
    char buffer[64];
    if (setting == "\"p") {
        Answer("\x1bP1$r64;1\"p\x1b\\");
    } else if (setting == "r") {
        snprintf(buffer, sizeof buffer, "\x1bP1$r%d;%dr\x1b\\", regionTop + 1, regionBottom + 1);
        Answer(buffer);
    } else {
        Answer("\x1bP0$r\x1b\\");
    }
}

void Terminal::XtermCommand(const std::string& text, bool st) {
    EndCharacter();
    size_t semicolon = text.find(';');
    int number = 0;
    for (size_t i = 0; i < text.size() && i < semicolon; i++) {
        if (text[i] < '0' || text[i] > '9') return;
        number = number * 10 + (text[i] - '0');
        if (number > 1000) return;
    }
    std::string arg = semicolon == std::string::npos ? std::string() : text.substr(semicolon + 1);
    const char* end = st ? "\x1b\\" : "\x07";
    switch (number) {
    case 0: case 1: case 2: {
        // The bytes in the session's set, controls removed, 256 characters at most.
        // (a decoder of its own: the stream's may hold part of a character)
        std::string name;
        if (charset && charset->CharsetKind() == TerminalCharset::Utf8) name = "UTF-8";
        else if (charset && charset->CharsetKind() == TerminalCharset::CodePage) name = std::to_string(charset->CodePageNumber());
        std::unique_ptr<TerminalCharset> set(name.empty() ? nullptr : TerminalCharset::Open(name.c_str()));
        std::u32string decoded(arg.size() + 1, U'\0');
        int got = 0;
        if (set) {
            got = set->Decode(reinterpret_cast<const unsigned char*>(arg.data()), int(arg.size()), &decoded[0]);
            got += set->Flush(&decoded[size_t(got)]);
        } else {
            for (unsigned char b : arg) decoded[size_t(got++)] = b < 0x80 ? char32_t(b) : char32_t(OemGlyphs[b]);
        }
        std::string clean;
        int kept = 0;
        for (int i = 0; i < got && kept < 256; i++) {
            char32_t c = decoded[size_t(i)];
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
            AppendUtf8(clean, c);
            kept++;
        }
        if (number == 1) {
            iconName = clean;
        } else {
            title = clean;
            if (number == 0) iconName = clean;
            view->TitleChanged(title.c_str());
        }
        break;
    }
    case 4: {
        // Pairs of index and colour; "?" asks for it.
        size_t at = 0;
        while (at < arg.size()) {
            size_t a = arg.find(';', at);
            if (a == std::string::npos) break;
            size_t b = arg.find(';', a + 1);
            std::string index = arg.substr(at, a - at), colourText = arg.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            at = b == std::string::npos ? arg.size() : b + 1;
            char* stop = nullptr;
            long i = strtol(index.c_str(), &stop, 10);
            if (index.empty() || *stop || i < 0 || i > 255) continue;
            if (colourText == "?") Answer("\x1b]4;" + index + ";" + ColourText(palette[i]) + end);
            else ParseColour(colourText, palette[i]);
        }
        view->InvalidateCells(TermRect{0, 0, width, height});
        break;
    }
    case 10: case 11: {
        bool foreground = number == 10;
        TerminalRGB& c = foreground ? defaultForeground : defaultBackground;
        std::string colourText = arg.substr(0, arg.find(';'));
        if (colourText == "?") {
            Answer("\x1b]" + std::to_string(number) + ";" + ColourText(DefaultColour(foreground)) + end);
        } else if (ParseColour(colourText, c)) {
            (foreground ? hostForeground : hostBackground) = true;
            view->InvalidateCells(TermRect{0, 0, width, height});
        }
        break;
    }
    case 110: case 111:
        // The default colour back to the session's.
        (number == 110 ? hostForeground : hostBackground) = false;
        view->InvalidateCells(TermRect{0, 0, width, height});
        break;
    case 104: {
        TerminalRGB keep[256];
        memcpy(keep, palette, sizeof keep);
        TerminalRGB fg = defaultForeground, bg = defaultBackground;
        bool hostFg = hostForeground, hostBg = hostBackground;
        ResetPalette();
        defaultForeground = fg;
        defaultBackground = bg;
        hostForeground = hostFg;
        hostBackground = hostBg;
        if (!arg.empty()) {
            // Only the listed entries go back to their defaults.
            TerminalRGB fresh[256];
            memcpy(fresh, palette, sizeof fresh);
            memcpy(palette, keep, sizeof keep);
            size_t at = 0;
            while (at <= arg.size()) {
                size_t b = arg.find(';', at);
                std::string index = arg.substr(at, b == std::string::npos ? std::string::npos : b - at);
                char* stop = nullptr;
                long i = strtol(index.c_str(), &stop, 10);
                if (!index.empty() && !*stop && i >= 0 && i <= 255) palette[i] = fresh[i];
                if (b == std::string::npos) break;
                at = b + 1;
            }
        }
        view->InvalidateCells(TermRect{0, 0, width, height});
        break;
    }
    default: break;  // 52 (the clipboard) among them: a host gets nothing
    }
}

// Keys -------------------------------------------------------------------

bool Terminal::XtermKey(int key, bool alt, int repeat) {
    int modifiers = view->Modifiers();
    int m = 1 + ((modifiers & termkey::ShiftDown) ? 1 : 0) + (alt ? 2 : 0) + ((modifiers & termkey::ControlDown) ? 4 : 0);
    char seq[32];
    auto cursorKey = [&](char final) {
        if (m > 1) snprintf(seq, sizeof seq, "\x1b[1;%d%c", m, final);
        else snprintf(seq, sizeof seq, cursorKeysApplication ? "\x1bO%c" : "\x1b[%c", final);
    };
    auto tildeKey = [&](int number) {
        if (m > 1) snprintf(seq, sizeof seq, "\x1b[%d;%d~", number, m);
        else snprintf(seq, sizeof seq, "\x1b[%d~", number);
    };
    switch (key) {
    case termkey::Up: cursorKey('A'); break;
    case termkey::Down: cursorKey('B'); break;
    case termkey::Right: cursorKey('C'); break;
    case termkey::Left: cursorKey('D'); break;
    case termkey::Home: cursorKey('H'); break;
    case termkey::End: cursorKey('F'); break;
    case termkey::Insert: tildeKey(2); break;
    case termkey::Delete: tildeKey(3); break;
    case termkey::Prior: tildeKey(5); break;
    case termkey::Next: tildeKey(6); break;
    default:
        if (key >= termkey::F1 && key < termkey::F1 + 4) {
            char final = char('P' + (key - termkey::F1));
            if (m > 1) snprintf(seq, sizeof seq, "\x1b[1;%d%c", m, final);
            else snprintf(seq, sizeof seq, "\x1bO%c", final);
        } else if (key >= termkey::F1 + 4 && key <= termkey::F20) {
            static const int numbers[16] = {15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
            tildeKey(numbers[key - termkey::F1 - 4]);
        } else if (keypadApplication && ((key >= termkey::Numpad0 && key <= termkey::Numpad9) || (key >= termkey::Multiply && key <= termkey::Divide))) {
            // The keypad in application mode: SS3 and xterm's final bytes.
            static const char finals[] = "pqrstuvwxyjklmno";
            char final = key <= termkey::Numpad9 ? finals[key - termkey::Numpad0] : finals[10 + (key - termkey::Multiply)];
            snprintf(seq, sizeof seq, "\x1bO%c", final);
        } else {
            return false;
        }
    }
    Send(seq, int(strlen(seq)), repeat < 1 ? 1 : repeat);
    return true;
}

bool Terminal::OnMouse(int button, bool press, bool motion, int column, int row, int modifiers) {
    if (!xterm || xt.mouseMode == 0) return false;
    if (column < 0 || row < 0 || column >= width || row >= height) return false;
    if (!motion && button <= 2) {
        if (press) mouseButtonsDown |= 1 << button;
        else mouseButtonsDown &= ~(1 << button);
    }
    if (xt.mouseMode == 9 && (!press || motion || button > 2)) return false;  // X10: presses only
    if (motion && xt.mouseMode == 1000) return false;
    if (motion && xt.mouseMode == 1002 && button == 3) return false;
    int code = button <= 3 ? button : 64 + (button - 4);
    if (!press && !xt.sgrMouse && button <= 2) code = 3;  // the old encoding's release
    if (motion) code += 32;
    if (xt.mouseMode != 9) {
        if (modifiers & termkey::ShiftDown) code += 4;
        if (modifiers & termkey::AltDown) code += 8;
        if (modifiers & termkey::ControlDown) code += 16;
    }
    char seq[48];
    int n;
    if (xt.sgrMouse) {
        n = snprintf(seq, sizeof seq, "\x1b[<%d;%d;%d%c", code, column + 1, row + 1, press || motion ? 'M' : 'm');
    } else {
        if (column + 33 > 255 || row + 33 > 255) return true;  // past what the old encoding holds
        n = snprintf(seq, sizeof seq, "\x1b[M%c%c%c", char(32 + code), char(33 + column), char(33 + row));
    }
    Send(seq, n, 1);
    return true;
}

void Terminal::OnFocus(bool gained) {
    if (xterm && xt.focusEvents) Send(gained ? "\x1b[I" : "\x1b[O", 3, 1);
}

void Terminal::Paste(const char* text) {
    bool bracketed = xterm && xt.bracketedPaste;
    if (bracketed) Send("\x1b[200~", 6, 1);
    SendText(text);
    if (bracketed) Send("\x1b[201~", 6, 1);
}
