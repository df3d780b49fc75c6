// Whole texts through the system's code pages and UTF-8 cleaning: nothing
// is guessed into another character.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "lib/base/code_page.h"

namespace {

std::unique_ptr<CodePageConverter> Page(int cp) { return std::unique_ptr<CodePageConverter>(CodePageConverter::Open(cp)); }

TEST(CodePage, DecodesIntoUtf8) {
    struct Case {
        int cp;
        std::string bytes, utf8;
        bool clean;
    } cases[] = {
        {28591, "caf\xE9-na\xEFve.txt", "café-naïve.txt", true},
        {1252, "\x80 euro", "€ euro", true},
        {1251, "\xEF\xE0\xEF\xEA\xE0", "папка", true},
        {932, "\x93\xFA\x96\x7B\x8C\xEA.txt", "日本語.txt", true},
        // A lead byte at the end and one before a byte that ends nothing.
        {932, "a\x93", "a\xEF\xBF\xBD", false},
        {932, "\x93\x0A" "b", "\xEF\xBF\xBD\x0A" "b", false},
        {1253, "\xAA", "\xEF\xBF\xBD", false},  // no character there in Greek
    };
    for (const Case& c : cases) {
        auto page = Page(c.cp);
        ASSERT_TRUE(page) << c.cp;
        std::string out;
        EXPECT_EQ(CodePageToUtf8(*page, c.bytes, &out), c.clean) << c.cp << " " << c.utf8;
        EXPECT_EQ(out, c.utf8) << c.cp;
    }
}

TEST(CodePage, EncodesOnlyWhatTheSetHolds) {
    struct Case {
        int cp;
        std::string utf8;
        bool ok;
        std::string bytes;
    } cases[] = {
        {28591, "café", true, "caf\xE9"},
        {932, "日本語.txt", true, "\x93\xFA\x96\x7B\x8C\xEA.txt"},
        {1251, "файл.txt", true, "\xF4\xE0\xE9\xEB.txt"},
        {28591, "日本", false, ""},
        {1252, "na\xC4\xB1ve", false, ""},     // dotless i: best fit would make it "i"
        {1252, "emoji \xF0\x9F\x98\x80", false, ""},
        {1252, "bad \xC3", false, ""},         // not UTF-8 at all
    };
    for (const Case& c : cases) {
        auto page = Page(c.cp);
        ASSERT_TRUE(page) << c.cp;
        std::string out;
        EXPECT_EQ(Utf8ToCodePage(*page, c.utf8, &out), c.ok) << c.utf8;
        if (c.ok) EXPECT_EQ(out, c.bytes) << c.utf8;
    }
}

TEST(CodePage, Cp437GlyphsAreTheCodePagesUpperHalfAndAscii) {
    // The one table the terminal's OEM glyphs and unpacked names both read:
    // its upper half and ASCII are what the system's code page 437 gives.
    auto page = Page(437);
    ASSERT_TRUE(page);
    for (int b = 0x20; b < 0x100; b++) {
        if (b == 0x7F) continue;  // the house the PC shows, DEL in the code page
        unsigned char byte = static_cast<unsigned char>(b);
        char16_t u[2] = {};
        ASSERT_EQ(1, page->DecodeChar(&byte, 1, u)) << b;
        EXPECT_EQ(u[0], Cp437Glyphs[b]) << b;
    }
    EXPECT_EQ(0, Cp437Glyphs[0]);
    EXPECT_EQ(char16_t(0x263A), Cp437Glyphs[1]);  // the control codes' pictures
    EXPECT_EQ(char16_t(0x2302), Cp437Glyphs[0x7F]);
}

TEST(CodePage, CleansUtf8) {
    struct Case {
        std::string in, out;
        bool clean;
    } cases[] = {
        {"日本語 \xF0\x9F\x98\x80 e\xCC\x81", "日本語 \xF0\x9F\x98\x80 e\xCC\x81", true},
        {"caf\xE9", "caf\xEF\xBF\xBD", false},                // Latin-1 byte
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},      // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // a surrogate
        {"cut \xE6\x97", "cut \xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(CleanUtf8(c.in, &out), c.clean) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
