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

// The cell a byte of the byte grid shows; with defaults, foreground 7 and
// background 0 are the default colours.
inline TermCell CellOfByte(unsigned char b, unsigned char attribute, bool defaults = false) {
    TermCell c = BlankCell(AttrOfByte(attribute));
    if (defaults) {
        if ((attribute & 0x0F) == 7) c.foreground = ColorDefault;
        if ((attribute >> 4) == 0) c.background = ColorDefault;
    }
    c.code = b ? OemGlyphs[b] : ' ';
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
    delete[] cellRows;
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

void TerminalWindow::ResizeKeeping(int w, int h, int top) {
    TERMINAL_ASSERT(w > 0 && h > 0 && w <= 256 && h <= 256);
    if (!characters) {
        Resize(w, h);
        return;
    }
    if (top < 0) top = 0;
    if (top > height) top = height;
    for (int y = 0; y < top; y++) SaveRowToHistory(y);
    size_t n = size_t(w) * size_t(h + 4);
    unsigned char* c = static_cast<unsigned char*>(SAlloc(n));
    unsigned char* a = static_cast<unsigned char*>(SAlloc(n));
    if (!c || !a) Fatal("No memory");
    memset(c, ' ', n);
    memset(a, blankAttribute, n);
    TermCell* newCells = nullptr;
    if (cells) {
        newCells = new TermCell[n];
        TermCell blank = CellOfByte(' ', blankAttribute);
        if (cellBlanks) blank = BlankCell(TermAttr());
        for (size_t i = 0; i < n; i++) newCells[i] = blank;
    }
    int rows = height - top < h ? height - top : h;
    int columns = width < w ? width : w;
    for (int y = 0; y < rows; y++) {
        memcpy(c + size_t(y) * size_t(w), characters + size_t(y + top) * size_t(width), size_t(columns));
        memcpy(a + size_t(y) * size_t(w), attributes + size_t(y + top) * size_t(width), size_t(columns));
        if (!newCells) continue;
        TermCell* to = newCells + size_t(y) * size_t(w);
        memcpy(to, cellRows[y + top], sizeof(TermCell) * size_t(columns));
        // The left half of a wide character whose right half is cut off.
        if (columns == w && to[w - 1].IsWide()) {
            to[w - 1].code = ' ';
            to[w - 1].flags &= uint16_t(~CellWide);
            c[size_t(y) * size_t(w) + size_t(w - 1)] = ' ';
        }
    }
    SFree(characters);
    SFree(attributes);
    characters = c;
    attributes = a;
    delete[] cells;
    delete[] cellRows;
    cells = newCells;
    cellRows = nullptr;
    width = w;
    height = h;
    if (cells) {
        cellRows = new TermCell*[size_t(h)];
        for (int y = 0; y < h; y++) cellRows[y] = cells + y * w;
    }
    visibleColumns = w;
    visibleRows = h;
    firstVisibleColumn = 0;
    anchorColumn = anchorRow = endColumn = endRow = 0;
    selectionDirection = 0;
    tracking = false;
    int column = cursorColumn < w ? cursorColumn : w - 1;
    int row = cursorRow - top;
    SetCursor(column, row < 0 ? 0 : row >= h ? h - 1 : row);
    view->InvalidateCells(TermRect{0, 0, w, h});
    view->HistoryChanged(HistoryLength());
}

void TerminalWindow::EnableCells(bool on) {
    if (!on) {
        delete[] cells;
        delete[] cellRows;
        cells = nullptr;
        cellRows = nullptr;
        return;
    }
    if (cells || !characters) return;
    size_t n = size_t(width) * size_t(height + 4);
    cells = new TermCell[n];
    CellsFromBytes(characters, attributes, cells, int(n));
    // The screen's rows as a ring of pointers: a scroll moves pointers.
    cellRows = new TermCell*[size_t(height)];
    for (int y = 0; y < height; y++) cellRows[y] = cells + y * width;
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
    if (!cells || left >= right) return;
    TermCell* c = cellRows[row];
    unsigned char* b = characters + row * width;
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
    int at = row * width + column;
    TermCell* c = cellRows[row] + column;
    unsigned char* b = characters + at;
    unsigned char* a = attributes + at;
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

bool TerminalWindow::AddMark(int column, int row, char32_t mark) {
    if (!cells || row < 0 || row >= height || column < 0 || column >= width) return false;
    TermCell& c = cellRows[row][column];
    if (c.IsContinuation() && column > 0) return AddMark(column - 1, row, mark);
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
    int at = row * width + column;
    memcpy(characters + at, bytes, size_t(n));
    memset(attributes + at, attribute, size_t(n));
    if (cells) {
        BreakWideEdges(row, column, column + n);
        CellsFromBytes(characters + at, attributes + at, cellRows[row] + column, n);
    }
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

void TerminalWindow::ClearRect(const TermRect& rect, unsigned char attribute) {
    TermRect r;
    if (!Clip(rect, r)) return;
    int n = r.right - r.left;
    if (n == width) {
        memset(characters + r.top * width, ' ', size_t(n) * size_t(r.bottom - r.top));
        memset(attributes + r.top * width, attribute, size_t(n) * size_t(r.bottom - r.top));
    } else {
        for (int y = r.top; y < r.bottom; y++) {
            memset(characters + y * width + r.left, ' ', size_t(n));
            memset(attributes + y * width + r.left, attribute, size_t(n));
        }
    }
    if (cells) {
        TermCell blank = BlankOf(attribute);
        for (int y = r.top; y < r.bottom; y++) {
            BreakWideEdges(y, r.left, r.right);
            TermCell* c = cellRows[y];
            for (int x = r.left; x < r.right; x++) c[x] = blank;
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
    if (cells && span == width) {
        // Whole rows: the uncovered ones come round to be blanked.
        if (n > 0) std::rotate(cellRows + r.top, cellRows + r.top + n, cellRows + r.bottom);
        else std::rotate(cellRows + r.top, cellRows + r.bottom + n, cellRows + r.bottom);
    } else if (cells) {
        if (n > 0) {
            for (int i = 0; i < moved; i++)
                memcpy(cellRows[to + i] + r.left, cellRows[from + i] + r.left, sizeof(TermCell) * size_t(span));
        } else {
            for (int i = moved - 1; i >= 0; i--)
                memcpy(cellRows[to + i] + r.left, cellRows[from + i] + r.left, sizeof(TermCell) * size_t(span));
        }
    }
    if (span == width) {
        // Whole rows are one contiguous block.
        memmove(characters + to * width, characters + from * width, size_t(moved) * size_t(width));
        memmove(attributes + to * width, attributes + from * width, size_t(moved) * size_t(width));
    } else if (n > 0) {
        for (int i = 0; i < moved; i++) {
            memcpy(characters + (to + i) * width + r.left, characters + (from + i) * width + r.left, size_t(span));
            memcpy(attributes + (to + i) * width + r.left, attributes + (from + i) * width + r.left, size_t(span));
        }
    } else {
        for (int i = moved - 1; i >= 0; i--) {
            memcpy(characters + (to + i) * width + r.left, characters + (from + i) * width + r.left, size_t(span));
            memcpy(attributes + (to + i) * width + r.left, attributes + (from + i) * width + r.left, size_t(span));
        }
    }
    TermRect blank = r;
    if (n > 0) blank.top = r.bottom - n; else blank.bottom = r.top - n;
    for (int y = blank.top; y < blank.bottom; y++) {
        memset(characters + y * width + r.left, ' ', size_t(span));
        memset(attributes + y * width + r.left, attribute, size_t(span));
        if (cells) {
            TermCell b = BlankOf(attribute);
            for (int x = r.left; x < r.right; x++) cellRows[y][x] = b;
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
        unsigned char* c = characters + y * width + r.left;
        unsigned char* a = attributes + y * width + r.left;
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
            TermCell* t = cellRows[y] + r.left;
            TermCell blank = BlankOf(attribute);
            if (n > 0) {
                memmove(t, t + k, sizeof(TermCell) * size_t(span - k));
                for (int i = span - k; i < span; i++) t[i] = blank;
            } else {
                memmove(t + k, t, sizeof(TermCell) * size_t(span - k));
                for (int i = 0; i < k; i++) t[i] = blank;
            }
            // Halves parted by the shift become blanks.
            if (t[0].IsContinuation()) t[0] = blank;
            if (t[span - 1].IsWide()) {
                t[span - 1] = blank;
                characters[y * width + r.right - 1] = ' ';
            }
        }
    }
    view->ScrollCells(r, -n, 0);
}

static inline bool HasZeroByte(uint64_t v) {
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

int EncodeHistoryRun(const unsigned char* row, int n, unsigned char* out) {
    int o = 0;
    int i = 0;
    while (i < n) {
        // Text is mostly bytes that differ from the next one: copy such a
        // stretch at once (a run of 2 or 3 is written as it is anyway).
        int j = i;
        while (j + 9 <= n) {
            // Eight at a time while no byte is 0 or equal to the next.
            uint64_t x, y;
            memcpy(&x, row + j, 8);
            memcpy(&y, row + j + 1, 8);
            if (HasZeroByte(x) || HasZeroByte(x ^ y)) break;
            j += 8;
        }
        while (j + 1 < n && row[j] != 0 && row[j] != row[j + 1]) j++;
        if (j + 1 == n && row[j] != 0) j = n;
        if (j > i) {
            memcpy(out + o, row + i, size_t(j - i));
            o += j - i;
            i = j;
            continue;
        }
        unsigned char c = row[i];
        int limit = n - i < 255 ? n - i : 255;
        int run = 1;
        uint64_t pattern = 0x0101010101010101ull * c;
        while (run + 8 <= limit) {
            uint64_t word;
            memcpy(&word, row + i + run, 8);
            if (word != pattern) break;
            run += 8;
        }
        while (run < limit && row[i + run] == c) run++;
        if (run == 1) {
            out[o++] = 0;
            out[o++] = 0;
        } else if (run <= 3 && c != 0) {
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
    const TermCell* c = cellRows[row];
    const unsigned char* b = characters + row * width;
    const unsigned char* a = attributes + row * width;
    bool defaults = cellBlanks;
    unsigned char entries[256 * CellEntrySize];
    int count = 0;
    for (int x = 0; x < width; x++) {
        // What the bytes say, compared field by field (the common case is
        // ASCII in the colours of its attribute byte).
        const TermCell& k = c[x];
        unsigned char by = b[x], at = a[x];
        char32_t glyph = by >= 0x20 && by < 0x7F ? char32_t(by) : by ? char32_t(OemGlyphs[by]) : char32_t(' ');
        TermColor fg = defaults && (at & 0x0F) == 7 ? ColorDefault : IndexedColor(at & 0x0F);
        TermColor bg = defaults && (at >> 4) == 0 ? ColorDefault : IndexedColor(at >> 4);
        if (k.code == glyph && (k.marks[0] | k.marks[1] | k.flags) == 0 && k.foreground == fg && k.background == bg) continue;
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
        n = EncodePart(characters + row * width, width, record);
        n += EncodePart(attributes + row * width, width, record + n);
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
        memcpy(c, characters + row * width, size_t(width));
        memcpy(a, attributes + row * width, size_t(width));
        if (cells) memcpy(cells + height * width, cellRows[row], sizeof(TermCell) * size_t(width));
        return true;
    }
    // A row saved while the screen was narrower leaves blanks on its right.
    memset(c, ' ', size_t(width));
    memset(a, blankAttribute, size_t(width));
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
