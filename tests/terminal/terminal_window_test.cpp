// The screen model: cell operations, the history record format and the
// history file.
#include <gtest/gtest.h>
#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal_window.h"
#include "tests/support/fatal_catcher.h"

namespace {

std::string Row(const TerminalWindow& t, int r) {
    // The length is given because cells may hold zero bytes, where a plain C string would end.
    return std::string(reinterpret_cast<const char*>(t.CharRow(r)), size_t(t.width));
}

std::vector<unsigned char> Encode(const std::vector<unsigned char>& row) {
    std::vector<unsigned char> out(row.size() * 2 + 4);
    out.resize(size_t(EncodeHistoryRun(row.data(), int(row.size()), out.data())));
    return out;
}

// The history file's bytes, read through the model's own handle (the file
// has no name of its own once created: the system deletes it on close).
std::vector<unsigned char> FileBytes(TerminalWindow& t) {
    std::vector<unsigned char> bytes;
    SFile& f = t.historyFile;
    if (f.Seek(0, 0) != 0) return bytes;
    unsigned char buf[4096];
    int n;
    while ((n = f.Read(buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    return bytes;
}

class StringStream : public SOStream {
public:
    int Write(const void* b, int n) override {
        // With a limit of 4 and 5 bytes coming in, 4 are taken and 4 returned, a short write that
        // tells the caller the stream is full. A negative limit means no limit.
        if (limit >= 0 && int(text.size()) + n > limit) n = limit - int(text.size());
        text.append(static_cast<const char*>(b), size_t(n));
        return n;
    }
    std::string text;
    int limit = -1;
};

}  // namespace

// Zero marks a run, so a lone zero cell becomes 0, 0 and two zeros become 0, 2, 0. Nonzero bytes
// stay as they are up to three in a row; from four on, as with "qqqq", the form 0, count, value is
// shorter.
TEST(HistoryRun, EncodingCases) {
    struct Case {
        std::vector<unsigned char> row, code;
    } cases[] = {
        {std::vector<unsigned char>(80, 32), {0, 80, 32}},
        {{'a', 0, 'b'}, {'a', 0, 0, 'b'}},
        {{'a', 0, 0, 'b'}, {'a', 0, 2, 0, 'b'}},
        {{'x', 'x', 'y', 'y', 'y', 'z'}, {'x', 'x', 'y', 'y', 'y', 'z'}},
        {{'q', 'q', 'q', 'q'}, {0, 4, 'q'}},
        {{7, 7, 7, 0x70}, {7, 7, 7, 0x70}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, Encode(c.row));
        std::vector<unsigned char> back(c.row.size(), 0xEE);
        EXPECT_EQ(int(c.row.size()), DecodeHistoryRun(c.code.data(), int(c.code.size()), back.data(), int(back.size())));
        EXPECT_EQ(c.row, back);
    }
}

// The record coding as documented, one run at a time, for runs up to 255.
static std::vector<unsigned char> DocumentedCode(const std::vector<unsigned char>& row) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i < row.size();) {
        // The count must fit one byte, so a run ends at 255: 256 zero cells give 0, 255, 0 and
        // then 0, 0 for the last one.
        size_t n = 1;
        while (i + n < row.size() && row[i + n] == row[i] && n < 255) n++;
        unsigned char c = row[i];
        // After a zero, a second byte of 0 means one zero cell and anything else is a count. The
        // branches keep the two apart, since a count written here is at least 2.
        if (n == 1 && c != 0) out.push_back(c);
        else if (n == 1) out.insert(out.end(), {0, 0});
        else if (n <= 3 && c != 0) out.insert(out.end(), n, c);
        else out.insert(out.end(), {0, static_cast<unsigned char>(n), c});
        i += n;
    }
    return out;
}

TEST(HistoryRun, RandomRowsMatchTheDocumentedCodingAndRoundTrip) {
    unsigned seed = 99;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int k = 0; k < 3000; k++) {
        int w = 1 + int(next() % 256);
        int alphabet = 1 + int(next() % 6);  // few values: long runs; 0 among them
        bool text = next() % 2;
        std::vector<unsigned char> row(static_cast<size_t>(w), 0);
        // The condition groups as (text && next() % 3), so text rows are about two thirds letters.
        // The other cells, and all cells of non-text rows, are multiples of 37 from 0 up to 185;
        // an alphabet of 1 makes them all zero.
        for (auto& b : row) b = text && next() % 3 ? static_cast<unsigned char>('a' + next() % 26)
                                                   : static_cast<unsigned char>(next() % unsigned(alphabet) * 37);
        EXPECT_EQ(DocumentedCode(row), Encode(row));
        std::vector<unsigned char> code = Encode(row), back(size_t(w), 0xEE);
        EXPECT_EQ(w, DecodeHistoryRun(code.data(), int(code.size()), back.data(), w));
        EXPECT_EQ(row, back);
        if (HasFailure()) return;
    }
}

