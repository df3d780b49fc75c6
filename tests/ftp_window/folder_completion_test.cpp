// The local path box's folder completions: the folder's subfolders, files
// left out, each as the folder was typed followed by its name.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/ftp_window/folder_completion.h"
#include "lib/base/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FolderCompletion, SubfoldersOnlySortedWithTheFolderAsTyped) {
    TempDir dir;
    std::string root = dir.Path();
    char sep = root.find('\\') != std::string::npos ? '\\' : '/';
    std::string folder = root + sep;
    for (const char* n : {"Documents", "Downloads", "caf\xc3\xa9"})
        ASSERT_TRUE(zfile::MakeDirectory(zfile::Utf8Path(folder + n), false)) << n;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(folder + "Dfile.txt"), zfile::kCreateAlways);
    ASSERT_NE(zfile::kNoHandle, h);
    zfile::Close(h);
    EXPECT_EQ((std::vector<std::string>{folder + "Documents", folder + "Downloads", folder + "caf\xc3\xa9"}),
              FolderCompletions(folder));
    EXPECT_TRUE(FolderCompletions(root).empty()) << "a folder is given with its separator";
    EXPECT_TRUE(FolderCompletions(folder + "missing" + sep).empty());
    EXPECT_TRUE(FolderCompletions("").empty());
}

}  // namespace
