// The xterm emulation: byte input and the screen, the cells, the answers
// and the keys it gives. Expected results are xterm's documented behaviour
// (its control-sequence documentation) for a 10x4 screen in UTF-8.
#include <gtest/gtest.h>
#include "app/terminal/terminal_keys.h"
#include "tests/terminal/terminal_test_util.h"

namespace {

struct XtermTerminal : TestTerminal {
    XtermTerminal(int w = 10, int h = 4) : TestTerminal(w, h, false) {
        term.xterm = true;
        term.ResetTerminal();
        term.SetCharset("UTF-8");
    }
    std::vector<std::string> TextRows() {
        std::vector<std::string> rows;
        for (int r = 0; r < term.height; r++) rows.push_back(term.RowText(r));
        return rows;
    }
};

struct XtermCase {
    std::string input;
    std::vector<std::string> rows;
    int column, row;
};

const XtermCase xtermCases[] = {
    // Deferred auto-wrap: the last column holds the cursor until the next character.
    {"abcdefghij", {"abcdefghij", "", "", ""}, 9, 0},
    {"abcdefghijk", {"abcdefghij", "k", "", ""}, 1, 1},
    {"abcdefghij\r\nx", {"abcdefghij", "x", "", ""}, 1, 1},
    {"abcdefghij\x08x", {"abcdefghxj", "", "", ""}, 9, 0},
    {"\x1b[?7labcdefghijkl", {"abcdefghil", "", "", ""}, 9, 0},
    {"\x1b[?7l\x1b[4h\x1b[!pabcdefghijk", {"abcdefghij", "k", "", ""}, 1, 1},  // DECSTR
    {"12345678\xE4\xB8\xAD" "x", {"12345678\xE4\xB8\xAD", "x", "", ""}, 1, 1},
    {"123456789\xE4\xB8\xAD", {"123456789", "\xE4\xB8\xAD", "", ""}, 2, 1},
    {"123456789e\xCC\x81", {"123456789e\xCC\x81", "", "", ""}, 9, 0},
    // Origin mode and margins.
    {"\x1b[2;3r\x1b[?6h\x1b[1;1Hx\x1b[5;1Hy", {"", "x", "y", ""}, 1, 2},
    {"\x1b[2;3r\x1b[3;1Ha\nb\nc", {"", " b", "  c", ""}, 3, 2},
    {"\x1b[2;3r\x1b[3;1H\x1b[5Ax", {"", "x", "", ""}, 1, 1},
    {"\x1b[2;3r\x1b[2;1H\x1b[5Bx", {"", "", "x", ""}, 1, 2},
    {"a\r\nb\r\nc\r\nd\x1b[1;3r\x1b[2;1H\x1b[L", {"a", "", "b", "d"}, 0, 1},
    {"a\r\nb\r\nc\r\nd\x1b[1;3r\x1b[1;1H\x1b[M", {"b", "c", "", "d"}, 0, 0},
    // Insert mode and the editing sequences.
    {"abc\x1b[1;1H\x1b[4hX", {"Xabc", "", "", ""}, 1, 0},
    {"abcdef\x1b[1;2H\x1b[2@", {"a  bcdef", "", "", ""}, 1, 0},
    {"abcdef\x1b[1;2H\x1b[2P", {"adef", "", "", ""}, 1, 0},
    {"abcdef\x1b[1;2H\x1b[2X", {"a  def", "", "", ""}, 1, 0},
    {"abcdef\x1b[1;3H\x1b[1K", {"   def", "", "", ""}, 2, 0},  // to the cursor inclusive
    {"abcdef\r\nabcdef\x1b[2;3H\x1b[1J", {"", "   def", "", ""}, 2, 1},
    {"a\x1b[3b", {"aaaa", "", "", ""}, 4, 0},
    {"\x1b(0q\x1b[2b\x1b(Bq", {"\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80q", "", "", ""}, 4, 0},
    // Cursor movement.
    {"\x1b[5Gx\x1b[2`y", {" y  x", "", "", ""}, 2, 0},
    {"\x1b[3dx\x1b[e\x1b[ay", {"", "", "x", "  y"}, 3, 3},
    {"a\x1b[2Eb\x1b[1Fc", {"a", "c", "b", ""}, 1, 1},
    {"\x1b[2Ix", {"         x", "", "", ""}, 9, 0},
    {"\x1b[1;10H\x1b[Zx", {"        x", "", "", ""}, 9, 0},
    {"\x1b[1;4H\x1bH\x1b[1;1H\tx", {"   x", "", "", ""}, 4, 0},
    {"\x1b[3g\tx", {"         x", "", "", ""}, 9, 0},
    {"a\x1b" "Db\x1b" "Ec\x1bMd", {"a", " d", "c", ""}, 2, 1},
    {"\x1b[20ha\nb", {"a", "b", "", ""}, 1, 1},
    // Scrolling.
    {"a\r\nb\r\nc\r\nd\x1b[S", {"b", "c", "d", ""}, 1, 3},
    {"a\r\nb\r\nc\r\nd\x1b[T", {"", "a", "b", "c"}, 1, 3},
    // Saved cursors and screens.
    {"ab\x1b" "7\x1b[3;3Hx\x1b" "8y", {"aby", "", "  x", ""}, 3, 0},
    {"ab\x1b[s\x1b[3;3H\x1b[uy", {"aby", "", "", ""}, 3, 0},
    {"main\x1b[?1049halt", {"    alt", "", "", ""}, 7, 0},
    {"main\x1b[?1049halt\x1b[?1049l", {"main", "", "", ""}, 4, 0},
    {"main\x1b[?47h\x1b[Halt\x1b[?47l", {"main", "", "", ""}, 3, 0},
    {"main\x1b[?47h\x1b[Halt\x1b[?47l\x1b[?47h", {"alt", "", "", ""}, 3, 0},
    {"main\x1b[?1047h\x1b[Halt\x1b[?1047l\x1b[?47h", {"", "", "", ""}, 3, 0},
    {"abc\x1b" "c", {"", "", "", ""}, 0, 0},
    // DECCOLM keeps the width but clears, resets the margins and homes.
    {"ab\x1b[2;3r\x1b[3;5H\x1b[?3lx\x1b[3;1H\ny", {"x", "", "", "y"}, 1, 3},
    {"\x1b#8", {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, 0, 0},
    // Character sets.
    {"\x1b(0lqk\x1b(Bx", {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90x", "", "", ""}, 4, 0},
    {"\x1b)0\x0eq\x0fq", {"\xE2\x94\x80q", "", "", ""}, 2, 0},
    {"\x1b(A#\x1b(B#", {"\xC2\xA3#", "", "", ""}, 2, 0},
    {"\x1b-A\x0e#\x7e \x0f#", {"\xC2\xA3\xC3\xBE\xC2\xA0#", "", "", ""}, 4, 0},  // 96 characters: Latin-1's upper half
    {"\x1b(0\x1b" "7\x1b(B\x1b" "8q", {"\xE2\x94\x80", "", "", ""}, 1, 0},  // DECRC restores the sets
    // LS2 and LS3 put G2 and G3 in GL; DEL is a character of a 96-character set.
    {"\x1b.A\x1bn \x7f\x1b+0\x1boq\x0fq", {"\xC2\xA0\xC3\xBF\xE2\x94\x80q", "", "", ""}, 4, 0},
    {"\x1b(0\x7fq\x1b(Bx", {"\xE2\x94\x80x", "", "", ""}, 2, 0},  // and nothing in a 94-character one
    // SS2 and SS3 take the next character only from G2 or G3.
    {"\x1b*0\x1bNqq\x1b/A\x1bO#\x1bO\x7f#", {"\xE2\x94\x80q\xC2\xA3\xC3\xBF#", "", "", ""}, 5, 0},
    {"\x1b*0\x1bN\xC3\xA9q", {"\xC3\xA9q", "", "", ""}, 2, 0},  // spent on a character outside GL
    // DEC Supplemental, by both names: Latin-1 but for the currency sign and the OE ligatures.
    {"\x1b)<\x0e(Ww\x0f\x1b(%5W\x1b(BW", {"\xC2\xA4\xC5\x92\xC5\x93\xC5\x92W", "", "", ""}, 5, 0},
    // The other ISO 96-character sets (Latin-2, Latin-Cyrillic, Greek; Hebrew,
    // Latin-5), U+FFFD where the part has no character; an unknown final changes nothing.
    {"\x1b-B\x0e!\x7f\x1b.L\x1bn@\x1b/F\x1bOa", {"\xC4\x84\xCB\x99\xD0\xA0\xCE\xB1", "", "", ""}, 4, 0},
    {"\x1b-H\x0e`\x1b-M\x0eP\x1b-Z\x0eP\x1b-F\x7f", {"\xD7\x90\xC4\x9E\xC4\x9E\xEF\xBF\xBD", "", "", ""}, 4, 0},
    // In UTF-8 the upper half is parts of characters: GR shifts change nothing.
    {"\x1b-A\x1b~\xC3\xA9", {"\xC3\xA9", "", "", ""}, 1, 0},
    // Unknown and unfinished sequences are consumed, never shown.
    {"\x1b[?1;2$zx\x1b[5 Tx\x1bP1;2|abc\x1b\\x\x1b]52;c;aGk=\x07x\x1b_apc\x1b\\x\x1b^pm\x1b\\x", {"xxxxxx", "", "", ""}, 6, 0},
    {"\x1b[>1;2mx\x1b%Gx\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31;32;33;34mx", {"xxx", "", "", ""}, 3, 0},
    {"\x1b[2\r;5Hx", {"", "    x", "", ""}, 5, 1},  // a control inside a sequence is done at once
    {"\x1b[2\x18Jx", {"Jx", "", "", ""}, 2, 0},       // CAN ends it
    {"\x1b]0;title\x07x\x1b]2;t\x1b\\y", {"xy", "", "", ""}, 2, 0},
    {"a\xE4\xB8\x1b[Cb", {"a\xEF\xBF\xBD b", "", "", ""}, 4, 0},
};

class XtermCases : public ::testing::TestWithParam<XtermCase> {};

}  // namespace

TEST_P(XtermCases, WholeAndByteByByte) {
    const XtermCase& c = GetParam();
    XtermTerminal whole;
    whole.Feed(c.input);
    EXPECT_EQ(c.rows, whole.TextRows());
    EXPECT_EQ(c.column, whole.term.cursorColumn);
    EXPECT_EQ(c.row, whole.term.cursorRow);
    XtermTerminal split;
    for (char b : c.input) split.Feed(std::string(1, b));
    EXPECT_EQ(c.rows, split.TextRows());
    EXPECT_EQ(c.column, split.term.cursorColumn);
    EXPECT_EQ(c.row, split.term.cursorRow);
}

INSTANTIATE_TEST_SUITE_P(Xterm, XtermCases, ::testing::ValuesIn(xtermCases));

// The upper half of a session of one byte a character: the session's own
// characters until a host invokes a set into GR (LS1R, LS2R, LS3R).
TEST(Xterm, RightHalfThroughTheSetInGr) {
    struct {
        const char* charset;
        const char* input;
        const char* row;
    } cases[] = {
        {"28591", "\xE9\x1b)0\x1b~\xEA\xF1", "\xC3\xA9\xE2\x94\x98\xE2\x94\x80"},
        {"1251", "\xC0\x1b/A\x1b|\xC0\xFF", "\xD0\x90\xC3\x80\xC3\xBF"},
        {"1251", "\x1b~\xC0\x1b}\xC0", "@@"},  // G1 and G2 hold ASCII until designated
        // A 94-character set in GR: a space at 0xA0, nothing at 0xFF.
        {"28591", "\x1b*A\x1b}\xA3\xA0\xFFx", "\xC2\xA3 x"},
        {"28591", "\x1b*0\x1bN\xF1\xF1", "\xE2\x94\x80\xC3\xB1"},  // SS2 takes an upper-half byte too
        // DECSC and DECRC keep what is in GR; a reset gives the session's back.
        {"28591", "\x1b)0\x1b" "7\x1b~\xF1\x1b" "8\x1b[2G\xF1", "\xE2\x94\x80\xC3\xB1"},
        {"28591", "\x1b)0\x1b~\x1b" "c\xF1", "\xC3\xB1"},
        // In a double-byte code page the upper half is lead and trail bytes.
        {"932", "\x1b)0\x1b~\x82\xA0", "\xE3\x81\x82"},
    };
    for (const auto& c : cases) {
        XtermTerminal whole, split;
        ASSERT_TRUE(whole.term.SetCharset(c.charset)) << c.charset;
        ASSERT_TRUE(split.term.SetCharset(c.charset)) << c.charset;
        std::string input = c.input;
        whole.Feed(input);
        for (char b : input) split.Feed(std::string(1, b));
        EXPECT_EQ(c.row, whole.term.RowText(0)) << testing::PrintToString(input);
        EXPECT_EQ(c.row, split.term.RowText(0)) << testing::PrintToString(input);
    }
}

TEST(Xterm, GraphicsRenditions) {
    const uint16_t all = CellBold | CellItalic | CellUnderline | CellBlink | CellInverse | CellInvisible | CellStrike;
    struct {
        const char* input;
        TermColor foreground, background;
        uint16_t flags;
    } cases[] = {
        {"\x1b[1;3;4;5;7;8;9mx", ColorDefault, ColorDefault, all},
        {"\x1b[1;3;4;5;7;8;9m\x1b[22;23;24;25;27;28;29mx", ColorDefault, ColorDefault, 0},
        {"\x1b[2mx", ColorDefault, ColorDefault, CellDim},
        {"\x1b[1;2;22mx", ColorDefault, ColorDefault, 0},
        // xterm's colours 0-15 are the palette's: red is palette 4, blue 1.
        {"\x1b[31;42mx", IndexedColor(4), IndexedColor(2), 0},
        {"\x1b[91;104mx", IndexedColor(12), IndexedColor(9), 0},
        {"\x1b[38;5;1mx", IndexedColor(4), ColorDefault, 0},
        {"\x1b[38;5;196;48;5;21mx", IndexedColor(196), IndexedColor(21), 0},
        {"\x1b[38;2;10;20;30mx", RGBColor(10, 20, 30), ColorDefault, 0},
        {"\x1b[38:2::10:20:30;48:2:1:2:3mx", RGBColor(10, 20, 30), RGBColor(1, 2, 3), 0},
        {"\x1b[48:5:100;1mx", ColorDefault, IndexedColor(100), CellBold},
        {"\x1b[4:2mx", ColorDefault, ColorDefault, CellDoubleUnderline},
        {"\x1b[4m\x1b[4:0mx", ColorDefault, ColorDefault, 0},
        {"\x1b[21mx", ColorDefault, ColorDefault, CellDoubleUnderline},
        {"\x1b[31;44m\x1b[39mx", ColorDefault, IndexedColor(1), 0},
        {"\x1b[31;44m\x1b[mx", ColorDefault, ColorDefault, 0},
        {"\x1b[38;5;300mx", ColorDefault, ColorDefault, 0},
        {"\x1b[31m\x1b" "7\x1b[0m\x1b" "8x", IndexedColor(4), ColorDefault, 0},  // DECSC keeps the attributes
    };
    for (const auto& c : cases) {
        XtermTerminal t;
        t.Feed(c.input);
        const TermCell& cell = t.term.CellRow(0)[0];
        EXPECT_EQ(char32_t('x'), cell.code) << testing::PrintToString(c.input);
        EXPECT_EQ(c.foreground, cell.foreground) << testing::PrintToString(c.input);
        EXPECT_EQ(c.background, cell.background) << testing::PrintToString(c.input);
        EXPECT_EQ(c.flags, cell.flags) << testing::PrintToString(c.input);
    }
    // Erasing, inserting and scrolling fill with the current background.
    XtermTerminal t;
    t.Feed("ab\x1b[44m\x1b[2J\x1b[1;1H\x1b[@\x1b[4;1H\n");
    EXPECT_EQ(IndexedColor(1), t.term.CellRow(1)[5].background);
    EXPECT_EQ(IndexedColor(1), t.term.CellRow(0)[0].background);
    EXPECT_EQ(IndexedColor(1), t.term.CellRow(3)[9].background);
    EXPECT_EQ(0u, t.term.CellRow(1)[5].flags);
}

TEST(Xterm, Answers) {
    struct {
        const char* input;
        std::string sent;
    } cases[] = {
        {"\x1b[c", "\x1b[?64;22c"},
        {"\x1b[0c", "\x1b[?64;22c"},
        {"\x1b[>c", "\x1b[>41;0;0c"},
        {"\x1b[=c\x1b[=0c", "\x1bP!|00000000\x1b\\\x1bP!|00000000\x1b\\"},  // DA3
        // DECRQSS: the conformance level and the margins; the rest refused.
        {"\x1bP$q\"p\x1b\\", "\x1bP1$r64;1\"p\x1b\\"},
        {"\x1b[2;3r\x1bP$qr\x1b\\", "\x1bP1$r2;3r\x1b\\"},
        {"\x1bP$qm\x1b\\", "\x1bP0$r\x1b\\"},
        {"\x1bP$q\"p\x18\x1bP1;2|abc\x1b\\", ""},  // cancelled; DECUDK not kept
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"\x1b[2;4r\x1b[?6h\x1b[2;1H\x1b[6n", "\x1b[2;1R"},
        {"\x1b[2;3H\x1b[?6n", "\x1b[?2;3R"},
        {"\x1b[?2004h\x1b[?2004$p\x1b[?7l\x1b[?7$p", "\x1b[?2004;1$y\x1b[?7;2$y"},
        {"\x1b[?1049h\x1b[?1049$p\x1b[?25$p", "\x1b[?1049;1$y\x1b[?25;1$y"},
        {"\x1b[?9999$p", "\x1b[?9999;0$y"},
        {"\x1b[4$p\x1b[4h\x1b[4$p", "\x1b[4;2$y\x1b[4;1$y"},
        {"\x1b[>q", "\x1bP>|Zavirev terminal\x1b\\"},
        {"\x1b]4;1;?\x07", "\x1b]4;1;rgb:8080/0000/0000\x07"},
        {"\x1b]4;196;?\x1b\\", "\x1b]4;196;rgb:ffff/0000/0000\x1b\\"},
        {"\x1b]10;?\x1b\\\x1b]11;?\x07", "\x1b]10;rgb:c0c0/c0c0/c0c0\x1b\\\x1b]11;rgb:0000/0000/0000\x07"},
        {"\x1b]4;17;#ff8000\x07\x1b]4;17;?\x07", "\x1b]4;17;rgb:ffff/8080/0000\x07"},
        {"\x1b]4;17;rgb:f/8/0;18;?\x07", "\x1b]4;18;rgb:0000/0000/8787\x07"},
        {"\x1b]4;17;#ff8000\x07\x1b]104;17\x07\x1b]4;17;?\x07", "\x1b]4;17;rgb:0000/0000/5f5f\x07"},
        {"\x1b]11;#102030\x07\x1b]11;?\x07", "\x1b]11;rgb:1010/2020/3030\x07"},
        // OSC 110/111 give the session's colours back; OSC 104 keeps the host's.
        {"\x1b]10;#ff0000\x07\x1b]11;#102030\x07\x1b]110\x07\x1b]10;?\x07\x1b]11;?\x07",
         "\x1b]10;rgb:c0c0/c0c0/c0c0\x07\x1b]11;rgb:1010/2020/3030\x07"},
        {"\x1b]11;#102030\x07\x1b]104\x07\x1b]111\x1b\\\x1b]11;?\x07", "\x1b]11;rgb:0000/0000/0000\x07"},
        {"\x1b]10;#ff0000\x07\x1b]104\x07\x1b]10;?\x07", "\x1b]10;rgb:ffff/0000/0000\x07"},
        {"\x1b]10;#ff0000\x07\x1b" "c\x1b]10;?\x07", "\x1b]10;rgb:c0c0/c0c0/c0c0\x07"},
        {"\x1b]52;c;?\x07\x1b]52;c;aGVsbG8=\x07", ""},  // the clipboard is not the host's
        {"\x1b[?1;2c", ""},
        // DECREQTPARM, unsolicited and solicited: 8 bits, no parity, 38400 baud.
        {"\x1b[x\x1b[1x\x1b[2x", "\x1b[2;1;1;128;128;1;0x\x1b[3;1;1;128;128;1;0x"},
    };
    for (const auto& c : cases) {
        XtermTerminal t, split;
        t.Feed(c.input);
        EXPECT_EQ(c.sent, t.sent.text) << testing::PrintToString(c.input);
        for (const char* b = c.input; *b; b++) split.Feed(std::string(1, *b));
        EXPECT_EQ(c.sent, split.sent.text) << "byte by byte: " << testing::PrintToString(c.input);
    }
}

TEST(Xterm, DefaultColoursAreTheSessionsUntilTheHostSetsThem) {
    XtermTerminal t;
    t.term.normalColour = 0x1E;  // yellow on blue
    EXPECT_FALSE(t.term.HostDefaultColour(true));
    t.Feed("\x1b]10;?\x07");
    EXPECT_EQ("\x1b]10;rgb:ffff/ffff/0000\x07", t.sent.text);
    t.Feed("\x1b]10;#123456\x07\x1b]11;rgb:ff/ff/ff\x07");
    EXPECT_TRUE(t.term.HostDefaultColour(true) && t.term.HostDefaultColour(false));
    TerminalRGB fg = t.term.DefaultColour(true), bg = t.term.DefaultColour(false);
    EXPECT_EQ(0x123456, fg.red << 16 | fg.green << 8 | fg.blue);
    EXPECT_EQ(0xFFFFFF, bg.red << 16 | bg.green << 8 | bg.blue);
    t.Feed("\x1b]111\x07");
    bg = t.term.DefaultColour(false);
    EXPECT_FALSE(t.term.HostDefaultColour(false));
    EXPECT_EQ(0x000080, bg.red << 16 | bg.green << 8 | bg.blue);  // the session's blue again
}

TEST(Xterm, TitleIsANoticeWithoutControls) {
    XtermTerminal t;
    t.Feed("\x1b]2;caf\xC3\xA9\x01 \xE4\xB8\xAD\x07");
    EXPECT_EQ(1, t.view.titles);
    EXPECT_STREQ("caf\xC3\xA9 \xE4\xB8\xAD", t.view.title);
    EXPECT_EQ("caf\xC3\xA9 \xE4\xB8\xAD", t.term.Title());
    t.Feed("\x1b]0;" + std::string(300, 'x') + "\x1b\\");
    EXPECT_EQ(std::string(256, 'x'), t.term.Title());
    EXPECT_EQ(std::string(256, 'x'), t.term.IconName());  // OSC 0 names both
    t.Feed("\x1b]1;ic\x02on\x07");
    EXPECT_EQ(2, t.view.titles);  // the icon's name is no notice
    EXPECT_EQ("icon", t.term.IconName());
    EXPECT_EQ(std::string(256, 'x'), t.term.Title());
    // In a code page session the title is in that set.
    XtermTerminal cp;
    ASSERT_TRUE(cp.term.SetCharset("1251"));
    cp.Feed("\x1b]2;\xC0\xE1\x07");
    EXPECT_EQ("\xD0\x90\xD0\xB1", cp.term.Title());
}

TEST(Xterm, ModesTheWindowReads) {
    XtermTerminal t;
    t.Feed("\x1b[?25l\x1b[4 q\x1b[?1h\x1b=\x1b[?5h");
    EXPECT_FALSE(t.term.Xterm().cursorVisible);
    EXPECT_EQ(4, t.term.Xterm().cursorShape);
    EXPECT_TRUE(t.term.CursorKeysApplication());
    EXPECT_TRUE(t.term.KeypadApplication());
    EXPECT_TRUE(t.term.Xterm().reverseScreen);
    t.Feed("\x1b[?25h\x1b[?1l\x1b>");
    EXPECT_TRUE(t.term.Xterm().cursorVisible);
    EXPECT_FALSE(t.term.CursorKeysApplication());
    EXPECT_FALSE(t.term.KeypadApplication());
}

TEST(Xterm, HistoryTakesRowsOfTheMainScreenOnly) {
    XtermTerminal t;
    t.Feed("\x1b[32m\xE4\xB8\xAD\xE6\x96\x87\x1b[m\r\n\r\n\r\n\r\n");
    ASSERT_EQ(1, t.term.HistoryLength());
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87", t.term.RowText(-1));
    ASSERT_TRUE(t.term.FetchRow(-1));
    EXPECT_EQ(IndexedColor(2), t.term.FetchedCells()[0].foreground);
    EXPECT_EQ(ColorDefault, t.term.FetchedCells()[5].foreground);
    t.Feed("\x1b[?1049h\r\n\r\n\r\n\r\n\r\n\x1b[S");
    EXPECT_EQ(1, t.term.HistoryLength());
    t.Feed("\x1b[?1049l\x1b[2;4r\x1b[4;1H\r\n\r\n");
    EXPECT_EQ(1, t.term.HistoryLength());
    t.Feed("\x1b[r\x1b[4;1H\r\n\x1b[2S");
    EXPECT_EQ(4, t.term.HistoryLength());
}

TEST(Xterm, Keys) {
    using namespace termkey;
    struct {
        int key, modifiers;
        bool alt, application;
        std::string sent;
    } cases[] = {
        {Up, 0, false, false, "\x1b[A"},           {Up, 0, false, true, "\x1bOA"},
        {Up, ControlDown, false, false, "\x1b[1;5A"}, {Right, ShiftDown, false, false, "\x1b[1;2C"},
        {Left, 0, true, false, "\x1b[1;3D"},       {Home, 0, false, false, "\x1b[H"},
        {End, ShiftDown | ControlDown, false, false, "\x1b[1;6F"},
        {Delete, 0, false, false, "\x1b[3~"},      {Insert, 0, false, false, "\x1b[2~"},
        {Prior, ShiftDown, false, false, "\x1b[5;2~"}, {Next, 0, false, false, "\x1b[6~"},
        {F1, 0, false, false, "\x1bOP"},           {F1 + 3, ControlDown, false, false, "\x1b[1;5S"},
        {F1 + 4, 0, false, false, "\x1b[15~"},     {F1 + 4, ShiftDown, false, false, "\x1b[15;2~"},
        {F12, 0, false, false, "\x1b[24~"},        {F1 + 12, 0, false, false, "\x1b[25~"},
        {F20, ShiftDown | ControlDown, true, false, "\x1b[34;8~"},
    };
    for (const auto& c : cases) {
        XtermTerminal t;
        if (c.application) t.Feed("\x1b[?1h");
        t.view.modifiers = c.modifiers;
        EXPECT_TRUE(t.term.OnKeyDown(c.key, c.alt, 1)) << c.key;
        EXPECT_EQ(c.sent, t.sent.text) << c.key;
    }
    XtermTerminal t;
    t.term.OnChar(0x08, 1);
    t.term.OnChar(0xE9, 1);
    t.term.altIsMeta = true;
    t.view.modifiers = AltDown;
    t.term.OnChar('x', 1);
    EXPECT_EQ("\x7F\xC3\xA9\x1bx", t.sent.text);
    t.sent.text.clear();
    t.view.modifiers = 0;
    t.Feed("\x1b=");
    t.term.OnKeyDown(Numpad0 + 5, false, 1);
    EXPECT_EQ("\x1bOu", t.sent.text);
    // Return is CR, or CR LF while the host set the new-line mode (LNM)
    // (the session's own CR LF mapping off).
    t.sent.text.clear();
    t.term.mapCRtoNL = false;
    t.term.OnChar('\r', 1);
    t.Feed("\x1b[20h");
    t.term.OnChar('\r', 1);
    t.Feed("\x1b[20l");
    t.term.OnChar('\r', 1);
    EXPECT_EQ("\r\r\n\r", t.sent.text);
}

TEST(Xterm, MouseFocusAndPasteAsTheHostAsked) {
    XtermTerminal t;
    EXPECT_FALSE(t.term.OnMouse(0, true, false, 2, 3, 0));
    t.term.OnFocus(true);
    t.term.Paste("hi");
    EXPECT_EQ("hi", t.sent.text);
    t.sent.text.clear();

    t.Feed("\x1b[?1000h");
    EXPECT_TRUE(t.term.OnMouse(0, true, false, 2, 3, 0));
    EXPECT_TRUE(t.term.OnMouse(0, false, false, 2, 3, 0));
    EXPECT_FALSE(t.term.OnMouse(0, true, true, 3, 3, 0));  // no motion in 1000
    EXPECT_EQ("\x1b[M #$\x1b[M##$", t.sent.text);
    t.sent.text.clear();

    t.Feed("\x1b[?1002h\x1b[?1006h");
    t.term.OnMouse(2, true, false, 0, 0, termkey::ControlDown);
    t.term.OnMouse(2, true, true, 3, 3, 0);
    EXPECT_FALSE(t.term.OnMouse(3, false, true, 4, 3, 0));  // 1002: motion only with a button
    t.term.OnMouse(2, false, false, 3, 3, 0);
    t.term.OnMouse(4, true, false, 1, 1, 0);
    EXPECT_EQ("\x1b[<18;1;1M\x1b[<34;4;4M\x1b[<2;4;4m\x1b[<64;2;2M", t.sent.text);
    t.sent.text.clear();

    t.Feed("\x1b[?1003h");
    t.term.OnMouse(3, false, true, 0, 0, 0);
    t.Feed("\x1b[?9h\x1b[?1006l");
    t.term.OnMouse(0, true, false, 0, 0, termkey::ShiftDown);  // X10: no modifiers
    t.term.OnMouse(0, false, false, 0, 0, 0);
    EXPECT_EQ("\x1b[<35;1;1M\x1b[M !!", t.sent.text);
    t.sent.text.clear();

    t.Feed("\x1b[?1004h\x1b[?2004h");
    t.term.OnFocus(true);
    t.term.OnFocus(false);
    t.term.Paste("hi");
    EXPECT_EQ("\x1b[I\x1b[O\x1b[200~hi\x1b[201~", t.sent.text);
}

TEST(Xterm, TheOtherEmulationsAreUntouched) {
    // The same bytes in the VT100 emulation: no deferred wrap, no answers.
    TestTerminal t(10, 4, true);
    t.Feed("abcdefghijk\x1b[c\x1b[?1049h");
    EXPECT_EQ("abcdefghik", t.Row(0));
    EXPECT_EQ("", t.sent.text);
}

TEST(Xterm, BackToVt100OverOemTheByteGridIsAlone) {
    XtermTerminal t;
    ASSERT_TRUE(t.term.SetCharset("OEM"));
    t.Feed("x");
    EXPECT_TRUE(t.term.HasCells());  // the xterm emulation always has them
    t.term.xterm = false;
    t.term.vt100 = true;
    t.term.ResetTerminal();
    EXPECT_FALSE(t.term.HasCells());
    t.Feed("\x1b[11m\x01\x1b[10m\xC4");
    EXPECT_EQ("\x01\xC4", t.Row(0));
}
