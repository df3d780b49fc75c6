/*
 * Checks FormatText against the C library's vsnprintf, then pins down what a comparison cannot
 * show: the buffer limit, the returned length, unknown conversions, and the path from Printf to a
 * stream's Write.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "lib/base/sformat.h"
#include "lib/base/sstring.h"
#include "lib/base/sstream.h"

namespace {
// FormatText takes a va_list, so this wrapper and Ref collect the arguments in the same way and
// differ only in the formatter called.
std::string Fmt(const char* f, ...) {
    char buf[256];
    va_list a;
    va_start(a, f);
    FormatText(buf, sizeof buf, f, a);
    va_end(a);
    return buf;
}
std::string Ref(const char* f, ...) {
    char buf[256];
    va_list a;
    va_start(a, f);
    vsnprintf(buf, sizeof buf, f, a);
    va_end(a);
    return buf;
}
}  // namespace

// The C library's printf is the reference for every conversion we support.
TEST(Format, AgreesWithStandardPrintf) {
// The arguments are expanded twice, once for each formatter, so they must have no side effects.
#define SAME(...) EXPECT_EQ(Ref(__VA_ARGS__), Fmt(__VA_ARGS__)) << #__VA_ARGS__
    SAME("%d|%i|%u", -17, 0, 4000000000u);
    SAME("%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 7, 7);
    SAME("%x|%X|%#x|%08lx|%lX", 0xbeefu, 0xbeefu, 255u, 0x1234ul, 0xabcdul);
    SAME("%ld|%lu|%lld", -2147483647L - 1, 4294967295ul, -9000000000000LL);
    SAME("%s|%10s|%-10s|%.2s|%*s", "abc", "abc", "abc", "abc", 4, "z");
    SAME("%c%c|%3c|%-3c|", 'o', 'k', 'x', 'y');
    SAME("%02d:%02d %2d", 5, 7, 3);
    SAME("100%%|%o|%.3d|%.0d|", 8, 5, 0);
    // Only the low 16 bits count: 70000 - 65536 = 4464 for both conversions.
    SAME("%hd|%hu", 70000, 70000);
#undef SAME
    // Kept out of SAME because standard printf leaves a null string undefined.
    EXPECT_EQ("(null)", Fmt("%s", (const char*)nullptr));
}

TEST(Format, NeverWritesPastItsBuffer) {
    char buf[8];
    // The filler makes a stray write visible: size 4 takes "hel" and its terminator, and buf[4]
    // must still be '#'.
    memset(buf, '#', sizeof buf);
    auto call = [&](int size, const char* f, ...) {
        va_list a;
        va_start(a, f);
        int n = FormatText(buf, size, f, a);
        va_end(a);
        return n;
    };
    // The result is the full length of 11, not the 3 characters stored.
    EXPECT_EQ(11, call(4, "%s", "hello world"));
    EXPECT_STREQ("hel", buf);
    EXPECT_EQ('#', buf[4]);
    EXPECT_EQ(3, call(0, "abc"));
    EXPECT_EQ('h', buf[0]);  // size 0 writes nothing at all
    EXPECT_EQ(5, call(8, "%-5d", 1));
    EXPECT_STREQ("1    ", buf);
}

TEST(Format, UnknownConversionsAreCopied) {
    EXPECT_EQ("a%qb", Fmt("a%qb"));
    EXPECT_EQ("end%", Fmt("end%"));
}

TEST(Format, PrintfOnStreamWritesTheResult) {
    struct Collect : SOStream {
        std::string got;
        int Write(const void* b, int n) override {
            got.append(static_cast<const char*>(b), size_t(n));
            return n;
        }
    } out;
    EXPECT_EQ(10, out.Printf("Sock %d %s", 12, "up"));
    EXPECT_EQ("Sock 12 up", out.got);
}
