#include "app/terminal/terminal_window.h"
#include <limits.h>
#include <string.h>
#include <algorithm>
#include "lib/base/fatal.h"
#include "lib/base/heap.h"
#include "app/terminal/terminal_unicode.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Takes the notices and does nothing, so the model can call its view without testing for null. It
// holds no state, so one shared object serves all models made without a view.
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
// bytes do not describe, its column, what differs (EntryWide ...) and only
// that: the code (4 bytes), the rendition (foreground, background, flags:
// 10 bytes), the marks (8 bytes). At most CellEntrySize bytes an entry.
const int CellEntrySize = 1 + 1 + 4 + 10 + 8;
enum : unsigned char {
    EntryWide = 1,          // the left half of a wide character
    EntryCode = 2,          // the code follows
    EntryRendition = 4,     // the rendition follows
    EntryMarks = 8,         // the marks follow
    EntryContinuation = 16  // the right half of a wide character (code 0)
};

inline unsigned char* Put32(unsigned char* out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
    return out + 4;
}

inline uint32_t Get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
const int MaxCellRecordSize = MaxRecordSize + 2 + 256 * CellEntrySize;
// The high bit of the first part's long length marks a record with cells
// after it; the next bit of the second part's, one whose attribute nibbles
// 7 and 0 stand for the default colours.
const int CellRecordFlag = 0x8000;
const int DefaultColourFlag = 0x4000;

// The 16-colour attribute byte nearest a cell's colours: palette colours as
// they are, others as the normal light grey on black.
inline unsigned char ByteOfColors(TermColor foreground, TermColor background) {
    int f = (foreground & ColorKindMask) == ColorIndexed && (foreground & 0xFF) < 16 ? int(foreground & 0x0F) : 7;
    int b = (background & ColorKindMask) == ColorIndexed && (background & 0xFF) < 16 ? int(background & 0x0F) : 0;
    return static_cast<unsigned char>(f | (b << 4));
}
inline unsigned char ByteOfAttr(const TermCell& c) { return ByteOfColors(c.foreground, c.background); }

// Cells of ASCII bytes in one rendition (lookWord: the cell with code 0),
// eight at a time where the machine has SSE2.
inline void AsciiCells(PackedCell* to, const unsigned char* text, int n, uint64_t lookWord) {
    int i = 0;
#if defined(__SSE2__)
    __m128i zero = _mm_setzero_si128();
    __m128i high = _mm_set1_epi32(int(uint32_t(lookWord >> 32)));
    for (; i + 8 <= n; i += 8) {
        __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
        __m128i words = _mm_unpacklo_epi8(bytes, zero);
        __m128i low = _mm_unpacklo_epi16(words, zero), up = _mm_unpackhi_epi16(words, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi32(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 2), _mm_unpackhi_epi32(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4), _mm_unpacklo_epi32(up, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 6), _mm_unpackhi_epi32(up, high));
    }
#endif
    for (; i < n; i++) {
        uint64_t cell = lookWord | text[i];
        memcpy(to + i, &cell, sizeof cell);
    }
}

// The character a byte of the byte grid shows: ASCII as it is, 0 as a
// blank, the rest as the OEM glyphs.
struct ByteGlyphs {
    char32_t glyph[256];
    char32_t highest = 0;  // above it no character has an OEM byte
    ByteGlyphs() {
        for (int b = 0; b < 256; b++) {
            glyph[b] = b >= 0x20 && b < 0x7F ? char32_t(b) : b ? char32_t(OemGlyphs[b]) : char32_t(' ');
            if (glyph[b] > highest) highest = glyph[b];
        }
    }
};
const ByteGlyphs byteGlyphs;
inline char32_t GlyphOfByte(unsigned char b) { return byteGlyphs.glyph[b]; }

inline PackedCell MakeCell(char32_t code, uint16_t look, uint16_t bits = 0) {
    PackedCell p;
    p.code = code;
    p.look = look;
    p.bits = bits;
    return p;
}

inline uint64_t WordOf(const PackedCell& p) {
    uint64_t w;
    memcpy(&w, &p, sizeof w);
    return w;
}

// The word of a cell with no marks and no wide flag.
inline uint64_t CellWord(char32_t code, uint16_t look) {
    return WordOf(MakeCell(code, look));
}

// Sets n cells to v, v kept in a register.
inline void FillCells(PackedCell* to, int n, const PackedCell& v) {
    uint64_t w = WordOf(v);
    int i = 0;
#if defined(__SSE2__)
    // Two cells a store (a whole row scrolled in is 80 cells or more).
    __m128i two = _mm_set1_epi64x(static_cast<long long>(w));
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), two);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 2), two);
    }
#endif
    for (; i < n; i++) memcpy(to + i, &w, sizeof w);
}

// The most renditions and mark slots a window keeps; index 0xFFFF marks an
// empty place of the hash.
const size_t MaxLooks = 0xFFFF;
const size_t MaxMarkSlots = PackedMarkMask + 1;
const uint16_t NoLook = 0xFFFF;

