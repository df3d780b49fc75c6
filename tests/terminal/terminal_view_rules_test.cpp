// The terminal window's decisions without a window: mouse cells, scrolling,
// fitting the client, following the cursor, paint ranges and runs, the
// selected part of rows, word bounds, history menu texts; and the selection
// operations on a real terminal.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/terminal/terminal_font_choice.h"
#include <string.h>
#include <string>
#include <vector>
#include "app/terminal/terminal_selection.h"
#include "app/terminal/terminal_view_rules.h"
#include "tests/terminal/terminal_test_util.h"

namespace {

ViewGeometry Grid(int history = 0, int firstColumn = 0, int firstRow = 0) {
    ViewGeometry g = {};
    g.cellWidth = 8;
    g.cellHeight = 12;
    g.width = 80;
    g.height = 25;
    g.historyLength = history;
    g.firstColumn = firstColumn;
    g.firstRow = firstRow;
    g.visibleColumns = 80;
    g.visibleRows = 25;
    return g;
}

TEST(ViewRules, CellUnderTheMouseRoundsToTheNearestBoundary) {
    struct Case {
        int history, firstColumn, firstRow, x, y, column, row;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 3, 11, 0, 0},       // left half of cell 0
        {0, 0, 0, 4, 12, 1, 1},       // right half points at the next boundary
        {0, 0, 0, 635, 299, 79, 24},  // left half of the last column
        {0, 0, 0, 636, 299, 80, 24},  // right half of the last column: the row's end
        {0, 0, 0, 5000, 5000, 80, 24},
        {0, 0, 0, -50, -1, 0, 0},     // above the window with no history
        {100, 0, 0, 0, -1, 0, -1},    // above the window: the history row there
        {100, 0, 0, 0, -5000, 0, -100},
        {100, 10, -5, 0, 0, 10, -5},  // scrolled right and into the history
    };
    for (const Case& c : cases) {
        ViewGeometry g = Grid(c.history, c.firstColumn, c.firstRow);
        TermPoint p = CellUnderMouse(g, c.x, c.y);
        EXPECT_EQ(p.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(p.row, c.row) << c.x << "," << c.y;
    }
}

TEST(ViewRules, ScrollRequestsAreClamped) {
    struct Case {
        int history, first, request, thumb, expected;
    } rows[] = {
        {30000, 0, ScrollLineUp, 0, -1},
        {30000, 0, ScrollPageUp, 0, -25},
        {30000, -20479, ScrollLineUp, 0, -20480},  // past what the bar shows
        {30000, -29990, ScrollPageUp, 0, -30000},
        {30000, -30000, ScrollLineUp, 0, -30000},
        {30000, -5, ScrollThumbTrack, short(-20479), -20479},
        {30000, -5, ScrollThumbPosition, 7, -5},
        {30000, -5, ScrollEnd, 0, -5},
        {30000, -5, ScrollTop, 0, -30000},
        {30000, -5, ScrollBottom, 0, 0},
        {30000, 0, ScrollLineDown, 0, 0},  // the whole screen already shows
        {0, 0, ScrollLineUp, 0, 0},
        {0, 0, ScrollThumbTrack, 24, 0},
    };
    for (const Case& c : rows) {
        ViewGeometry g = Grid(c.history, 0, c.first);
        EXPECT_EQ(ScrolledRow(g, c.request, c.thumb), c.expected) << c.request << " from " << c.first;
    }
    // A view of 10 rows and 40 columns on an 80 x 25 grid.
    ViewGeometry g = Grid(50, 0, 0);
    g.visibleRows = 10;
    g.visibleColumns = 40;
    EXPECT_EQ(ScrolledRow(g, ScrollPageDown, 0), 10);
    g.firstRow = 10;
    EXPECT_EQ(ScrolledRow(g, ScrollPageDown, 0), 15);  // H - visible rows
    EXPECT_EQ(ScrolledRow(g, ScrollBottom, 0), 15);
    EXPECT_EQ(ScrolledColumn(g, ScrollPageDown, 0), 40);
    EXPECT_EQ(ScrolledColumn(g, ScrollLineUp, 0), 0);
    EXPECT_EQ(ScrolledColumn(g, ScrollThumbTrack, 99), 40);
    EXPECT_EQ(ScrolledColumn(g, ScrollBottom, 0), 40);
    g.firstColumn = 30;
    EXPECT_EQ(ScrolledColumn(g, ScrollTop, 0), 0);
    EXPECT_EQ(ScrolledColumn(g, ScrollPageUp, 0), 0);

    // Dragging past the top or bottom edge scrolls a row, within the limits.
    g = Grid(50, 0, 0);
    g.visibleRows = 10;
    EXPECT_EQ(DragScrolledRow(g, -1), -1);
    EXPECT_EQ(DragScrolledRow(g, 0), 0);
    EXPECT_EQ(DragScrolledRow(g, 119), 0);
    EXPECT_EQ(DragScrolledRow(g, 120), 1);
    g.firstRow = -50;
    EXPECT_EQ(DragScrolledRow(g, -30), -50);
    g.firstRow = 15;
    EXPECT_EQ(DragScrolledRow(g, 500), 15);

    EXPECT_EQ(VerticalBarMinimum(0), 0);
    EXPECT_EQ(VerticalBarMinimum(100), -100);
    EXPECT_EQ(VerticalBarMinimum(20479), -20479);
    EXPECT_EQ(VerticalBarMinimum(30000), -20479);
}

TEST(ViewRules, FittingTheClientKeepsTheGridAndClampsTheView) {
    // 8 x 12 cells in 640 x 300 show the whole 80 x 25 grid; 10 x 20 cells
    // in the same client show 64 x 15 of it.
    ViewGeometry g = Grid();
    FitClient(g, 640, 300);
    EXPECT_EQ(g.visibleColumns, 80);
    EXPECT_EQ(g.visibleRows, 25);
    g.cellWidth = 10;
    g.cellHeight = 20;
    g.firstColumn = 70;
    g.firstRow = 20;
    FitClient(g, 640, 300);
    EXPECT_EQ(g.visibleColumns, 64);
    EXPECT_EQ(g.visibleRows, 15);
    EXPECT_EQ(g.firstColumn, 16);  // W - visible columns
    EXPECT_EQ(g.firstRow, 10);
    EXPECT_EQ(g.width, 80);
    EXPECT_EQ(g.height, 25);
    // A client bigger than the grid shows at most the grid; a tiny one none.
    FitClient(g, 5000, 5000);
    EXPECT_EQ(g.visibleColumns, 80);
    EXPECT_EQ(g.visibleRows, 25);
    EXPECT_EQ(g.firstColumn, 0);
    EXPECT_EQ(g.firstRow, 0);
    FitClient(g, 9, 19);
    EXPECT_EQ(g.visibleColumns, 0);
    EXPECT_EQ(g.visibleRows, 0);
    // A view in the history stays there while it fits.
    g = Grid(100, 0, -40);
    FitClient(g, 640, 120);
    EXPECT_EQ(g.firstRow, -40);
}

TEST(ViewRules, FollowingTheCursorMovesJustFarEnough) {
    struct Case {
        int firstColumn, firstRow, visibleColumns, visibleRows, column, row;
        int newColumn, newRow;
        bool changed;
    } cases[] = {
        {0, -10, 80, 25, 0, 5, 0, -10, false},   // history shown, cursor still visible: stays
        {0, -10, 80, 25, 0, 20, 0, -4, true},    // cursor below: just enough to show it
        {0, 0, 40, 10, 50, 3, 11, 0, true},      // right of the view
        {30, 12, 40, 10, 5, 3, 5, 3, true},      // left of and above the view
        {30, 12, 40, 10, 5, 24, 5, 15, true},
        {30, 12, 40, 10, -1, 25, 30, 12, false}, // outside the grid: nothing
        {30, 12, 40, 10, 80, -1, 30, 12, false},
        {30, 12, 0, 10, 5, 3, 30, 12, false},    // nothing visible: nothing
    };
    for (const Case& c : cases) {
        ViewGeometry g = Grid(100, c.firstColumn, c.firstRow);
        g.visibleColumns = c.visibleColumns;
        g.visibleRows = c.visibleRows;
        EXPECT_EQ(FollowCursor(g, c.column, c.row), c.changed) << c.column << "," << c.row;
        EXPECT_EQ(g.firstColumn, c.newColumn) << c.column << "," << c.row;
        EXPECT_EQ(g.firstRow, c.newRow) << c.column << "," << c.row;
    }
}

TEST(ViewRules, PaintRangesAndRuns) {
    ViewGeometry g = Grid();
    TermRect all = CellsToPaint(g, 0, 0, 640, 300);
    EXPECT_EQ(all.left, 0);
    EXPECT_EQ(all.top, 0);
    EXPECT_EQ(all.right, 80);
    EXPECT_EQ(all.bottom, 25);
    TermRect part = CellsToPaint(g, 9, 13, 17, 25);
    EXPECT_EQ(part.left, 1);
    EXPECT_EQ(part.top, 1);
    EXPECT_EQ(part.right, 3);
    EXPECT_EQ(part.bottom, 3);
    g.firstRow = -3;
    g.firstColumn = 2;
    TermRect scrolled = CellsToPaint(g, 0, 0, 16, 24);
    EXPECT_EQ(scrolled.left, 2);
    EXPECT_EQ(scrolled.top, -3);
    EXPECT_EQ(scrolled.right, 5);
    EXPECT_EQ(scrolled.bottom, 0);

    // Fills go by background alone.
    const unsigned char attrs[] = {7, 0x0E, 7, 0x1F, 0x17, 7, 0x70};
    EXPECT_EQ(BackgroundRunEnd(attrs, 0, 7), 3);
    EXPECT_EQ(BackgroundRunEnd(attrs, 3, 7), 5);
    EXPECT_EQ(BackgroundRunEnd(attrs, 5, 7), 6);
    EXPECT_EQ(BackgroundRunEnd(attrs, 6, 7), 7);
    EXPECT_EQ(BackgroundRunEnd(attrs, 0, 2), 2);
}

TEST(ViewRules, PaintRunsJoinSpacesToTheirNeighbours) {
    // Characters and attributes of one row; the runs as (end, text start,
    // text end, attribute).
    struct Case {
        const char* chars;
        std::vector<unsigned char> attrs;
        std::vector<std::vector<int>> runs;
    } cases[] = {
        // Plain text in one colour is one run; trailing spaces are no text.
        {"ls -l   ", {7, 7, 7, 7, 7, 7, 7, 7}, {{8, 0, 5, 7}}},
        // Spaces in another foreground join, whichever side they are on.
        {"ab  cd", {0x0E, 0x0E, 7, 7, 0x0E, 0x0E}, {{6, 0, 6, 0x0E}}},
        {"  ab", {7, 7, 0x0E, 0x0E}, {{4, 2, 4, 0x0E}}},
        // A new foreground on text or a new background ends a run.
        {"ab cd", {7, 7, 7, 0x0C, 0x0C}, {{3, 0, 2, 7}, {5, 3, 5, 0x0C}}},
        {"ab  ", {7, 7, 0x70, 0x70}, {{2, 0, 2, 7}, {4, 2, 2, 0x70}}},
        // All spaces: one background run with no text.
        {"    ", {0x17, 0x1E, 0x1F, 0x17}, {{4, 0, 0, 0x17}}},
    };
    for (const Case& c : cases) {
        const unsigned char* chars = reinterpret_cast<const unsigned char*>(c.chars);
        int n = int(strlen(c.chars));
        std::vector<std::vector<int>> got;
        for (int at = 0; at < n;) {
            PaintRun r = NextPaintRun(chars, c.attrs.data(), at, n);
            got.push_back({r.end, r.textStart, r.textEnd, r.attribute});
            at = r.end;
        }
        EXPECT_EQ(got, c.runs) << "\"" << c.chars << "\"";
    }
    // A run stops at the given end.
    const unsigned char attrs[] = {7, 7, 7, 7};
    EXPECT_EQ(NextPaintRun(reinterpret_cast<const unsigned char*>("abcd"), attrs, 1, 3).end, 3);
}

TEST(ViewRules, SelectedColumnsOfEachRowInEitherDirection) {
    // Dragging from (5, 2) up to (3, 1) and from (3, 1) down to (5, 2).
    int upwards = SelectionDirectionOf(5, 2, 3, 1);
    int downwards = SelectionDirectionOf(3, 1, 5, 2);
    EXPECT_EQ(upwards, -1);
    EXPECT_EQ(downwards, 1);
    EXPECT_EQ(SelectionDirectionOf(5, 2, 5, 2), 0);
    EXPECT_EQ(SelectionDirectionOf(5, 2, 4, 2), -1);
    EXPECT_EQ(SelectionDirectionOf(5, 2, 6, 2), 1);
    for (int direction : {upwards, downwards}) {
        int from = -1, to = -1;
        bool up = direction < 0;
        int ac = up ? 5 : 3, ar = up ? 2 : 1, ec = up ? 3 : 5, er = up ? 1 : 2;
        EXPECT_FALSE(SelectedColumns(ac, ar, ec, er, direction, 80, 0, &from, &to));
        ASSERT_TRUE(SelectedColumns(ac, ar, ec, er, direction, 80, 1, &from, &to));
        EXPECT_EQ(from, 3);
        EXPECT_EQ(to, 80);
        ASSERT_TRUE(SelectedColumns(ac, ar, ec, er, direction, 80, 2, &from, &to));
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 5);
        EXPECT_FALSE(SelectedColumns(ac, ar, ec, er, direction, 80, 3, &from, &to));
    }
    int from, to;
    EXPECT_FALSE(SelectedColumns(4, 1, 4, 1, 0, 80, 1, &from, &to));
    // One row, end before the anchor.
    ASSERT_TRUE(SelectedColumns(9, -4, 2, -4, -1, 80, -4, &from, &to));
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 9);
}

