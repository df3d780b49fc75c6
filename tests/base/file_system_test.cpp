// The file layer in both builds: natively on POSIX, under Wine on Win32.
// Where the systems differ (hidden and temporary attributes, long paths),
// each build checks its own side.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "lib/base/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace zfile;

std::string ReadWhole(const std::string& path) {
    Handle h = Open(path, kRead);
    if (h == kNoHandle) return "<missing>";
    std::string s;
    char buf[4096];
    int64_t n;
    while ((n = Read(h, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    Close(h);
    return s;
}

void WriteWhole(const std::string& path, const std::string& data) {
    Handle h = Open(path, kCreateAlways);
    ASSERT_NE(h, kNoHandle) << path;
    ASSERT_TRUE(Write(h, data.data(), data.size()));
    ASSERT_TRUE(Close(h));
}

#ifdef _WIN32
const char kSep = '\\';
#else
const char kSep = '/';
#endif

TEST(FileSystem, ErrorsUseTheWin32Numbers) {
    TempDir dir;
    EXPECT_EQ(Open(dir.File("missing"), kRead), kNoHandle);
    EXPECT_EQ(LastError(), uint32_t(kErrFileNotFound));
    WriteWhole(dir.File("a"), "one");
    EXPECT_EQ(Open(dir.File("a"), kCreateNew), kNoHandle);
    EXPECT_EQ(LastError(), uint32_t(kErrFileExists));
    EXPECT_EQ(ReadWhole(dir.File("a")), "one");  // create-new left it alone
    EXPECT_EQ(Open(dir.Path(), kRead), kNoHandle);  // a directory is no file
    EXPECT_EQ(LastError(), uint32_t(kErrAccessDenied));
    EXPECT_FALSE(MakeDirectory(dir.File("a"), true));  // a file is in the way
#ifndef _WIN32
    // Windows starts no write-back of its own, so only here a bad handle shows.
    EXPECT_FALSE(StartWriteBack(kNoHandle, 0, 1));
    EXPECT_EQ(LastError(), uint32_t(kErrInvalidHandle));
#endif
}

TEST(FileSystem, RenameWithAndWithoutReplace) {
    TempDir dir;
    std::string from = dir.File("from"), to = dir.File("to");
    WriteWhole(from, "new");
    WriteWhole(to, "old");
    EXPECT_FALSE(Rename(from, to, false));
    EXPECT_EQ(LastError(), uint32_t(kErrFileExists));
    EXPECT_EQ(ReadWhole(to), "old");
    EXPECT_EQ(ReadWhole(from), "new");
    EXPECT_TRUE(Rename(from, to, true));
    EXPECT_EQ(ReadWhole(to), "new");
    EXPECT_FALSE(Exists(from));
    std::string third = dir.File("third");
    EXPECT_TRUE(Rename(to, third, false));  // no replace, nothing in the way
    EXPECT_EQ(ReadWhole(third), "new");
}

// A lock taken on a handle opened for reading keeps a writer's handle out
// of the range until it is released (the old POSIX lock refused a read
// handle outright).
TEST(FileSystem, LockOnAReadHandleKeepsWritersOut) {
    TempDir dir;
    std::string path = dir.File("locked");
    WriteWhole(path, "0123456789");
    Handle reader = Open(path, kRead);
    Handle writer = Open(path, kReadWrite);
    ASSERT_NE(reader, kNoHandle);
    ASSERT_NE(writer, kNoHandle);
    EXPECT_TRUE(Lock(reader, 0, 4));
    EXPECT_FALSE(Lock(writer, 2, 4));
    EXPECT_EQ(LastError(), uint32_t(kErrLockViolation));
    EXPECT_TRUE(Lock(writer, 4, 4));  // outside the reader's range
    EXPECT_TRUE(Unlock(reader, 0, 4));
    EXPECT_TRUE(Lock(writer, 0, 4));
    EXPECT_TRUE(Unlock(writer, 0, 4));
    EXPECT_TRUE(Unlock(writer, 4, 4));
    Close(reader);
    Close(writer);
}

// Offsets and sizes beyond 4 GiB, on a sparse file that costs no disk.
TEST(FileSystem, OffsetsBeyondFourGigabytes) {
    TempDir dir;
    std::string path = dir.File("sparse");
    Handle h = Open(path, kCreateNew);
    ASSERT_NE(h, kNoHandle);
    const int64_t at = (int64_t(5) << 30) + 7;
    EXPECT_EQ(Seek(h, at, 0), at);
    ASSERT_TRUE(Write(h, "tail", 4));
    EXPECT_EQ(Size(h), at + 4);
    EXPECT_EQ(Seek(h, 0, 1), at + 4);
    EXPECT_EQ(Seek(h, -4, 2), at);
    char buf[4] = {};
    ASSERT_TRUE(ReadAt(h, uint64_t(at), buf, 4));
    EXPECT_EQ(std::string(buf, 4), "tail");
    EXPECT_FALSE(ReadAt(h, uint64_t(at) + 2, buf, 4));  // runs past the end
    EXPECT_TRUE(Lock(h, uint64_t(at), 4));  // a lock past 4 GiB
    EXPECT_TRUE(Unlock(h, uint64_t(at), 4));
    // Write-back started past 4 GiB and then waited for leaves the data.
    EXPECT_TRUE(StartWriteBack(h, uint64_t(at), 4));
    EXPECT_TRUE(Flush(h));
    ASSERT_TRUE(ReadAt(h, uint64_t(at), buf, 4));
    EXPECT_EQ(std::string(buf, 4), "tail");
    ASSERT_TRUE(Close(h));
    Info info;
    ASSERT_TRUE(GetInfo(path, &info));
    EXPECT_EQ(info.size, uint64_t(at + 4));
    EXPECT_TRUE(Remove(path));
}

TEST(FileSystem, ListingWithAttributesSizesAndTimes) {
    TempDir dir;
    WriteWhole(dir.File("file.txt"), "12345");
    ASSERT_TRUE(MakeDirectory(dir.File("sub"), false));
    EXPECT_FALSE(MakeDirectory(dir.File("sub"), false));
    EXPECT_TRUE(MakeDirectory(dir.File("sub"), true));
    Handle h = Open(dir.File(".hidden"), kCreateNew, kHidden);
    ASSERT_NE(h, kNoHandle);
    Close(h);
    // A fixed modification time, set on a file and on a directory.
    Times t;
    t.modified = FromUnix(1500000000, 0);
    h = Open(dir.File("file.txt"), kReadWrite);
    ASSERT_TRUE(SetTimes(h, t));
    Times back;
    ASSERT_TRUE(GetTimes(h, &back));
    EXPECT_EQ(back.modified, t.modified);
    Close(h);
    Times dirTime;
    dirTime.modified = FromUnix(1400000000, 500000000);
    ASSERT_TRUE(SetPathTimes(dir.File("sub"), dirTime));

    std::vector<Entry> entries;
    ASSERT_TRUE(ListDirectory(dir.Path(), &entries));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, ".hidden");
    EXPECT_TRUE(entries[0].info.attributes & kAttrHidden);
    EXPECT_EQ(entries[1].name, "file.txt");
    EXPECT_EQ(entries[1].info.size, 5u);
    EXPECT_FALSE(entries[1].info.attributes & kAttrDirectory);
    EXPECT_EQ(entries[1].info.times.modified, t.modified);
    EXPECT_EQ(ToUnixSeconds(entries[1].info.times.modified), 1500000000);
    EXPECT_EQ(entries[2].name, "sub");
    EXPECT_TRUE(entries[2].info.attributes & kAttrDirectory);
    EXPECT_EQ(entries[2].info.times.modified, dirTime.modified);
    EXPECT_TRUE(IsDirectory(dir.File("sub")));
    EXPECT_FALSE(IsDirectory(dir.File("file.txt")));
    EXPECT_FALSE(ListDirectory(dir.File("nowhere"), &entries));
    EXPECT_TRUE(RemoveEmptyDirectory(dir.File("sub")));
}

TEST(FileSystem, TemporaryFiles) {
    TempDir dir;
    std::string path;
    Handle h = CreateTemporary(dir.Path(), "zv", &path);
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(path.compare(0, dir.Path().size() + 3, dir.Path() + kSep + "zv"), 0) << path;
    ASSERT_TRUE(Write(h, "x", 1));
    Close(h);
    Info info;
    ASSERT_TRUE(GetInfo(path, &info));
    std::string second;
    h = CreateTemporary(dir.Path(), "zv", &second);
    ASSERT_NE(h, kNoHandle);
    Close(h);
    EXPECT_NE(second, path);

    // The name beside a download's target stays in its directory, is hidden
    // by its first character, and fits the name limit even when the
    // target's own name nearly fills it.
    for (size_t length : {size_t(8), size_t(200), size_t(250), kMaxName}) {
        std::string target = dir.File(std::string(length, 'n'));
        std::string temp = TemporaryBeside(target);
        size_t slash = temp.rfind(kSep);
        ASSERT_NE(slash, std::string::npos);
        EXPECT_EQ(temp.substr(0, slash), dir.Path());
        std::string name = temp.substr(slash + 1);
        EXPECT_LE(name.size(), kMaxName) << length;
        EXPECT_EQ(name[0], kSep == '/' ? '.' : '~');
        h = Open(temp, kCreateNew);
        EXPECT_NE(h, kNoHandle) << length;
        if (h != kNoHandle) Close(h);
        EXPECT_TRUE(Rename(temp, target, false)) << length;
        EXPECT_TRUE(Remove(target));
    }
    EXPECT_NE(TemporaryBeside("plain"), TemporaryBeside("plain"));
}

// Paths far past the 260 characters of the old calls, with names in UTF-8.
TEST(FileSystem, LongPathsAndUtf8Names) {
    TempDir dir;
    std::string path = dir.Path();
    std::vector<std::string> made;
    for (int i = 0; i < 6; i++) {
        path += kSep + std::string(60, char('a' + i));
        ASSERT_TRUE(MakeDirectory(path, false)) << path.size();
        made.push_back(path);
    }
    ASSERT_GT(path.size(), 360u);
    std::string file = path + kSep + "f\xc3\xa9\xe2\x82\xac.txt";  // "fé€.txt"
    Handle h = Open(Utf8Path(file), kCreateNew);
    ASSERT_NE(h, kNoHandle) << LastError();
    ASSERT_TRUE(Write(h, "long", 4));
    Close(h);
    std::vector<Entry> entries;
    ASSERT_TRUE(ListDirectory(Utf8Path(path), &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "f\xc3\xa9\xe2\x82\xac.txt");
    EXPECT_EQ(entries[0].info.size, 4u);
    std::string renamed = path + kSep + "g.txt";
    EXPECT_TRUE(Rename(Utf8Path(file), Utf8Path(renamed), false));
    EXPECT_TRUE(Exists(renamed));
    uint64_t available = 0, total = 0;
    EXPECT_TRUE(FreeSpace(path, &available, &total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    EXPECT_TRUE(Remove(renamed));
    for (auto it = made.rbegin(); it != made.rend(); ++it) EXPECT_TRUE(RemoveEmptyDirectory(*it)) << *it;
}

TEST(FileSystem, Drives) {
    std::vector<std::string> drives = Drives();
    ASSERT_FALSE(drives.empty());
#ifdef _WIN32
    EXPECT_NE(std::find(drives.begin(), drives.end(), "C:\\"), drives.end());
    for (const std::string& d : drives) {
        Info info;
        if (GetInfo(d, &info)) EXPECT_TRUE(info.attributes & kAttrDirectory) << d;  // a CD drive may be empty
    }
#else
    EXPECT_EQ(drives, std::vector<std::string>{"/"});
#endif
}

}  // namespace