inline uint32_t HashAttr(const TermAttr& a) {
    uint64_t k = uint64_t(a.foreground) * 0x9E3779B97F4A7C15ull ^ uint64_t(a.background) * 0xC2B2AE3D27D4EB4Full ^
                 uint64_t(a.flags) * 0x165667B19E3779F9ull;
    return uint32_t(k >> 32) ^ uint32_t(k);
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
    ResetTables();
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
    delete[] rowMask;
}

// The rendition's place in the hash, or where it would go.
static size_t FindLook(const std::vector<TermAttr>& looks, const std::vector<uint16_t>& hash, const TermAttr& a) {
    size_t mask = hash.size() - 1;
    size_t at = HashAttr(a) & mask;
    while (hash[at] != NoLook && looks[hash[at]] != a) at = (at + 1) & mask;
    return at;
}

// Adds a rendition known to be new and returns its index (the hash grows
// to stay at most half full).
static uint16_t InsertLook(std::vector<TermAttr>& looks, std::vector<uint16_t>& hash, const TermAttr& a) {
    if ((looks.size() + 1) * 2 > hash.size()) {
        std::vector<uint16_t> bigger(hash.size() * 2, NoLook);
        size_t mask = bigger.size() - 1;
        for (size_t i = 0; i < looks.size(); i++) {
            size_t at = HashAttr(looks[i]) & mask;
            while (bigger[at] != NoLook) at = (at + 1) & mask;
            bigger[at] = uint16_t(i);
        }
        hash.swap(bigger);
    }
    uint16_t look = uint16_t(looks.size());
    looks.push_back(a);
    hash[FindLook(looks, hash, a)] = look;
    return look;
}

void TerminalWindow::ResetTables() {
    looks.clear();
    lookHash.assign(1024, NoLook);
    InsertLook(looks, lookHash, TermAttr());
    // The renditions of the attribute bytes, in an order that never
    // changes, so their indexes are the same after every rebuild.
    for (int defaults = 0; defaults < 2; defaults++) {
        for (int b = 0; b < 256; b++) {
            TermAttr a = AttrOfByte(static_cast<unsigned char>(b));
            if (defaults && (b & 0x0F) == 7) a.foreground = ColorDefault;
            if (defaults && (b >> 4) == 0) a.background = ColorDefault;
            size_t at = FindLook(looks, lookHash, a);
            byteLook[defaults][b] = lookHash[at] != NoLook ? lookHash[at] : InsertLook(looks, lookHash, a);
        }
    }
    marks.assign(2, 0);
    lastAttr = TermAttr();
    lastLook = 0;
    for (int i = 0; i < RecentLooks; i++) {
        recentAttr[i] = TermAttr();
        recentLook[i] = 0;
    }
}

uint16_t TerminalWindow::FindOrAddLook(const TermAttr& in) {
    TermAttr a = in;
    a.flags &= uint16_t(~CellWide);
    if (a == lastAttr) return lastLook;
    size_t at = FindLook(looks, lookHash, a);
    uint16_t look = lookHash[at];
    if (look == NoLook) {
        // Callers make room first (ReserveTables); a table still full after
        // its rebuild (more renditions than two screens have cells) gives
        // the default rendition.
        if (looks.size() >= MaxLooks) return 0;
        look = InsertLook(looks, lookHash, a);
    }
    lastAttr = a;
    lastLook = look;
    return look;
}

uint16_t TerminalWindow::NewMarks(char32_t first, char32_t second) {
    if (marks.size() / 2 >= MaxMarkSlots) return 0;
    marks.push_back(first);
    marks.push_back(second);
    return uint16_t(marks.size() / 2 - 1);
}

void TerminalWindow::ReserveTables(int n) {
    if (looks.size() + size_t(n) > MaxLooks || marks.size() / 2 + size_t(n) > MaxMarkSlots) CompactTables();
}

void TerminalWindow::CompactTables() {
    // Only what the cells of both screens use is kept.
    std::vector<TermAttr> oldLooks;
    std::vector<char32_t> oldMarks;
    oldLooks.swap(looks);
    oldMarks.swap(marks);
    ResetTables();
    std::vector<uint16_t> lookMap(oldLooks.size(), NoLook);
    std::vector<uint16_t> markMap(oldMarks.size() / 2, 0);
    for (size_t i = 0; i < looks.size() && i < lookMap.size(); i++) lookMap[i] = uint16_t(i);
    auto remap = [&](PackedCell& p) {
        uint16_t& look = lookMap[p.look];
        if (look == NoLook) look = InsertLook(looks, lookHash, oldLooks[p.look]);
        p.look = look;
        int slot = p.bits & PackedMarkMask;
        if (slot) {
            uint16_t& to = markMap[size_t(slot)];
            if (!to) to = NewMarks(oldMarks[size_t(slot) * 2], oldMarks[size_t(slot) * 2 + 1]);
            p.bits = uint16_t((p.bits & PackedWide) | to);
        }
    };
    if (cells)
        for (size_t i = 0, n = size_t(width) * size_t(height + 4); i < n; i++) remap(cells[i]);
    for (PackedCell& p : otherCells) remap(p);
}