TEST(HistoryRun, DecodingNeverWritesPastTheRow) {
    const unsigned char code[] = {0, 200, 'a', 'b', 0};  // a run longer than the row, a cut pair
    unsigned char row[10];
    memset(row, 0xEE, sizeof row);
    // The run of 200 has to stop at the 8 cells allowed. The array is two bytes longer, and row[8]
    // still holding 0xEE shows that the first byte past the limit was left alone.
    EXPECT_EQ(8, DecodeHistoryRun(code, sizeof code, row, 8));
    EXPECT_EQ(0xEE, row[8]);
}

TEST(ScreenModel, RecordOfABlankRowIsEightBytes) {
    TerminalWindow t(1);
    t.Resize(80, 25);
    t.SaveRowToHistory(0);
    ASSERT_TRUE(t.FlushHistory());
    // The record is a length byte and the coded characters, then a length byte and the coded
    // attributes: 3 bytes for 80 spaces and 3 bytes for 80 times attribute 7.
    EXPECT_EQ((std::vector<unsigned char>{3, 0, 80, 32, 3, 0, 80, 7}), FileBytes(t));
    EXPECT_EQ(1, t.HistoryLength());
}

TEST(ScreenModel, HistoryRowsComeBackExactly) {
    HeadlessTerminalView view;
    TerminalWindow t(1, &view);
    t.Resize(80, 4);
    t.PutText(3, 0, "hello\0\0world", 12, 0x1C);
    t.PutText(70, 0, "zzzzzzzzzz", 10, 0x70);
    std::string chars = Row(t, 0);
    std::vector<unsigned char> attrs(t.AttributeRow(0), t.AttributeRow(0) + 80);
    t.SaveRowToHistory(0);
    EXPECT_EQ(1, view.lastHistoryLength);
    t.ClearRect(TermRect{0, 0, 80, 4}, 7);
    t.SaveRowToHistory(0);  // a second, blank row after it
    // History rows have negative numbers counting back from the newest: -1 is the blank row saved
    // last, -2 the one before it. Rows 0 to 3 are the screen, so with two saved rows -3 and 4 are
    // the first numbers out of range.
    ASSERT_TRUE(t.FetchRow(-2));
    EXPECT_EQ(chars, std::string(reinterpret_cast<const char*>(t.FetchedChars()), 80));
    EXPECT_EQ(attrs, std::vector<unsigned char>(t.FetchedAttributes(), t.FetchedAttributes() + 80));
    ASSERT_TRUE(t.FetchRow(-1));
    EXPECT_EQ(std::string(80, ' '), std::string(reinterpret_cast<const char*>(t.FetchedChars()), 80));
    // The same after the records went to the file.
    ASSERT_TRUE(t.FlushHistory());
    ASSERT_TRUE(t.FetchRow(-2));
    EXPECT_EQ(chars, std::string(reinterpret_cast<const char*>(t.FetchedChars()), 80));
    EXPECT_FALSE(t.FetchRow(-3));
    EXPECT_FALSE(t.FetchRow(4));
    EXPECT_TRUE(t.FetchRow(3));
    EXPECT_FALSE(t.FetchRow(-1000000));
}