TEST(ViewRules, WordBoundsStopAtNonWordCharacters) {
    struct Case {
        const char* row;
        int column;
        bool found;
        const char* word;
    } cases[] = {
        {"vi ~/src/main.c:12 now", 8, true, "~/src/main.c"},  // ':' is not a word character
        {"vi ~/src/main.c:12 now", 3, true, "~/src/main.c"},
        {"vi ~/src/main.c:12 now", 15, false, ""},
        {"vi ~/src/main.c:12 now", 16, true, "12"},
        {"vi ~/src/main.c:12 now", 2, false, ""},              // a space
        {"x!$*+-./@\\^_~y z", 5, true, "x!$*+-./@\\^_~y"},     // all twelve
        {"a,b;c#d%e", 4, true, "c"},
        {"tail", 3, true, "tail"},                             // up to the row's end
        {"tail", 4, false, ""},                                // past it
    };
    for (const Case& c : cases) {
        const unsigned char* row = reinterpret_cast<const unsigned char*>(c.row);
        int n = int(strlen(c.row)), start = -1, end = -1;
        bool found = WordBounds(row, n, c.column, IsAsciiAlphaNumeric, &start, &end);
        EXPECT_EQ(found, c.found) << c.row << " at " << c.column;
        if (found) EXPECT_EQ(std::string(c.row + start, size_t(end - start)), c.word) << c.row;
    }
    EXPECT_FALSE(IsWordCharacter(':', IsAsciiAlphaNumeric));
    EXPECT_FALSE(IsWordCharacter(0, IsAsciiAlphaNumeric));
    EXPECT_FALSE(IsWordCharacter(0xC4, IsAsciiAlphaNumeric));
}