TermCell TerminalWindow::Unpack(const PackedCell& p) const {
    TermCell c;
    const TermAttr& a = looks[p.look];
    c.code = p.code;
    c.foreground = a.foreground;
    c.background = a.background;
    c.flags = uint16_t(a.flags | (p.bits & PackedWide ? CellWide : 0));
    if (int slot = p.bits & PackedMarkMask) {
        c.marks[0] = marks[size_t(slot) * 2];
        c.marks[1] = marks[size_t(slot) * 2 + 1];
    }
    return c;
}

PackedCell TerminalWindow::Pack(const TermCell& c) {
    TermAttr a;
    a.foreground = c.foreground;
    a.background = c.background;
    a.flags = c.flags;
    uint16_t bits = c.IsWide() ? PackedWide : 0;
    if (c.marks[0] || c.marks[1]) bits |= NewMarks(c.marks[0], c.marks[1]);
    return MakeCell(c.code, LookOf(a), bits);
}

const TermCell* TerminalWindow::CellRow(int row) const {
    if (!cells) return nullptr;
    size_t n = size_t(width) * size_t(height + 4);
    if (unpacked.size() != n) unpacked.resize(n);
    int start = RowStart(row);
    TermCell* out = unpacked.data() + start;
    const PackedCell* from = cells + start;
    for (int x = 0; x < width; x++) out[x] = Unpack(from[x]);
    return out;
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
    ResetMasks(h);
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
    // New grids in screen order (the ring starts over), the kept rows
    // copied from where the ring had them.
    size_t n = size_t(w) * size_t(h + 4);
    unsigned char* c = static_cast<unsigned char*>(SAlloc(n));
    unsigned char* a = static_cast<unsigned char*>(SAlloc(n));
    if (!c || !a) Fatal("No memory");
    memset(c, ' ', n);
    memset(a, blankAttribute, n);
    PackedCell* newCells = nullptr;
    if (cells) {
        newCells = new PackedCell[n];
        PackedCell blank = MakeCell(' ', cellBlanks ? 0 : ByteLook(blankAttribute, false));
        FillCells(newCells, int(n), blank);
    }
    int rows = height - top < h ? height - top : h;
    int columns = width < w ? width : w;
    for (int y = 0; y < rows; y++) {
        size_t to = size_t(y) * size_t(w);
        memcpy(c + to, CharsOf(y + top), size_t(columns));
        memcpy(a + to, AttrsOf(y + top), size_t(columns));
        if (!newCells) continue;
        memcpy(newCells + to, CellsOf(y + top), sizeof(PackedCell) * size_t(columns));
        // The left half of a wide character whose right half is cut off.
        PackedCell& last = newCells[to + size_t(w - 1)];
        if (columns == w && (last.bits & PackedWide)) {
            last.code = ' ';
            last.bits &= uint16_t(~PackedWide);
            c[to + size_t(w - 1)] = ' ';
        }
    }
    SFree(characters);
    SFree(attributes);
    characters = c;
    attributes = a;
    delete[] cells;
    cells = newCells;
    delete[] rowIndex;
    rowIndex = new uint16_t[size_t(h)];
    for (int y = 0; y < h; y++) rowIndex[y] = uint16_t(y);
    delete[] rowState;
    rowState = new uint8_t[size_t(h) + 4];
    ResetMasks(h);
    memset(rowState, RowUnknown, size_t(h) + 4);
    width = w;
    height = h;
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
        cells = nullptr;
        return;
    }
    if (cells || !characters) return;
    size_t n = size_t(width) * size_t(height + 4);
    cells = new PackedCell[n];
    // The cells are laid out as the bytes are, so they share the ring.
    CellsFromBytes(characters, attributes, cells, int(n));
    memset(rowState, RowPlain, size_t(height) + 4);
    ResetMasks(height);
}

void TerminalWindow::MarkRange(int row, int from, int to, bool differ) {
    uint64_t* m = MaskOf(row);
    if (from == 0 && to == width) {
        // A whole row (its bits past the width are never looked at).
        uint64_t v = differ ? ~0ull : 0;
        m[0] = m[1] = m[2] = m[3] = v;
        return;
    }
    while (from < to) {
        int bit = from & 63;
        int k = 64 - bit < to - from ? 64 - bit : to - from;
        uint64_t bits = (k == 64 ? ~0ull : (1ull << k) - 1) << bit;
        if (differ) m[from >> 6] |= bits;
        else m[from >> 6] &= ~bits;
        from += k;
    }
}

void TerminalWindow::NoteWritten(int row, int from, int to, bool glyphs, uint16_t look, unsigned char attribute) {
    int state = StateOf(row);
    if (state == RowUnknown) return;
    MarkCells(row, from, to, !glyphs || look != ByteLook(attribute, state == RowPlainDefaults));
}

void TerminalWindow::ForgetPlainRows() {
    if (rowState) memset(rowState, RowUnknown, size_t(height) + 4);
}

int TerminalWindow::BlankState(unsigned char attribute) { return BlankState(attribute, BlankOf(attribute)); }