TEST(ScreenModel, WideRowsThatOverflowTheOneByteFieldsRoundTrip) {
    TerminalWindow t(1);
    t.Resize(256, 3);
    // Row 0: 256 equal bytes (a run longer than 255). Row 1: alternating
    // zero and nonzero cells, whose code is longer than 255 bytes.
    std::string alternating;
    // The 128 zero cells cost two bytes each and the 128 letters one each, so the characters of
    // this row code to 384 bytes.
    for (int i = 0; i < 256; i++) alternating += (i & 1) ? char('A' + i % 26) : '\0';
    t.PutText(0, 1, alternating.data(), 256, 0x1F);
    std::string full0 = Row(t, 0), full1 = Row(t, 1);
    t.SaveRowToHistory(0);
    t.SaveRowToHistory(1);
    for (int k = 0; k < 40; k++) t.SaveRowToHistory(2);  // enough to push the first ones to the file
    ASSERT_TRUE(t.FlushHistory());
    ASSERT_TRUE(t.FetchRow(-42));
    EXPECT_EQ(full0, std::string(reinterpret_cast<const char*>(t.FetchedChars()), 256));
    ASSERT_TRUE(t.FetchRow(-41));
    EXPECT_EQ(full1, std::string(reinterpret_cast<const char*>(t.FetchedChars()), 256));
    EXPECT_EQ(0x1F, t.FetchedAttributes()[1]);
}

TEST(ScreenModel, ManyRowsAcrossFlushesAllReadBack) {
    TerminalWindow t(1);
    t.Resize(80, 2);
    char line[32];
    for (int i = 0; i < 20000; i++) {
        int n = snprintf(line, sizeof line, "row %d", i);
        t.ClearRect(TermRect{0, 0, 80, 1}, 7);
        // Column and attribute vary with i, so a record mixed up with a neighbour shows: row 4095
        // starts at column 45 with attribute 255.
        t.PutText(i % 50, 0, line, n, static_cast<unsigned char>(i));
        t.SaveRowToHistory(0);
    }
    for (int i : {0, 1, 4095, 9999, 19999}) {
        // Of 20000 saved rows, row i is number i - 20000, from -20000 for the oldest to -1 for the
        // newest. The test asks for no flush, so FetchRow has to find a row whether it is in the
        // file or still pending.
        ASSERT_TRUE(t.FetchRow(i - 20000)) << i;
        int n = snprintf(line, sizeof line, "row %d", i);
        EXPECT_EQ(std::string(line, size_t(n)),
                  std::string(reinterpret_cast<const char*>(t.FetchedChars()) + i % 50, size_t(n)));
        EXPECT_EQ(static_cast<unsigned char>(i), t.FetchedAttributes()[i % 50]);
    }
}

// A history file that takes nothing (a full disk, here /dev/full, whose
// writes fail with "no space"): the records waiting for it stay within a
// megabyte and later rows are dropped; once the file takes writes again
// the kept rows reach it and new rows are saved.
TEST(ScreenModel, HistoryOnAFullDiskKeepsABoundedBacklog) {
    TerminalWindow t(1);
    t.Resize(80, 2);
    SFile kept;
    kept.handle = t.historyFile.handle;
    t.historyFile.handle = -1;
    if (!t.historyFile.Open("/dev/full", SFile::OpenReadWrite)) GTEST_SKIP() << "no /dev/full here";
    char line[96];
    auto save = [&](int i) {
        int n = snprintf(line, sizeof line, "row %d %08x%08x%08x%08x", i, i * 2654435761u, i * 40503u, i ^ 0x5bd1e995, i * 97u);
        t.ClearRect(TermRect{0, 0, 80, 1}, 7);
        t.PutText(i % 30, 0, line, n, static_cast<unsigned char>(i));
        t.SaveRowToHistory(0);
    };
    int largest = 0;
    for (int i = 0; i < 100000; i++) {
        save(i);
        largest = std::max(largest, t.PendingHistoryBytes());
    }
    EXPECT_LE(largest, 1 << 20);
    int rows = t.HistoryLength();
    EXPECT_GT(rows, 1000);
    EXPECT_LT(rows, 100000);
    ASSERT_TRUE(t.FetchRow(-rows));
    EXPECT_EQ(0, memcmp(t.FetchedChars(), "row 0 ", 6));

    // The disk has room again.
    t.historyFile.Close();
    t.historyFile.handle = kept.handle;
    kept.handle = -1;
    save(100000);
    EXPECT_EQ(rows + 1, t.HistoryLength());
    EXPECT_LE(t.PendingHistoryBytes(), 1 << 18);
    ASSERT_TRUE(t.FetchRow(-1));
    EXPECT_EQ(0, memcmp(t.FetchedChars() + 100000 % 30, "row 100000 ", 11));
    ASSERT_TRUE(t.FetchRow(-rows - 1));
    EXPECT_EQ(0, memcmp(t.FetchedChars(), "row 0 ", 6));
    EXPECT_TRUE(t.FlushHistory());
    EXPECT_GT(FileBytes(t).size(), size_t(1 << 19));
}

