// What the Windows side of the file layer leaves on the disk, read back with
// the system's own calls.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "lib/base/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

bool RunningUnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// Temporary files are hidden and temporary, so that the panels and Explorer
// leave them out. Wine keeps the hidden attribute but not the temporary one.
TEST(FileSystemWin32, TemporaryFilesAreHiddenAndTemporary) {
    TempDir dir;
    std::string path;
    zfile::Handle h = zfile::CreateTemporary(dir.Path(), "zv", &path);
    ASSERT_NE(h, zfile::kNoHandle);
    zfile::Close(h);
    DWORD a = GetFileAttributesA(path.c_str());
    ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN);
    if (!RunningUnderWine()) EXPECT_TRUE(a & FILE_ATTRIBUTE_TEMPORARY);

    h = zfile::Open(dir.File("plain"), zfile::kCreateNew);
    ASSERT_NE(h, zfile::kNoHandle);
    zfile::Close(h);
    EXPECT_FALSE(GetFileAttributesA(dir.File("plain").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// A path past MAX_PATH reaches the file only in the "\\?\" form: the layer
// makes it, and the system's wide calls find the same file.
TEST(FileSystemWin32, LongPathsAreTheSystemsOwn) {
    TempDir dir;
    std::string path = dir.Path();
    for (int i = 0; i < 5; i++) {
        path += "\\" + std::string(60, char('k' + i));
        ASSERT_TRUE(zfile::MakeDirectory(path, false));
    }
    std::string file = path + "\\x.txt";
    ASSERT_GT(file.size(), size_t(MAX_PATH));
    zfile::Handle h = zfile::Open(file, zfile::kCreateNew);
    ASSERT_NE(h, zfile::kNoHandle);
    zfile::Close(h);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);  // too long for the plain call
    std::wstring wide = L"\\\\?\\" + std::wstring(file.begin(), file.end());
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(zfile::Remove(file));
    for (int i = 4; i >= 0; i--) {
        EXPECT_TRUE(zfile::RemoveEmptyDirectory(path));
        path.resize(path.rfind('\\'));
    }
}

}  // namespace
