#include "app/terminal/terminal_window.h"
#include <limits.h>
#include <string.h>
#include <algorithm>
#include "lib/base/fatal.h"
#include "lib/base/heap.h"
#include "app/terminal/terminal_unicode.h"

namespace {

class NullTerminalView : public TerminalView {
public:
    void InvalidateCells(const TermRect&) override {}
    void ScrollCells(const TermRect&, int, int) override {}
    void Update() override {}
    void CursorMoved(int, int) override {}
    void HistoryChanged(int) override {}
    void NotifyParent() override {}
    void Bell() override {}
    int Modifiers() override { return 0; }
    SString ChooseHistory(const SArray<SString>&, bool) override { return SString(); }
};

NullTerminalView nullView;

// Buffered history records go to the file once this much has gathered.
const int HistoryFlushSize = 1 << 18;
static_assert(HistoryFlushSize + 2 * (3 + 2 * 256) + 2 + 256 * (1 + 24) <= (1 << 18) + (8 << 10),
              "a flush's worth of records fits one block of the history buffer");
// While the file takes nothing (a full disk) records wait up to this much;
// rows beyond it are dropped, as a row whose save fails.
const int HistoryBacklogLimit = 4 * HistoryFlushSize;
// The longest record: two parts of a 3-byte header and 2 bytes per cell.
const int MaxRecordSize = 2 * (3 + 2 * 256);
// A row saved with its Unicode cells adds a count and, for each cell its
// bytes do not describe, its column and the cell.
const int CellEntrySize = 1 + int(sizeof(TermCell));
const int MaxCellRecordSize = MaxRecordSize + 2 + 256 * CellEntrySize;
// The high bit of the first part's long length marks a record with cells
// after it; the next bit of the second part's, one whose attribute nibbles
// 7 and 0 stand for the default colours.
const int CellRecordFlag = 0x8000;
const int DefaultColourFlag = 0x4000;

// The 16-colour attribute byte nearest a cell's colours: palette colours as
// they are, others as the normal light grey on black.
inline unsigned char ByteOfAttr(const TermCell& c) {
    int f = (c.foreground & ColorKindMask) == ColorIndexed && (c.foreground & 0xFF) < 16 ? int(c.foreground & 0x0F) : 7;
    int b = (c.background & ColorKindMask) == ColorIndexed && (c.background & 0xFF) < 16 ? int(c.background & 0x0F) : 0;
    return static_cast<unsigned char>(f | (b << 4));
}

// The character a byte of the byte grid shows: ASCII as it is, 0 as a
// blank, the rest as the OEM glyphs.
struct ByteGlyphs {
    char32_t glyph[256];
    ByteGlyphs() {
        for (int b = 0; b < 256; b++) glyph[b] = b >= 0x20 && b < 0x7F ? char32_t(b) : b ? char32_t(OemGlyphs[b]) : char32_t(' ');
    }
};
const ByteGlyphs byteGlyphs;
inline char32_t GlyphOfByte(unsigned char b) { return byteGlyphs.glyph[b]; }

// The first word of a cell holding the code and no marks.
inline uint64_t CodeWord(char32_t code) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return uint64_t(code) << 32;
#else
    return uint64_t(code);
#endif
}

// Sets n cells to v, v kept in registers (a copy through memory at each
// cell would stall on the store just made).
inline void FillCells(TermCell* to, int n, const TermCell& v) {
    uint64_t w[3];
    memcpy(w, &v, sizeof w);
    for (int i = 0; i < n; i++) memcpy(to + i, w, sizeof w);
}

// The cell a byte of the byte grid shows; with defaults, foreground 7 and
// background 0 are the default colours.
inline TermCell CellOfByte(unsigned char b, unsigned char attribute, bool defaults = false) {
    TermCell c = BlankCell(AttrOfByte(attribute));
    if (defaults) {
        if ((attribute & 0x0F) == 7) c.foreground = ColorDefault;
        if ((attribute >> 4) == 0) c.background = ColorDefault;
    }
    c.code = GlyphOfByte(b);
    return c;
}

}  // namespace

[[noreturn]] void TerminalAssertFailed(int line) {
    SString text;
    text.Format("Assertion failed: TERMINAL, line %d", line);
    Fatal(text);
}

TerminalWindow::TerminalWindow(int controlId, TerminalView* view)
    : view(view ? view : &nullView), controlId(controlId) {
    OpenHistoryFile(historyFile);
    blankAttribute = 7;
}

