/*
 * Exercises SFile on real files: open modes, seeking, truncation, closing and temporary files. One
 * file position runs through each test, moved by Write, Read and Seek, so the order of calls
 * decides the expected numbers. Failures show only in return values: -1 from Read, Write and Seek,
 * false or 0 from the rest.
 */
#include <gtest/gtest.h>
#include <string>
#include "lib/base/sfile.h"
#include "tests/support/temp_dir.h"

namespace {
// Rewinds first, so the result does not depend on where the caller stood. A failing Read (-1) ends
// the loop just as end of file does and gives a shorter string.
std::string ReadAll(SFile& f) {
    std::string s;
    char buf[256];
    f.Seek(0, 0);
    int n;
    while ((n = f.Read(buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    return s;
}
}  // namespace

TEST(SFile, ReadWriteSeekSize) {
    TempDir dir;
    SFile f;
    ASSERT_TRUE(f.Open(dir.File("a.txt").c_str(), SFile::CreateWrite));
    EXPECT_FALSE(f.Open(dir.File("b.txt").c_str(), SFile::CreateWrite));  // already open
    EXPECT_EQ(11, f.Write("hello world", 11));
    EXPECT_EQ(11, f.Size());
    EXPECT_EQ(11, f.Tell());
    EXPECT_EQ(6, f.Seek(6, 0));
    // Zeroed and read with at most 7 bytes, so a terminator always remains for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(5, f.Read(buf, 7));
    EXPECT_STREQ("world", buf);
    EXPECT_EQ(0, f.Read(buf, 7));  // end of file
    // Origin 2 counts from the end, 11 - 3 = 8, and origin 1 from the current position, 8 + 1 = 9.
    EXPECT_EQ(8, f.Seek(-3, 2));
    EXPECT_EQ(9, f.Seek(1, 1));
    EXPECT_EQ(-1, f.Seek(-100, 0));
    EXPECT_EQ(-1, f.Seek(0, 3));
    EXPECT_EQ(11, f.Size());
    EXPECT_TRUE(f.Lock(0, 4));
    EXPECT_TRUE(f.Unlock(0, 4));
    EXPECT_EQ(1, f.Close());
}

TEST(SFile, TruncateRules) {
    TempDir dir;
    SFile f;
    ASSERT_TRUE(f.Open(dir.File("t").c_str(), SFile::CreateWrite));
    f.Write("0123456789", 10);

    f.Seek(4, 0);
    EXPECT_TRUE(f.Truncate(-1));  // at the current position
    EXPECT_EQ("0123", ReadAll(f));

    EXPECT_TRUE(f.Truncate(2));
    EXPECT_EQ(2, f.Size());
    EXPECT_EQ(2, f.Tell());  // the position moved there first

    EXPECT_TRUE(f.Truncate(0));
    EXPECT_EQ(0, f.Size());

    // The cut to 0 also left the position at 0, so these bytes start the file.
    f.Write("abc", 3);
    EXPECT_TRUE(TruncateFile(f.handle, 1));
    EXPECT_EQ("a", ReadAll(f));
    EXPECT_FALSE(TruncateFile(-1, 0));
    f.Close();
}

TEST(SFile, CloseTwiceAndClosedStreamFails) {
    TempDir dir;
    SFile f;
    ASSERT_TRUE(f.Open(dir.File("c").c_str(), SFile::CreateWrite));
    EXPECT_EQ(1, f.Close());
    EXPECT_EQ(-1, f.handle);
    EXPECT_EQ(0, f.Close());
    char b[4];
    EXPECT_EQ(-1, f.Read(b, 4));
    EXPECT_EQ(-1, f.Write("x", 1));
    EXPECT_EQ(-1, f.Seek(0, 0));
    EXPECT_EQ(0, f.Truncate(0));
}

TEST(SFile, AppendOpenExistingAndRemove) {
    TempDir dir;
    std::string path = dir.File("log.txt");
    SFile f;
    EXPECT_FALSE(f.Open(path.c_str(), SFile::OpenRead));  // missing
    ASSERT_TRUE(f.Open(path.c_str(), SFile::OpenAppend));
    f.Write("one\n", 4);
    f.Close();
    ASSERT_TRUE(f.Open(path.c_str(), SFile::OpenAppend));
    f.Write("two\n", 4);
    f.Close();
    ASSERT_TRUE(f.Open(path.c_str(), SFile::OpenRead));
    EXPECT_EQ("one\ntwo\n", ReadAll(f));
    EXPECT_EQ(-1, f.Write("x", 1));  // opened for reading only
    f.Close();
    EXPECT_TRUE(RemoveFile(path.c_str()));
    EXPECT_FALSE(RemoveFile(path.c_str()));
    EXPECT_FALSE(f.Open(path.c_str(), SFile::OpenReadWrite));
}

TEST(SFile, OpenTempMakesUniqueEmptyFiles) {
    SFile a, b;
    char pathA[300], pathB[300];
    ASSERT_TRUE(a.OpenTemp("scr", pathA, sizeof pathA));
    ASSERT_TRUE(b.OpenTemp("scr", pathB, sizeof pathB));
    EXPECT_STRNE(pathA, pathB);
    // Either separator may end the directory part, and the prefix must begin the bare name.
    std::string nameA = pathA;
    std::string base = nameA.substr(nameA.find_last_of("/\\") + 1);
    EXPECT_EQ(0u, base.find("scr")) << pathA;
    EXPECT_EQ(0, a.Size());
    EXPECT_EQ(4, a.Write("abcd", 4));
    EXPECT_EQ(0, a.Seek(0, 0));
    EXPECT_EQ("abcd", ReadAll(a));
    // The refused call must leave pathB alone, since RemoveFile below still needs it.
    EXPECT_FALSE(a.OpenTemp("scr", pathB, sizeof pathB));  // already open
    // Four bytes hold "scr" and its terminator, with no room for a unique part.
    char tiny[4];
    SFile c;
    EXPECT_FALSE(c.OpenTemp("scr", tiny, sizeof tiny));  // the name does not fit
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(1, a.Close());
    EXPECT_EQ(1, b.Close());
    EXPECT_TRUE(RemoveFile(pathA));
    EXPECT_TRUE(RemoveFile(pathB));
    SFile gone;
    EXPECT_FALSE(gone.Open(pathA, SFile::OpenRead));
}