TEST(ViewRules, HistoryMenuTextsShowAmpersandsAndAreCut) {
    EXPECT_STREQ(HistoryMenuText("ls -l"), "ls -l");
    EXPECT_STREQ(HistoryMenuText("make && make install"), "make &&&& make install");
    EXPECT_STREQ(HistoryMenuText("&"), "&&");
    EXPECT_STREQ(HistoryMenuText(""), "");
    std::string longEntry(300, 'x');
    EXPECT_EQ(std::string(HistoryMenuText(longEntry.c_str())), std::string(255, 'x'));
    std::string amps(300, '&');
    EXPECT_EQ(std::string(HistoryMenuText(amps.c_str())), std::string(510, '&'));
}

// Selection on a real terminal, through the headless view.

TEST(ViewSelection, DraggingEitherWayCopiesTheSameText) {
    TestTerminal t(20, 4, false);
    t.Feed("first line\r\nsecond line\r\nthird line");
    StartSelection(t.term, TermPoint{5, 2});
    ExtendSelection(t.term, TermPoint{3, 1});
    EXPECT_EQ(t.term.selectionDirection, -1);
    std::string up(t.term.GetSelectionText());
    StartSelection(t.term, TermPoint{3, 1});
    ExtendSelection(t.term, TermPoint{5, 2});
    EXPECT_EQ(t.term.selectionDirection, 1);
    EXPECT_EQ(std::string(t.term.GetSelectionText()), up);
    EXPECT_EQ(up, "ond line\r\nthird");
}

