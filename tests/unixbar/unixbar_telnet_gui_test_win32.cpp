// The UnixBar in the Telnet window against the real telnetd: a word
// selected with the mouse, the ls button pressed, its dialog executed, and
// the line with Enter reaching the shell, whose answer shows on the screen.
// Pictures of the window with the bar at the right and at the top.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "app/telnet/telnet_ids.h"
#include "app/telnet/telnet_window_win32.h"
#include "app/unixbar/unix_btn_win32.h"
#include "app/unixbar/unixbar_ids.h"
#include "app/unixbar/unixbar_store_win32.h"
#include "lib/settings/program_options.h"
#include "lib/settings/settings.h"
#include "tests/net/net_test_support.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/telnet/telnet_gui_support_win32.h"

namespace {

UnixBtn* FindButton(ToolBarGroup& bar, const char* name) {
    for (int i = 0; i < bar.Count(); i++)
        if (UnixBtn* b = dynamic_cast<UnixBtn*>(bar.ChildAt(i)))
            if (strcmp(b->Text(), name) == 0) return b;
    return nullptr;
}

// The real mouse at screen points: a double click selects the word there.
void DoubleClick(POINT p) {
    auto at = [](POINT p, DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = (p.x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
        in.mi.dy = (p.y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
        SendInput(1, &in, sizeof in);
    };
    at(p, 0);
    PumpFor(60);
    for (int i = 0; i < 2; i++) {
        at(p, MOUSEEVENTF_LEFTDOWN);
        PumpFor(20);
        at(p, MOUSEEVENTF_LEFTUP);
        PumpFor(20);
    }
    PumpFor(100);
}

// The row of the screen that is exactly the text, -1 when none is.
int RowOf(Terminal& t, const std::string& text) {
    for (int r = 0; r < t.height; r++)
        if (Row(t, r) == text) return r;
    return -1;
}

class UnixBarTelnetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
        oldIni = DefaultUnixBarStore().File();
        DefaultUnixBarStore().SetFile(dir.File("Zavirev.ini").c_str());
        DeleteSection("UNIX\\ls");
        oldPosition = unixbarOption.value;
        unixbarOption.value = 1;
    }
    void TearDown() override {
        if (TelnetPort() == 0) return;
        if (window && IsWindow(window)) DestroyWindow(window);
        PumpFor(50);
        DeleteSection("UNIX\\ls");
        unixbarOption.value = oldPosition;
        unixbarOption.Save();
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, DefaultUnixBarStore().File());
        DefaultUnixBarStore().SetFile(oldIni.c_str());
    }

    TempDir dir;
    std::string oldIni;
    int oldPosition = 1;
    HWND window = nullptr;
};

TEST_F(UnixBarTelnetTest, TheLsButtonListsTheSelectedDirectoryInTheShell) {
    Telnet* t = Telnet::OpenSession(AccountSite("localhost"));
    ASSERT_TRUE(t);
    window = t->Handle();
    Terminal& term = t->Session().terminal;
    ASSERT_TRUE(PumpUntil([&] { return t->Session().State() == TelnetSession::Online && PromptShown(term); }, 30000))
        << ScreenText(term);

    // A directory "src" with a file in it, and the word on the screen.
    Type(*t, "clear; rm -rf src; mkdir src; touch src/zv_bar_marker; echo src\r");
    ASSERT_TRUE(PumpUntil([&] { return RowOf(term, "src") >= 0 && PromptShown(term); })) << ScreenText(term);
    int row = RowOf(term, "src");
    POINT p{(1 - term.firstVisibleColumn) * term.cellWidth + term.cellWidth / 2,
            (row - term.firstVisibleRow) * term.cellHeight + term.cellHeight / 2};
    ClientToScreen(t->View().Handle(), &p);
    DoubleClick(p);
    ASSERT_EQ(std::string(term.GetSelectionText()), "src");

    // The ls button at the right: its dialog shows the line, Execute types it.
    ASSERT_EQ(t->UnixbarPosition(), 1);
    UnixBtn* ls = FindButton(t->UnixBar(), "ls");
    ASSERT_TRUE(ls);
    std::string preview;
    DialogDriver driver;
    driver.Then("ls: list files", [&](HWND d) {
        char text[256] = "";
        GetDlgItemTextA(d, IDC_UNIX_PREVIEW, text, sizeof text);
        preview = text;
        Press(d, IDOK);
    }).Start();
    ls->Clicked();
    ASSERT_TRUE(driver.Finish());
    EXPECT_EQ(preview, "ls -bF src ");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "zv_bar_marker") && PromptShown(term); }))
        << ScreenText(term);
    EXPECT_TRUE(ScreenHas(term, "$ ls -bF src")) << ScreenText(term);

    // Pictures of the window with the bar at the right and at the top.
    t->Command(IDM_UNIXBAR_RIGHT);  // hide, then back to the right: laid out anew
    t->Command(IDM_UNIXBAR_RIGHT);
    PumpFor(400);
    ASSERT_TRUE(SaveScreenshot(window, "unixbar_telnet_right"));
    EXPECT_EQ(CheckScreenshot("unixbar_telnet_right", window), "");
    RECT bar{ls->Bounds().left, ls->Bounds().top, ls->Bounds().right, ls->Bounds().bottom};
    RECT client;
    GetClientRect(window, &client);
    EXPECT_GT(bar.left, client.right / 2) << "the bar stands at the right";

    t->Command(IDM_UNIXBAR_TOP);
    PumpFor(400);
    ASSERT_EQ(t->UnixbarPosition(), 2);
    ls = FindButton(t->UnixBar(), "ls");
    ASSERT_TRUE(ls);
    UnixBtn* find = FindButton(t->UnixBar(), "find");
    ASSERT_TRUE(find);
    EXPECT_EQ(ls->Bounds().top, find->Bounds().top) << "one row at the top";
    EXPECT_LT(ls->Bounds().left, find->Bounds().left);
    ASSERT_TRUE(SaveScreenshot(window, "unixbar_telnet_top"));
    EXPECT_EQ(CheckScreenshot("unixbar_telnet_top", window), "");
    Type(*t, "rm -rf src\r");
    PumpFor(200);
}

}  // namespace