int TerminalWindow::BlankState(unsigned char attribute, const PackedCell& blank) const {
    // (Renditions are kept once each, so equal cells are equal words.)
    if (WordOf(blank) == CellWord(' ', ByteLook(attribute, cellBlanks))) return cellBlanks ? RowPlainDefaults : RowPlain;
    return RowUnknown;
}

PackedCell TerminalWindow::BlankOf(unsigned char attribute) {
    if (!cellBlanks) return MakeCell(' ', ByteLook(attribute, false));
    TermAttr a;
    a.foreground = cellBlankAttr.foreground;
    a.background = cellBlankAttr.background;
    ReserveTables(1);
    return MakeCell(' ', LookOf(a));
}

void TerminalWindow::CellsFromBytes(const unsigned char* chars, const unsigned char* attrs, PackedCell* out, int n) const {
    for (int i = 0; i < n; i++) out[i] = MakeCell(GlyphOfByte(chars[i]), ByteLook(attrs[i], false));
}

const TermCell* TerminalWindow::FetchedCells() {
    if (cells) return fetchedCells;
    for (int x = 0; x < width; x++) fetchedCells[x] = CellOfByte(FetchedChars()[x], FetchedAttributes()[x]);
    return fetchedCells;
}

void TerminalWindow::CutWideEdges(int row, int left, int right) {
    PackedCell* c = CellsOf(row);
    unsigned char* b = CharsOf(row);
    // Both halves become blanks of their own attributes.
    if (c[left].code == 0) {
        c[left].code = ' ';
        b[left] = ' ';
        if (left > 0 && (c[left - 1].bits & PackedWide)) {
            c[left - 1].code = ' ';
            c[left - 1].bits &= uint16_t(~PackedWide);
            b[left - 1] = ' ';
            view->InvalidateCells(TermRect{left - 1, row, left, row + 1});
        }
    }
    if (c[right - 1].bits & PackedWide) {
        c[right - 1].code = ' ';
        c[right - 1].bits &= uint16_t(~PackedWide);
        b[right - 1] = ' ';
        if (right < width && c[right].code == 0) {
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
    ReserveTables(n);
    BreakWideEdges(row, column, column + n);
    if (StateOf(row) != RowUnknown) MarkCells(row, column, column + n, true);
    PackedCell* c = CellsOf(row) + column;
    unsigned char* b = CharsOf(row) + column;
    unsigned char* a = AttrsOf(row) + column;
    unsigned char attribute = ByteOfAttr(from[0]);
    for (int i = 0; i < n; i++) {
        const TermCell& f = from[i];
        c[i] = Pack(f);
        char32_t code = f.code;
        b[i] = code >= 0x20 && code < 0x7F ? static_cast<unsigned char>(code) : f.IsContinuation() ? ' ' : OemByteFor(code);
        // A run mostly shares its colours.
        if (i > 0 && (f.foreground != from[i - 1].foreground || f.background != from[i - 1].background)) attribute = ByteOfAttr(f);
        a[i] = attribute;
    }
    // A wide character's halves stay together: one cut by the range or the
    // row's end is blanked.
    if (c[0].code == 0) {
        c[0].code = ' ';
    }
    if (c[n - 1].bits & PackedWide) {
        c[n - 1].code = ' ';
        c[n - 1].bits &= uint16_t(~PackedWide);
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
    ReserveTables(1);
    BreakWideEdges(row, column, column + n);
    PackedCell* c = CellsOf(row) + column;
    unsigned char* b = CharsOf(row) + column;
    uint16_t look = LookOf(attr);
    unsigned char attribute = ByteOfColors(attr.foreground, attr.background);
    unsigned char* a = AttrsOf(row) + column;
    memset(a, attribute, size_t(n));
    // Whether each code is the glyph of the byte it gets.
    bool glyphs = true;
    for (int i = 0; i < n; i++) {
        char32_t code = codes[i];
        uint64_t cell = CellWord(code, look);
        memcpy(c + i, &cell, sizeof cell);
        if (code >= 0x20 && code < 0x7F) {
            b[i] = static_cast<unsigned char>(code);
        } else {
            b[i] = OemByteFor(code);
            if (GlyphOfByte(b[i]) != code) glyphs = false;
        }
    }
    // A plain row stays plain where its new cells are what their bytes describe.
    NoteWritten(row, column, column + n, glyphs, look, attribute);
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

void TerminalWindow::PutAscii(int column, int row, const unsigned char* text, int n, const TermAttr& attr) {
    if (!cells || !text || n <= 0 || row < 0 || row >= height || column >= width) return;
    if (column < 0) {
        if (-column >= n) return;
        text -= column;
        n += column;
        column = 0;
    }
    if (n > width - column) n = width - column;
    ReserveTables(1);
    BreakWideEdges(row, column, column + n);
    uint16_t look = LookOf(attr);
    unsigned char attribute = ByteOfColors(attr.foreground, attr.background);
    memcpy(CharsOf(row) + column, text, size_t(n));
    memset(AttrsOf(row) + column, attribute, size_t(n));
    AsciiCells(CellsOf(row) + column, text, n, CellWord(0, look));
    // ASCII is its own glyph: a plain row stays plain in the byte's rendition.
    NoteWritten(row, column, column + n, true, look, attribute);
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

int DecodeCellRun(const unsigned char* p, int n, int room, char32_t* out, int& cells, char32_t& mark, int& markBytes) {
    int i = 0, k = 0;
    mark = 0;
    markBytes = 0;
    while (i < n && k < room) {
        unsigned char b = p[i];
        // Printable ASCII eight bytes at a time.
        while (k + 8 <= room && i + 8 <= n) {
            uint64_t v;
            memcpy(&v, p + i, 8);
            const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            uint64_t del = v ^ (0x7F * ones);
            if ((v & highs) | ((v - 0x20 * ones) & ~v & highs) | ((del - ones) & ~del & highs)) break;
            for (int j = 0; j < 8; j++) out[k + j] = p[i + j];
            k += 8;
            i += 8;
        }
        if (i >= n || k >= room) break;
        b = p[i];
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) break;
            out[k++] = b;
            i++;
            continue;
        }
        char32_t c;
        int len;
        // Only whole, well-formed sequences (the decoder takes the rest).
        if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) break;
            c = char32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) break;
            if ((b == 0xE0 && p[i + 1] < 0xA0) || (b == 0xED && p[i + 1] > 0x9F)) break;
            c = char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            len = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (i + 3 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80) break;
            if ((b == 0xF0 && p[i + 1] < 0x90) || (b == 0xF4 && p[i + 1] > 0x8F)) break;
            c = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 | char32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
            len = 4;
        } else {
            break;
        }
        CharClass cls = c < 0x300 ? CharNarrow : ClassOfChar(c);
        if (cls == CharCombining) {
            mark = c;
            markBytes = len;
            break;
        }
        if (cls == CharWide) {
            if (k + 2 > room) break;
            out[k++] = CellRunWide | c;
            out[k++] = 0;
        } else if (cls == CharNarrow) {
            out[k++] = c;
        }
        i += len;
    }
    cells = k;
    return i;
}

