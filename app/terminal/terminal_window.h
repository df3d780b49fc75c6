// TerminalWindow: the screen model. A grid of W x H character cells with one
// attribute byte each, the cursor, the visible part of the grid, the mouse
// selection, and the scroll-back history of rows that left the top of the
// screen, kept run-length encoded in a temporary file.
//
// Every effect on a window goes through the TerminalView given at
// construction; the model itself needs no window.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "app/terminal/terminal_cell.h"
#include "app/terminal/terminal_view.h"
#include "lib/base/sarray.h"
#include "lib/base/sfile.h"
#include "lib/base/sstring.h"

// The history offsets grow in large steps: a long session saves millions
// of rows and each costs only its four bytes here.
class HistoryOffsets : public SArray<int32_t> {
public:
    ~HistoryOffsets() { Clear(); }
    int BlockSize() override { return 1 << 16; }
};

// The history records waiting for the file: one block holds a flush's
// worth (256 KiB and the longest record), so the buffer neither shrinks
// nor grows again with each flush, as a FIFO of small blocks would.
class HistoryBuffer : public SBuffer {
public:
    int BlockSize() override { return (1 << 18) + (8 << 10); }
};

// A cell of the Unicode grid as stored: eight bytes. Its colours and
// attributes are an index in the window's table of renditions, its
// combining marks (rare) a slot in the window's table of marks; TermCell is
// what the accessors give out.
struct PackedCell {
    char32_t code;  // as TermCell::code (0: the right half of a wide character)
    uint16_t look;  // the rendition (colours and flags but CellWide)
    uint16_t bits;  // PackedWide, and the marks' slot (0: none)
};
static_assert(sizeof(PackedCell) == 8, "a packed cell is one word");
enum : uint16_t { PackedWide = 0x8000, PackedMarkMask = 0x7FFF };

class TerminalWindow {
public:
    // view: where the window notices go (null: nowhere).
    explicit TerminalWindow(int controlId, TerminalView* view = nullptr);
    virtual ~TerminalWindow();
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    virtual void SelectionChanged() {}
    virtual int OnCommand(int id) { return 0; }
    virtual bool OnChar(int character, int repeat) { return false; }
    virtual bool OnKeyDown(int virtualKey, bool alt, int repeat) { return false; }

    // New blank grids of W x H (1 to 256 each); the history is emptied.
    void Resize(int w, int h);
    // A new size that keeps the screen and the history: the first top rows
    // go to the history, the rest stay where they were, cut at the new
    // right and bottom edges (a wide character cut in two becomes a blank)
    // or widened with blanks. The cursor moves up with its row and stays
    // inside the grid; the selection ends.
    void ResizeKeeping(int w, int h, int top);
    void PutText(int column, int row, const char* bytes, int n, unsigned char attribute);
    void ClearRect(const TermRect& rect, unsigned char attribute);
    // n > 0 moves the rows up by n, n < 0 down by -n, blanking what is uncovered.
    void ScrollRows(const TermRect& rect, int n, unsigned char attribute);
    // n > 0 moves the cells of each row left by n, n < 0 right by -n.
    void ShiftCells(const TermRect& rect, int n, unsigned char attribute);
    void SaveRowToHistory(int row);
    // Makes the row (-HistoryLength() .. H - 1) available in FetchedChars and
    // FetchedAttributes; false for a row outside that range or unreadable.
    bool FetchRow(int row);
    const unsigned char* FetchedChars() const { return characters + width * height; }
    const unsigned char* FetchedAttributes() const { return attributes + width * height; }
    void SetCursor(int column, int row);
    // Every history row, oldest first, then the screen, each without its
    // trailing spaces and ended by CR LF; false on a short write.
    bool SaveAsText(SOStream& file);
    SString GetSelectionText();
    int HistoryLength() const { return OldRows() + historyOffsets.Count(); }

