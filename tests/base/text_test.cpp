/*
 * Table-driven checks of the in-place text helpers CompressSpaces and SplitString and of the
 * comparison EqualNoCase, with bytes above 127 and empty input among the cases.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "lib/base/text.h"

TEST(CompressSpaces, Cases) {
    struct { const char* in; const char* out; } cases[] = {
        {"  a \t b  ", "a b"},
        {"", ""},
        {" \t\r\n ", ""},
        {"one\r\ntwo", "one two"},
        {"\x01x\x1f" "y\x20", "x y"},
        {"caf\xe9  \xa0x", "caf\xe9 \xa0x"},  // bytes of 128 and more are characters
        {"already clean", "already clean"},
    };
    for (auto c : cases) {
        // CompressSpaces rewrites its argument, so each literal is copied into a writable buffer
        // first. The returned length must match the shortened text.
        std::string buf = c.in;
        int n = CompressSpaces(&buf[0]);
        EXPECT_STREQ(c.out, buf.c_str()) << '"' << c.in << '"';
        EXPECT_EQ(int(strlen(c.out)), n);
    }
}

TEST(SplitString, Cases) {
    // When max is reached the last piece keeps the rest, separators included: "a/b/c" with 2 gives
    // "a" and "b/c". Empty input still makes one empty piece, but a max of 0 or less makes none.
    struct { const char* in; char sep; int max; std::vector<std::string> pieces; } cases[] = {
        {"a//b", '/', 256, {"a", "", "b"}},
        {"a/b/c", '/', 2, {"a", "b/c"}},
        {"a/b/c", '/', 0, {}},
        {"a/b/c", '/', -1, {}},
        {"", '/', 256, {""}},
        {"a/", '/', 256, {"a", ""}},
        {"/usr/local", '/', 256, {"", "usr", "local"}},
        {"x y", ' ', 1, {"x y"}},
    };
    for (auto& c : cases) {
        std::string buf = c.in;
        char* pieces[256];
        int n = SplitString(&buf[0], c.sep, pieces, c.max);
        // Has to stop the test on a mismatch, because the loop below indexes the expected pieces
        // up to n.
        ASSERT_EQ(int(c.pieces.size()), n) << c.in << " max " << c.max;
        for (int i = 0; i < n; i++) EXPECT_EQ(c.pieces[size_t(i)], pieces[i]) << c.in;
    }
}

TEST(EqualNoCase, FoldsAsciiLettersOnly) {
    // The bytes 0xc9 and 0xe9 also differ by 32, yet must stay different.
    struct { const char* a; const char* b; bool equal; } cases[] = {
        {"Options", "OPTIONS", true}, {"", "", true}, {"ftp.Host", "FTP.host", true},
        {"abc", "abcd", false}, {"abcd", "abc", false}, {"\xc9t\xe9", "\xe9t\xe9", false},
        {"[", "{", false},  // not letters: 0x5b and 0x7b differ by 32 but do not fold
    };
    for (auto c : cases) EXPECT_EQ(c.equal, EqualNoCase(c.a, c.b)) << c.a << " / " << c.b;
}