int TerminalWindow::PutUtf8(int column, int row, const unsigned char* p, int n, const TermAttr& attr, Utf8Run& run) {
    run = Utf8Run();
    if (!cells || !p || n <= 0 || row < 0 || row >= height || column < 0 || column >= width) return 0;
    int room = width - column;
    ReserveTables(1);
    uint16_t look = LookOf(attr);
    unsigned char attribute = ByteOfColors(attr.foreground, attr.background);
    PackedCell* c = CellsOf(row) + column;
    unsigned char* b = CharsOf(row) + column;
    uint64_t lookWord = CellWord(0, look);
    uint64_t wideWord = lookWord | WordOf(MakeCell(0, 0, PackedWide));
    // What BreakWideEdges would see: whether the first cell was a right half
    // and the last one overwritten a left half.
    bool leftHalf = c[0].code == 0;
    bool lastWasWide = false;
    // The cells that are not the glyphs of their bytes, by column.
    uint64_t differ[4] = {0, 0, 0, 0};
    int i = 0, k = 0;
    while (i < n && k < room) {
        // Printable ASCII eight bytes at a time.
        while (k + 8 <= room && i + 8 <= n) {
            uint64_t v;
            memcpy(&v, p + i, 8);
            const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            uint64_t del = v ^ (0x7F * ones);
            uint64_t hit = (v & highs) | ((v - 0x20 * ones) & ~v & highs) | ((del - ones) & ~del & highs);
            if (hit) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                // The printable ASCII before the first other byte, at once
                // (the lowest byte flagged is the first: a false flag only
                // ever follows a true one).
                int m = __builtin_ctzll(hit) / 8;
                if (m > 0) {
                    lastWasWide = (c[k + m - 1].bits & PackedWide) != 0;
                    memcpy(b + k, p + i, size_t(m));
                    AsciiCells(c + k, p + i, m, lookWord);
                    run.last = p[i + m - 1];
                    run.lastWide = false;
                    k += m;
                    i += m;
                }
#endif
                break;
            }
            lastWasWide = (c[k + 7].bits & PackedWide) != 0;
            memcpy(b + k, p + i, 8);
            AsciiCells(c + k, p + i, 8, lookWord);
            run.last = p[i + 7];
            run.lastWide = false;
            k += 8;
            i += 8;
        }
        if (i >= n || k >= room) break;
        unsigned char byte = p[i];
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) break;
            lastWasWide = (c[k].bits & PackedWide) != 0;
            b[k] = byte;
            uint64_t cell = lookWord | byte;
            memcpy(c + k, &cell, sizeof cell);
            run.last = byte;
            run.lastWide = false;
            k++;
            i++;
            continue;
        }
        char32_t code;
        int len;
        // Only whole, well-formed sequences (the decoder takes the rest).
        if (byte >= 0xC2 && byte <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) break;
            code = char32_t(byte & 0x1F) << 6 | (p[i + 1] & 0x3F);
            len = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) break;
            if ((byte == 0xE0 && p[i + 1] < 0xA0) || (byte == 0xED && p[i + 1] > 0x9F)) break;
            code = char32_t(byte & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            len = 3;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            if (i + 3 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80) break;
            if ((byte == 0xF0 && p[i + 1] < 0x90) || (byte == 0xF4 && p[i + 1] > 0x8F)) break;
            code = char32_t(byte & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 | char32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
            len = 4;
        } else {
            break;
        }
        CharClass cls = code < 0x300 ? CharNarrow : ClassOfChar(code);
        if (cls == CharCombining) {
            // A mark after a character of this run joins it here, as AddMark
            // would join it, while the tables have room without a rebuild
            // (which would move the rendition this run writes).
            if (k > 0 && looks.size() + 1 <= MaxLooks && marks.size() / 2 + 1 <= MaxMarkSlots) {
                int x = k - (run.lastWide ? 2 : 1);
                PackedCell& base = c[x];
                int slot = base.bits & PackedMarkMask;
                if (slot == 0 || marks[size_t(slot) * 2 + 1] == 0) {
                    uint16_t made = slot ? NewMarks(marks[size_t(slot) * 2], code) : NewMarks(code, 0);
                    base.bits = uint16_t((base.bits & PackedWide) | made);
                }
                differ[(column + x) >> 6] |= 1ull << ((column + x) & 63);
                i += len;
                continue;
            }
            run.mark = code;
            run.markBytes = len;
            break;
        }
        if (cls == CharWide) {
            if (k + 2 > room) break;
            lastWasWide = (c[k + 1].bits & PackedWide) != 0;
            b[k] = code > byteGlyphs.highest ? '?' : OemByteFor(code);
            b[k + 1] = ' ';
            uint64_t left = wideWord | code;
            memcpy(c + k, &left, sizeof left);
            memcpy(c + k + 1, &lookWord, sizeof lookWord);
            int x = column + k;
            differ[x >> 6] |= 1ull << (x & 63);
            differ[(x + 1) >> 6] |= 1ull << ((x + 1) & 63);
            run.last = code;
            run.lastWide = true;
            k += 2;
        } else if (cls == CharNarrow) {
            lastWasWide = (c[k].bits & PackedWide) != 0;
            unsigned char g = code > byteGlyphs.highest ? '?' : OemByteFor(code);
            b[k] = g;
            uint64_t cell = lookWord | code;
            memcpy(c + k, &cell, sizeof cell);
            if (GlyphOfByte(g) != code) differ[(column + k) >> 6] |= 1ull << ((column + k) & 63);
            run.last = code;
            run.lastWide = false;
            k++;
        }
        i += len;
    }
    run.cells = k;
    if (k == 0) return i;
    // The halves of wide characters the run cut: blanks, as BreakWideEdges
    // makes them.
    if (leftHalf && column > 0 && (c[-1].bits & PackedWide)) {
        c[-1].code = ' ';
        c[-1].bits &= uint16_t(~PackedWide);
        b[-1] = ' ';
        view->InvalidateCells(TermRect{column - 1, row, column, row + 1});
    }
    int right = column + k;
    if (lastWasWide && right < width && c[k].code == 0) {
        c[k].code = ' ';
        b[k] = ' ';
        view->InvalidateCells(TermRect{right, row, right + 1, row + 1});
    }
    memset(AttrsOf(row) + column, attribute, size_t(k));
    // A plain row in the byte's rendition stays plain but where a cell is
    // not its byte's glyph.
    int state = StateOf(row);
    if (state != RowUnknown) {
        bool exact = look == ByteLook(attribute, state == RowPlainDefaults);
        MarkCells(row, column, right, !exact);
        if (exact) {
            uint64_t* mask = MaskOf(row);
            for (int w = 0; w < 4; w++) mask[w] |= differ[w];
        }
    }
    view->InvalidateCells(TermRect{column, row, right, row + 1});
    return i;
}

