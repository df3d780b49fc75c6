// UnzipArchive with the real Dunzip32.dll beside the test program: the
// record as the window fills it, progress arriving as WM_FTP_UNZIP, and the
// messages for a missing component and a failing archive.
#include <windows.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>
#include <string>
#include <vector>
#include "app/ftp_window/unzip_archive_win32.h"
#include "tests/support/temp_dir.h"

namespace {

// Calls UnzipArchiveWith with real DLLs and collects what comes back by two routes: Proc stores
// WM_FTP_UNZIP notices in progress, and Record stores error texts in messages. Both vectors are
// shared by the tests, so a test clears the ones it reads before making its call. Window()
// supplies the single window that receives the notices.
std::vector<std::pair<int, std::string>> progress;
std::vector<std::string> messages;

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_FTP_UNZIP) {
        // The text is copied into a std::string at once, so the pointer in lp need not stay valid
        // after the handler returns.
        progress.push_back({int(wp), reinterpret_cast<const char*>(lp)});
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HWND Window() {
    // The static runs the lambda once, so the class is registered only once; registering the same
    // name again would fail. HWND_MESSAGE makes a message-only window, which is never shown.
    static HWND w = [] {
        WNDCLASSA c = {};
        c.lpfnWndProc = Proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "ZvUnzipTarget";
        RegisterClassA(&c);
        return CreateWindowA("ZvUnzipTarget", "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
    }();
    return w;
}

void Record(HWND, const char* text) { messages.push_back(text); }

// With ZV_UNZIP_ARCHIVES set to /build/zips, the name a.zip becomes Z:\build\zips\a.zip; a value
// that starts with a drive letter only has its slashes turned.
std::string Archive(const char* name) {
    std::string p = std::string(getenv("ZV_UNZIP_ARCHIVES") ? getenv("ZV_UNZIP_ARCHIVES") : "") + "/" + name;
    for (char& c : p)
        if (c == '/') c = '\\';
    if (p.size() > 1 && p[0] == '\\') p = "Z:" + p;  // the build tree as Wine sees it
    return p;
}

TEST(UnzipArchive, UnpacksWithProgress) {
    ASSERT_NE(Window(), nullptr);
    TempDir tmp;
    std::string dest = tmp.File("data");
    progress.clear();
    messages.clear();
    std::string archive = Archive("zip_deflated.zip");
    // Stops with the path in the output if the archive is not there, before that can look like an
    // unpacking failure.
    ASSERT_TRUE(std::filesystem::exists(archive)) << archive;
    EXPECT_EQ(UnzipArchiveWith(Window(), "Dunzip32.dll", archive.c_str(), dest.c_str(), Record), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(std::filesystem::exists(tmp.File("data\\sub\\deep\\seq.txt")));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, 100);
    // Percentages may repeat but not fall.
    for (size_t i = 1; i < progress.size(); i++) EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_FALSE(progress.front().second.empty());
}

TEST(UnzipArchive, MissingComponentAndFailingArchive) {
    TempDir tmp;
    messages.clear();
    std::string dest = tmp.File("out");
    EXPECT_EQ(UnzipArchiveWith(Window(), "NoSuchUnzip.dll", "a.zip", dest.c_str(), Record), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't load library NoSuchUnzip.dll");
    // A DLL without the entry point.
    messages.clear();
    // version.dll is a Windows library that loads, which takes the call past the first check to
    // the search for the function.
    EXPECT_EQ(UnzipArchiveWith(Window(), "version.dll", "a.zip", dest.c_str(), Record), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't find \"dunzip\" function in version.dll");
    messages.clear();
    std::string missing = tmp.File("missing.zip");
    EXPECT_EQ(UnzipArchiveWith(Window(), "Dunzip32.dll", missing.c_str(), dest.c_str(), Record), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't unzip file \"" + missing + "\":\n  File not found");
}

}  // namespace
