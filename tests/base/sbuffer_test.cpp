/*
 * Checks SBuffer, a byte queue written at the end and read from the front, with a zero byte kept
 * after the content. Length, Capacity and ReadPosition are compared between steps, since they show
 * when the buffer grows, moves its content to the front or frees its storage. Unread copies the
 * waiting bytes without consuming them, so the content can be checked at any point.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "lib/base/sbuffer.h"
#include "tests/support/fatal_catcher.h"

namespace {
// Built from pointer and length, so a zero byte in the content does not cut the text short.
std::string Unread(const SBuffer& b) { return std::string(b.Data(), size_t(b.Length())); }
}

// Growth in whole blocks, always leaving room for the terminator.
TEST(SBuffer, GrowthFigures) {
    // The terminator needs a byte too: 4095 bytes just fit one block, 4096 take two. 10000 + 1
    // bytes round up to three blocks, 12288, and 15000 + 1 to four, 16384.
    struct { int first, second, capacityAfterFirst, capacityAfterSecond; } cases[] = {
        {4095, 0, 4096, 4096},
        {4095, 1, 4096, 8192},
        {1, 0, 4096, 4096},
        {4096, 0, 8192, 8192},
        {10000, 5000, 12288, 16384},
    };
    std::vector<char> src(20000, 'a');
    for (auto c : cases) {
        SBuffer b;
        EXPECT_EQ(c.first, b.Write(src.data(), c.first));
        EXPECT_EQ(c.capacityAfterFirst, b.Capacity()) << c.first;
        // A second size of 0 checks that an empty write leaves the capacity alone.
        b.Write(src.data(), c.second);
        EXPECT_EQ(c.capacityAfterSecond, b.Capacity()) << c.first << "+" << c.second;
        EXPECT_EQ(c.first + c.second, b.Length());
        EXPECT_EQ(0, b.Data()[b.Length()]);  // terminator after the content
    }
}

TEST(SBuffer, ReadingCompactsAfterMoreThanABlock) {
    std::vector<char> src(6000);
    // The repeating alphabet exposes a wrong offset: 5000 mod 26 is 8, so the bytes left after the
    // read begin with 'i'.
    for (int i = 0; i < 6000; i++) src[size_t(i)] = char('a' + i % 26);
    SBuffer b;
    b.Write(src.data(), 6000);
    EXPECT_EQ(8192, b.Capacity());

    std::vector<char> dst(5000);
    // More than a block has been read, so the remaining 1000 bytes move to the front and the
    // storage shrinks from two blocks to one.
    EXPECT_EQ(5000, b.Read(dst.data(), 5000));
    EXPECT_EQ(0, memcmp(dst.data(), src.data(), 5000));
    EXPECT_EQ(1000, b.Length());
    EXPECT_EQ(4096, b.Capacity());
    EXPECT_EQ(0, b.ReadPosition());
    EXPECT_EQ(0, memcmp(b.Data(), src.data() + 5000, 1000));
    EXPECT_EQ(0, b.Data()[1000]);
}

TEST(SBuffer, SmallReadsKeepStorageAndEmptyInPlace) {
    SBuffer b;
    b.Write("hello", 5);
    char out[8] = {};
    EXPECT_EQ(2, b.Read(out, 2));
    EXPECT_EQ(2, b.ReadPosition());
    EXPECT_EQ("llo", Unread(b));
    EXPECT_EQ(3, b.Read(out, 100));  // cut to what is unread
    // The array was zeroed and the first read touched only two bytes, so a zero follows these
    // three.
    EXPECT_STREQ("llo", out);
    EXPECT_EQ(0, b.ReadPosition());
    EXPECT_EQ(4096, b.Capacity());  // emptied in place, storage kept
    EXPECT_EQ(0, b.Read(out, 1));
    EXPECT_EQ(-1, b.Read(out, -1));
    EXPECT_EQ(-1, b.Write("x", -1));
    EXPECT_EQ(0, b.Write("x", 0));
    EXPECT_EQ(0, b.Length());
}

TEST(SBuffer, NullSourceReservesAndNullDestinationSkips) {
    SBuffer b;
    // Ten bytes count as written although there is nothing to copy from.
    EXPECT_EQ(10, b.Write(nullptr, 10));
    EXPECT_EQ(10, b.Length());
    b.Write("xyz", 3);
    EXPECT_EQ(10, b.Read(nullptr, 10));
    EXPECT_EQ("xyz", Unread(b));
    // Three bytes are unread here, and the length becomes 7, not 10: the argument is a total, not
    // an amount to add.
    EXPECT_EQ(7, b.Reserve(7));
    EXPECT_EQ(7, b.Length());
}

TEST(SBuffer, FindAndReadLine) {
    SBuffer b;
    b.Assign("skip" "login: user\r\nPassword:");
    // Positions found below count from the first unread byte, the 'l' of "login".
    b.Read(nullptr, 4);
    EXPECT_EQ(2, b.Find("gin:"));
    // The length 4 cuts the pattern to "gin:".
    EXPECT_EQ(2, b.Find("gin:xx", 4));
    // The search starts at 4, past the only match at 2.
    EXPECT_EQ(-1, b.Find("gin:", -1, 4));
    // The first line takes 13 bytes and "Pass" four more.
    EXPECT_EQ(17, b.Find("word"));
    EXPECT_EQ(-1, b.Find(""));
    EXPECT_EQ(-1, b.Find("nothere"));
    EXPECT_EQ(-1, b.Find("x", 1, -3));

    char line[64];
    // The count and the text include the line end.
    EXPECT_EQ(13, b.ReadLine(line, sizeof line));
    EXPECT_STREQ("login: user\r\n", line);
    EXPECT_EQ(-1, b.ReadLine(line, sizeof line));  // no newline left
    EXPECT_EQ("Password:", Unread(b));

    b.Assign("abcdef\n");
    EXPECT_EQ(3, b.ReadLine(line, 4));  // at most size-1 bytes
    EXPECT_STREQ("abc", line);
    EXPECT_EQ("def\n", Unread(b));
}

TEST(SBuffer, InsertRemoveTruncate) {
    SBuffer b;
    b.Assign("abcdef");
    b.Read(nullptr, 1);  // unread: bcdef

    EXPECT_EQ(-1, b.Insert(-1, 2));
    // Five bytes are unread, so 5 would be the last valid position.
    EXPECT_EQ(-1, b.Insert(6, 2));
    EXPECT_EQ(-1, b.Insert(0, -2));
    EXPECT_EQ(0, b.Insert(2, 0));
    EXPECT_EQ(2, b.Insert(2, 2));
    // Insert only opens the gap, and the caller fills it. Data is fetched again because an
    // insertion may move the storage.
    memcpy(b.Data() + 2, "XY", 2);
    EXPECT_EQ("bcXYdef", Unread(b));
    EXPECT_EQ(1, b.Insert(7, 1));  // at the very end
    b.Data()[7] = '!';
    EXPECT_EQ("bcXYdef!", Unread(b));

    // Eight bytes are unread and 5 + 4 runs past them; the request is refused whole, not cut.
    EXPECT_EQ(-1, b.Remove(5, 4));
    EXPECT_EQ(-1, b.Remove(-1, 1));
    EXPECT_EQ(0, b.Remove(3, 0));
    EXPECT_EQ(2, b.Remove(2, 2));
    EXPECT_EQ("bcdef!", Unread(b));
    EXPECT_EQ(2, b.Remove(0, 2));  // from the front, as a read
    EXPECT_EQ("def!", Unread(b));

    EXPECT_EQ(-1, b.Truncate(-1));
    // A length beyond the content changes nothing and returns the current one.
    EXPECT_EQ(4, b.Truncate(10));
    EXPECT_EQ(2, b.Truncate(2));
    EXPECT_EQ("de", Unread(b));
    EXPECT_EQ(0, b.Data()[2]);

    // Differs from a Read that empties the buffer, which keeps its block.
    EXPECT_EQ(2, b.Remove(0, 2));  // the last unread bytes: storage freed
    EXPECT_EQ(0, b.Capacity());
    EXPECT_EQ(0, b.Length());
}

TEST(SBuffer, CopyAndAssignTakeUnreadBytesOnly) {
    SBuffer a;
    a.Assign("header:body");
    a.Read(nullptr, 7);
    SBuffer b(a);
    EXPECT_EQ("body", Unread(b));
    SBuffer c;
    c.Assign("old");
    c = a;
    EXPECT_EQ("body", Unread(c));
    // Self-assignment must not release the bytes before they are copied.
    c = c;
    EXPECT_EQ("body", Unread(c));
    c.Assign("abcdef", 3);
    EXPECT_EQ("abc", Unread(c));
    // A null text empties the buffer and frees its storage.
    c.Assign(nullptr);
    EXPECT_EQ(0, c.Capacity());
}

TEST(SBuffer, FifoStaysWithinUnreadPlusABlock) {
    SBuffer b;
    std::string chunk(1500, 'q');
    long long written = 0, read = 0;
    char sink[1000];
    for (int i = 0; i < 2000; i++) {
        written += b.Write(chunk.data(), int(chunk.size()));
        while (b.Length() > 2000) read += b.Read(sink, sizeof sink);
        // Allows for up to a block of bytes already read in front of the unread ones. With 2000
        // unread, 6096 / 4096 + 1 gives two blocks, 8192.
        EXPECT_LE(b.Capacity(), ((b.Length() + 4096) / 4096 + 1) * 4096);
    }
    EXPECT_EQ(written, read + b.Length());
}

TEST(SBuffer, LargeBufferGrowsByHalf) {
    // 32 MB in 1 KB writes: up to a megabyte a block at a time, then by
    // half the size, so the storage moves a few hundred times, not 8000.
    SBuffer b;
    std::string chunk(1024, 'g');
    int moves = 0, last = 0;
    for (int i = 0; i < 32 * 1024; i++) {
        b.Write(chunk.data(), int(chunk.size()));
        if (b.Capacity() != last) {
            moves++;
            if (last >= SBuffer::LargeSize) {
                // The new size is at least half as large again and still a whole number of blocks.
                EXPECT_GE(b.Capacity(), last + last / 2) << moves;
                EXPECT_EQ(0, b.Capacity() % 4096);
            } else if (last > 0) {
                EXPECT_EQ(last + 4096, b.Capacity());  // small buffers keep their block steps
            }
            last = b.Capacity();
        }
    }
    EXPECT_EQ(32 << 20, b.Length());
    // About 256 block steps lead to a megabyte, and some nine growths by half from there to 32 MB.
    EXPECT_LT(moves, 300);
    EXPECT_LT(b.Capacity(), 3 * b.Length());
}

TEST(SBuffer, PrintfAppends) {
    SBuffer b;
    b.Assign("x=");
    EXPECT_EQ(3, b.Printf("%03d", 7));
    EXPECT_EQ("x=007", Unread(b));
    std::string tooLong(2000, 'l');
    // The line is refused before any of it reaches the buffer, as the next check shows.
    EXPECT_EQ("Format line too long", FatalMessageOf([&] { b.Printf("%s", tooLong.c_str()); }));
    EXPECT_EQ("x=007", Unread(b));
}