    // The Unicode grid, kept beside the byte grids once turned on (it starts
    // as the glyphs the bytes show). While it is on, every change to the
    // byte grids also changes it, and the bytes of a cell written by
    // PutCells are its OEM glyph or '?'. History rows saved while it is on
    // keep their cells.
    void EnableCells(bool on);
    bool HasCells() const { return cells != nullptr; }
    // A screen row's cells, valid until the row changes or CellRow is asked
    // for the same row again.
    const TermCell* CellRow(int row) const;
    // The cells of the row FetchRow made available (derived from the bytes
    // when the grid is off or the row was saved without cells).
    const TermCell* FetchedCells();
    // Writes n cells from the column on, clipped to the row; a wide
    // character cut by the row's end or the range's edges becomes blanks.
    void PutCells(int column, int row, const TermCell* from, int n);
    // Writes n narrow characters (none of them 0) in one attribute from the
    // column on, clipped to the row: PutCells of those cells without making
    // them first.
    void PutNarrow(int column, int row, const char32_t* codes, int n, const TermAttr& attr);
    // PutNarrow of n printable ASCII bytes (0x20 .. 0x7E), put straight from
    // the bytes.
    void PutAscii(int column, int row, const unsigned char* text, int n, const TermAttr& attr);
    // Writes n cells of a run DecodeCellRun made (CellRunWide | code for the
    // left half of a wide character, 0 for its right half, else a narrow
    // character) in one rendition from the column on; the run fits the row.
    void PutRun(int column, int row, const char32_t* run, int n, const TermAttr& attr);
    // DecodeCellRun and PutRun in one pass: whole UTF-8 characters decoded
    // straight into the row's cells from the column on, up to the row's end;
    // a combining mark after a character of the run joins it as AddMark
    // would. Returns the bytes taken; run tells what was put.
    struct Utf8Run {
        int cells = 0;
        char32_t last = 0;      // the last character put
        bool lastWide = false;  // it takes two cells
        char32_t mark = 0;      // stopped before this combining mark (for
                                // the caller to add: the run's first, or
                                // one that needs the tables rebuilt)
        int markBytes = 0;
    };
    int PutUtf8(int column, int row, const unsigned char* p, int n, const TermAttr& attr, Utf8Run& run);
    // Adds a combining mark to the cell (false when it has no room left).
    bool AddMark(int column, int row, char32_t mark);
    // The text of the columns from .. to - 1 of a row (-HistoryLength() ..
    // H - 1) as UTF-8 without trailing spaces: a wide character once, its
    // continuation left out, combining marks after their base.
    std::string RowText(int row, int from = 0, int to = 256);
    std::u16string RowTextUtf16(int row, int from = 0, int to = 256);
    // The selection as UTF-8 and UTF-16, rows ended by CR LF.
    std::string SelectionTextUtf8();
    std::u16string SelectionTextUtf16();

    // Cell access for the view, the tools and the tests.
    // Screen rows 0 .. H - 1 (rows from H on are the scratch rows, at fixed
    // places); a row's bytes are contiguous, rows are not.
    const unsigned char* CharRow(int row) const { return characters + RowStart(row); }
    const unsigned char* AttributeRow(int row) const { return attributes + RowStart(row); }
    TerminalView* View() const { return view; }
    int ControlId() const { return controlId; }

    int width = 0, height = 0;
    int cellWidth = 0, cellHeight = 0;
    intptr_t font = 0;
    int fontCharSet = 0;
    // W x (H + 4) each: the screen's rows in the order rowIndex gives, then
    // the scratch rows. Use CharRow and AttributeRow for a screen row.
    unsigned char* characters = nullptr;
    unsigned char* attributes = nullptr;
    int visibleColumns = 0, visibleRows = 0;
    int firstVisibleColumn = 0, firstVisibleRow = 0;
    int cursorColumn = 0, cursorRow = 0;
    bool caretCreated = false, caretShown = false;
    int anchorColumn = 0, anchorRow = 0, endColumn = 0, endRow = 0;
    int selectionDirection = 0;
    bool tracking = false;
    SString historyPath;
    SFile historyFile;
    HistoryOffsets historyOffsets;
    unsigned char blankAttribute = 7;
    // The most history rows kept; past it the oldest row goes for each new
    // one. The rows are kept in two generations of files: the current one
    // takes new rows; when it holds historyLimit rows it becomes the old one
    // (whose rows are all gone by then) and a new current one begins, so
    // the disk holds at most twice the limit and the memory eight bytes a
    // row of it.
    enum { DefaultHistoryLimit = 1000000 };
    int historyLimit = DefaultHistoryLimit;

