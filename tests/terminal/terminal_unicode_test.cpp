// Unicode cells: the UTF-8 decoder, character widths from the Unicode data,
// the session's character sets, and what decoded text does on the screen.
// Expected screens follow xterm's documented handling of wide characters
// and combining marks; expected decodings are the Unicode standard's
// recommended practice and the code pages' own definitions.
#include <gtest/gtest.h>
#include "app/terminal/terminal_charset.h"
#include "app/terminal/terminal_unicode.h"
#include "tests/terminal/terminal_test_util.h"

namespace {

std::u32string DecodeWhole(const std::string& bytes) {
    Utf8Decoder d;
    std::u32string out(bytes.size() + 1, U'\0');
    int n = d.Decode(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), &out[0]);
    out.resize(size_t(n));
    char32_t c;
    if (d.Flush(&c)) out += c;
    return out;
}

std::u32string DecodeByteByByte(const std::string& bytes) {
    Utf8Decoder d;
    std::u32string out;
    for (char b : bytes) {
        char32_t got[2];
        unsigned char u = static_cast<unsigned char>(b);
        int n = d.Decode(&u, 1, got);
        out.append(got, size_t(n));
    }
    char32_t c;
    if (d.Flush(&c)) out += c;
    return out;
}

const char32_t R = 0xFFFD;

}  // namespace

TEST(Utf8Decoder, MaximalSubpartsBecomeOneReplacementEach) {
    struct {
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"abc", U"abc"},
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x94\x8C", U"\u250C"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        // The Unicode standard's example of maximal subparts (Table 3-8).
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
        {"\xC0\xAF", {R, R}},                  // overlong lead bytes are never valid
        {"\xE0\x80\xAF", {R, R, R}},           // overlong three-byte form
        {"\xED\xA0\x80", {R, R, R}},           // a surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},    // past U+10FFFF
        {"\xF5\x80", {R, R}},
        {"\xE2\x94", {R}},                     // cut at the end
        {"\xE2\x94x", {R, U'x'}},
        {"\xE2x\x94", {R, U'x', R}},
        {"\xFF\xFE", {R, R}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, DecodeWhole(c.bytes)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(c.expected, DecodeByteByByte(c.bytes)) << testing::PrintToString(c.bytes);
    }
}

TEST(CharWidths, ComeFromTheUnicodeData) {
    struct {
        char32_t c;
        CharClass cls;
    } cases[] = {
        {U'a', CharNarrow},        {0x00E9, CharNarrow},    {0x00AD, CharNarrow},     // soft hyphen is shown
        {0x0301, CharCombining},   {0x20DD, CharCombining}, {0x1160, CharCombining},  // Mn, Me, Hangul vowel
        {0x200B, CharNoCell},      {0x200D, CharNoCell},    {0xFEFF, CharNoCell},
        {0x1100, CharWide},        {0x4E00, CharWide},      {0x3000, CharWide},       {0xAC00, CharWide},
        {0xFF21, CharWide},        {0x1F600, CharWide},     {0x20000, CharWide},      // full-width, emoji, plane 2
        {0xFF61, CharNarrow},      {0x2500, CharNarrow},    {0x20A9, CharNarrow},     // half-width, box drawing
        {0x3099, CharCombining},                                                      // combining though wide
    };
    for (const auto& c : cases) EXPECT_EQ(c.cls, ClassOfChar(c.c)) << std::hex << uint32_t(c.c);
}

