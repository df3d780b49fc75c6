/*
 * Checks how raw archive entry names are made usable: path cleaning that rejects names leading out
 * of the target folder, CP437 decoding, UTF-8 validation and wildcard matching. The path cases run
 * from one table through one loop, the others are direct expectations. The tests share no state
 * and may run in any order.
 */
#include <gtest/gtest.h>
#include <string>
#include "app/unzip/unzip_names.h"

namespace {

struct PathCase {
    const char* name;
    bool safe;
    const char* path;
};

TEST(UnzipNames, SafeRelativePath) {
    const PathCase cases[] = {
        {"a/b/c.txt", true, "a/b/c.txt"},
        {"dir/", true, "dir"},
        {"./a//b", true, "a/b"},
        {"a\\b", true, "a/b"},
        {"a/../b", true, "b"},
        {"a/..", true, ""},
        {"file.", true, "file."},
        {"console.txt", true, "console.txt"},
        {"com10", true, "com10"},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"a\\..\\..\\x", false, ""},
        {"/etc/x", false, ""},
        {"\\x", false, ""},
        {"C:\\x", false, ""},
        {"C:x", false, ""},
        {"a/b:stream", false, ""},
        {"CON", false, ""},
        {"sub/nul.txt", false, ""},
        {"Com1", false, ""},
        {"lpt9.log", false, ""},
        {"...", false, ""},
        {"a/.. /b", false, ""},
        {"tab\there", false, ""},
        {"", false, ""},
    };
    for (const PathCase& c : cases) {
        // The preset text exposes a success that wrote nothing: "a/.." must leave an empty path,
        // not "unchanged". For rejected names the output is not compared.
        std::string path = "unchanged";
        EXPECT_EQ(c.safe, SafeRelativePath(c.name, &path)) << c.name;
        if (c.safe) {
            EXPECT_EQ(c.path, path) << c.name;
        }
    }
    std::string path;
    // The length of 10 keeps the NUL inside the name; a reader that stopped there would see just
    // "a" and accept it.
    EXPECT_FALSE(SafeRelativePath(std::string("a\0/../../x", 10), &path));
}

TEST(UnzipNames, Cp437) {
    // Expected values from Python's cp437 codec.
    EXPECT_EQ("\xC3\xBC" "ber", Cp437ToUtf8("\x81" "ber", 4));
    EXPECT_EQ("\xE2\x95\x94\xCE\xB1\xC2\xA0", Cp437ToUtf8("\xC9\xE0\xFF", 3));
    EXPECT_EQ("plain", Cp437ToUtf8("plain", 5));
}

TEST(UnzipNames, Utf8Validity) {
    // The split literal keeps the "e" out of the hex escape before it.
    EXPECT_TRUE(IsValidUtf8("gr\xC3\xBC\xC3\x9F" "e", 7));
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80", 4));
    EXPECT_FALSE(IsValidUtf8("\x81" "ber", 4));      // a CP437 byte
    EXPECT_FALSE(IsValidUtf8("\xC3", 1));            // cut short
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF", 2));        // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80", 3));    // a surrogate
}

TEST(UnzipNames, Pattern) {
    EXPECT_TRUE(MatchesPattern("*.*", "no-dot"));
    EXPECT_TRUE(MatchesPattern(nullptr, "x"));
    EXPECT_TRUE(MatchesPattern("*.TXT", "dir/a.txt"));
    EXPECT_TRUE(MatchesPattern("a?c", "abc"));
    EXPECT_FALSE(MatchesPattern("*.txt", "a.txt.gz"));
    EXPECT_FALSE(MatchesPattern("a?c", "ac"));
}

}  // namespace