TEST(ScreenModel, PutTextClipsAtBothEnds) {
    HeadlessTerminalView view;
    TerminalWindow t(1, &view);
    t.Resize(10, 3);
    view.Clear();
    // Text at column -3 loses its first three characters: "d" and "e" land in columns 0 and 1.
    // Just those two cells are marked for repainting, as 0 to 2 with the right edge exclusive.
    t.PutText(-3, 1, "abcde", 5, 0x20);
    EXPECT_EQ("de        ", Row(t, 1));
    EXPECT_EQ(0x20, t.AttributeRow(1)[1]);
    EXPECT_EQ(7, t.AttributeRow(1)[2]);
    EXPECT_EQ(0, view.invalid.left);
    EXPECT_EQ(2, view.invalid.right);
    t.PutText(8, 2, "xyz", 3, 7);
    EXPECT_EQ("        xy", Row(t, 2));
    int before = view.invalidations;
    // Each of these calls misses the 10 by 3 screen or has no text: column 10 and row 3 are one
    // past the end, and "abc" at -5 ends in column -3. None of them may change a cell or
    // invalidate the view.
    t.PutText(10, 0, "a", 1, 7);
    t.PutText(0, 3, "a", 1, 7);
    t.PutText(0, -1, "a", 1, 7);
    t.PutText(-5, 0, "abc", 3, 7);
    t.PutText(0, 0, nullptr, 3, 7);
    EXPECT_EQ(before, view.invalidations);
    EXPECT_EQ(std::string(10, ' '), Row(t, 0));
}

TEST(ScreenModel, ScrollAndShift) {
    HeadlessTerminalView view;
    TerminalWindow t(1, &view);
    t.Resize(6, 4);
    for (int r = 0; r < 4; r++) t.PutText(0, r, "abcdef", 6, static_cast<unsigned char>(r));
    t.PutText(0, 0, "0", 1, 0);
    t.PutText(0, 1, "1", 1, 1);
    t.PutText(0, 2, "2", 1, 2);
    t.PutText(0, 3, "3", 1, 3);
    // A positive distance moves rows up, and the view is told of the same move as -1. Columns 0, 4
    // and 5 lie outside the rectangle and keep their cells; the uncovered bottom row is blanked
    // with attribute 0x40.
    t.ScrollRows(TermRect{1, 0, 4, 4}, 1, 0x40);  // columns 1..3 move up
    EXPECT_EQ("0bcdef", Row(t, 0));
    EXPECT_EQ("1bcdef", Row(t, 1));
    EXPECT_EQ("3   ef", Row(t, 3));
    EXPECT_EQ(0x40, t.AttributeRow(3)[1]);
    EXPECT_EQ(1, t.AttributeRow(0)[1]);  // came from row 1
    EXPECT_EQ(-1, view.lastScrollDy);
    t.ScrollRows(TermRect{0, 1, 6, 4}, -1, 7);
    EXPECT_EQ("      ", Row(t, 1));
    EXPECT_EQ("1bcdef", Row(t, 2));
    t.ScrollRows(TermRect{0, 0, 6, 4}, 4, 7);  // by the full height: blank
    for (int r = 0; r < 4; r++) EXPECT_EQ("      ", Row(t, r));
    t.PutText(0, 0, "abcdef", 6, 7);
    // Moving "bcdef" two cells to the left drops "bc" and leaves "def" with two blanks in
    // attribute 0x12, while the "a" in column 0 stays. A negative distance moves to the right.
    t.ShiftCells(TermRect{1, 0, 6, 1}, 2, 0x12);
    EXPECT_EQ("adef  ", Row(t, 0));
    EXPECT_EQ(0x12, t.AttributeRow(0)[5]);
    t.ShiftCells(TermRect{0, 0, 6, 1}, -1, 7);
    EXPECT_EQ(" adef ", Row(t, 0));
    t.ShiftCells(TermRect{0, 0, 6, 1}, 100, 7);
    EXPECT_EQ("      ", Row(t, 0));
    int scrolls = view.scrolls;
    t.ScrollRows(TermRect{0, 5, 6, 9}, 1, 7);  // starts outside: nothing
    t.ScrollRows(TermRect{0, 0, 6, 4}, 0, 7);
    EXPECT_EQ(scrolls, view.scrolls);
}

