// The conversions at Windows' door: UTF-8 and UTF-16 both ways, the few
// code-page interfaces, and host names through the system's IDN function.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "lib/base/utf16_win32.h"

namespace {

struct RoundTrip {
    const char* utf8;
    const wchar_t* wide;
};

const RoundTrip roundTrips[] = {
    {"", L""},
    {"plain", L"plain"},
    {"caf\xc3\xa9-na\xc3\xafve", L"caf\x00e9-na\x00efve"},
    {"\xd0\xa1\xd0\xb5\xd1\x80\xd0\xb2\xd0\xb5\xd1\x80 \xe6\x9d\xb1\xe4\xba\xac", L"\x0421\x0435\x0440\x0432\x0435\x0440 \x6771\x4eac"},
    {"\xf0\x9f\x98\x80", L"\xd83d\xde00"},  // beyond the first plane: a surrogate pair
    {"e\xcc\x81", L"e\x0301"},              // a combining mark stays a character of its own
};

}  // namespace

TEST(Utf16, RoundTripsEveryScript) {
    for (const RoundTrip& c : roundTrips) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(std::wstring(c.wide), Utf16(c.utf8));
        EXPECT_EQ(std::string(c.utf8), Utf8(c.wide));
        WideArg arg(c.utf8);
        EXPECT_STREQ(c.wide, arg.Get());
    }
    EXPECT_EQ(std::wstring(), Utf16(static_cast<const char*>(nullptr)));
    EXPECT_EQ(nullptr, WideArg(static_cast<const char*>(nullptr)).Get());
    EXPECT_EQ(MAKEINTRESOURCEW(7), WideArg(MAKEINTRESOURCEA(7)).Get());
    // Longer than the argument's own buffer.
    std::string longText(1000, 'x');
    longText += "\xe6\x9d\xb1";
    EXPECT_EQ(Utf16(longText), std::wstring(WideArg(longText).Get()));
}

TEST(Utf16, BrokenInputIsReplacedNotDropped) {
    EXPECT_EQ(std::wstring(L"a\xfffd" L"b"), Utf16("a\xff" "b"));
    EXPECT_EQ(std::string("a\xef\xbf\xbd" "b"), Utf8(L"a\xd800" L"b"));  // a lone surrogate
    EXPECT_FALSE(IsUtf8("caf\xe9", 4));
    EXPECT_TRUE(IsUtf8("caf\xc3\xa9", 5));
}

TEST(Utf16, FixedBuffersAreCutBetweenCharacters) {
    char buffer[6];
    // "Се" is 4 bytes; "р" would need 2 more than the 5 that fit.
    EXPECT_EQ(4u, Utf8Into(buffer, sizeof buffer, L"\x0421\x0435\x0440"));
    EXPECT_STREQ("\xd0\xa1\xd0\xb5", buffer);
    char four[5];  // "a" and the 4 bytes of the pair need 6 with the NUL
    EXPECT_EQ(1u, Utf8Into(four, sizeof four, L"a\xd83d\xde00"));
    EXPECT_STREQ("a", four);
    EXPECT_EQ(5u, Utf8Into(buffer, sizeof buffer, L"abcdefgh"));
    EXPECT_STREQ("abcde", buffer);
}

TEST(Utf16, TheAnsiCodePageBothWays) {
    ASSERT_EQ(1252u, GetACP()) << "the test prefix's ANSI code page";
    EXPECT_EQ(std::string("Caf\xc3\xa9 \xe2\x82\xac"), CodePageToUtf8("Caf\xe9 \x80", 6));
    EXPECT_EQ(std::string("\xd0\x9f"), CodePageToUtf8("\xcf", 1, 1251));
    std::string out;
    EXPECT_TRUE(Utf8ToCodePage("Caf\xc3\xa9", &out));
    EXPECT_EQ(std::string("Caf\xe9"), out);
    EXPECT_FALSE(Utf8ToCodePage("\xe6\x9d\xb1", &out));  // no such character in code page 1252
}

// The examples of RFC 3492 and RFC 5891 as every resolver spells them.
TEST(Utf16, InternationalizedHostNamesGoInTheirAsciiForm) {
    EXPECT_EQ("example.org", AsciiHostName("example.org"));
    EXPECT_EQ("127.0.0.1", AsciiHostName("127.0.0.1"));
    EXPECT_EQ("xn--bcher-kva.example", AsciiHostName("b\xc3\xbc" "cher.example"));
    EXPECT_EQ("xn--wgv71a.jp", AsciiHostName("\xe6\x97\xa5\xe6\x9c\xac.jp"));
}