    // Writes the buffered history records to the file; false on failure.
    // Reading never needs it: FetchRow also reads records still buffered.
    bool FlushHistory();
    // The bytes of history records waiting for the file.
    int PendingHistoryBytes() const { return historyPending.Length(); }

protected:
    bool Clip(const TermRect& rect, TermRect& out) const;
    // Blanks the other half of a wide character the cells left .. right - 1
    // of the row cut through.
    void BreakWideEdges(int row, int left, int right) {
        // A plain row holds a half of a wide character only where its cells
        // may differ from their bytes.
        if (cells && left < right && (StateOf(row) == RowUnknown || MayDiffer(row, left) || MayDiffer(row, right - 1)))
            CutWideEdges(row, left, right);
    }
    void CutWideEdges(int row, int left, int right);
    int EncodeCellRecord(int row, unsigned char* record);
    bool DecodeRecord(const unsigned char* record, int got, unsigned char* c, unsigned char* a);
    void CellsFromBytes(const unsigned char* chars, const unsigned char* attrs, PackedCell* out, int n) const;

    // The blank a cleared or uncovered cell becomes: of the attribute byte,
    // or, while cellBlanks is set, of cellBlankAttr (the xterm emulation's
    // background colour erase).
    PackedCell BlankOf(unsigned char attribute);
    bool cellBlanks = false;
    TermAttr cellBlankAttr;

    PackedCell* cells = nullptr;  // W x (H + 4) beside the byte grids, or none
    // The other screen of the xterm emulation (W x H in screen order, or
    // empty): its cells share the tables.
    std::vector<PackedCell> otherCells;

    // The renditions: each distinct TermAttr (without CellWide) once, found
    // by a hash of open addressing. Index 0 is the default rendition and
    // the next ones those of the 256 attribute bytes, with and without
    // default colours (byteLook), which never move. When the table is full
    // it is rebuilt from the cells that use it (CompactTables).
    uint16_t LookOf(const TermAttr& a) {
        // Runs mostly share the rendition of the run before.
        if (a.foreground == lastAttr.foreground && a.background == lastAttr.background &&
            uint16_t(a.flags & ~CellWide) == lastAttr.flags)
            return lastLook;
        // A few more that alternate with it (colours and back to normal).
        unsigned slot = ((a.foreground ^ a.background * 5u ^ a.flags * 17u) * 0x9E3779B1u) >> (32 - RecentLookBits);
        const TermAttr& r = recentAttr[slot];
        if (a.foreground == r.foreground && a.background == r.background && uint16_t(a.flags & ~CellWide) == r.flags) {
            lastAttr = r;
            lastLook = recentLook[slot];
            return lastLook;
        }
        uint16_t look = FindOrAddLook(a);
        if (look == lastLook && a.foreground == lastAttr.foreground && a.background == lastAttr.background) {
            recentAttr[slot] = lastAttr;
            recentLook[slot] = look;
        }
        return look;
    }
    uint16_t FindOrAddLook(const TermAttr& a);
    uint16_t ByteLook(unsigned char attribute, bool defaults) const { return byteLook[defaults ? 1 : 0][attribute]; }
    const TermAttr& AttrOfLook(uint16_t look) const { return looks[look]; }
    // The marks' slots (0 unused): a pair never changes once made, so cells
    // copied from one another may share it.
    uint16_t NewMarks(char32_t first, char32_t second);
    // Makes room for n new renditions and mark slots, rebuilding the tables
    // if need be: only here may indexes change, so an operation that makes
    // cells calls it before it takes any index.
    void ReserveTables(int n);
    void CompactTables();
    void ResetTables();
    TermCell Unpack(const PackedCell& p) const;
    PackedCell Pack(const TermCell& c);
    std::vector<TermAttr> looks;
    std::vector<uint16_t> lookHash;
    uint16_t byteLook[2][256] = {};
    TermAttr lastAttr;
    uint16_t lastLook = 0;
    // Enough for a screen's worth of colours that cursor-addressed redraws
    // switch between (a table of eight missed often).
    enum { RecentLookBits = 5, RecentLooks = 1 << RecentLookBits };
    TermAttr recentAttr[RecentLooks];
    uint16_t recentLook[RecentLooks] = {};
    std::vector<char32_t> marks;  // two per slot
    // The ring of rows: screen row y is stored at row rowIndex[y] of the
    // grids (all three alike), so a scroll of whole rows moves indices, not
    // cells. Rows H .. H + 3 are the scratch rows, never in the ring.
    uint16_t* rowIndex = nullptr;
    int RowStart(int row) const { return (row < height ? int(rowIndex[row]) : row) * width; }
    // A screen row's storage (0 <= row < H).
    unsigned char* CharsOf(int row) { return characters + int(rowIndex[row]) * width; }
    // What is known of each stored row's cells (by its place in the grids):
    // RowPlain, every cell the one its byte and attribute describe
    // (CellOfByte without defaults), RowPlainDefaults, the same with
    // attribute nibbles 7 and 0 as the default colours, or RowUnknown. A
    // plain row's history record needs no look at its cells. Writes that
    // keep a row plain say so; every other change to a row's cells makes it
    // unknown (ForgetPlainRows for all of them).
    enum { RowUnknown = 0, RowPlain = 1, RowPlainDefaults = 2 };
    uint8_t* rowState = nullptr;
    uint8_t& StateOf(int row) { return rowState[rowIndex[row]]; }
    // Of a plain row, the columns whose cells may differ from what their
    // bytes describe (4 words a stored row, bit x for column x): writes of
    // described cells clear them, every other write sets them, so a saved
    // plain row looks only at those cells. A wide character's halves are
    // never described, so a plain row holds one only where bits are set.
    uint64_t* rowMask = nullptr;
    uint64_t* MaskOf(int row) { return rowMask + size_t(rowIndex[row]) * 4; }
    void MarkCells(int row, int from, int to, bool differ) {
        if (from < to && (from >> 6) == ((to - 1) >> 6)) {
            // Within one word (most runs).
            uint64_t bits = (to - from == 64 ? ~0ull : ((1ull << (to - from)) - 1)) << (from & 63);
            uint64_t& m = MaskOf(row)[from >> 6];
            m = differ ? m | bits : m & ~bits;
            return;
        }
        MarkRange(row, from, to, differ);
    }
    void MarkRange(int row, int from, int to, bool differ);
    bool MayDiffer(int row, int x) { return (MaskOf(row)[x >> 6] >> (x & 63)) & 1; }
    void ResetMasks(int rows) {
        delete[] rowMask;
        rowMask = new uint64_t[size_t(rows + 4) * 4]();
    }
    // After a write of cells from .. to - 1 of a row: plain if they are
    // described in the row's kind of plain (described: a look of ByteLook
    // and glyphs), else marked as maybe differing.
    void NoteWritten(int row, int from, int to, bool glyphs, uint16_t look, unsigned char attribute);
    void ForgetPlainRows();
    // The state of a row whose cells are all the blank of the attribute.
    int BlankState(unsigned char attribute);
    // The same of the blank BlankOf(attribute) made.
    int BlankState(unsigned char attribute, const PackedCell& blank) const;
    unsigned char* AttrsOf(int row) { return attributes + int(rowIndex[row]) * width; }
    PackedCell* CellsOf(int row) { return cells + int(rowIndex[row]) * width; }
    TermCell fetchedCells[256];
    // Where CellRow unpacks rows (by stored row, as the grid).
    mutable std::vector<TermCell> unpacked;

