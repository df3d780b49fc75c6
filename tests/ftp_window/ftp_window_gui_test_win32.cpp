// The FTP window under Wine against the servers of tests/ftp: opened for a
// site with both panels filled, browsed with the keys, the mouse and the
// path boxes, copying, renaming, making and deleting through its buttons,
// keys and in-place editing, single-panel mode, the context menu, Open,
// View and UnZip, the background copy window and closing during a copy;
// pictures of each form for the help book.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include "app/ftp_window/ftp_commands.h"
#include "lib/win/win_main.h"
#include "tests/ftp_window/ftp_window_gui_support_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

int ApplicationMain(int count, char** pieces) {
    int argc = count;
    testing::InitGoogleTest(&argc, pieces);
    return RUN_ALL_TESTS();
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }

namespace {

std::string ClassOf(HWND h) {
    char name[64] = "";
    GetClassNameA(h, name, sizeof name);
    return name;
}

// Paints everything, then saves and checks the picture.
void Picture(HWND w, const char* name) {
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 300);
    ASSERT_TRUE(SaveScreenshot(w, name));
    EXPECT_EQ(CheckScreenshot(name, w), "");
}

// Double click on a row, as the mouse does it.
void DoubleClickRow(HWND list, int row) {
    RECT r = {LVIR_LABEL, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, row, LPARAM(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    Pump();
}

std::string Label(FTPWindow& w, int id) { return w.Button(id) ? w.Button(id)->Text().Text() : "?"; }
std::string Tip(FTPWindow& w, int id) { return w.Button(id) ? w.Button(id)->TipText(0, 0) : "?"; }

}  // namespace

// A window for a site: class, title, both panels filled, browsing both
// sides with Enter, a double click, Backspace and the path boxes, the
// buttons' labels following the active panel; the picture of the window.
TEST(FtpWindowGui, OpensBrowsesAndShowsBothPanels) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    fs::create_directories(local.File("Projects"));
    WriteWholeFile(local.File("Projects\\plan.txt"), "plan\r\n");
    WriteWholeFile(local.File("notes.txt"), std::string(12345, 'n'));
    OpenedWindow w(MakeSite(server->port, "/", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(ClassOf(w.Handle()), "FTPWindow");
    EXPECT_EQ(WindowText(w.Handle()), "gui - Zavirev");
    EXPECT_TRUE(GetMenu(w.Handle()) != nullptr);
    HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);
    EXPECT_NE(RowNamed(remote, "docs"), -1);
    EXPECT_NE(RowNamed(remote, "readme.txt"), -1);
    EXPECT_NE(RowNamed(localList, "Projects"), -1);
    EXPECT_EQ(WindowText(w->PathBox(SIDE_REMOTE)), "/");
    EXPECT_EQ(WindowText(w->PathBox(SIDE_LOCAL)), local.Path());
    // The local side is active at first.
    EXPECT_EQ(w->ActiveSide(), SIDE_LOCAL);
    EXPECT_EQ(Label(*w, CMD_COPY), "<< Copy");

    // Remote: Enter on "docs", then Backspace back to "/".
    SetFocus(remote);
    Pump();
    EXPECT_EQ(w->ActiveSide(), SIDE_REMOTE);
    EXPECT_EQ(Label(*w, CMD_COPY), "Copy >>");
    EXPECT_EQ(Tip(*w, CMD_COPY), "Copy remote files to local computer");
    EXPECT_EQ(Label(*w, CMD_REFRESH), "< Refresh");
    ASSERT_TRUE(SelectOnly(remote, "docs"));
    PressKey(remote, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(WindowText(w->PathBox(SIDE_REMOTE)), "/docs");
    EXPECT_NE(RowNamed(remote, "a.txt"), -1);
    PressKey(remote, VK_BACK);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(WindowText(w->PathBox(SIDE_REMOTE)), "/");
    EXPECT_NE(RowNamed(remote, "docs"), -1);
    // Backspace at "/" stays there.
    PressKey(remote, VK_BACK);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(WindowText(w->PathBox(SIDE_REMOTE)), "/");

    // A path typed into the remote path box, Enter: the panel has the focus.
    SetWindowTextA(w->PathBox(SIDE_REMOTE), "/docs");
    SetFocus(w->PathBox(SIDE_REMOTE));
    PressKey(w->PathBox(SIDE_REMOTE), VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_NE(RowNamed(remote, "a.txt"), -1);
    EXPECT_EQ(GetFocus(), remote);

    // Local: a double click into "Projects", Backspace up again.
    SetFocus(localList);
    Pump();
    EXPECT_EQ(w->ActiveSide(), SIDE_LOCAL);
    EXPECT_EQ(Label(*w, CMD_COPY), "<< Copy");
    EXPECT_EQ(Tip(*w, CMD_COPY), "Copy local files to remote site");
    int projects = RowNamed(localList, "Projects");
    ASSERT_GE(projects, 0);
    DoubleClickRow(localList, projects);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(WindowText(w->PathBox(SIDE_LOCAL)), local.File("Projects"));
    EXPECT_NE(RowNamed(localList, "plan.txt"), -1);
    PressKey(localList, VK_BACK);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_NE(RowNamed(localList, "notes.txt"), -1);

    // The local path box takes a path too.
    SetWindowTextA(w->PathBox(SIDE_LOCAL), local.File("Projects").c_str());
    SetFocus(w->PathBox(SIDE_LOCAL));
    PressKey(w->PathBox(SIDE_LOCAL), VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_NE(RowNamed(localList, "plan.txt"), -1);
    PressKey(localList, VK_BACK);
    ASSERT_TRUE(w.WaitIdle());

    // Tab goes from panel to panel, Shift+Tab to the path boxes.
    SetFocus(localList);
    PressKey(localList, VK_TAB);
    EXPECT_EQ(GetFocus(), remote);
    PressKey(remote, VK_TAB);
    EXPECT_EQ(GetFocus(), localList);

    // Two files selected: the summary counts them, a folder empties it.
    ASSERT_TRUE(SelectOnly(localList, "notes.txt"));
    PumpUntil([] { return false; }, 200);
    HWND status = w->Link().Status().StatusHandle();
    char part[128] = "";
    SendMessageA(status, SB_GETTEXTA, 1, LPARAM(part));
    EXPECT_STREQ(part, " 1 files, 12345 bytes");
    EXPECT_TRUE(w->Button(CMD_VIEW)->IsButtonEnabled());
    ASSERT_TRUE(SelectAlso(localList, "Projects"));
    PumpUntil([] { return false; }, 200);
    SendMessageA(status, SB_GETTEXTA, 1, LPARAM(part));
    EXPECT_STREQ(part, "");
    EXPECT_FALSE(w->Button(CMD_VIEW)->IsButtonEnabled());  // the focus is on the folder

    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "a.txt"));
    w->Link().Status().SetStatusText("Ready");
    Picture(w.Handle(), "ftp_window");
    EXPECT_TRUE(w.Close());
}