TEST(ViewSelection, RowsInvalidatedAcrossTheWholeWidth) {
    TestTerminal t(20, 6, false);
    StartSelection(t.term, TermPoint{4, 1});
    t.view.Clear();
    ExtendSelection(t.term, TermPoint{2, 4});
    EXPECT_EQ(t.view.invalid.left, 0);
    EXPECT_EQ(t.view.invalid.right, 20);
    EXPECT_EQ(t.view.invalid.top, 1);
    EXPECT_EQ(t.view.invalid.bottom, 5);
    t.view.Clear();
    ExtendSelection(t.term, TermPoint{2, 3});  // back up one row
    EXPECT_EQ(t.view.invalid.top, 3);
    EXPECT_EQ(t.view.invalid.bottom, 5);
    t.view.Clear();
    int notices = t.view.parentNotices;
    StartSelection(t.term, TermPoint{0, 0});  // the old rows go back to normal
    EXPECT_EQ(t.view.invalid.top, 1);
    EXPECT_EQ(t.view.invalid.bottom, 4);
    EXPECT_EQ(t.view.parentNotices, notices + 1);
}

TEST(ViewSelection, WordSelectionOnScreenAndInTheHistory) {
    TestTerminal t(30, 3, false);
    t.Feed("vi ~/src/main.c:12 now\r\nnext\r\nmore\r\nlast");
    ASSERT_EQ(t.term.HistoryLength(), 1);
    // The first line is in the history now.
    ASSERT_TRUE(SelectWord(t.term, TermPoint{8, -1}, IsAsciiAlphaNumeric));
    EXPECT_EQ(std::string(t.term.GetSelectionText()), "~/src/main.c");
    int notices = t.view.parentNotices;
    // A space selects nothing and keeps the old selection.
    EXPECT_FALSE(SelectWord(t.term, TermPoint{2, -1}, IsAsciiAlphaNumeric));
    EXPECT_EQ(std::string(t.term.GetSelectionText()), "~/src/main.c");
    EXPECT_EQ(t.view.parentNotices, notices);
    ASSERT_TRUE(SelectWord(t.term, TermPoint{1, 2}, IsAsciiAlphaNumeric));
    EXPECT_EQ(std::string(t.term.GetSelectionText()), "last");
}

