// The interpreter half of Terminal: construction, reset, the log file and
// the byte stream from the host.
#include "app/terminal/terminal.h"
#include <string.h>
#include "app/terminal/terminal_unicode.h"

namespace {

// OEM box-drawing codes shown for 0x60 .. 0x7F in the line-drawing set.
const unsigned char LineDrawing[32] = {
    0xF9, 0xB0, 0xFE, 0xFE, 0xFE, 0xFE, 0xF8, 0xFE, 0xFE, 0xFE, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0xDF,
    0xDF, 0xC4, 0xDC, 0xDC, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFA, 0xB2,
};

// ANSI colour numbers 0..7 in palette order.
const unsigned char AnsiToPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// The base class gets the view, while the parser gets this object as its TerminalActions, so
// everything it finds in the stream comes back to the methods below. Region rows count from 0 and
// include the bottom one: with h = 24 they run from 0 to 23.
Terminal::Terminal(SOStream* output, int controlId, int w, int h, TerminalView* view)
    : TerminalWindow(controlId, view), parser(*this), output(output) {
    Resize(w, h);
    regionTop = requestedTop = 0;
    regionBottom = requestedBottom = h - 1;
    currentAttribute = normalColour;
}

Terminal::~Terminal() {
    commandHistory.Clear();
    savedCursors.Clear();
    logFile.Close();
}

// Besides selection changes, this tells the parent of each accepted Write and of changes to the
// command history.
void Terminal::SelectionChanged() {
    view->NotifyParent();
}

void Terminal::ResizeTerminal(int w, int h) {
    // The alternate screen is left before the grids change size, because the stored other screen
    // is cleared below and could not be brought back afterwards.
    if (xterm && xt.altScreen) XtermSwitchScreen(false, false);
    Resize(w, h);
    regionTop = requestedTop = 0;
    regionBottom = requestedBottom = h - 1;
    if (xterm) {
        // New grids: the other screen and a pending wrap are gone.
        otherCells.clear();
        otherChars.clear();
        otherAttributes.clear();
        xt.pendingWrap = false;
        lastColumn = lastRow = -1;
        // A smaller screen may have left the cursor outside: column 60 on a new width of 40
        // becomes 39.
        SetCursor(Clamp(cursorColumn, 0, w - 1), Clamp(cursorRow, 0, h - 1));
    }
}

// The current log is closed first in every case, so a null or empty path simply ends logging.
void Terminal::SetLogFile(const char* path) {
    logFile.Close();
    if (!path || !*path) return;
    // Appends to an existing log; a file that cannot be opened leaves none.
    logFile.Open(path, SFile::OpenAppend);
}

// Reached from ESC c as well as from callers outside the parser. The xterm emulation takes the
// short path and leaves the rest to XtermReset; the others put back the parser, character sets,
// colours, screen, key modes and scrolling region here.
void Terminal::ResetTerminal() {
    if (xterm) {
        EnableCells(true);
        keyboardLocked = false;
        anchorColumn = anchorRow = endColumn = endRow = 0;
        selectionDirection = 0;
        savedCursors.Clear();
        XtermReset(true);
        return;
    }
    // Back from the xterm emulation the Unicode grid is only kept for a set
    // other than OEM, so VT100 and ANSI over OEM bytes are as they were.
    cellBlanks = false;
    EnableCells(charset && charset->CharsetKind() != TerminalCharset::Oem);
    parser.Reset();
    // Goes through the setter rather than the field, so that the parser also stops reporting
    // control codes as text.
    SetCharsetMode(0);
    g0Mode = 0;
    // Mode 3 is line drawing, so under VT100 a shift out (0x0E) selects it until the host
    // designates another set.
    g1Mode = 3;
    keyboardLocked = false;
    // VT100 starts without wrapping until the host sets private mode 7; ANSI starts with it.
    noWrap = vt100;
    currentAttribute = normalColour;
    anchorColumn = anchorRow = endColumn = endRow = 0;
    selectionDirection = 0;
    ClearRect(TermRect{0, 0, width, height}, normalColour);
    SetCursor(0, 0);
    cursorKeysApplication = false;
    keypadApplication = false;
    regionEnabled = true;
    regionTop = requestedTop = 0;
    regionBottom = requestedBottom = height - 1;
    savedCursors.Clear();
}

// Absolute positioning: the target is clamped to the screen, and nothing wraps or scrolls. Use
// Move where running off an edge must do either.
void Terminal::Place(int column, int row) {
    SetCursor(Clamp(column, 0, width - 1), Clamp(row, 0, height - 1));
}

// Relative movement with wrapping and scrolling. A column past the right edge becomes column 0 of
// the next row, and the excess is not carried over: on 80 columns, 85 gives column 0, not 5. With
// noWrap the column stops at the edge instead.
void Terminal::Move(int column, int row) {
    if (column < 0) {
        column = 0;
        if (!noWrap) {
            row--;
            column = width - 1;
        }
    } else if (column >= width) {
        if (noWrap) {
            column = width - 1;
        } else {
            column = 0;
            row++;
        }
    }
    int top = regionTop, bottom = regionBottom, y = cursorRow;
    // The region's bottom row is inclusive but a TermRect's bottom is exclusive, hence the + 1.
    TermRect region{0, top, width, bottom + 1};
    // Scrolls only if the cursor was at or below the region's top and the target is above it. A
    // cursor already above the region moves freely.
    if (row < top && y >= top) {
        ScrollRows(region, row - top, currentAttribute);
        // The last printed character moved with the scroll, so its remembered row follows and a
        // later combining mark still finds it. With row - top = -1, row 5 becomes 6; pushed past
        // the bottom, it is forgotten as -1.
        if (lastRow >= top && lastRow <= bottom) lastRow = lastRow - (row - top) <= bottom ? lastRow - (row - top) : -1;
        SetCursor(column, top);
    } else if (row > bottom && y <= bottom) {
        // Must come before ScrollRows, which overwrites the row. A region that starts lower down
        // scrolls text away from the middle of the screen, and that does not go into the history.
        if (top == 0) SaveRowToHistory(0);
        ScrollRows(region, row - bottom, currentAttribute);
        if (lastRow >= top && lastRow <= bottom) lastRow = lastRow - (row - bottom) >= top ? lastRow - (row - bottom) : -1;
        SetCursor(column, bottom);
    } else {
        // Outside the region the cursor still stays on the screen, so text
        // after a line feed on the last row is not lost.
        SetCursor(column, Clamp(row, 0, height - 1));
    }
}

// Shows one byte as a glyph, whatever its value. Control and EscapeFinal come here with codes they
// have no action for.
void Terminal::PutChar(unsigned char c) {
    if (charsetMode == 2) c |= 0x80;
    PutText(cursorColumn, cursorRow, reinterpret_cast<const char*>(&c), 1, currentAttribute);
    Move(cursorColumn + 1, cursorRow);
}

// Mode 0 is plain text, 1 shows control codes as glyphs, 2 sets the top bit of each byte and 3 is
// line drawing. The parser has to know about mode 1, since it decides what counts as text.
void Terminal::SetCharsetMode(int mode) {
    charsetMode = mode;
    parser.ShowControls(mode == 1);
}

// If the name cannot be opened, the set in use stays as it was. Otherwise the old set is released,
// the grid kind follows the new one, and the last character is forgotten so that no mark joins
// across the change.
bool Terminal::SetCharset(const char* name) {
    TerminalCharset* set = TerminalCharset::Open(name);
    if (!set) return false;
    charset.reset(set);
    EnableCells(set->CharsetKind() != TerminalCharset::Oem);
    lastColumn = lastRow = -1;
    return true;
}

// Finishes a character whose bytes were cut off by a control or escape. Control, EscapeFinal,
// Designate and Sequence call it before they act, so the leftover is printed at the old cursor
// position and with the old attributes.
void Terminal::EndCharacter() {
    lastColumn = lastRow = -1;
    if (!charset || !charset->Pending()) return;
    char32_t c;
    if (charset->Flush(&c)) {
        if (xterm) XtermPrint(&c, 1);
        else PutCodePoints(&c, 1);
    }
    // Cleared a second time because printing the leftover sets these fields again.
    lastColumn = lastRow = -1;
}

// Writes as much UTF-8 as PutUtf8 accepts, row by row, and returns the number of bytes used. A
// result of 0 tells DecodedText that the next character must go through the decoder.
int Terminal::Utf8Run(const unsigned char* p, int n) {
    TermAttr attr = AttrOfByte(currentAttribute);
    int taken = 0;
    while (taken < n && cursorColumn < width) {
        int room = width - cursorColumn;
        TerminalWindow::Utf8Run put;
        int used = PutUtf8(cursorColumn, cursorRow, p + taken, n - taken, attr, put);
        taken += used;
        if (put.cells > 0) {
            // Points at the left cell of the last character: from column 10, four cells ending in
            // a wide character give 12. Both fields are set before Move, which corrects lastRow if
            // it scrolls.
            lastColumn = cursorColumn + put.cells - (put.lastWide ? 2 : 1);
            lastRow = cursorRow;
            Move(cursorColumn + put.cells, cursorRow);
        }
        if (put.mark) {
            // A combining mark joins the character before it, as in PutCodePoints.
            if (lastRow >= 0) AddMark(lastColumn, lastRow, put.mark);
            // The mark's bytes are not part of the count PutUtf8 returned. They are consumed even
            // when there is no character to join, or the loop would meet the same mark again.
            taken += put.markBytes;
            continue;
        }
        if (used == 0) break;
        // Stopped before something the decoder or PutCodePoints must do.
        if (put.cells > 0 && put.cells < room && taken < n) break;
    }
    return taken;
}

void Terminal::DecodedText(const unsigned char* p, int n) {
    char32_t decoded[257];
    // UTF-8 with no set designated goes straight to the cells while it can
    // (Utf8Run); the rest is decoded a character at a time.
    bool fast = charset->CharsetKind() == TerminalCharset::Utf8 && charsetMode == 0 && width >= 2;
    while (n > 0) {
        int k = n < 256 ? n : 256;
        if (fast) {
            if (!charset->Pending()) {
                int took = Utf8Run(p, n);
                if (took > 0) {
                    p += took;
                    n -= took;
                    continue;
                }
            }
            // Takes one whole character by adding the continuation bytes 0x80 to 0xBF: E2 82 AC
            // gives k = 3. The next round can then try the fast path again.
            k = 1;
            while (k < n && p[k] >= 0x80 && p[k] < 0xC0) k++;
        }
        int got = charset->Decode(p, k, decoded);
        PutCodePoints(decoded, got);
        p += k;
        n -= k;
    }
}

// Prints decoded characters, handling marks, wide characters and narrow runs separately. Each
// printed run records its last character before Move, which may scroll and shift that record.
void Terminal::PutCodePoints(const char32_t* codes, int n) {
    TermAttr attr = AttrOfByte(currentAttribute);
    char32_t run[256];
    int i = 0;
    while (i < n) {
        char32_t c = codes[i];
        // The designated sets act on the ASCII characters, as on bytes.
        if (c < 0x80) {
            unsigned char b = static_cast<unsigned char>(c);
            if (charsetMode == 2) b |= 0x80;
            else if (charsetMode == 3 && b >= 0x60) b = LineDrawing[b - 0x60];
            // NUL becomes a space; other codes outside 0x20 to 0x7E are shown by their OEM glyph,
            // as the byte grid would show them.
            c = b >= 0x20 && b < 0x7F ? char32_t(b) : b ? char32_t(OemGlyphs[b]) : char32_t(' ');
        }
        CharClass cls = c < 0x300 ? CharNarrow : ClassOfChar(c);
        if (cls == CharNoCell) {
            i++;
            continue;
        }
        if (cls == CharCombining) {
            // With no character to join (lastRow is -1 after a control or a set change) the mark
            // is dropped.
            if (lastRow >= 0) AddMark(lastColumn, lastRow, c);
            i++;
            continue;
        }
        if (cls == CharWide && width >= 2) {
            if (cursorColumn >= width - 1) {
                // No room for both halves: the next row (or, without
                // wrapping, the last two columns).
                if (noWrap) Place(width - 2, cursorRow);
                else Move(cursorColumn + 1, cursorRow);
            }
            // With the ones after it that fit the row, put at once.
            TermCell* pairs = printRun;
            // A wide character takes two cells: the first holds the code and the CellWide flag,
            // the second has code 0. PutCells gets them together, so no half is ever put alone.
            int k = 0;
            for (;;) {
                pairs[k] = BlankCell(attr);
                pairs[k].code = c;
                pairs[k].flags |= CellWide;
                pairs[k + 1] = BlankCell(attr);
                pairs[k + 1].code = 0;
                k += 2;
                i++;
                // Stops when another pair would pass the right edge. On 80 columns from column 74,
                // three pairs fit: at k = 6 the test is 74 + 6 + 2 = 82 > 80.
                if (cursorColumn + k + 2 > width || i >= n || codes[i] < 0x300 || ClassOfChar(codes[i]) != CharWide) break;
                c = codes[i];
            }
            PutCells(cursorColumn, cursorRow, pairs, k);
            lastColumn = cursorColumn + k - 2;
            lastRow = cursorRow;
            Move(cursorColumn + k, cursorRow);
            continue;
        }
        // A run of narrow characters up to the row's end, put at once.
        int room = width - cursorColumn;
        if (room < 1) room = 1;
        // The first character is taken without testing its class again, so each round uses up at
        // least one code and the outer loop ends.
        int k = 0;
        while (k < room && i < n) {
            char32_t d = codes[i];
            if (d < 0x80) {
                unsigned char b = static_cast<unsigned char>(d);
                if (charsetMode == 2) b |= 0x80;
                else if (charsetMode == 3 && b >= 0x60) b = LineDrawing[b - 0x60];
                d = b >= 0x20 && b < 0x7F ? char32_t(b) : b ? char32_t(OemGlyphs[b]) : char32_t(' ');
            } else if (k > 0 && d >= 0x300 && ClassOfChar(d) != CharNarrow) {
                break;  // (on a screen one column wide a wide character takes one)
            }
            run[k] = d;
            k++;
            i++;
        }
        PutNarrow(cursorColumn, cursorRow, run, k, attr);
        lastColumn = cursorColumn + k - 1;
        lastRow = cursorRow;
        Move(cursorColumn + k, cursorRow);
    }
}

// Prints a run of text from the parser, through the decoder when there is a Unicode grid, else as
// bytes. Without wrapping, the part past the edge keeps overwriting the last column: five bytes
// from column 78 of 80 fill 78 and 79, then the other three each land on 79.
void Terminal::Text(const unsigned char* p, int n) {
    if (HasCells() && charset) {
        DecodedText(p, n);
        return;
    }
    while (n > 0) {
        // One row's worth at a time: the cursor moves (and wraps) after each.
        int run = width - cursorColumn;
        if (run < 1) run = 1;
        if (run > n) run = n;
        const char* text = reinterpret_cast<const char*>(p);
        char mapped[256];
        if (charsetMode == 2 || charsetMode == 3) {
            // A row may be wider than the buffer; the outer loop then prints the rest of it in
            // another round.
            if (run > int(sizeof mapped)) run = int(sizeof mapped);
            for (int i = 0; i < run; i++) {
                unsigned char c = p[i];
                if (charsetMode == 2) c |= 0x80;
                else if (c >= 0x60 && c <= 0x7F) c = LineDrawing[c - 0x60];
                mapped[i] = char(c);
            }
            text = mapped;
        }
        PutText(cursorColumn, cursorRow, text, run, currentAttribute);
        Move(cursorColumn + run, cursorRow);
        p += run;
        n -= run;
    }
}

void Terminal::Control(unsigned char c) {
    if (HasCells()) EndCharacter();
    switch (c) {
    case 0x00: break;
    case 0x07: view->Bell(); break;
    // Uses Move, so with wrapping on, a backspace in column 0 goes to the last column of the row
    // above.
    case 0x08: Move(cursorColumn - 1, cursorRow); break;
    // Tab stops lie every 8 columns: column 10 gives 18 / 8 * 8 = 16. On 80 columns, 75 gives 80,
    // which Place cuts to 79.
    case 0x09: Place((cursorColumn + 8) / 8 * 8, cursorRow); break;
    case 0x0A:
    case 0x0B:
        // A line feed keeps the column; returning to column 0 takes a carriage return.
        Move(cursorColumn, cursorRow + 1);
        view->Update();
        break;
    case 0x0C:
        if (vt100) {
            Move(cursorColumn, cursorRow + 1);
            view->Update();
        } else {
            ClearRect(TermRect{0, 0, width, height}, currentAttribute);
            Place(0, 0);
        }
        break;
    case 0x0D: Move(0, cursorRow); break;
    case 0x0E:
        if (vt100) SetCharsetMode(g1Mode); else PutChar(c);
        break;
    case 0x0F:
        if (vt100) SetCharsetMode(g0Mode); else PutChar(c);
        break;
    default: PutChar(c); break;
    }
}

void Terminal::EscapeFinal(unsigned char c) {
    if (HasCells()) EndCharacter();
    switch (c) {
    case '7':
        // A host that only saves must not grow the stack without end: the
        // oldest position goes once it is full.
        if (savedCursors.Count() >= MaxSavedCursors) savedCursors.RemoveAt(0);
        savedCursors.Add(TermPoint{cursorColumn, cursorRow});
        break;
    case '8':
        if (savedCursors.Count() > 0) {
            TermPoint p = savedCursors[savedCursors.Count() - 1];
            savedCursors.RemoveAt(savedCursors.Count() - 1);
            // Place clamps the position, since the screen may have become smaller after it was
            // saved. An ESC 8 with nothing saved does nothing.
            Place(p.column, p.row);
        }
        break;
    case '=': keypadApplication = true; break;
    case '>': keypadApplication = false; break;
    case 'D': Move(cursorColumn, cursorRow + 1); break;
    case 'E':
        Move(0, cursorRow + 1);
        view->Update();
        break;
    // On the region's top row Move scrolls the region down instead of leaving it.
    case 'M': Move(cursorColumn, cursorRow - 1); break;
    case 'H': case 'N': case 'O': case 'Z': break;
    case 'c': ResetTerminal(); break;
    default: PutChar(c); break;
    }
}

// The right and bottom edges are exclusive, and the cleared cells take the current attribute, so
// an erase shows the current background.
void Terminal::Erase(int left, int top, int right, int bottom) {
    ClearRect(TermRect{left, top, right, bottom}, currentAttribute);
}

void Terminal::Designate(int set, unsigned char c) {
    if (HasCells()) EndCharacter();
    // '0' means line drawing (mode 3), 'A' and 'B' plain text (mode 0). For other letters the slot
    // keeps what it had.
    int mode = c == '0' ? 3 : (c == 'A' || c == 'B') ? 0 : -1;
    if (mode < 0) return;
    if (set == 0) g0Mode = mode; else g1Mode = mode;
}

// Parameters apply from left to right, each to the result of the one before. With a normal colour
// of 0x07, "0;1;31" gives 0x07, then 0x0F, then 0x0C, as ANSI red 1 is palette colour 4.
void Terminal::SelectGraphics(const int* parameters, int count) {
    for (int i = 0; i < count; i++) {
        int v = parameters[i];
        if (v == 0) currentAttribute = normalColour;
        else if (v == 1) currentAttribute |= 0x08;
        else if (v == 7) currentAttribute = reverseColour;
        else if (v == 8) currentAttribute = 0;
        else if (v >= 10 && v <= 13) SetCharsetMode(v - 10);
        else if (v >= 30 && v <= 37) currentAttribute = (currentAttribute & ~0x07) | AnsiToPalette[v - 30];
        else if (v >= 40 && v <= 47) currentAttribute = (currentAttribute & ~0x70) | (AnsiToPalette[v - 40] << 4);
    }
}

void Terminal::PrivateMode(int mode, bool set) {
    switch (mode) {
    case 1: cursorKeysApplication = set; break;
    case 3: {
        int w = set ? 132 : 80;
        if (w != width) Resize(w, height);
        break;
    }
    case 6:
        // Switching the region off opens the whole screen but keeps the requested rows, so
        // switching it on again restores them.
        regionEnabled = set;
        if (set) {
            regionTop = requestedTop;
            regionBottom = requestedBottom;
        } else {
            regionTop = 0;
            regionBottom = height - 1;
        }
        break;
    case 7: noWrap = !set; break;
    // Changes the keys sent and the meaning of form feed and the shift codes at once; the wrapping
    // default follows at the next ResetTerminal.
    case 99: vt100 = set; break;
    default: break;
    }
}

// Colours are cut to three bits. 'F' to 'I' only change the stored colours, which reach
// currentAttribute with the next graphics parameter 0 or 7, or a reset: 0x07 after 'G' with 1
// becomes 0x17.
void Terminal::ColourSetting(int n, unsigned char final) {
    switch (final) {
    case 'D':
        if (n) currentAttribute |= 0x80; else currentAttribute &= 0x7F;
        break;
    case 'F': normalColour = (normalColour & ~0x07) | (n & 7); break;
    case 'G': normalColour = (normalColour & ~0x70) | ((n & 7) << 4); break;
    case 'H': reverseColour = (reverseColour & ~0x07) | (n & 7); break;
    case 'I': reverseColour = (reverseColour & ~0x70) | ((n & 7) << 4); break;
    default: break;
    }
}

void Terminal::Sequence(unsigned char marker, const int* parameters, int count, unsigned char final) {
    if (HasCells()) EndCharacter();
    // A marked sequence ends here even when unknown, so its final byte is never taken for the
    // unmarked command of the same letter.
    if (marker == '?') {
        if (final == 'h' || final == 'l') PrivateMode(parameters[0], final == 'h');
        return;
    }
    if (marker == '=') {
        ColourSetting(parameters[0], final);
        return;
    }
    int p = parameters[0];
    int n = p ? p : 1;  // the count of sequences that default to 1
    int x = cursorColumn, y = cursorRow;
    switch (final) {
    // A negative count opens cells at the cursor and a positive one, as in 'P', closes them up.
    // ScrollRows uses the same signs for 'L' and 'M'.
    case '@': ShiftCells(TermRect{x, y, width, y + 1}, -n, currentAttribute); break;
    case 'A': Place(x, y - n); break;
    case 'B': case 'e': Place(x, y + n); break;
    case 'C': case 'a': Place(x + n, y); break;
    case 'D': Place(x - n, y); break;
    case 'E': Move(0, y + n); break;
    case 'F': Move(0, y - n); break;
    case 'G': case '`': Move(n - 1, y); break;
    case 'H': case 'f': {
        // Entries past count are 0, so reading the second parameter needs no test of count.
        int column = parameters[1] ? parameters[1] : 1;
        Place(column - 1, n - 1);
        break;
    }
    case 'J':
        if (p == 0) {
            Erase(x, y, width, y + 1);
            Erase(0, y + 1, width, height);
        } else if (p == 1) {
            Erase(0, 0, width, y);
            Erase(0, y, x, y + 1);
        } else if (p == 2) {
            Erase(0, 0, width, height);
        }
        break;
    case 'K':
        if (p == 0) Erase(x, y, width, y + 1);
        else if (p == 1) Erase(0, y, x, y + 1);
        else if (p == 2) Erase(0, y, width, y + 1);
        break;
    case 'L': ScrollRows(TermRect{0, y, width, height}, -n, currentAttribute); break;
    case 'M': ScrollRows(TermRect{0, y, width, height}, n, currentAttribute); break;
    case 'P': ShiftCells(TermRect{x, y, width, y + 1}, n, currentAttribute); break;
    case 'S': ScrollRows(TermRect{0, 0, width, height}, n, currentAttribute); break;
    case 'T': ScrollRows(TermRect{0, 0, width, height}, -n, currentAttribute); break;
    case 'X': Erase(x, y, x + n, y + 1); break;
    case 'Z':
        // Steps back one tab stop at a time: 17 goes to 16, and 16 to 15 / 8 * 8 = 8. Column 0
        // ends the loop early, however large n is.
        for (int i = 0; i < n && x > 0; i++) x = (x - 1) / 8 * 8;
        Move(x, y);
        break;
    case 'd': Move(x, n - 1); break;
    case 'h': if (p == 2) keyboardLocked = true; break;
    case 'l': if (p == 2) keyboardLocked = false; break;
    case 'm': SelectGraphics(parameters, count); break;
    case 'r':
        // The host counts rows from 1, so "5;20" gives 4 and 19, and an omitted top clamps from -1
        // to 0. The request is kept even while the region is off, for private mode 6 to apply
        // later.
        requestedTop = Clamp(p - 1, 0, height - 1);
        requestedBottom = parameters[1] == 0 ? height - 1 : Clamp(parameters[1] - 1, 0, height - 1);
        if (regionEnabled) {
            regionTop = requestedTop;
            regionBottom = requestedBottom;
        }
        break;
    default: break;  // "i" (media copy) and everything unknown
    }
}

// Entry point for host bytes and for local echo from Send. The log gets the raw bytes before they
// are interpreted. A negative count returns -1, null or empty input 0, and anything else is taken
// whole.
int Terminal::Write(const void* bytes, int n) {
    if (n < 0) return -1;
    if (!bytes || n == 0) return 0;
    if (logFile.IsOpen()) logFile.Write(bytes, n);
    // The selection is dropped because the text under it may be overwritten or scrolled.
    anchorColumn = anchorRow = endColumn = endRow = 0;
    selectionDirection = 0;
    SelectionChanged();
    if (xterm) {
        if (!HasCells()) EnableCells(true);
        xtermParser.Parse(static_cast<const unsigned char*>(bytes), n);
    } else {
        parser.Parse(static_cast<const unsigned char*>(bytes), n);
    }
    view->Update();
    return n;
}
