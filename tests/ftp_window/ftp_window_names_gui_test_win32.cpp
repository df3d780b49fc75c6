// The FTP window under Wine: names outside ASCII in the remote panel, read
// back through the list view's wide call.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/ftp_window/ftp_window_gui_support_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

// Names outside ASCII on a UTF-8 server (pyftpdlib) reach the remote panel
// as they were written: read back through the list view's wide call and
// compared as UTF-16.
TEST(FtpWindowGui, RemotePanelShowsNamesAsWritten) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    std::string dir = "names-" + Unique();
    fs::path served = fs::u8path(server->root) / "work" / dir;
    const std::vector<std::string> names = {"café-naïve.txt", "日本語.txt", "папка", "\xF0\x9F\x98\x80 smile.txt",
                                            "e\xCC\x81te\xCC\x81 combining.txt"};
    fs::create_directories(served / fs::u8path("папка"));
    // Made through the wide calls: the narrow ones would pass the names
    // through the ANSI code page.
    auto make = [](const fs::path& p) {
        std::FILE* f = _wfopen(p.wstring().c_str(), L"wb");
        if (f) std::fclose(f);
        return f != nullptr;
    };
    for (const std::string& n : names)
        if (n != "папка") ASSERT_TRUE(make(served / fs::u8path(n))) << n;
    ASSERT_TRUE(make(served / fs::u8path("папка") / fs::u8path("файл.txt")));
    TempDir local;
    OpenedWindow w(MakeSite(server->port, ("/work/" + dir).c_str(), local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE);
    std::vector<std::wstring> shown;
    for (int i = 0; i < Count(remote); i++) {
        wchar_t buf[260] = L"";
        LVITEMW item = {};
        item.pszText = buf;
        item.cchTextMax = 260;
        SendMessageW(remote, LVM_GETITEMTEXTW, i, LPARAM(&item));
        shown.push_back(buf);
    }
    std::string seen;
    for (const std::wstring& t : shown) seen += " [" + fs::path(t).u8string() + "]";
    for (const std::string& n : names)
        EXPECT_NE(std::find(shown.begin(), shown.end(), fs::u8path(n).wstring()), shown.end()) << n << " among" << seen;
    HWND window = w.Handle();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 300);
    ASSERT_TRUE(SaveScreenshot(window, "ftp_unicode_names"));
    EXPECT_EQ(CheckScreenshot("ftp_unicode_names", window), "");
    std::error_code ec;
    fs::remove_all(served, ec);
}