TEST(ViewSelection, SelectAllTakesTheScreen) {
    TestTerminal t(10, 3, false);
    t.Feed("one\r\ntwo\r\nthree");
    SelectAll(t.term);
    EXPECT_EQ(std::string(t.term.GetSelectionText()), "one\r\ntwo\r\nthree");
}

}  // namespace

namespace {

// The default terminal font: the first installed of Consolas and Lucida
// Console, in the OEM character set, else the Terminal font.
TEST(TerminalFontChoice, FirstInstalledModernFaceElseTerminal) {
    struct Case {
        std::vector<std::string> installed;
        const char* font;
    } cases[] = {
        {{"Consolas", "Lucida Console", "Terminal"}, "-10 (255)Consolas"},
        {{"Lucida Console", "Courier New"}, "-10 (255)Lucida Console"},
        {{"Courier New", "consolas2"}, "-12 Terminal"},
        {{}, "-12 Terminal"},
    };
    for (Case& c : cases) {
        auto has = [](void* context, const char* face) {
            auto* names = static_cast<std::vector<std::string>*>(context);
            for (const std::string& n : *names)
                if (n == face) return true;
            return false;
        };
        EXPECT_STREQ(c.font, DefaultTerminalFont(has, &c.installed));
    }
    EXPECT_STREQ("-12 Terminal", DefaultTerminalFont(nullptr, nullptr));
}

TEST(TerminalFontChoice, CmapGlyphFromTheSegmentedSubtable) {
    // A table of two subtables: a format 4 one first (skipped), then
    // format 12 with the groups U+1F600-1F64F from glyph 500 and
    // U+20000-20001 from glyph 7.
    std::vector<unsigned char> t;
    auto u16 = [&](unsigned v) { t.push_back((unsigned char)(v >> 8)); t.push_back((unsigned char)v); };
    auto u32 = [&](unsigned v) { u16(v >> 16); u16(v & 0xFFFF); };
    u16(0); u16(2);
    u16(3); u16(1); u32(20);   // format 4 at 20
    u16(3); u16(10); u32(28);  // format 12 at 28
    u16(4); u16(8); u16(0); u16(0);  // a stub format 4
    u16(12); u16(0); u32(16 + 24); u32(0); u32(2);
    u32(0x1F600); u32(0x1F64F); u32(500);
    u32(0x20000); u32(0x20001); u32(7);
    struct {
        char32_t code;
        unsigned glyph;
    } cases[] = {{0x1F600, 500}, {0x1F64F, 579}, {0x1F650, 0}, {0x1F5FF, 0}, {0x20001, 8}, {0x20002, 0}, {0x41, 0}};
    for (auto c : cases) EXPECT_EQ(c.glyph, CmapGlyph(t.data(), unsigned(t.size()), c.code)) << std::hex << c.code;
    // Cut short: the last group is not read, nor a subtable past the end.
    EXPECT_EQ(0u, CmapGlyph(t.data(), unsigned(t.size() - 1), 0x20000));
    EXPECT_EQ(500u, CmapGlyph(t.data(), unsigned(t.size() - 1), 0x1F600));
    EXPECT_EQ(0u, CmapGlyph(t.data(), 27, 0x1F600));
    EXPECT_EQ(0u, CmapGlyph(nullptr, 0, 0x1F600));
}

}  // namespace