    TerminalView* view;
    int controlId;
    // History records not yet in the file, and how long the file is.
    HistoryBuffer historyPending;
    int historyWritten = 0;
    int historyFlushAt = 1 << 18;  // the backlog that makes SaveRowToHistory write
    // The old generation: its file (all written), the offsets of its rows
    // and how many of them, from the front, are gone.
    SFile oldHistoryFile;
    HistoryOffsets oldOffsets;
    int oldDropped = 0;
    int OldRows() const { return oldOffsets.Count() - oldDropped; }
    void DropOldestRow();
    bool StartHistoryGeneration();
    void OpenHistoryFile(SFile& file);
};

// Decodes whole UTF-8 characters of text (bytes 0x20 and up but 0x7F) into
// at most room cells (see PutRun): characters that take no cell are
// dropped; it stops before anything else it cannot put as it is (malformed
// or cut-off bytes, a combining mark, a wide character with no room left).
// Returns the bytes taken and sets cells to the cells made; stopped before
// a whole combining mark, mark is it and markBytes its length (else 0).
enum : char32_t { CellRunWide = 0x80000000u };
int DecodeCellRun(const unsigned char* p, int n, int room, char32_t* out, int& cells, char32_t& mark, int& markBytes);

// Run-length coding of one row for the history file. Encode returns the
// number of bytes written to out (at most 2 * n); Decode fills at most w
// bytes of row from the n bytes of code and returns how many it filled.
int EncodeHistoryRun(const unsigned char* row, int n, unsigned char* out);
int DecodeHistoryRun(const unsigned char* code, int n, unsigned char* row, int w);

// Reports a programming error of the terminal and ends the program.
[[noreturn]] void TerminalAssertFailed(int line);
#define TERMINAL_ASSERT(condition) ((condition) ? (void)0 : TerminalAssertFailed(__LINE__))
