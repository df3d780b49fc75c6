// The interpreter: one line of input and its effect per case. Expected
// screens are the documented behaviour of each sequence.
#include <gtest/gtest.h>
#include "tests/terminal/terminal_test_util.h"

using namespace std::string_literals;

namespace {

// Feeds byte strings to a TestTerminal and checks the screen, cursor, attributes, history and view
// notices that result. Each ScreenCase runs twice, once as a single write and once a byte at a
// time, so the interpreter has to carry a half-read sequence over from one write to the next. The
// other tests look at state that a picture of the screen can't show, often through several feeds
// to one terminal whose modes, region and history carry over, so the order of those steps matters.
// Sequences count rows and columns from one, the expected positions from zero.
struct ScreenCase {
    // A std::string because one case contains a NUL byte. Its literal needs the s suffix, or the
    // conversion from a C string would end the input there.
    std::string input;
    // Also decides wrapping at the start: abcdefghABC puts C on row 1 when this is false, and over
    // the B in column 9 when it is true.
    bool vt100;
    std::vector<std::string> rows;  // the 10x4 screen, trailing spaces cut
    // Without wrapping the column stays at 9 once the last cell is written. With wrapping the
    // cursor moves on at once, so a character put in column 9 of row 0 leaves it at 0, 1.
    int column, row;                // the cursor afterwards
};

// Literals are split after \x1b where a hex digit follows, as in "\x1b" "D", since C++ would
// otherwise read the digit as part of the escape. To trace a clamped case, take the one starting
// with 2;3H: the cursor is at column 2, row 1, goes up and writes x in column 2, goes down 5 but
// stops at row 3, writes x in column 3, steps back 2 from column 4 and writes x in column 2, then
// goes right 20 but stops at column 9 for the last x.
const ScreenCase screenCases[] = {
    // Text, wrapping and the no-wrap rule.
    {"abcdefghABC", false, {"abcdefghAB", "C", "", ""}, 1, 1},
    {"abcdefghABC", true, {"abcdefghAC", "", "", ""}, 9, 0},
    {"ab\ncd", true, {"ab", "  cd", "", ""}, 4, 1},           // LF keeps the column
    {"ab\r\ncd", true, {"ab", "cd", "", ""}, 2, 1},
    {"x\r\n\x08y", false, {"x        y", "", "", ""}, 0, 1},  // BS at column 0 wraps back up
    {"x\r\n\x08y", true, {"x", "y", "", ""}, 1, 1},           // and stays without wrapping
    {"a\tb\tc", true, {"a       bc", "", "", ""}, 9, 0},       // tab stops every 8, clamped
    // Cursor addressing.
    {"\x1b[3;5Hx", true, {"", "", "    x", ""}, 5, 2},
    {"\x1b[Hx", true, {"x", "", "", ""}, 1, 0},
    {"\x1b[99;999Hx", true, {"", "", "", "         x"}, 9, 3},
    {"\x1b[2;3H\x1b[Ax\x1b[5Bx\x1b[2Dx\x1b[20Cx", true, {"  x", "", "", "  xx     x"}, 9, 3},
    {"\x1b[3;3H\x1b[2Gx\x1b[dy", true, {"  y", "", " x", ""}, 3, 0},
    {"ab\x1b[Ex\x1b[2Fy", false, {"y", "ab", "x", ""}, 1, 0},
    {"\x1b[1;20H\x1b[Zx\x1b[2Zy", true, {"y       x", "", "", ""}, 1, 0},
    {"\x1b[1;3Hab\x1b[0;0Hc", true, {"c ab", "", "", ""}, 1, 0},
    // Erasing.
    {"0123456789\r\n0123456789\x1b[1;5H\x1b[J", false, {"0123", "", "", ""}, 4, 0},
    {"0123456789\r\n0123456789\r\nabc\x1b[2;5H\x1b[1J", true, {"", "    456789", "abc", ""}, 4, 1},
    {"0123456789\x1b[1;5H\x1b[K", true, {"0123", "", "", ""}, 4, 0},
    {"0123456789\x1b[1;5H\x1b[1K", true, {"    456789", "", "", ""}, 4, 0},
    {"0123456789\x1b[1;5H\x1b[2K", true, {"", "", "", ""}, 4, 0},
    {"0123456789\x1b[1;5H\x1b[3X", true, {"0123   789", "", "", ""}, 4, 0},
    {"0123456789\x1b[1;5H\x1b[9J", true, {"0123456789", "", "", ""}, 4, 0},
    {"ab\x1b[2J", true, {"", "", "", ""}, 2, 0},
    // Inserting and deleting.
    {"0123456789\x1b[1;3H\x1b[2@", true, {"01  234567", "", "", ""}, 2, 0},
    {"0123456789\x1b[1;3H\x1b[3P", true, {"0156789", "", "", ""}, 2, 0},
    {"a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[L", true, {"a", "", "b", "c"}, 0, 1},
    {"a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[2M", true, {"a", "d", "", ""}, 0, 1},
    {"a\r\nb\r\nc\r\nd\x1b[S", true, {"b", "c", "d", ""}, 1, 3},
    {"a\r\nb\r\nc\r\nd\x1b[2T", true, {"", "", "a", "b"}, 1, 3},
    // Scrolling regions and index.
    {"\x1b[2;3r\x1b[2;1Ha\r\nb\r\nc\r\nd", true, {"", "c", "d", ""}, 1, 2},
    {"a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[2;1H\x1bMx", true, {"a", "x", "b", "d"}, 1, 1},
    {"a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[?6l\x1b[4;1H\nx", true, {"b", "c", "d", "x"}, 1, 3},
    {"a\r\nb\x1b[1;1H\x1bMx", true, {"x", "a", "b", ""}, 1, 0},
    {"a\x1b" "D" "b\x1b" "E" "c", true, {"a", " b", "c", ""}, 1, 2},
    {"\x1b[2;3r\x1b[4;1Ha\nb\nc", true, {"", "", "", "abc"}, 3, 3},  // below the region: stays on the screen
    // Saved cursors.
    {"\x1b[2;2H\x1b" "7\x1b[3;3H\x1b" "7\x1b[4;4H\x1b" "8a\x1b" "8b\x1b" "8c", true, {"", " bc", "  a", ""}, 3, 1},
    // Character sets.
    {"\x1b(0q\x0fq\x0eq", true, {"q\xc4\xc4", "", "", ""}, 3, 0},
    {"\x1b)0\x0elqkxmj\x0fq", true, {"\xda\xc4\xbf\xb3\xc0\xd9q", "", "", ""}, 7, 0},
    {"\x1b[13m`ax~\x1b[10mq", true, {"\xf9\xb0\xb3\xfaq", "", "", ""}, 5, 0},
    {"\x1b[12mAB\x01\x1b[10mC", true, {"\xc1\xc2\x81" "C", "", "", ""}, 4, 0},
    {"\x1b[11m\x01\x0a\x0d\x00\x1b[10m\x01"s, true, {std::string("\x01\x0a\x0d\x00\x01", 5), "", "", ""}, 5, 0},
    {"\x0e\x0fx", false, {"\x0e\x0fx", "", "", ""}, 3, 0},
    {"\x1b(Bq\x1b(Xq", true, {"qq", "", "", ""}, 2, 0},
    // Unknown and malformed input.
    {"\x1b" "Ab", true, {"Ab", "", "", ""}, 2, 0},
    {"\x1b#8x", true, {"x", "", "", ""}, 1, 0},
    {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17Hx", true, {"17Hx", "", "", ""}, 4, 0},
    {"\x1b[99999999999999999999;2Hx", true, {"", "", "", " x"}, 2, 3},
    {"\x1b[5!x", true, {"x", "", "", ""}, 1, 0},
    {"\x1b[?1049hx\x1b[=5zy", true, {"xy", "", "", ""}, 2, 0},
    {"\x1bQ" "x1x2y|abc|z", true, {"z", "", "", ""}, 1, 0},
    {"\x9b" "2Jx", true, {"\x9b" "2Jx", "", "", ""}, 4, 0},
    {"ab\x1b[11m\x9b" "2J\x1b[10mx", true, {"  x", "", "", ""}, 3, 0},
    {"ab\x0c" "c", false, {"c", "", "", ""}, 1, 0},     // FF clears in ANSI
    {"ab\x0c" "c", true, {"ab", "  c", "", ""}, 3, 1},  // and is a line feed in VT100
    {"xy\x1b" "c" "z", true, {"z", "", "", ""}, 1, 0},
};

class ScreenCases : public ::testing::TestWithParam<ScreenCase> {};

}  // namespace

// The whole write is checked against the table and the split one against the whole, so a failure
// in only the second half points at state lost between writes.
TEST_P(ScreenCases, WholeAndByteByByte) {
    const ScreenCase& c = GetParam();
    const std::string& input = c.input;
    TestTerminal whole(10, 4, c.vt100);
    whole.Feed(input);
    EXPECT_EQ(c.rows, whole.Rows());
    EXPECT_EQ(c.column, whole.term.cursorColumn);
    EXPECT_EQ(c.row, whole.term.cursorRow);
    TestTerminal split(10, 4, c.vt100);
    // The count constructor makes a one-byte string even for NUL, which a C string would turn into
    // an empty write.
    for (char b : input) split.Feed(std::string(1, b));
    EXPECT_EQ(whole.Rows(), split.Rows());
    EXPECT_EQ(whole.term.cursorColumn, split.term.cursorColumn);
}

// Test names end in the zero-based index of the table entry, so inserting an entry in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Emulator, ScreenCases, ::testing::ValuesIn(screenCases));

// The low four bits are the foreground and the high four the background. SGR colours swap the red
// and blue bits on the way in: 31 becomes 4 and 44 becomes 1, and bold adds 8 to the foreground,
// so 1;31;44 gives 0x1C. The numbers in the [= sequences are used unswapped, so =4F and =1G give
// 0x14. SGR 7 selects a fixed pair instead of exchanging the current colours, hence 0x70 after
// 1;31;44.
TEST(Emulator, Attributes) {
    struct {
        const char* input;
        unsigned attr;
    } cases[] = {
        {"\x1b[1;31;44mx", 0x1C},
        {"\x1b[1;31;44m\x1b[0mx", 0x07},
        {"\x1b[1;31;44m\x1b[7mx", 0x70},
        {"\x1b[8mx", 0x00},
        {"\x1b[32mx", 0x02},
        {"\x1b[1m\x1b[33;45mx", 0x5E},
        {"\x1b[36;47;1;99mx", 0x7B},
        {"\x1b[=1Dx", 0x87},
        {"\x1b[=1D\x1b[=0Dx", 0x07},
        {"\x1b[=4F\x1b[=1G\x1b[0mx", 0x14},
        {"\x1b[=2H\x1b[=6I\x1b[7mx", 0x62},
        {"\x1b[=4F\x1b[1mx", 0x0F},  // the stored colour waits for SGR 0
        {"\x1b[44m\x1b[2Jx", 0x17},
    };
    // Attributes last until changed, so each case needs a new terminal to start from 0x07.
    for (const auto& c : cases) {
        TestTerminal t(10, 4, true);
        t.Feed(c.input);
        EXPECT_EQ(c.attr, t.Attr(0, 0)) << testing::PrintToString(c.input);
    }
    // Blanking uses the current attribute.
    TestTerminal t(10, 4, true);
    // Column 5 was never written to, so its 0x17 can only come from the erase.
    t.Feed("\x1b[44mab\x1b[1;1H\x1b[K");
    EXPECT_EQ(0x17u, t.Attr(5, 0));
    // The line feed moves to row 1 before the red background is set, and the row inserted there is
    // blank in 0x47 right to its last column.
    t.Feed("\x1b[0m\r\n\x1b[41m\x1b[L");
    EXPECT_EQ(0x47u, t.Attr(9, 1));
}

TEST(Emulator, WrapAtTheBottomSavesRowZeroToHistory) {
    TestTerminal t(10, 4, false);
    // A and B fill columns 8 and 9 of the bottom row. The wrap after B scrolls the screen by one,
    // which pushes "top" into history, and C lands at the start of the new bottom row.
    t.Feed("top\r\n\r\n\r\n\x1b[4;9HABC");
    EXPECT_EQ(1, t.term.HistoryLength());
    // Negative numbers address history, -1 being the newest row. The assertion stops the test here
    // because the next line reads the fetched characters.
    ASSERT_TRUE(t.term.FetchRow(-1));
    EXPECT_EQ("top       ", std::string(reinterpret_cast<const char*>(t.term.FetchedChars()), 10));
    EXPECT_EQ((std::vector<std::string>{"", "", "        AB", "C"}), t.Rows());
    // A region that does not start at row 0 saves nothing.
    t.Feed("\x1b[2;4r\x1b[4;1H\n\n");
    EXPECT_EQ(1, t.term.HistoryLength());
    // Scrolling several rows at once (CNL past the bottom) saves one row.
    t.Feed("\x1b[r\x1b[4;1H\x1b[3E");
    EXPECT_EQ(2, t.term.HistoryLength());
    // SU and IL never save.
    t.Feed("\x1b[3S\x1b[1;1H\x1b[2L");
    // The region is the full screen by now, so the count stays at 2 because of the commands
    // themselves and not because of where the region starts.
    EXPECT_EQ(2, t.term.HistoryLength());
}

// The region last requested and the region in force are kept apart. Mode ?6l puts the whole screen
// in force, and ?6h brings back the latest request, here 5;10 as rows 4 to 9. Both bounds are
// zero-based and inclusive.
TEST(Emulator, RegionRules) {
    TestTerminal t(10, 25, true);
    t.Feed("\x1b[2;20r");
    EXPECT_EQ(1, t.term.RegionTop());
    EXPECT_EQ(19, t.term.RegionBottom());
    t.Feed("\x1b[?6l");
    EXPECT_EQ(0, t.term.RegionTop());
    EXPECT_EQ(24, t.term.RegionBottom());
    t.Feed("\x1b[5;10r");  // disabled: only the requested region changes
    EXPECT_EQ(0, t.term.RegionTop());
    t.Feed("\x1b[?6h");
    EXPECT_EQ(4, t.term.RegionTop());
    EXPECT_EQ(9, t.term.RegionBottom());
    t.Feed("\x1b[r");
    EXPECT_EQ(0, t.term.RegionTop());
    EXPECT_EQ(24, t.term.RegionBottom());
    // A bottom of 300 is clamped to the last of the 25 rows, 24.
    t.Feed("\x1b[0;300r");
    EXPECT_EQ(24, t.term.RegionBottom());
}

TEST(Emulator, ModesAndReset) {
    TestTerminal t(80, 25, true);
    t.Feed("text");
    // Gives the history a row, so that the zero length after the width change shows it was
    // emptied.
    t.term.SaveRowToHistory(0);
    t.Feed("\x1b[?3h");
    EXPECT_EQ(132, t.term.width);
    EXPECT_EQ(0, t.term.HistoryLength());
    EXPECT_EQ("", t.Row(0));
    EXPECT_EQ(4, t.term.cursorColumn);  // the cursor is kept
    // Asking for the width already in force leaves it at 132; the mode sets and does not toggle.
    t.Feed("\x1b[?3h");
    EXPECT_EQ(132, t.term.width);
    t.Feed("\x1b[?3l");
    EXPECT_EQ(80, t.term.width);
    t.Feed("\x1b[?7h");
    EXPECT_FALSE(t.term.noWrap);
    // Leaving VT100 mode with ?99l keeps the wrap, cursor key and keypad settings made just before
    // it.
    t.Feed("\x1b[?7l\x1b[?1h\x1b=\x1b[?99l");
    EXPECT_TRUE(t.term.noWrap);
    EXPECT_TRUE(t.term.CursorKeysApplication());
    EXPECT_TRUE(t.term.KeypadApplication());
    EXPECT_FALSE(t.term.vt100);
    t.Feed("\x1b[?99h\x1b[2h");
    EXPECT_TRUE(t.term.vt100);
    EXPECT_TRUE(t.term.KeyboardLocked());
    t.Feed("\x1b[2l");
    EXPECT_FALSE(t.term.KeyboardLocked());
    // Moves the lock, colour, character sets, region, saved cursors and text away from their
    // defaults, so that the checks after ESC c can tell a reset from state that was never touched.
    t.Feed("\x1b[2h\x1b[31m\x1b(0\x0e\x1b[5;6r\x1b" "7abc\x1b" "c");
    EXPECT_FALSE(t.term.KeyboardLocked());
    EXPECT_FALSE(t.term.CursorKeysApplication());
    EXPECT_FALSE(t.term.KeypadApplication());
    EXPECT_EQ(0, t.term.CharsetMode());
    // The default here is 3, so a reset that merely zeroed every field would fail.
    EXPECT_EQ(3, t.term.G1Mode());
    EXPECT_EQ(0, t.term.SavedCursorCount());
    EXPECT_EQ(0, t.term.RegionTop());
    EXPECT_EQ(24, t.term.RegionBottom());
    EXPECT_EQ(7, t.term.CurrentAttribute());
    EXPECT_EQ("", t.Row(0));
    EXPECT_EQ(0, t.term.cursorColumn);
}

TEST(Emulator, WriteEndsTheSelectionLogsAndRepaints) {
    TestTerminal t(10, 4, true);
    t.term.selectionDirection = 1;
    t.term.endColumn = 3;
    // Drops what the view recorded so far, so the counts below belong to one write: a single
    // notice and a single update, but one bell for each BEL byte.
    t.view.Clear();
    t.Feed("a\x07\x07");
    EXPECT_EQ(0, t.term.selectionDirection);
    EXPECT_EQ(0, t.term.endColumn);
    EXPECT_EQ(1, t.view.parentNotices);
    EXPECT_EQ(1, t.view.updates);
    EXPECT_EQ(2, t.view.bells);
    EXPECT_EQ(1, t.view.cursorColumn);
    // The return value is the number of bytes taken.
    EXPECT_EQ(3, t.term.Write("xyz", 3));
}

TEST(Emulator, ViewNoticesOfAScroll) {
    TestTerminal t(10, 4, true);
    t.Feed("\x1b[2;4r\x1b[4;1H");
    t.view.Clear();
    t.Feed("x\n");
    EXPECT_EQ(1, t.view.scrolls);
    EXPECT_EQ(-1, t.view.lastScrollDy);  // the displayed rows move up one
    EXPECT_EQ(1, t.view.lastScroll.top);
    // The bottom is exclusive here, unlike RegionBottom(): 1 to 4 covers rows 1, 2 and 3.
    EXPECT_EQ(4, t.view.lastScroll.bottom);
    EXPECT_EQ(0, t.view.historyChanges);  // the region does not start at row 0
    EXPECT_EQ(1, t.view.cursorColumn);
    EXPECT_EQ(3, t.view.cursorRow);
    EXPECT_EQ(2, t.view.updates);  // after the line feed, and at the end of the write
    // With the region back to the full screen, the same line feed at the bottom now saves row 0
    // and tells the view the new length.
    t.Feed("\x1b[r\x1b[4;1H\n");
    EXPECT_EQ(1, t.view.historyChanges);
    EXPECT_EQ(1, t.view.lastHistoryLength);
}

// ESC 7 keeps the last MaxSavedCursors positions: a flood of saves stays
// within that, and restoring walks back through the newest ones.
TEST(Emulator, SavedCursorsAreBounded) {
    TestTerminal t(80, 25, true);
    std::string flood;
    for (int i = 0; i < 500000; i++) flood += "\x1b" "7";
    t.Feed(flood);
    EXPECT_EQ(Terminal::MaxSavedCursors, t.term.SavedCursorCount());

    t.term.ResetTerminal();
    // Every save gets its own position, so the cursor shows which one was restored: number 299 is
    // column 59 of row 3.
    for (int i = 0; i < 300; i++)
        t.Feed("\x1b[" + std::to_string(i / 80 + 1) + ";" + std::to_string(i % 80 + 1) + "H\x1b" "7");
    t.Feed("\x1b" "8");
    EXPECT_EQ(299 % 80, t.term.cursorColumn);
    EXPECT_EQ(299 / 80, t.term.cursorRow);
    // One restore is already done, so MaxSavedCursors - 1 more reach the oldest entry kept.
    // Numbers 44 to 299 make 256 entries.
    for (int i = 1; i < Terminal::MaxSavedCursors; i++) t.Feed("\x1b" "8");
    EXPECT_EQ(44 % 80, t.term.cursorColumn);  // the oldest kept: saves 0..43 were dropped
    EXPECT_EQ(44 / 80, t.term.cursorRow);
    // Moves away from the last restored position first, so that a restore with nothing saved
    // visibly leaves the cursor alone.
    t.Feed("\x1b[5;5H\x1b" "8");
    EXPECT_EQ(4, t.term.cursorColumn);  // nothing left to restore
    EXPECT_EQ(0, t.term.SavedCursorCount());
}