TEST(ScreenModel, ResizeClearsScreenAndHistoryEvenToTheSameSize) {
    HeadlessTerminalView view;
    TerminalWindow t(1, &view);
    t.Resize(10, 3);
    t.PutText(0, 0, "text", 4, 0x1E);
    t.SaveRowToHistory(0);
    t.SaveRowToHistory(0);
    ASSERT_TRUE(t.FlushHistory());
    t.Resize(10, 3);
    EXPECT_EQ(0, t.HistoryLength());
    EXPECT_EQ(0, view.lastHistoryLength);
    EXPECT_EQ(std::string(10, ' '), Row(t, 0));
    EXPECT_EQ(7, t.AttributeRow(0)[0]);
    EXPECT_TRUE(FileBytes(t).empty());
    t.SaveRowToHistory(0);
    ASSERT_TRUE(t.FlushHistory());
    EXPECT_EQ((std::vector<unsigned char>{3, 0, 10, 32, 3, 0, 10, 7}), FileBytes(t));
    // The first 32 characters end just before the line number, so the check does not depend on
    // where the assertion stands.
    EXPECT_EQ("Assertion failed: TERMINAL, line", FatalMessageOf([&] { t.Resize(0, 3); }).substr(0, 32));
}

TEST(ScreenModel, SaveAsTextWritesHistoryThenScreen) {
    TerminalWindow t(1);
    t.Resize(8, 3);
    StringStream blank;
    ASSERT_TRUE(t.SaveAsText(blank));
    EXPECT_EQ("\r\n\r\n\r\n", blank.text);

    t.PutText(0, 0, "old  ", 5, 7);
    t.SaveRowToHistory(0);
    t.ClearRect(TermRect{0, 0, 8, 3}, 7);
    t.PutText(2, 1, "now", 3, 7);
    StringStream out;
    ASSERT_TRUE(t.SaveAsText(out));
    // Trailing spaces are cut and leading ones kept, and each row ends with a line break even when
    // it is blank.
    EXPECT_EQ("old\r\n\r\n  now\r\n\r\n", out.text);

    StringStream full;
    full.limit = 4;
    EXPECT_FALSE(t.SaveAsText(full));
}