void TerminalWindow::OpenHistoryFile(SFile& file) {
    // The system removes the file when it is closed or the process ends,
    // even by a crash or a kill.
    char path[300];
    if (!file.OpenTemp("scr", path, sizeof path, true)) Fatal("Can't create temp file: check disk space.");
    historyPath = path;
}

TerminalWindow::~TerminalWindow() {
    view->ModelGone();
    historyFile.Close();
    oldHistoryFile.Close();
    SFree(characters);
    SFree(attributes);
    delete[] cells;
    delete[] rowIndex;
    delete[] rowState;
}

void TerminalWindow::Resize(int w, int h) {
    TERMINAL_ASSERT(w > 0 && h > 0 && w <= 256 && h <= 256);
    size_t cells = size_t(w) * size_t(h + 4);
    unsigned char* c = static_cast<unsigned char*>(SAlloc(cells));
    unsigned char* a = static_cast<unsigned char*>(SAlloc(cells));
    if (!c || !a) Fatal("No memory");
    SFree(characters);
    SFree(attributes);
    characters = c;
    attributes = a;
    delete[] rowIndex;
    rowIndex = new uint16_t[size_t(h)];
    for (int y = 0; y < h; y++) rowIndex[y] = uint16_t(y);
    delete[] rowState;
    rowState = new uint8_t[size_t(h) + 4];
    width = w;
    height = h;
    memset(characters, ' ', cells);
    memset(attributes, blankAttribute, cells);
    visibleColumns = w;
    visibleRows = h;
    historyFile.Truncate(0);
    historyPending.Reset();
    historyWritten = 0;
    historyFlushAt = HistoryFlushSize;
    historyOffsets.Clear();
    if (this->cells) {
        EnableCells(false);
        EnableCells(true);
    }
    oldHistoryFile.Close();
    oldOffsets.Clear();
    oldDropped = 0;
    view->InvalidateCells(TermRect{0, 0, w, h});
    view->HistoryChanged(0);
}

void TerminalWindow::EnableCells(bool on) {
    if (!on) {
        delete[] cells;
        cells = nullptr;
        return;
    }
    if (cells || !characters) return;
    size_t n = size_t(width) * size_t(height + 4);
    cells = new TermCell[n];
    // The cells are laid out as the bytes are, so they share the ring.
    CellsFromBytes(characters, attributes, cells, int(n));
    memset(rowState, RowPlain, size_t(height) + 4);
}

void TerminalWindow::ForgetPlainRows() {
    if (rowState) memset(rowState, RowUnknown, size_t(height) + 4);
}

int TerminalWindow::BlankState(unsigned char attribute) const {
    TermCell blank = BlankOf(attribute);
    if (blank == CellOfByte(' ', attribute, cellBlanks)) return cellBlanks ? RowPlainDefaults : RowPlain;
    return RowUnknown;
}

TermCell TerminalWindow::BlankOf(unsigned char attribute) const {
    if (!cellBlanks) return CellOfByte(' ', attribute);
    TermCell c;
    c.foreground = cellBlankAttr.foreground;
    c.background = cellBlankAttr.background;
    return c;
}

void TerminalWindow::CellsFromBytes(const unsigned char* chars, const unsigned char* attrs, TermCell* out, int n) const {
    for (int i = 0; i < n; i++) out[i] = CellOfByte(chars[i], attrs[i]);
}

const TermCell* TerminalWindow::FetchedCells() {
    if (cells) return cells + width * height;
    CellsFromBytes(FetchedChars(), FetchedAttributes(), fetchedCells, width);
    return fetchedCells;
}

void TerminalWindow::BreakWideEdges(int row, int left, int right) {
    // A plain row holds no wide character.
    if (!cells || left >= right || StateOf(row) != RowUnknown) return;
    TermCell* c = CellsOf(row);
    unsigned char* b = CharsOf(row);
    // Both halves become blanks of their own attributes.
    if (c[left].IsContinuation()) {
        c[left].code = ' ';
        b[left] = ' ';
        if (left > 0 && c[left - 1].IsWide()) {
            c[left - 1].code = ' ';
            c[left - 1].flags &= uint16_t(~CellWide);
            b[left - 1] = ' ';
            view->InvalidateCells(TermRect{left - 1, row, left, row + 1});
        }
    }
    if (c[right - 1].IsWide()) {
        c[right - 1].code = ' ';
        c[right - 1].flags &= uint16_t(~CellWide);
        b[right - 1] = ' ';
        if (right < width && c[right].IsContinuation()) {
            c[right].code = ' ';
            b[right] = ' ';
            view->InvalidateCells(TermRect{right, row, right + 1, row + 1});
        }
    }
}