namespace {

struct UnicodeCase {
    std::string input;
    bool vt100;
    std::vector<std::string> rows;  // RowText of the 10x3 screen
    int column, row;
};

const UnicodeCase unicodeCases[] = {
    {"caf\xC3\xA9", true, {"caf\xC3\xA9", "", ""}, 4, 0},
    {"e\xCC\x81x", true, {"e\xCC\x81x", "", ""}, 2, 0},                       // a combining mark joins its base
    {"a\xCC\x81\xCC\x82\xCC\x83", true, {"a\xCC\x81\xCC\x82", "", ""}, 1, 0},  // two marks a cell
    {"a\xE2\x80\x8B" "b", true, {"ab", "", ""}, 2, 0},                        // zero width: no cell
    {"\xE4\xB8\xADx", true, {"\xE4\xB8\xADx", "", ""}, 3, 0},                 // a wide character takes two cells
    {"\xF0\x9F\x98\x80!", true, {"\xF0\x9F\x98\x80!", "", ""}, 3, 0},
    {"123456789\xE4\xB8\xAD", false, {"123456789", "\xE4\xB8\xAD", ""}, 2, 1},  // no room: the next row
    {"123456789\xE4\xB8\xAD", true, {"12345678\xE4\xB8\xAD", "", ""}, 9, 0},    // no wrap: the last two columns
    {"\xE4\xB8\xAD\x08x", true, {" x", "", ""}, 2, 0},                       // writing a half blanks the other
    {"\xE4\xB8\xAD\xE4\xB8\xAD\x1b[1;2Hx", true, {" x\xE4\xB8\xAD", "", ""}, 2, 0},
    {"\xE4\xB8\xAD\xE4\xB8\xAD\x1b[1;3H\x1b[K", true, {"\xE4\xB8\xAD", "", ""}, 2, 0},
    {"\xE4\xB8\xAD\xE4\xB8\xAD\x1b[1;2H\x1b[K", true, {"", "", ""}, 1, 0},    // erasing a half erases both
    {"ab\xE4\xB8\xAD\x1b[1;4H\x1b[@", true, {"ab", "", ""}, 3, 0},           // inserting inside it
    {"a\xE4\xB8\xAD" "b\x1b[1;1H\x1b[P", true, {"\xE4\xB8\xAD" "b", "", ""}, 0, 0},
    {"a\xE4\xB8\xAD" "b\x1b[1;2H\x1b[P", true, {"a b", "", ""}, 1, 0},       // deleting its left half
    {"abcdefgh\xE4\xB8\xAD\x1b[1;1H\x1b[@", true, {" abcdefgh", "", ""}, 0, 0},  // pushed off the edge
    {"a\xFF" "b", true, {"a\xEF\xBF\xBD" "b", "", ""}, 3, 0},
    {"a\xE4\xB8\r\nb", true, {"a\xEF\xBF\xBD", "b", ""}, 1, 1},              // a control ends a character
    {"\x1b(0\x0flqk\x1b(B\x0fq", true, {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90q", "", ""}, 4, 0},
    {"\x1b)0\x0ex\x0f\xC3\xA9", true, {"\xE2\x94\x82\xC3\xA9", "", ""}, 2, 0},
    {"x\r\n\xE4\xB8\xAD\xCC\x81", true, {"x", "\xE4\xB8\xAD\xCC\x81", ""}, 2, 1},
    {"123456789\xC3\xA9\xCC\x81", false, {"123456789\xC3\xA9\xCC\x81", "", ""}, 0, 1},  // the mark follows a wrap
};

class UnicodeCases : public ::testing::TestWithParam<UnicodeCase> {};

std::vector<std::string> TextRows(TestTerminal& t) {
    std::vector<std::string> rows;
    for (int r = 0; r < t.term.height; r++) rows.push_back(t.term.RowText(r));
    return rows;
}

// A whole cell of the grid is never half of a wide character.
void ExpectWholeWideCharacters(TestTerminal& t) {
    for (int r = 0; r < t.term.height; r++) {
        const TermCell* c = t.term.CellRow(r);
        for (int x = 0; x < t.term.width; x++) {
            if (c[x].IsWide()) EXPECT_TRUE(x + 1 < t.term.width && c[x + 1].IsContinuation()) << r << "," << x;
            if (c[x].IsContinuation()) EXPECT_TRUE(x > 0 && c[x - 1].IsWide()) << r << "," << x;
        }
    }
}

}  // namespace

TEST_P(UnicodeCases, WholeAndByteByByte) {
    const UnicodeCase& c = GetParam();
    TestTerminal whole(10, 3, c.vt100);
    ASSERT_TRUE(whole.term.SetCharset("UTF-8"));
    whole.Feed(c.input);
    EXPECT_EQ(c.rows, TextRows(whole));
    EXPECT_EQ(c.column, whole.term.cursorColumn);
    EXPECT_EQ(c.row, whole.term.cursorRow);
    ExpectWholeWideCharacters(whole);
    TestTerminal split(10, 3, c.vt100);
    ASSERT_TRUE(split.term.SetCharset("UTF-8"));
    for (char b : c.input) split.Feed(std::string(1, b));
    EXPECT_EQ(c.rows, TextRows(split));
    EXPECT_EQ(c.column, split.term.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(Unicode, UnicodeCases, ::testing::ValuesIn(unicodeCases));

TEST(UnicodeCells, CarryColoursAndKeepTheByteGridReadable) {
    TestTerminal t(10, 3, false);
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    t.Feed("\x1b[31;44m\xE2\x94\x8C\xE4\xB8\xAD");
    const TermCell* c = t.term.CellRow(0);
    EXPECT_EQ(char32_t(0x250C), c[0].code);
    EXPECT_EQ(IndexedColor(4), c[0].foreground);  // ANSI red is palette 4
    EXPECT_EQ(IndexedColor(1), c[0].background);
    EXPECT_TRUE(c[1].IsWide());
    EXPECT_EQ(IndexedColor(1), c[2].background);
    // The byte grid shows the OEM glyph where there is one, else '?'.
    EXPECT_EQ(0xDA, t.term.CharRow(0)[0]);
    EXPECT_EQ('?', t.term.CharRow(0)[1]);
    EXPECT_EQ(0x14u, t.Attr(0, 0));
    // Blanks carry the attribute into the cells too.
    t.Feed("\x1b[2J");
    EXPECT_EQ(IndexedColor(1), t.term.CellRow(2)[9].background);
    EXPECT_EQ(char32_t(' '), t.term.CellRow(0)[1].code);
}

TEST(UnicodeCells, OemKeepsTheByteGridAlone) {
    TestTerminal t(10, 3, true);
    ASSERT_TRUE(t.term.SetCharset("OEM"));
    EXPECT_FALSE(t.term.HasCells());
    t.Feed("\xC3\xA9");
    EXPECT_EQ("\xC3\xA9", t.Row(0));
    // Its text is the glyphs the bytes show.
    EXPECT_EQ("\xE2\x94\x9C\xE2\x8C\x90", t.term.RowText(0));
    EXPECT_FALSE(t.term.SetCharset("no such set"));
    EXPECT_FALSE(t.term.SetCharset("99999"));
    EXPECT_FALSE(t.term.HasCells());
}

TEST(UnicodeCells, HistoryKeepsTheCells) {
    TestTerminal t(10, 3, false);
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    t.Feed("\x1b[32m\xE4\xB8\xAD\xE6\x96\x87 a\xCC\x81\r\nplain\r\n\xF0\x9F\x98\x80\r\n\r\n");
    ASSERT_EQ(2, t.term.HistoryLength());
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87 a\xCC\x81", t.term.RowText(-2));
    EXPECT_EQ("plain", t.term.RowText(-1));
    ASSERT_TRUE(t.term.FetchRow(-2));
    EXPECT_TRUE(t.term.FetchedCells()[0].IsWide());
    EXPECT_EQ(IndexedColor(2), t.term.FetchedCells()[1].foreground);
    t.term.FlushHistory();
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87 a\xCC\x81", t.term.RowText(-2));
    EXPECT_EQ("\xF0\x9F\x98\x80", t.term.RowText(0));
}

// The main screen's rows come back from the alternate screen with their
// colours, and keep them in the history, however plain the alternate
// screen's rows were.
TEST(UnicodeCells, RowsBackFromTheAlternateScreenKeepTheirCellsInTheHistory) {
    TestTerminal t(10, 3, false);
    t.term.xterm = true;
    t.term.ResetTerminal();
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    t.Feed("\x1b[38;5;100mcolour\x1b[m\r\n");
    t.Feed("\x1b[?1049h\x1b[2Jplain\x1b[?1049l\r\n\r\n\r\n");
    ASSERT_EQ(2, t.term.HistoryLength());
    EXPECT_EQ("colour", t.term.RowText(-2));
    ASSERT_TRUE(t.term.FetchRow(-2));
    EXPECT_EQ(IndexedColor(100), t.term.FetchedCells()[0].foreground);
}

TEST(UnicodeCells, PlainRowsCostWhatTheyCostWithoutCells) {
    TestTerminal bytes(80, 24, false), cells(80, 24, false);
    ASSERT_TRUE(cells.term.SetCharset("UTF-8"));
    std::string text;
    for (int i = 0; i < 500; i++) text += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
    bytes.Feed(text);
    cells.Feed(text);
    EXPECT_EQ(bytes.term.HistoryLength(), cells.term.HistoryLength());
    EXPECT_EQ(bytes.term.PendingHistoryBytes(), cells.term.PendingHistoryBytes());
    EXPECT_EQ(bytes.term.RowText(-300), cells.term.RowText(-300));
}

TEST(UnicodeCells, SelectionAsUtf8AndUtf16) {
    TestTerminal t(10, 3, true);
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    t.Feed("a\xE4\xB8\xAD\xF0\x9F\x98\x80 \r\ne\xCC\x81");
    // From the right half of the wide character: all of it is taken.
    t.term.anchorColumn = 2;
    t.term.anchorRow = 0;
    t.term.endColumn = 2;
    t.term.endRow = 1;
    t.term.selectionDirection = 1;
    EXPECT_EQ("\xE4\xB8\xAD\xF0\x9F\x98\x80\r\ne\xCC\x81", t.term.SelectionTextUtf8());
    EXPECT_EQ(u"\u4E2D\U0001F600\r\ne\u0301", t.term.SelectionTextUtf16());
    EXPECT_EQ(u"a\u4E2D\U0001F600", t.term.RowTextUtf16(0));
}

TEST(Charsets, CodePagesDecodeAndEncodeThroughTheSystem) {
    struct {
        const char* name;
        std::string bytes;
        std::u32string text;
    } cases[] = {
        {"1251", "\xC0\xFF", U"\u0410\u044F"},
        {"20866", "\xC1\xF1", U"\u0430\u042F"},
        {"28595", "\xB0", U"\u0410"},
        {"1252", "\x80\xE9", U"\u20AC\u00E9"},
        {"437", "\xC4\xB3", U"\u2500\u2502"},
        {"ANSI", "\xE9", U"\u00E9"},
        {"932", "\x82\xA0" "a\x93\xFA", U"\u3042a\u65E5"},
        {"936", "\xD6\xD0", U"\u4E2D"},
        {"949", "\xB0\xA1", U"\uAC00"},
        {"950", "\xA4\xA4", U"\u4E2D"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TerminalCharset> set(TerminalCharset::Open(c.name));
        ASSERT_TRUE(set) << c.name;
        std::u32string got;
        for (char b : c.bytes) {  // byte by byte: a pair is completed by the next call
            char32_t out[2];
            unsigned char u = static_cast<unsigned char>(b);
            int n = set->Decode(&u, 1, out);
            got.append(out, size_t(n));
        }
        EXPECT_EQ(c.text, got) << c.name;
        std::string encoded;
        for (char32_t ch : c.text) set->Encode(ch, encoded);
        EXPECT_EQ(c.bytes, encoded) << c.name;
        // What the set cannot hold goes as "?".
        std::string other;
        set->Encode(0x1F600, other);
        EXPECT_EQ("?", other) << c.name;
    }
}

TEST(Charsets, TheTerminalSendsInItsSet) {
    TestTerminal t(10, 3, true);
    ASSERT_TRUE(t.term.SetCharset("1251"));
    t.Feed("\xC0");
    EXPECT_EQ("\xD0\x90", t.term.RowText(0));
    t.term.OnChar(0x410, 1);
    t.term.OnChar(0x4E2D, 1);
    t.term.SendText("\xD1\x8F!");
    EXPECT_EQ("\xC0?\xFF!", t.sent.text);
    TestTerminal u(10, 3, true);
    ASSERT_TRUE(u.term.SetCharset("UTF-8"));
    u.term.OnChar(0xE9, 2);
    u.term.SendText("\xE4\xB8\xAD");
    EXPECT_EQ("\xC3\xA9\xC3\xA9\xE4\xB8\xAD", u.sent.text);
}

TEST(UnicodeCells, AOneColumnScreenShowsAWideCharacterInItsColumn) {
    TestTerminal t(1, 2, false);
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    t.Feed("\xE4\xB8\xAD\xE6\x96\x87");
    // The ANSI emulation wraps at once: the second scrolled the first up.
    EXPECT_EQ("\xE4\xB8\xAD", t.term.RowText(-1));
    EXPECT_EQ("\xE6\x96\x87", t.term.RowText(0));
    EXPECT_EQ("", t.term.RowText(1));
}

TEST(UnicodeCells, BoundedHistoryKeepsTheCellsOfBothGenerations) {
    TestTerminal t(10, 3, false);
    t.term.historyLimit = 5;
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    for (int i = 0; i < 23; i++) t.Feed(std::to_string(i % 10) + "\xE4\xB8\xAD\r\n");
    // 21 rows left the screen; the newest 5 are kept, some in the old file.
    ASSERT_EQ(5, t.term.HistoryLength());
    for (int r = -5; r < 0; r++) {
        std::string want = std::to_string((21 + r) % 10) + "\xE4\xB8\xAD";
        EXPECT_EQ(want, t.term.RowText(r)) << r;
        ASSERT_TRUE(t.term.FetchRow(r));
        EXPECT_TRUE(t.term.FetchedCells()[1].IsWide()) << r;
    }
}

// The window keeps each distinct rendition and each pair of marks once in
// tables of 65535 and 32768 entries; a host that makes more over time (a
// 24-bit colour for every character) has them rebuilt from the cells in
// use, on both screens, and no cell, on screen or in the history, loses its
// colour or its marks.
TEST(UnicodeCells, MoreRenditionsAndMarksThanTheTablesHoldOverTime) {
    TestTerminal t(20, 4, false);
    t.term.xterm = true;
    t.term.ResetTerminal();
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    t.Feed("\x1b[38;2;1;2;3me\xCC\x81 main\r\n\x1b[38;2;4;5;6mold\r\n\r\n\r\n\r\n");
    ASSERT_EQ(2, t.term.HistoryLength());
    t.Feed("\x1b[38;2;7;8;9m\x1b[1;1Hkept\x1b[?1049h");
    std::vector<int> last(80, -1);
    const int writes = 100000;
    for (int i = 0; i < writes; i++) {
        int at = (i * 7) % 80;
        char text[80];
        snprintf(text, sizeof text, "\x1b[%d;%dH\x1b[38;2;%d;%d;%dmx\xCC\x81", at / 20 + 1, at % 20 + 1, i >> 16, (i >> 8) & 0xFF, i & 0xFF);
        t.Feed(text);
        last[size_t(at)] = i;
    }
    for (int at = 0; at < 80; at++) {
        const TermCell& c = t.term.CellRow(at / 20)[at % 20];
        int i = last[size_t(at)];
        ASSERT_EQ(RGBColor(i >> 16, (i >> 8) & 0xFF, i & 0xFF), c.foreground) << at;
        EXPECT_EQ(char32_t('x'), c.code);
        EXPECT_EQ(char32_t(0x301), c.marks[0]) << at;
    }
    t.Feed("\x1b[?1049l");
    const TermCell* row = t.term.CellRow(0);
    EXPECT_EQ(RGBColor(7, 8, 9), row[0].foreground);
    EXPECT_EQ(char32_t('k'), row[0].code);
    ASSERT_TRUE(t.term.FetchRow(-2));
    EXPECT_EQ(RGBColor(1, 2, 3), t.term.FetchedCells()[0].foreground);
    EXPECT_EQ(char32_t(0x301), t.term.FetchedCells()[0].marks[0]);
    EXPECT_EQ("e\xCC\x81 main", t.term.RowText(-2));
    ASSERT_TRUE(t.term.FetchRow(-1));
    EXPECT_EQ(RGBColor(4, 5, 6), t.term.FetchedCells()[0].foreground);
}