TEST(ScreenModel, SelectionText) {
    TerminalWindow t(1);
    t.Resize(10, 3);
    t.PutText(0, 0, "first row", 9, 7);
    t.PutText(0, 1, "second", 6, 7);
    t.PutText(0, 2, "third  x", 8, 7);
    EXPECT_EQ("", std::string(t.GetSelectionText()));
    // Anchor (6, 0), end (3, 2), end after the anchor.
    t.anchorColumn = 6; t.anchorRow = 0; t.endColumn = 3; t.endRow = 2; t.selectionDirection = 1;
    // The end column is exclusive: columns 6 and up of row 0 give "row", and columns 0 to 2 of row
    // 2 give "thi". The row between is taken whole without its trailing blanks.
    EXPECT_EQ("row\r\nsecond\r\nthi", std::string(t.GetSelectionText()));
    // The same two points the other way round.
    t.anchorColumn = 3; t.anchorRow = 2; t.endColumn = 6; t.endRow = 0; t.selectionDirection = -1;
    EXPECT_EQ("row\r\nsecond\r\nthi", std::string(t.GetSelectionText()));
    // Select all: (0, 0) to (W, H); the row H cannot be fetched.
    t.anchorColumn = 0; t.anchorRow = 0; t.endColumn = 10; t.endRow = 3; t.selectionDirection = 1;
    EXPECT_EQ("first row\r\nsecond\r\nthird  x", std::string(t.GetSelectionText()));
    // Into the history.
    t.SaveRowToHistory(0);
    t.anchorColumn = 0; t.anchorRow = -1; t.endColumn = 3; t.endRow = 1; t.selectionDirection = 1;
    EXPECT_EQ("first row\r\nfirst row\r\nsec", std::string(t.GetSelectionText()));
}

// The history file is a temporary file named "scr..." with no name that
// outlives it: the system removes it with its handle, however the process
// ends, and nobody else can open it meanwhile.
TEST(ScreenModel, HistoryFileIsATempFileThatLeavesNothingBehind) {
    std::string path;
    {
        TerminalWindow t(1);
        t.Resize(10, 2);
        path = t.historyPath.Text();
        std::string base = path.substr(path.find_last_of("/\\") + 1);
        EXPECT_EQ(0u, base.find("scr"));
        t.SaveRowToHistory(0);
        EXPECT_TRUE(t.FlushHistory());
        SFile probe;
        EXPECT_FALSE(probe.Open(path.c_str(), SFile::OpenRead)) << "the history file has a name others can open";
    }
    SFile gone;
    EXPECT_FALSE(gone.Open(path.c_str(), SFile::OpenRead));
}

// A capped history: past the cap the oldest rows go as new ones come, the
// newest stay readable, and the disk and the offsets stay within twice it.
TEST(ScreenModel, HistoryIsCappedOldestFirst) {
    TerminalWindow t(1);
    t.Resize(40, 3);
    t.historyLimit = 100;
    char line[40];
    for (int i = 0; i < 1000; i++) {
        int n = snprintf(line, sizeof line, "row %d", i);
        t.ClearRect(TermRect{0, 0, 40, 1}, 7);
        t.PutText(0, 0, line, n, 7);
        t.SaveRowToHistory(0);
        ASSERT_LE(t.HistoryLength(), 100);
        if (i >= 99) ASSERT_EQ(100, t.HistoryLength()) << i;
        // The oldest kept row is always the one a hundred rows back.
        if (i % 37 == 0 && i >= 100) {
            ASSERT_TRUE(t.FetchRow(-100));
            n = snprintf(line, sizeof line, "row %d ", i - 99);
            EXPECT_EQ(0, memcmp(t.FetchedChars(), line, size_t(n))) << i;
        }
    }
    for (int back = 1; back <= 100; back++) {
        ASSERT_TRUE(t.FetchRow(-back));
        int n = snprintf(line, sizeof line, "row %d ", 1000 - back);
        EXPECT_EQ(0, memcmp(t.FetchedChars(), line, size_t(n))) << back;
    }
    EXPECT_FALSE(t.FetchRow(-101));
    // The file of the current rows holds at most the cap's records.
    ASSERT_TRUE(t.FlushHistory());
    EXPECT_LE(FileBytes(t).size(), size_t(100 * 16));
    StringStream text;
    ASSERT_TRUE(t.SaveAsText(text));
    EXPECT_EQ(0u, text.text.find("row 900\r\n"));
}