void TerminalWindow::PutCells(int column, int row, const TermCell* from, int n) {
    if (!cells || !from || n <= 0 || row < 0 || row >= height || column >= width) return;
    if (column < 0) {
        if (-column >= n) return;
        from -= column;
        n += column;
        column = 0;
    }
    if (n > width - column) n = width - column;
    BreakWideEdges(row, column, column + n);
    StateOf(row) = RowUnknown;
    TermCell* c = CellsOf(row) + column;
    unsigned char* b = CharsOf(row) + column;
    unsigned char* a = AttrsOf(row) + column;
    unsigned char attribute = ByteOfAttr(from[0]);
    for (int i = 0; i < n; i++) {
        const TermCell& f = from[i];
        c[i] = f;
        char32_t code = f.code;
        b[i] = code >= 0x20 && code < 0x7F ? static_cast<unsigned char>(code) : f.IsContinuation() ? ' ' : OemByteFor(code);
        // A run mostly shares its colours.
        if (i > 0 && (f.foreground != from[i - 1].foreground || f.background != from[i - 1].background)) attribute = ByteOfAttr(f);
        a[i] = attribute;
    }
    // A wide character's halves stay together: one cut by the range or the
    // row's end is blanked.
    if (c[0].IsContinuation()) {
        c[0].code = ' ';
    }
    if (c[n - 1].IsWide()) {
        c[n - 1].code = ' ';
        c[n - 1].flags &= uint16_t(~CellWide);
        b[n - 1] = ' ';
    }
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

void TerminalWindow::PutNarrow(int column, int row, const char32_t* codes, int n, const TermAttr& attr) {
    if (!cells || !codes || n <= 0 || row < 0 || row >= height || column >= width) return;
    if (column < 0) {
        if (-column >= n) return;
        codes -= column;
        n += column;
        column = 0;
    }
    if (n > width - column) n = width - column;
    BreakWideEdges(row, column, column + n);
    TermCell* c = CellsOf(row) + column;
    unsigned char* b = CharsOf(row) + column;
    TermCell model = BlankCell(attr);
    unsigned char attribute = ByteOfAttr(model);
    unsigned char* a = AttrsOf(row) + column;
    // The cell as three words, only the code changing (see EncodeCellRecord).
    uint64_t w[3];
    memcpy(w, &model, sizeof w);
    // Whether each code is the glyph of the byte it gets.
    bool glyphs = true;
    for (int i = 0; i < n; i++) {
        char32_t code = codes[i];
        uint64_t cell[3] = {CodeWord(code), w[1], w[2]};
        memcpy(c + i, cell, sizeof cell);
        a[i] = attribute;
        if (code >= 0x20 && code < 0x7F) {
            b[i] = static_cast<unsigned char>(code);
        } else {
            b[i] = OemByteFor(code);
            if (GlyphOfByte(b[i]) != code) glyphs = false;
        }
    }
    // A plain row stays plain if its new cells are what their bytes describe.
    uint8_t& state = StateOf(row);
    if (state != RowUnknown) {
        TermCell described = CellOfByte(' ', attribute, state == RowPlainDefaults);
        described.marks[0] = model.marks[0];
        described.marks[1] = model.marks[1];
        described.code = model.code;
        if (!glyphs || described != model) state = RowUnknown;
    }
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

bool TerminalWindow::AddMark(int column, int row, char32_t mark) {
    if (!cells || row < 0 || row >= height || column < 0 || column >= width) return false;
    TermCell& c = CellsOf(row)[column];
    if (c.IsContinuation() && column > 0) return AddMark(column - 1, row, mark);
    StateOf(row) = RowUnknown;
    for (char32_t& m : c.marks) {
        if (m == 0) {
            m = mark;
            view->InvalidateCells(TermRect{column, row, column + (c.IsWide() ? 2 : 1), row + 1});
            return true;
        }
    }
    return false;
}

bool TerminalWindow::Clip(const TermRect& rect, TermRect& out) const {
    out.left = rect.left < 0 ? 0 : rect.left;
    out.top = rect.top < 0 ? 0 : rect.top;
    out.right = rect.right > width ? width : rect.right;
    out.bottom = rect.bottom > height ? height : rect.bottom;
    return out.left < out.right && out.top < out.bottom;
}

void TerminalWindow::PutText(int column, int row, const char* bytes, int n, unsigned char attribute) {
    if (!bytes || n <= 0 || row < 0 || row >= height || column >= width) return;
    if (column < 0) {
        if (-column >= n) return;
        bytes -= column;
        n += column;
        column = 0;
    }
    if (n > width - column) n = width - column;
    unsigned char* c = CharsOf(row) + column;
    unsigned char* a = AttrsOf(row) + column;
    memcpy(c, bytes, size_t(n));
    memset(a, attribute, size_t(n));
    if (cells) {
        BreakWideEdges(row, column, column + n);
        CellsFromBytes(c, a, CellsOf(row) + column, n);
        // The cells are CellOfByte without defaults.
        if (StateOf(row) != RowPlain) StateOf(row) = RowUnknown;
    }
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

void TerminalWindow::ClearRect(const TermRect& rect, unsigned char attribute) {
    TermRect r;
    if (!Clip(rect, r)) return;
    int n = r.right - r.left;
    for (int y = r.top; y < r.bottom; y++) {
        memset(CharsOf(y) + r.left, ' ', size_t(n));
        memset(AttrsOf(y) + r.left, attribute, size_t(n));
    }
    if (cells) {
        TermCell blank = BlankOf(attribute);
        int state = BlankState(attribute);
        for (int y = r.top; y < r.bottom; y++) {
            BreakWideEdges(y, r.left, r.right);
            FillCells(CellsOf(y) + r.left, n, blank);
            // A whole row cleared is as plain as its blank; part of one, as
            // plain as both.
            if (n == width) StateOf(y) = uint8_t(state);
            else if (StateOf(y) != state) StateOf(y) = RowUnknown;
        }
    }
    view->InvalidateCells(r);
}

void TerminalWindow::ScrollRows(const TermRect& rect, int n, unsigned char attribute) {
    TermRect r;
    if (n == 0 || !Clip(rect, r)) return;
    int rows = r.bottom - r.top;
    int span = r.right - r.left;
    if (n >= rows || -n >= rows) {
        ClearRect(r, attribute);
        view->ScrollCells(r, 0, -n);
        return;
    }
    int moved = rows - (n > 0 ? n : -n);
    int from = n > 0 ? r.top + n : r.top;
    int to = n > 0 ? r.top : r.top - n;
    if (span == width) {
        // Whole rows: the indices turn and the uncovered rows come round
        // to be blanked; no cell moves.
        if (n > 0) std::rotate(rowIndex + r.top, rowIndex + r.top + n, rowIndex + r.bottom);
        else std::rotate(rowIndex + r.top, rowIndex + r.bottom + n, rowIndex + r.bottom);
    } else {
        // Part of each row: copied in the order that does not overwrite
        // what is still to move.
        if (cells)
            for (int y = r.top; y < r.bottom; y++) StateOf(y) = RowUnknown;
        for (int k = 0; k < moved; k++) {
            int i = n > 0 ? k : moved - 1 - k;
            memcpy(CharsOf(to + i) + r.left, CharsOf(from + i) + r.left, size_t(span));
            memcpy(AttrsOf(to + i) + r.left, AttrsOf(from + i) + r.left, size_t(span));
            if (cells) memcpy(CellsOf(to + i) + r.left, CellsOf(from + i) + r.left, sizeof(TermCell) * size_t(span));
        }
    }
    TermRect blank = r;
    if (n > 0) blank.top = r.bottom - n; else blank.bottom = r.top - n;
    TermCell b = cells ? BlankOf(attribute) : TermCell();
    int state = cells && span == width ? BlankState(attribute) : RowUnknown;
    for (int y = blank.top; y < blank.bottom; y++) {
        memset(CharsOf(y) + r.left, ' ', size_t(span));
        memset(AttrsOf(y) + r.left, attribute, size_t(span));
        if (cells) {
            FillCells(CellsOf(y) + r.left, span, b);
            StateOf(y) = uint8_t(state);
        }
    }
    view->ScrollCells(r, 0, -n);
}

void TerminalWindow::ShiftCells(const TermRect& rect, int n, unsigned char attribute) {
    TermRect r;
    if (n == 0 || !Clip(rect, r)) return;
    int span = r.right - r.left;
    int k = n > 0 ? n : -n;
    if (k > span) k = span;
    for (int y = r.top; y < r.bottom; y++) {
        BreakWideEdges(y, r.left, r.right);
        unsigned char* c = CharsOf(y) + r.left;
        unsigned char* a = AttrsOf(y) + r.left;
        if (n > 0) {
            memmove(c, c + k, size_t(span - k));
            memmove(a, a + k, size_t(span - k));
            memset(c + span - k, ' ', size_t(k));
            memset(a + span - k, attribute, size_t(k));
        } else {
            memmove(c + k, c, size_t(span - k));
            memmove(a + k, a, size_t(span - k));
            memset(c, ' ', size_t(k));
            memset(a, attribute, size_t(k));
        }
        if (cells) {
            StateOf(y) = RowUnknown;
            TermCell* t = CellsOf(y) + r.left;
            TermCell blank = BlankOf(attribute);
            if (n > 0) {
                memmove(t, t + k, sizeof(TermCell) * size_t(span - k));
                FillCells(t + span - k, k, blank);
            } else {
                memmove(t + k, t, sizeof(TermCell) * size_t(span - k));
                FillCells(t, k, blank);
            }
            // Halves parted by the shift become blanks.
            if (t[0].IsContinuation()) t[0] = blank;
            if (t[span - 1].IsWide()) {
                t[span - 1] = blank;
                c[span - 1] = ' ';
            }
        }
    }
    view->ScrollCells(r, -n, 0);
}

// Each byte of v that is 0 as 0x80 in its place, every other byte 0.
static inline uint64_t ZeroBytes(uint64_t v) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((v & low7) + low7) | v | low7);
}

static inline uint64_t Load8(const unsigned char* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// The place in row, from i on, of the first 0 byte or the first run of four
// or more equal bytes, or n. Bytes before it are written as they are (runs
// of two or three are too), so the scan steps eight bytes at a time over
// text, ahead of the single steps at the row's end.
static inline int LiteralEnd(const unsigned char* row, int i, int n) {
    int p = i;
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (p + 11 <= n) {
        uint64_t b0 = Load8(row + p), b1 = Load8(row + p + 1), b2 = Load8(row + p + 2), b3 = Load8(row + p + 3);
        uint64_t hit = ZeroBytes(b0) | (ZeroBytes(b0 ^ b1) & ZeroBytes(b1 ^ b2) & ZeroBytes(b2 ^ b3));
        if (hit) return p + __builtin_ctzll(hit) / 8;
        p += 8;
    }
#endif
    for (; p < n; p++) {
        if (row[p] == 0) return p;
        if (p + 3 < n && row[p] == row[p + 1] && row[p] == row[p + 2] && row[p] == row[p + 3]) return p;
    }
    return n;
}

int EncodeHistoryRun(const unsigned char* row, int n, unsigned char* out) {
    int o = 0;
    int i = 0;
    while (i < n) {
        // Text: everything up to a 0 byte or a run of four, copied at once.
        int j = LiteralEnd(row, i, n);
        if (j > i) {
            memcpy(out + o, row + i, size_t(j - i));
            o += j - i;
            i = j;
            if (i == n) break;
        }
        unsigned char c = row[i];
        int limit = n - i < 255 ? n - i : 255;
        int run = 1;
        uint64_t pattern = 0x0101010101010101ull * c;
        while (run + 8 <= limit && Load8(row + i + run) == pattern) run += 8;
        while (run < limit && row[i + run] == c) run++;
        if (run == 1) {
            out[o++] = 0;
            out[o++] = 0;
        } else if (run <= 3 && c != 0) {
            // (LiteralEnd stops only at a 0 or a run of four: kept for
            // the coding's sake.)
            for (int k = 0; k < run; k++) out[o++] = c;
        } else {
            out[o++] = 0;
            out[o++] = static_cast<unsigned char>(run);
            out[o++] = c;
        }
        i += run;
    }
    return o;
}

int DecodeHistoryRun(const unsigned char* code, int n, unsigned char* row, int w) {
    int filled = 0;
    for (int i = 0; i < n && filled < w;) {
        unsigned char b = code[i++];
        if (b != 0) {
            row[filled++] = b;
        } else if (i < n && code[i] == 0) {
            i++;
            row[filled++] = 0;
        } else if (i + 1 < n) {
            int count = code[i];
            unsigned char c = code[i + 1];
            i += 2;
            if (count > w - filled) count = w - filled;
            memset(row + filled, c, size_t(count));
            filled += count;
        } else {
            break;
        }
    }
    return filled;
}

// A part of a record: its length in one byte, or, for an encoding longer
// than 255 bytes (only possible on wide rows with few runs), a 0 byte and
// the length in two bytes, low byte first. No row encodes to nothing, so the
// 0 byte cannot be taken for an empty part. Returns the bytes written.
static int EncodePart(const unsigned char* row, int w, unsigned char* out) {
    int n = EncodeHistoryRun(row, w, out + 1);
    if (n <= 255) {
        out[0] = static_cast<unsigned char>(n);
        return n + 1;
    }
    memmove(out + 3, out + 1, size_t(n));
    out[0] = 0;
    out[1] = static_cast<unsigned char>(n & 0xFF);
    out[2] = static_cast<unsigned char>(n >> 8);
    return n + 3;
}

// A record of a row with cells: both parts with the long length form when
// a flag is needed (CellRecordFlag on the first: the cells its bytes do not
// describe follow the parts, a two-byte count, then each one's column and
// the cell; DefaultColourFlag on the second: attribute nibbles 7 and 0 stand
// for the default colours). A row whose bytes describe all its cells keeps
// the plain record. Returns the record's length.
static int WritePartHeader(unsigned char* out, int n, int flag) {
    if (flag == 0 && n <= 255) {
        out[0] = static_cast<unsigned char>(n);
        return 1;
    }
    out[0] = 0;
    out[1] = static_cast<unsigned char>(n & 0xFF);
    out[2] = static_cast<unsigned char>((n >> 8) | (flag >> 8));
    return 3;
}

int TerminalWindow::EncodeCellRecord(int row, unsigned char* record) {
    const TermCell* c = CellsOf(row);
    const unsigned char* b = CharsOf(row);
    const unsigned char* a = AttrsOf(row);
    bool defaults = cellBlanks;
    unsigned char entries[256 * CellEntrySize];
    int count = 0;
    // A plain row's cells are all described by its bytes: none to look at.
    int state = StateOf(row);
    int first = state == (defaults ? RowPlainDefaults : RowPlain) ? width : 0;
    // Each cell against the one its byte and attribute describe, compared as
    // three words (TermCell has no padding; its unused field is 0 in every
    // cell the bytes describe): the code with the first mark, the second
    // mark with the foreground, the background with the flags.
    static_assert(sizeof(TermCell) == 24, "TermCell is three words");
    uint64_t fgWord = 0, bgWord = 0;
    int last = -1;
    for (int x = first; x < width; x++) {
        unsigned char at = a[x];
        if (at != last) {
            TermCell e;
            e.marks[1] = 0;
            e.foreground = defaults && (at & 0x0F) == 7 ? ColorDefault : IndexedColor(at & 0x0F);
            e.background = defaults && (at >> 4) == 0 ? ColorDefault : IndexedColor(at >> 4);
            e.flags = 0;
            uint64_t w[3];
            memcpy(w, &e, sizeof w);
            fgWord = w[1];
            bgWord = w[2];
            last = at;
        }
        uint64_t k[3];
        memcpy(k, &c[x], sizeof k);
        if (((k[0] ^ CodeWord(GlyphOfByte(b[x]))) | (k[1] ^ fgWord) | (k[2] ^ bgWord)) == 0) continue;
        entries[count * CellEntrySize] = static_cast<unsigned char>(x);
        memcpy(entries + count * CellEntrySize + 1, &c[x], sizeof(TermCell));
        count++;
    }
    unsigned char code[2 * 256];
    int at = 0;
    int n = EncodeHistoryRun(b, width, code);
    at += WritePartHeader(record + at, n, count ? CellRecordFlag : 0);
    memcpy(record + at, code, size_t(n));
    at += n;
    n = EncodeHistoryRun(a, width, code);
    at += WritePartHeader(record + at, n, defaults ? DefaultColourFlag : 0);
    memcpy(record + at, code, size_t(n));
    at += n;
    if (count) {
        record[at++] = static_cast<unsigned char>(count & 0xFF);
        record[at++] = static_cast<unsigned char>(count >> 8);
        memcpy(record + at, entries, size_t(count * CellEntrySize));
        at += count * CellEntrySize;
    }
    return at;
}

// Decodes a record (its characters, then its attributes, then the cells
// its bytes do not describe) of got bytes into the fetched rows; false when
// it is cut short.
bool TerminalWindow::DecodeRecord(const unsigned char* record, int got, unsigned char* c, unsigned char* a) {
    int at = 0;
    bool withCells = false, defaults = false;
    for (int part = 0; part < 2; part++) {
        if (at >= got) return false;
        int n = record[at++];
        if (n == 0) {
            if (at + 2 > got) return false;
            n = record[at] | (record[at + 1] << 8);
            at += 2;
            if (part == 0 && (n & CellRecordFlag)) withCells = true;
            if (part == 1 && (n & DefaultColourFlag)) defaults = true;
            n &= ~(CellRecordFlag | DefaultColourFlag);
        }
        if (n > got - at) return false;
        DecodeHistoryRun(record + at, n, part == 0 ? c : a, width);
        at += n;
    }
    if (cells) {
        TermCell* fetched = cells + height * width;
        for (int x = 0; x < width; x++) fetched[x] = CellOfByte(c[x], a[x], defaults);
        if (withCells) {
            if (at + 2 > got) return false;
            int count = record[at] | (record[at + 1] << 8);
            at += 2;
            if (count > (got - at) / CellEntrySize) return false;
            for (int i = 0; i < count; i++, at += CellEntrySize) {
                int x = record[at];
                if (x < width) memcpy(&fetched[x], record + at + 1, sizeof(TermCell));
            }
        }
    }
    return true;
}

void TerminalWindow::DropOldestRow() {
    if (OldRows() > 0 && ++oldDropped < oldOffsets.Count()) return;
    // The old generation is gone entirely.
    oldHistoryFile.Close();
    oldOffsets.Clear();
    oldDropped = 0;
}

bool TerminalWindow::StartHistoryGeneration() {
    // The current rows become the old generation: their file complete, the
    // new current file empty.
    if (!FlushHistory()) return false;
    SFile fresh;
    OpenHistoryFile(fresh);
    oldHistoryFile.Close();
    oldHistoryFile.handle = historyFile.handle;
    historyFile.handle = fresh.handle;
    fresh.handle = -1;
    // Once a generation: a copy of limit offsets for limit rows saved.
    oldOffsets = historyOffsets;
    historyOffsets.Clear();
    oldDropped = 0;
    historyWritten = 0;
    historyFlushAt = HistoryFlushSize;
    return true;
}

void TerminalWindow::SaveRowToHistory(int row) {
    if (row < 0 || row >= height) return;
    if (historyLimit < 1) historyLimit = 1;
    if (historyOffsets.Count() >= historyLimit && !StartHistoryGeneration()) return;
    while (HistoryLength() >= historyLimit) DropOldestRow();
    // Rows past what a 32-bit offset can reach (2 GB of history) are dropped.
    if (historyWritten > INT_MAX - MaxCellRecordSize - historyPending.Length()) return;
    // A full backlog is tried once more before the row is given up.
    if (historyPending.Length() >= HistoryBacklogLimit - MaxCellRecordSize && !FlushHistory()) return;
    int offset = historyWritten + historyPending.Length();
    unsigned char record[MaxCellRecordSize];
    int n;
    if (cells) {
        n = EncodeCellRecord(row, record);
    } else {
        n = EncodePart(CharsOf(row), width, record);
        n += EncodePart(AttrsOf(row), width, record + n);
    }
    historyPending.Write(record, n);
    historyOffsets.Add(offset);
    // After a failed write the next try waits for another flush's worth,
    // so a full disk is not asked again at every row.
    if (historyPending.Length() >= historyFlushAt) {
        historyFlushAt = FlushHistory() ? HistoryFlushSize : historyPending.Length() + HistoryFlushSize;
    }
    view->HistoryChanged(historyOffsets.Count());
}

bool TerminalWindow::FlushHistory() {
    int n = historyPending.Length();
    if (n == 0) return true;
    if (historyFile.Seek(historyWritten, 0) != historyWritten) return false;
    int written = historyFile.Write(historyPending.Data(), n);
    if (written != n) {
        // Keep what did not reach the file for the next try.
        if (written > 0) {
            historyPending.Read(nullptr, written);
            historyWritten += written;
        }
        return false;
    }
    historyPending.Read(nullptr, n);
    historyWritten += n;
    return true;
}

bool TerminalWindow::FetchRow(int row) {
    if (row >= height || row < -HistoryLength() || !characters) return false;
    unsigned char* c = characters + height * width;
    unsigned char* a = attributes + height * width;
    if (row >= 0) {
        memcpy(c, CharsOf(row), size_t(width));
        memcpy(a, AttrsOf(row), size_t(width));
        if (cells) memcpy(cells + height * width, CellsOf(row), sizeof(TermCell) * size_t(width));
        return true;
    }
    memset(c, 0, size_t(width));
    memset(a, 0, size_t(width));
    int index = HistoryLength() + row;
    // Records with cells are only written while the grid is on.
    const int maxRecord = cells ? MaxCellRecordSize : MaxRecordSize;
    unsigned char record[MaxCellRecordSize];
    int got;
    if (index < OldRows()) {
        // The old generation's file holds all of its records.
        int offset = oldOffsets[oldDropped + index];
        if (oldHistoryFile.Seek(offset, 0) != offset) return false;
        got = oldHistoryFile.Read(record, maxRecord);
        if (got < 0) return false;
        return DecodeRecord(record, got, c, a);
    }
    int offset = historyOffsets[index - OldRows()];
    if (offset >= historyWritten) {
        // Still in memory.
        got = historyPending.Length() - (offset - historyWritten);
        if (got > maxRecord) got = maxRecord;
        memcpy(record, historyPending.Data() + (offset - historyWritten), size_t(got));
    } else {
        if (historyFile.Seek(offset, 0) != offset) return false;
        int inFile = historyWritten - offset;
        int want = inFile < maxRecord ? inFile : maxRecord;
        got = historyFile.Read(record, want);
        if (got < 0) return false;
        if (got == inFile && got < maxRecord) {
            // The record runs on into what is still buffered.
            int more = historyPending.Length();
            if (more > maxRecord - got) more = maxRecord - got;
            memcpy(record + got, historyPending.Data(), size_t(more));
            got += more;
        }
    }
    return DecodeRecord(record, got, c, a);
}

void TerminalWindow::SetCursor(int column, int row) {
    cursorColumn = column;
    cursorRow = row;
    view->CursorMoved(column, row);
}

static int TrimmedLength(const unsigned char* row, int n) {
    while (n > 0 && row[n - 1] == ' ') n--;
    return n;
}

bool TerminalWindow::SaveAsText(SOStream& file) {
    SBuffer out;
    for (int row = -HistoryLength(); row < height; row++) {
        if (FetchRow(row)) {
            int n = TrimmedLength(FetchedChars(), width);
            out.Write(FetchedChars(), n);
        }
        out.Write("\r\n", 2);
        if (out.Length() >= 65536 || row == height - 1) {
            int n = out.Length();
            if (file.Write(out.Data(), n) != n) return false;
            out.Read(nullptr, n);
        }
    }
    return true;
}

SString TerminalWindow::GetSelectionText() {
    if (selectionDirection == 0) return SString();
    int c1 = anchorColumn, r1 = anchorRow, c2 = endColumn, r2 = endRow;
    if (selectionDirection < 0) {
        c1 = endColumn; r1 = endRow; c2 = anchorColumn; r2 = anchorRow;
    }
    SBuffer text;
    bool first = true;
    for (int row = r1; row <= r2; row++) {
        if (!FetchRow(row)) continue;
        int from = row == r1 ? c1 : 0;
        int to = row == r2 ? c2 : width;
        if (from < 0) from = 0;
        if (to > width) to = width;
        if (!first) text.Write("\r\n", 2);
        first = false;
        if (to > from) {
            const unsigned char* piece = FetchedChars() + from;
            text.Write(piece, TrimmedLength(piece, to - from));
        }
    }
    return SString(text.Data(), text.Length());
}

// Appends the text of the cells from .. to - 1 without trailing blanks.
static void AppendCellText(std::string& out, const TermCell* c, int from, int to) {
    while (to > from && c[to - 1].code == ' ' && c[to - 1].marks[0] == 0) to--;
    // A continuation of a blank wide character is not text either.
    for (int x = from; x < to; x++) {
        if (c[x].IsContinuation()) continue;
        AppendUtf8(out, c[x].code);
        for (char32_t m : c[x].marks)
            if (m) AppendUtf8(out, m);
    }
}

std::string TerminalWindow::RowText(int row, int from, int to) {
    std::string out;
    if (!FetchRow(row)) return out;
    if (from < 0) from = 0;
    if (to > width) to = width;
    if (to > from) AppendCellText(out, FetchedCells(), from, to);
    return out;
}

std::u16string TerminalWindow::RowTextUtf16(int row, int from, int to) {
    return Utf16FromUtf8(RowText(row, from, to));
}

std::string TerminalWindow::SelectionTextUtf8() {
    std::string text;
    if (selectionDirection == 0) return text;
    int c1 = anchorColumn, r1 = anchorRow, c2 = endColumn, r2 = endRow;
    if (selectionDirection < 0) {
        c1 = endColumn; r1 = endRow; c2 = anchorColumn; r2 = anchorRow;
    }
    bool first = true;
    for (int row = r1; row <= r2; row++) {
        if (!FetchRow(row)) continue;
        int from = row == r1 ? c1 : 0;
        int to = row == r2 ? c2 : width;
        if (from < 0) from = 0;
        if (to > width) to = width;
        const TermCell* c = FetchedCells();
        // A selection edge inside a wide character takes all of it.
        if (from > 0 && from < width && c[from].IsContinuation()) from--;
        if (to > 0 && to < width && c[to].IsContinuation()) to++;
        if (!first) text += "\r\n";
        first = false;
        if (to > from) AppendCellText(text, c, from, to);
    }
    return text;
}

std::u16string TerminalWindow::SelectionTextUtf16() {
    return Utf16FromUtf8(SelectionTextUtf8());
}