void TerminalWindow::PutRun(int column, int row, const char32_t* run, int n, const TermAttr& attr) {
    if (!cells || !run || n <= 0 || row < 0 || row >= height || column < 0 || column + n > width) return;
    ReserveTables(1);
    BreakWideEdges(row, column, column + n);
    PackedCell* c = CellsOf(row) + column;
    unsigned char* b = CharsOf(row) + column;
    uint16_t look = LookOf(attr);
    unsigned char attribute = ByteOfColors(attr.foreground, attr.background);
    memset(AttrsOf(row) + column, attribute, size_t(n));
    uint64_t lookWord = CellWord(0, look);
    // A plain row in the byte's rendition stays plain but where a cell is
    // not the glyph of the byte it gets (either half of a wide character,
    // characters the OEM glyphs lack): those are marked one by one.
    int state = StateOf(row);
    bool exact = state != RowUnknown && look == ByteLook(attribute, state == RowPlainDefaults);
    if (state != RowUnknown) MarkCells(row, column, column + n, !exact);
    uint64_t* mask = exact ? MaskOf(row) : nullptr;
    for (int i = 0; i < n; i++) {
        char32_t code = run[i];
        uint64_t cell = lookWord | CellWord(code & ~CellRunWide, 0);
        bool glyph = true;
        if (code < 0x7F) {
            // ASCII, or the right half of a wide character (a blank byte).
            b[i] = code ? static_cast<unsigned char>(code) : ' ';
            glyph = code != 0;
        } else if (code & CellRunWide) {
            cell |= WordOf(MakeCell(0, 0, PackedWide));
            b[i] = code - CellRunWide > byteGlyphs.highest ? '?' : OemByteFor(code & ~CellRunWide);
            glyph = false;
        } else {
            b[i] = code > byteGlyphs.highest ? '?' : OemByteFor(code);
            glyph = GlyphOfByte(b[i]) == code;
        }
        if (!glyph && mask) mask[(column + i) >> 6] |= 1ull << ((column + i) & 63);
        memcpy(c + i, &cell, sizeof cell);
    }
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

bool TerminalWindow::AddMark(int column, int row, char32_t mark) {
    if (!cells || row < 0 || row >= height || column < 0 || column >= width) return false;
    PackedCell& c = CellsOf(row)[column];
    if (c.code == 0 && column > 0) return AddMark(column - 1, row, mark);
    if (StateOf(row) != RowUnknown) MarkCells(row, column, column + 1, true);
    ReserveTables(1);
    // A pair of marks never changes (cells may share it): a new one is made.
    int slot = c.bits & PackedMarkMask;
    char32_t pair[2] = {slot ? marks[size_t(slot) * 2] : 0, slot ? marks[size_t(slot) * 2 + 1] : 0};
    for (char32_t& m : pair) {
        if (m == 0) {
            m = mark;
            uint16_t made = NewMarks(pair[0], pair[1]);
            if (!made) return false;
            c.bits = uint16_t((c.bits & PackedWide) | made);
            view->InvalidateCells(TermRect{column, row, column + (c.bits & PackedWide ? 2 : 1), row + 1});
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
        if (StateOf(row) != RowUnknown) MarkCells(row, column, column + n, StateOf(row) != RowPlain);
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
        PackedCell blank = BlankOf(attribute);
        int state = BlankState(attribute, blank);
        for (int y = r.top; y < r.bottom; y++) {
            BreakWideEdges(y, r.left, r.right);
            FillCells(CellsOf(y) + r.left, n, blank);
            // A whole row cleared is as plain as its blank; part of one, as
            // plain as both.
            if (n == width) {
                StateOf(y) = uint8_t(state);
                MarkCells(y, 0, width, false);
            } else if (StateOf(y) != RowUnknown) {
                MarkCells(y, r.left, r.right, StateOf(y) != state);
            }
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
            if (cells) memcpy(CellsOf(to + i) + r.left, CellsOf(from + i) + r.left, sizeof(PackedCell) * size_t(span));
        }
    }
    TermRect blank = r;
    if (n > 0) blank.top = r.bottom - n; else blank.bottom = r.top - n;
    int state = cells && span == width ? BlankState(attribute) : RowUnknown;
    PackedCell b = cells ? BlankOf(attribute) : PackedCell();
    for (int y = blank.top; y < blank.bottom; y++) {
        memset(CharsOf(y) + r.left, ' ', size_t(span));
        memset(AttrsOf(y) + r.left, attribute, size_t(span));
        if (cells) {
            FillCells(CellsOf(y) + r.left, span, b);
            StateOf(y) = uint8_t(state);
            if (state != RowUnknown) MarkCells(y, 0, width, false);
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
            if (StateOf(y) != RowUnknown) MarkCells(y, r.left, r.right, true);
            PackedCell* t = CellsOf(y) + r.left;
            PackedCell blank = BlankOf(attribute);
            if (n > 0) {
                memmove(t, t + k, sizeof(PackedCell) * size_t(span - k));
                FillCells(t + span - k, k, blank);
            } else {
                memmove(t + k, t, sizeof(PackedCell) * size_t(span - k));
                FillCells(t, k, blank);
            }
            // Halves parted by the shift become blanks.
            if (t[0].code == 0) t[0] = blank;
            if (t[span - 1].bits & PackedWide) {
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

// Code that breaks off in the middle of a run ends the decoding, and the return value tells how
// much of the row was filled.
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
            // Keeps a run from writing past the end of the row.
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
    // Encodes behind a one-byte header and moves the bytes up by two only when the long form is
    // needed. A length of 300 is then stored as 0, 44, 1.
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
    const PackedCell* c = CellsOf(row);
    const unsigned char* b = CharsOf(row);
    const unsigned char* a = AttrsOf(row);
    bool defaults = cellBlanks;
    unsigned char entries[256 * CellEntrySize];
    unsigned char* e = entries;
    int count = 0;
    // A plain row's cells are all described by its bytes: none to look at.
    int state = StateOf(row);
    bool plain = state == (defaults ? RowPlainDefaults : RowPlain);
    const uint64_t* mask = MaskOf(row);
    // Each cell (of a plain row, those that may differ) against the one its
    // byte and attribute describe, as one word (renditions are kept once
    // each).
    for (int x = 0; x < width; x++) {
        if (plain) {
            // The next column marked, or the row's end.
            uint64_t m = mask[x >> 6] >> (x & 63);
            while (!m) {
                x = (x | 63) + 1;
                if (x >= width) break;
                m = mask[x >> 6];
            }
            if (x >= width) break;
            x += __builtin_ctzll(m);
            if (x >= width) break;
        }
        char32_t glyph = GlyphOfByte(b[x]);
        uint16_t look = ByteLook(a[x], defaults);
        const PackedCell& p = c[x];
        if (WordOf(p) == CellWord(glyph, look)) continue;
        unsigned char kind = p.bits & PackedWide ? EntryWide : 0;
        if (p.code != glyph) kind |= p.code == 0 ? EntryContinuation : EntryCode;
        if (p.look != look) kind |= EntryRendition;
        if (p.bits & PackedMarkMask) kind |= EntryMarks;
        *e++ = static_cast<unsigned char>(x);
        *e++ = kind;
        if (kind & EntryCode) e = Put32(e, p.code);
        if (kind & EntryRendition) {
            const TermAttr& r = looks[p.look];
            e = Put32(e, r.foreground);
            e = Put32(e, r.background);
            *e++ = static_cast<unsigned char>(r.flags);
            *e++ = static_cast<unsigned char>(r.flags >> 8);
        }
        if (kind & EntryMarks) {
            size_t slot = p.bits & PackedMarkMask;
            e = Put32(e, marks[slot * 2]);
            e = Put32(e, marks[slot * 2 + 1]);
        }
        count++;
    }
    // Each part coded straight into the record behind room for the long
    // header, moved up when the short one does.
    int at = 0;
    for (int part = 0; part < 2; part++) {
        int flag = part == 0 ? (count ? CellRecordFlag : 0) : (defaults ? DefaultColourFlag : 0);
        int n = EncodeHistoryRun(part == 0 ? b : a, width, record + at + 3);
        int header = WritePartHeader(record + at, n, flag);
        if (header != 3) memmove(record + at + header, record + at + 3, size_t(n));
        at += header + n;
    }
    if (count) {
        record[at++] = static_cast<unsigned char>(count & 0xFF);
        record[at++] = static_cast<unsigned char>(count >> 8);
        memcpy(record + at, entries, size_t(e - entries));
        at += int(e - entries);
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
        TermCell* fetched = fetchedCells;
        for (int x = 0; x < width; x++) fetched[x] = CellOfByte(c[x], a[x], defaults);
        if (withCells) {
            if (at + 2 > got) return false;
            int count = record[at] | (record[at + 1] << 8);
            at += 2;
            for (int i = 0; i < count; i++) {
                if (at + 2 > got) return false;
                int x = record[at];
                unsigned char kind = record[at + 1];
                at += 2;
                int size = (kind & EntryCode ? 4 : 0) + (kind & EntryRendition ? 10 : 0) + (kind & EntryMarks ? 8 : 0);
                if (size > got - at) return false;
                TermCell cell = x < width ? fetched[x] : TermCell();
                const unsigned char* q = record + at;
                if (kind & EntryContinuation) cell.code = 0;
                if (kind & EntryCode) {
                    cell.code = Get32(q);
                    q += 4;
                }
                if (kind & EntryRendition) {
                    cell.foreground = Get32(q);
                    cell.background = Get32(q + 4);
                    cell.flags = uint16_t(q[8] | q[9] << 8);
                    q += 10;
                }
                if (kind & EntryWide) cell.flags |= CellWide;
                if (kind & EntryMarks) {
                    cell.marks[0] = Get32(q);
                    cell.marks[1] = Get32(q + 4);
                }
                at += size;
                if (x < width) fetched[x] = cell;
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
    int pending = historyPending.Length();
    int offset = historyWritten + pending;
    // The record is made in place at the end of the backlog (room for the
    // largest one, cut to its length after).
    historyPending.Write(nullptr, MaxCellRecordSize);
    unsigned char* record = reinterpret_cast<unsigned char*>(historyPending.Data()) + pending;
    int n;
    if (cells) {
        n = EncodeCellRecord(row, record);
    } else {
        n = EncodePart(CharsOf(row), width, record);
        n += EncodePart(AttrsOf(row), width, record + n);
    }
    historyPending.Truncate(pending + n);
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
    // FetchRow moves the file position when it reads, so each write has to seek back to the end of
    // the records first.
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
        if (cells) {
            const PackedCell* from = CellsOf(row);
            for (int x = 0; x < width; x++) fetchedCells[x] = Unpack(from[x]);
        }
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

// A row that cannot be fetched still gives an empty line, so the lines after it keep their place.
// Text is written in pieces of about 64 KB, and the last screen row forces out the rest.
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

// The end column is exclusive. At width 80, a selection from row 2, column 70 to row 4, column 5
// gives columns 70 to 79, all of row 3, and columns 0 to 4.
SString TerminalWindow::GetSelectionText() {
    if (selectionDirection == 0) return SString();
    int c1 = anchorColumn, r1 = anchorRow, c2 = endColumn, r2 = endRow;
    // A negative direction means the end lies before the anchor, so the two are swapped to run
    // from top to bottom.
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
        // The line break goes before each row but the first, so the text does not end in one.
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