// A window whose blank colours a test may set (as the xterm emulation does).
class BlankColourWindow : public TerminalWindow {
public:
    BlankColourWindow() : TerminalWindow(1) {}
    void SetBlanks(bool on, const TermAttr& a) {
        cellBlanks = on;
        cellBlankAttr = a;
    }
};

// Whatever mix of writes, erases, shifts, scrolls (whole rows and parts)
// and blank colours made a row, the history gives back its cells exactly
// as they were when it was saved, and the screen rows keep their bytes in
// step with the cells.
TEST(ScreenModel, HistoryKeepsTheCellsOfRowsMadeAnyWay) {
    BlankColourWindow t;
    t.Resize(20, 6);
    t.EnableCells(true);
    unsigned seed = 7;
    auto next = [&](unsigned n) { return ((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    static const char32_t codes[] = {'a', 'Z', ' ', 0xE9, 0x2502, 0x3A9, 0x263A, 0x0416, 0x4E2D};
    auto colour = [&]() -> TermColor {
        switch (next(4)) {
        case 0: return ColorDefault;
        case 1: return IndexedColor(int(next(16)));
        case 2: return IndexedColor(int(next(256)));
        default: return RGBColor(1, 2, 3);
        }
    };
    auto attr = [&] {
        TermAttr a;
        if (next(2)) a.foreground = colour();
        if (next(2)) a.background = colour();
        if (next(5) == 0) a.flags = CellBold;
        return a;
    };
    int saved = 0;
    for (int step = 0; step < 20000; step++) {
        int row = int(next(6)), column = int(next(22)) - 1, n = 1 + int(next(8));
        switch (next(10)) {
        case 0:
        case 1: {
            char32_t run[8];
            for (int i = 0; i < n; i++) run[i] = next(3) ? char32_t('a' + next(26)) : codes[next(8)];
            t.PutNarrow(column, row, run, n, attr());
            break;
        }
        case 2: {
            TermCell pair[2] = {BlankCell(attr()), BlankCell(attr())};
            pair[0].code = 0x4E2D;
            pair[0].flags |= CellWide;
            pair[1].foreground = pair[0].foreground;
            pair[1].background = pair[0].background;
            pair[1].code = 0;
            t.PutCells(column, row, pair, 2);
            break;
        }
        case 3: t.PutText(column, row, "text\xB3\x01", n < 6 ? n : 6, static_cast<unsigned char>(next(256))); break;
        case 4: t.ClearRect(TermRect{column, row, column + n * 3, row + 1 + int(next(3))}, static_cast<unsigned char>(next(256))); break;
        case 5: t.ShiftCells(TermRect{column, row, 20, row + 1}, int(next(5)) - 2, 7); break;
        case 6: {
            bool whole = next(2);
            t.ScrollRows(TermRect{whole ? 0 : column, row, whole ? 20 : column + n, 6}, int(next(5)) - 2,
                         static_cast<unsigned char>(next(256)));
            break;
        }
        case 7: t.AddMark(column, row, 0x301); break;
        case 8: t.SetBlanks(next(2), attr()); break;
        default: {
            // Save a row, as a scroll does, and read it back.
            std::vector<TermCell> before(t.CellRow(row), t.CellRow(row) + 20);
            t.SaveRowToHistory(row);
            saved++;
            ASSERT_TRUE(t.FetchRow(-1));
            const TermCell* back = t.FetchedCells();
            for (int x = 0; x < 20; x++) ASSERT_EQ(before[size_t(x)], back[x]) << "step " << step << " column " << x;
            break;
        }
        }
        for (int y = 0; y < 6; y++) {
            for (int x = 0; x < 20; x++) {
                const TermCell& c = t.CellRow(y)[x];
                unsigned char b = t.CharRow(y)[x];
                // The byte of a cell is its OEM glyph or '?' (a blank for a continuation).
                if (c.code >= 0x20 && c.code < 0x7F) ASSERT_EQ(c.code, char32_t(b)) << "step " << step;
                else if (c.IsContinuation()) ASSERT_EQ(' ', b) << "step " << step;
            }
        }
    }
    EXPECT_GT(saved, 1000);
}
