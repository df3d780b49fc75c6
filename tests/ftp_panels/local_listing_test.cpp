// Local directories as rows, through the file layer: hidden and temporary
// files left out, "." and ".." never rows, capitals in lower case on
// Windows, lookups, and the root view.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "app/ftp_panels/local_listing.h"
#include "lib/base/file_system.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Rows(const EntryArray& a) {
    std::vector<std::string> out;
    for (const Entry& e : a) out.push_back(std::to_string(e.type) + " " + e.name.Text());
    std::sort(out.begin(), out.end());
    return out;
}

void Make(const std::string& path, const std::string& bytes, unsigned flags = 0) {
    zfile::Handle h = zfile::Open(zfile::Path(path), zfile::kCreateNew, flags);
    ASSERT_NE(h, zfile::kNoHandle) << path;
    ASSERT_TRUE(zfile::Write(h, bytes.data(), bytes.size()));
    zfile::Close(h);
}

}  // namespace

TEST(LocalListing, RowsOfADirectory) {
    TempDir dir;
    fs::create_directories(dir.File("Sub"));
    Make(dir.File("README.TXT"), "12345");
    Make(dir.File("Long Name.txt"), "x");
    Make(dir.File("Mixed.Txt"), "");
#ifdef _WIN32
    Make(dir.File("hidden.txt"), "h", zfile::kHidden);
    Make(dir.File("scratch.tmp"), "t", zfile::kTemporary);
    std::vector<std::string> expected = {"3 Sub", "4 Long Name.txt", "4 Mixed.Txt", "4 readme.txt"};
    // Wine's file systems keep the hidden attribute but not the temporary one.
    zfile::Info info;
    ASSERT_TRUE(zfile::GetInfo(zfile::Path(dir.File("scratch.tmp")), &info));
    if (!(info.attributes & zfile::kAttrTemporary)) expected.push_back("4 scratch.tmp");
#else
    Make(dir.File(".hidden"), "h");  // a leading dot hides a file here
    std::vector<std::string> expected = {"3 Sub", "4 Long Name.txt", "4 Mixed.Txt", "4 README.TXT"};
#endif
    EntryArray rows;
    EXPECT_EQ(ReadLocalDir(dir.Path().c_str(), rows), int(expected.size()));
    EXPECT_EQ(Rows(rows), expected);
    for (const Entry& e : rows)
        if (e.type == E_FILE && strcmp(e.name.Text(), "Long Name.txt") == 0) EXPECT_EQ(e.size, 1);

    EntryArray none;
    EXPECT_EQ(ReadLocalDir(dir.File("missing").c_str(), none), -1);
    EXPECT_EQ(none.Count(), 0);
    EntryArray empty;
    EXPECT_EQ(ReadLocalDir(dir.File("Sub").c_str(), empty), 0);
}

TEST(LocalListing, Lookups) {
    TempDir dir;
    Make(dir.File("a.bin"), std::string(70000, 'a'));
    Entry file = LookupLocal(dir.File("a.bin").c_str());
    EXPECT_EQ(file.type, E_FILE);
    EXPECT_STREQ(file.name.Text(), "a.bin");
    EXPECT_EQ(file.size, 70000);
    EXPECT_NE(file.time, 0u);
    Entry folder = LookupLocal(dir.Path().c_str());
    EXPECT_EQ(folder.type, E_DIR);
    Entry missing = LookupLocal(dir.File("nothing").c_str());
    EXPECT_EQ(missing.type, E_NONE);
    EXPECT_STREQ(missing.name.Text(), "");
}

// The root view: the desktop first, then only drives that exist, fixed
// ones with their free space.
TEST(LocalListing, RootView) {
    EntryArray rows;
    ReadLocalRoot(rows);
    ASSERT_GE(rows.Count(), 2);
    EXPECT_EQ(rows[0].type, E_DESKTOP);
    bool fixed = false;
    for (int i = 1; i < rows.Count(); i++) {
        EXPECT_TRUE(IsDriveType(rows[i].type)) << rows[i].name.Text();
        if (rows[i].type == E_FIXED) {
            fixed = true;
            EXPECT_GE(rows[i].size, 0) << rows[i].name.Text();
        }
    }
    EXPECT_TRUE(fixed);
#ifdef _WIN32
    EXPECT_STREQ(rows[1].name.Text(), "C:\\");
#else
    EXPECT_STREQ(rows[1].name.Text(), "/");
#endif
}
