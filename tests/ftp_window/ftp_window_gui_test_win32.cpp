// The FTP window under Wine against the servers of tests/ftp: opened for a
// site with both panels filled, browsed with the keys, the mouse and the
// path boxes, copying, renaming, making and deleting through its buttons,
// keys and in-place editing, single-panel mode, the context menu, Open,
// View and UnZip, the background copy window and closing during a copy;
// pictures of each form for the help book.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>
#include <set>
#include <string>
#include <vector>
#include "app/ftp_window/ftp_commands.h"
#include "app/ftp_window/ftp_window_links_win32.h"
#include "lib/base/utf16_win32.h"
#include "lib/base/file_system.h"
#include "lib/settings/settings.h"
#include "lib/win/help_win32.h"
#include "lib/win/win_framework.h"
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
    // At any pixels per inch: whole labels, icons of the system's sizes.
    EXPECT_EQ(CheckTextsFit(w), "") << name;
    if (ClassOf(w) == "FTPWindow") EXPECT_EQ(CheckWindowIcons(w), "") << name;
}

// The saved picture shows something drawn in that row of the panel (its
// icon, its name), not the bare background.
void ExpectRowShown(HWND window, HWND list, int row, const char* name) {
    RECT r = {LVIR_BOUNDS, 0, 0, 0};
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, row, LPARAM(&r)));
    // The part of the row the list shows: at 150 % and 200 % its columns
    // may be wider than the panel.
    RECT client;
    GetClientRect(list, &client);
    IntersectRect(&r, &r, &client);
    EXPECT_EQ(CheckScreenshotShows(name, window, list, r), "") << "row " << row;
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
    // Connected in clear (the site is plain FTP): the title says so.
    EXPECT_EQ(WindowText(w.Handle()), "gui (not encrypted) - Zavirev");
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

    // A click on the Size column's header sorts by size (files after the
    // folders), a second one the other way round.
    WriteWholeFile(local.File("big.txt"), std::string(99999, 'b'));
    SetFocus(localList);
    PressKey(localList, VK_F5);
    ASSERT_TRUE(w.WaitIdle());
    auto fileOrder = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < Count(localList); i++)
            if (ItemText(localList, i) == "big.txt" || ItemText(localList, i) == "notes.txt")
                names.push_back(ItemText(localList, i));
        return names;
    };
    EXPECT_EQ(fileOrder(), (std::vector<std::string>{"big.txt", "notes.txt"}));
    HWND header = ListView_GetHeader(localList);
    RECT column;
    Header_GetItemRect(header, 1, &column);
    LPARAM at = MAKELPARAM((column.left + column.right) / 2, (column.top + column.bottom) / 2);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(fileOrder(), (std::vector<std::string>{"notes.txt", "big.txt"}));
    EXPECT_EQ(ItemText(localList, 1), "Projects");  // folders stay first

    // The Text and Binary choice sets the core's transfer mode.
    SendMessageA(GetDlgItem(w.Handle(), ID_TEXT_RADIO), BM_CLICK, 0, 0);
    EXPECT_EQ(w->Core().TextMode(), 1);
    EXPECT_EQ(SendMessageA(GetDlgItem(w.Handle(), ID_TEXT_RADIO), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(GetDlgItem(w.Handle(), ID_BINARY_RADIO), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(GetDlgItem(w.Handle(), ID_BINARY_RADIO), BM_CLICK, 0, 0);
    EXPECT_EQ(w->Core().TextMode(), 0);

    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "a.txt"));
    w->Link().Status().SetStatusText("Ready");
    Picture(w.Handle(), "ftp_window");
    // The rows' pictures at the screen's small-icon size, in both panels.
    for (HWND list : {remote, localList}) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(ListView_GetImageList(list, LVSIL_SMALL), &cx, &cy);
        EXPECT_EQ(MulDiv(16, ScreenPixelsPerInch(), 96), cx);
        EXPECT_EQ(cx, cy);
    }
    EXPECT_TRUE(w.Close());
}

// Moved to a monitor of another scale: the path boxes' font, the buttons,
// the rows' pictures and the icons follow, and moving back gives the sizes
// the window had.
TEST(FtpWindowGui, FollowsAMoveToAMonitorOfAnotherScale) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    OpenedWindow w(MakeSite(server->port, "/", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    // Small enough that the window at 150 % is on the test screen too.
    RECT opened;
    GetWindowRect(w.Handle(), &opened);
    SetWindowPos(w.Handle(), nullptr, 0, 0, 700, 440, SWP_NOZORDER);
    Pump();
    const int from = ScreenDpi, to = from == 96 ? 144 : 96;
    struct Sizes {
        int font, button, rowPicture;
    };
    auto measure = [&] {
        LOGFONTW f = {};
        GetObjectW((HFONT)SendMessageW(w->PathBox(SIDE_REMOTE), WM_GETFONT, 0, 0), sizeof f, &f);
        int cx = 0, cy = 0;
        ImageList_GetIconSize(ListView_GetImageList(w.List(SIDE_LOCAL), LVSIL_SMALL), &cx, &cy);
        return Sizes{int(f.lfHeight < 0 ? -f.lfHeight : f.lfHeight), w->Button(CMD_COPY)->Bounds().Height(), cx};
    };
    Sizes before = measure();
    SendDpiChanged(w.Handle(), from, to);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(to, ScreenDpi);
    Sizes after = measure();
    EXPECT_NEAR(after.font, MulDiv(before.font, to, from), 1);
    if (to > from) EXPECT_GT(after.button, before.button * 5 / 4);
    else EXPECT_LT(after.button, before.button * 4 / 5);
    EXPECT_EQ(MulDiv(16, to, 96), after.rowPicture);
    EXPECT_EQ(CheckWindowIcons(w.Handle(), to), "");
    EXPECT_EQ(CheckTextsFit(w.Handle()), "");
    ASSERT_TRUE(SaveScreenshot(w.Handle(), to == 144 ? "ftp_window_moved_to_150" : "ftp_window_moved_to_100"));

    SendDpiChanged(w.Handle(), to, from);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(from, ScreenDpi);
    Sizes back = measure();
    EXPECT_EQ(before.font, back.font);
    EXPECT_EQ(before.button, back.button);
    EXPECT_EQ(before.rowPicture, back.rowPicture);
    // The site's window keeps its place: the next tests' windows open there.
    SetWindowPos(w.Handle(), nullptr, opened.left, opened.top, opened.right - opened.left, opened.bottom - opened.top,
                 SWP_NOZORDER);
    EXPECT_TRUE(w.Close());
}

namespace {

// Every file below a directory with its bytes, by relative path.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).generic_string();
        files[rel] = e.is_directory() ? std::string("<dir>") : ReadWholeFile(e.path().string());
    }
    return files;
}

}  // namespace

// The Copy button downloads a tree and uploads one, byte for byte, on a
// Unix listing (vsftpd) and a DOS one (pyftpdlib in DOS form).
TEST(FtpWindowGui, CopyButtonCopiesTreesBothWays) {
    for (const char* name : {"vsftpd", "pyftpdlib-dos"}) {
        SCOPED_TRACE(name);
        const FtpTestServer* server = Server(name);
        if (!server) {
            ADD_FAILURE() << name << " is not there";
            continue;
        }
        TempDir local;
        std::string up = "up-" + Unique();
        fs::create_directories(local.File(up + "\\inner\\deeper"));
        WriteWholeFile(local.File(up + "\\top.bin"), std::string("\0\r\n\x1a\xff binary", 13));
        WriteWholeFile(local.File(up + "\\inner\\deeper\\leaf.txt"), std::string(70000, 'x') + "\r\nend\n");
        OpenedWindow w(MakeSite(server->port, "/", local.Path()));
        ASSERT_TRUE(w.Open());
        ASSERT_TRUE(w.WaitIdle());
        HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);

        // Download: "docs" with its file.
        SetFocus(remote);
        ASSERT_TRUE(SelectOnly(remote, "docs"));
        Pump();
        ASSERT_TRUE(w->Button(CMD_COPY)->IsButtonEnabled());
        w.MouseClick(CMD_COPY);
        ASSERT_TRUE(w.WaitIdle());
        EXPECT_EQ(Tree(local.File("docs")), Tree(JoinLocal(server->root, "docs")));
        EXPECT_NE(RowNamed(localList, "docs"), -1);

        // Upload: a tree into /work.
        SetWindowTextA(w->PathBox(SIDE_REMOTE), "/work");
        SetFocus(w->PathBox(SIDE_REMOTE));
        PressKey(w->PathBox(SIDE_REMOTE), VK_RETURN);
        ASSERT_TRUE(w.WaitIdle());
        SetFocus(localList);
        ASSERT_TRUE(SelectOnly(localList, up));
        Pump();
        EXPECT_EQ(Label(*w, CMD_COPY), "<< Copy");
        w.Click(CMD_COPY);
        ASSERT_TRUE(w.WaitIdle());
        std::string onServer = JoinLocal(JoinLocal(server->root, "work"), up);
        EXPECT_EQ(Tree(onServer), Tree(local.File(up)));
        EXPECT_NE(RowNamed(remote, up), -1);
        EXPECT_TRUE(w.Close());
        fs::remove_all(onServer);
    }
}

// F2, a new name and Enter rename a remote file; Mkdir's "Dir%d" row takes
// a typed name on both sides; Delete removes a local and a remote tree
// after its questions.
TEST(FtpWindowGui, RenameMkdirAndDeleteInPlace) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    std::string u = Unique();
    std::string work = JoinLocal(server->root, "work");
    std::string before = "ren-" + u + ".txt", after = "renamed-" + u + ".txt";
    WriteWholeFile(JoinLocal(work, before), "rename me\n");
    std::string remoteTree = "rtree-" + u;
    fs::create_directories(JoinLocal(JoinLocal(work, remoteTree), "sub"));
    WriteWholeFile(JoinLocal(JoinLocal(JoinLocal(work, remoteTree), "sub"), "f.txt"), "f\n");
    TempDir local;
    fs::create_directories(local.File("tree\\sub"));
    WriteWholeFile(local.File("tree\\sub\\g.txt"), "g\n");
    WriteWholeFile(local.File("Dir1"), "a file that takes the first name\n");
    OpenedWindow w(MakeSite(server->port, "/work", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);

    // F2 on the up row edits nothing; on a file it edits the name.
    SetFocus(remote);
    ASSERT_EQ(w->Panel(SIDE_REMOTE).Model()->Entries()[0].type, E_NONE);  // the up row, shown without a name
    ListView_SetItemState(remote, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(remote, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PressKey(remote, VK_F2);
    EXPECT_EQ(ListView_GetEditControl(remote), nullptr);
    ASSERT_TRUE(SelectOnly(remote, before));
    PressKey(remote, VK_F2);
    HWND edit = ListView_GetEditControl(remote);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(WindowText(edit), before);
    SetWindowTextA(edit, after.c_str());
    PressKey(edit, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(PathExists(JoinLocal(work, after)));
    EXPECT_FALSE(PathExists(JoinLocal(work, before)));
    EXPECT_NE(RowNamed(remote, after), -1);

    // Onto a name the server has: the question, and No keeps both files.
    std::string taken = "taken-" + u + ".txt";
    WriteWholeFile(JoinLocal(work, taken), "taken\n");
    std::vector<std::string> replaceAsked;
    {
        DialogWatcher no([](HWND h) { return !BoxText(h).empty(); },
                         [&](HWND h) {
                             replaceAsked.push_back(BoxText(h));
                             EXPECT_TRUE(SaveScreenshot(h, "ftp_replace_question"));
                             PostMessageA(h, WM_COMMAND, IDNO, 0);
                         });
        ASSERT_TRUE(SelectOnly(remote, after));
        PressKey(remote, VK_F2);
        edit = ListView_GetEditControl(remote);
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, taken.c_str());
        PressKey(edit, VK_RETURN);
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_TRUE(PumpUntil([&] { return no.seen > 0; }, 5000));
    }
    ASSERT_EQ(replaceAsked.size(), 1u);
    EXPECT_EQ(replaceAsked[0], "Replace the existing \"" + taken + "\"?");
    EXPECT_EQ(ReadWholeFile(JoinLocal(work, after)), "rename me\n");
    EXPECT_EQ(ReadWholeFile(JoinLocal(work, taken)), "taken\n");
    EXPECT_NE(RowNamed(remote, after), -1);
    fs::remove(JoinLocal(work, taken));

    // Mkdir on the server: the row "Dir1" (nothing there has the name).
    w.Click(CMD_MKDIR);
    edit = ListView_GetEditControl(remote);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(w->LabelEditMakesDir());
    EXPECT_EQ(WindowText(edit), "Dir1");
    std::string made = "made-" + u;
    SetWindowTextA(edit, made.c_str());
    PressKey(edit, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(fs::is_directory(JoinLocal(work, made)));
    EXPECT_NE(RowNamed(remote, made), -1);
    EXPECT_EQ(RowNamed(remote, "Dir1"), -1);

    // Mkdir on the local side: "Dir1" is a file, so "Dir2"; Enter keeps it.
    SetFocus(localList);
    Pump();
    w.Click(CMD_MKDIR);
    edit = ListView_GetEditControl(localList);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(WindowText(edit), "Dir2");
    PressKey(edit, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(fs::is_directory(local.File("Dir2")));

    // A name that would reach another directory is refused with a message.
    std::vector<std::string> told;
    {
        DialogWatcher ok([](HWND h) { return !BoxText(h).empty(); },
                         [&](HWND h) {
                             told.push_back(BoxText(h));
                             PostMessageA(h, WM_COMMAND, IDOK, 0);
                         });
        ASSERT_TRUE(SelectOnly(localList, "Dir2"));
        PressKey(localList, VK_F2);
        edit = ListView_GetEditControl(localList);
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, "..\\escaped");
        PressKey(edit, VK_RETURN);
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_TRUE(PumpUntil([&] { return ok.seen > 0; }, 5000));
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(fs::is_directory(local.File("Dir2")));
    EXPECT_FALSE(fs::exists(fs::path(local.Path()).parent_path() / "escaped"));

    // Delete with the key on a local tree, then on a remote one: every
    // question is answered Yes.
    std::vector<std::string> asked;
    {
        DialogWatcher yes([](HWND h) { return !BoxText(h).empty(); },
                          [&](HWND h) {
                              asked.push_back(BoxText(h));
                              PostMessageA(h, WM_COMMAND, IDYES, 0);
                          });
        ASSERT_TRUE(SelectOnly(localList, "tree"));
        PressKey(localList, VK_DELETE);
        ASSERT_TRUE(w.WaitIdle());
        EXPECT_FALSE(fs::exists(local.File("tree")));
        EXPECT_EQ(RowNamed(localList, "tree"), -1);
        SetFocus(remote);
        ASSERT_TRUE(SelectOnly(remote, remoteTree));
        Pump();
        w.Click(CMD_DELETE);
        ASSERT_TRUE(w.WaitIdle());
        EXPECT_FALSE(fs::exists(JoinLocal(work, remoteTree)));
        EXPECT_EQ(RowNamed(remote, remoteTree), -1);
    }
    // A tree that goes to the Recycle Bin goes whole: no "not empty"
    // question. Wine has a bin only where the user's trash folder exists.
    const size_t localQuestions = zfile::HasRecycleBin(local.Path().c_str()) ? 1 : 2;
    ASSERT_EQ(asked.size(), localQuestions + 2);
    EXPECT_NE(asked[0].find("tree"), std::string::npos) << asked[0];
    EXPECT_NE(asked[localQuestions].find(remoteTree), std::string::npos) << asked[localQuestions];
    EXPECT_TRUE(w.Close());
    fs::remove_all(JoinLocal(work, made));
    fs::remove(JoinLocal(work, after));
}

// Single-panel mode: the toggle reads "2 panels", the local side is gone
// and comes back as it was; the picture of the form.
TEST(FtpWindowGui, SinglePanelModeKeepsTheLocalSide) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    WriteWholeFile(local.File("kept.txt"), "kept\n");
    OpenedWindow w(MakeSite(server->port, "/", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND localList = w.List(SIDE_LOCAL), localBox = w->PathBox(SIDE_LOCAL);
    int rows = Count(localList);
    {
        // The local path box completes folder names as they are typed.
        ASSERT_TRUE(zfile::MakeDirectory(zfile::Utf8Path(local.File("Reports")), false));
        SetFocus(localBox);
        std::string typed = local.Path() + "\\Re";
        SetWindowTextA(localBox, "");
        for (char c : typed) {
            SendMessageA(localBox, WM_KEYDOWN, WPARAM(VkKeyScanA(c) & 0xFF), 0);
            SendMessageA(localBox, WM_CHAR, WPARAM((unsigned char)c), 0);
            SendMessageA(localBox, WM_KEYUP, WPARAM(VkKeyScanA(c) & 0xFF), 0);
        }
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(local.File("Reports"), WindowText(localBox));
        Picture(w.Handle(), "ftp_window_path_completion");
        SendMessageA(localBox, WM_KEYDOWN, VK_ESCAPE, 0);
        SetWindowTextA(localBox, local.Path().c_str());
        zfile::RemoveEmptyDirectory(zfile::Utf8Path(local.File("Reports")));
    }
    EXPECT_EQ(Label(*w, CMD_PANELS), "1 panel");
    w.Click(CMD_PANELS);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(w->SinglePanel());
    EXPECT_EQ(Label(*w, CMD_PANELS), "2 panels");
    EXPECT_EQ(Tip(*w, CMD_PANELS), "Two panels mode");
    EXPECT_EQ(w->ActiveSide(), SIDE_REMOTE);
    EXPECT_FALSE(IsWindowVisible(localList));
    EXPECT_FALSE(IsWindowVisible(localBox));
    EXPECT_EQ(GetFocus(), w.List(SIDE_REMOTE));
    // The remote panel takes the room: it reaches past the middle.
    RECT panel, client;
    GetWindowRect(w.List(SIDE_REMOTE), &panel);
    GetClientRect(w.Handle(), &client);
    EXPECT_GT(panel.right - panel.left, client.right * 2 / 3);
    // Its name column takes the width beside size and date.
    RECT inside;
    GetClientRect(w.List(SIDE_REMOTE), &inside);
    HWND remoteList = w.List(SIDE_REMOTE);
    EXPECT_EQ(inside.right - ListView_GetColumnWidth(remoteList, 1) - ListView_GetColumnWidth(remoteList, 2),
              ListView_GetColumnWidth(remoteList, 0));
    // Tab in the remote panel leads to its path box.
    PressKey(w.List(SIDE_REMOTE), VK_TAB);
    EXPECT_EQ(GetFocus(), w->PathBox(SIDE_REMOTE));
    // The menu item shows the mode.
    SendMessageA(w.Handle(), WM_INITMENUPOPUP, WPARAM(GetSubMenu(GetMenu(w.Handle()), 1)), 1);
    EXPECT_TRUE(GetMenuState(GetMenu(w.Handle()), CMD_PANELS, MF_BYCOMMAND) & MF_CHECKED);
    Picture(w.Handle(), "ftp_window_single");

    w.Click(CMD_PANELS);
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(w->SinglePanel());
    EXPECT_EQ(120, ListView_GetColumnWidth(w.List(SIDE_REMOTE), 0));
    EXPECT_EQ(Label(*w, CMD_PANELS), "1 panel");
    EXPECT_TRUE(IsWindowVisible(localList));
    EXPECT_TRUE(IsWindowVisible(localBox));
    EXPECT_EQ(Count(localList), rows);
    EXPECT_NE(RowNamed(localList, "kept.txt"), -1);
    EXPECT_EQ(WindowText(localBox), local.Path());
    EXPECT_TRUE(w.Close());
}

namespace {

// Answers the folder browser with a folder, as a user picks it there.
DialogWatcher BrowseAnswer(const std::string& folder) {
    return DialogWatcher([](HWND d) { return FindWindowExA(d, nullptr, "SysTreeView32", nullptr) != nullptr; },
                         [folder](HWND d) {
                             // Until the tree shows the folder selected: the
                             // dialog may still be filling it.
                             HWND tree = FindWindowExA(d, nullptr, "SysTreeView32", nullptr);
                             std::string last = folder.substr(folder.find_last_of('\\') + 1);
                             for (int i = 0; i < 50; i++) {
                                 SendMessageA(d, BFFM_SETSELECTIONA, TRUE, LPARAM(folder.c_str()));
                                 char text[MAX_PATH] = "";
                                 TVITEMA item = {};
                                 item.mask = TVIF_TEXT;
                                 item.hItem = TreeView_GetSelection(tree);
                                 item.pszText = text;
                                 item.cchTextMax = sizeof text;
                                 if (item.hItem && TreeView_GetItem(tree, &item) && last == text) break;
                                 Sleep(100);
                             }
                             PostMessageA(d, WM_COMMAND, IDOK, 0);
                         });
}

}  // namespace

// Bg.Copy in single-panel mode makes the chosen folder the local
// directory: back in two panels the path box and the rows are that
// folder's, and Delete asks naming it and removes the file the user sees.
TEST(FtpWindowGui, AChosenFolderIsTheFolderShown) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir first, chosen;
    WriteWholeFile(first.File("report.doc"), "the first folder's report\r\n");
    WriteWholeFile(chosen.File("report.doc"), "the chosen folder's report\r\n");
    OpenedWindow w(MakeSite(server->port, "/", first.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);
    w.Click(CMD_PANELS);
    ASSERT_TRUE(SelectOnly(remote, "readme.txt"));
    Pump();
    {
        auto browse = BrowseAnswer(chosen.Path());
        w.Click(CMD_BG_COPY);
        FTPWindow* bg = SClassList<FTPWindow>::First();
        ASSERT_NE(bg, nullptr);
        ASSERT_NE(bg->Handle(), w.Handle());
        HWND bgHandle = bg->Handle();
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(bgHandle); }));
        EXPECT_EQ(browse.seen, 1);
    }
    ASSERT_TRUE(fs::exists(chosen.File("readme.txt")));
    w.Click(CMD_PANELS);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(WindowText(w->PathBox(SIDE_LOCAL)), chosen.Path());
    EXPECT_NE(RowNamed(localList, "readme.txt"), -1);

    std::vector<std::string> asked;
    {
        DialogWatcher yes([](HWND h) { return !BoxText(h).empty(); },
                          [&](HWND h) {
                              asked.push_back(BoxText(h));
                              if (asked.size() == 1) {
                                  EXPECT_TRUE(SaveScreenshot(h, "ftp_delete_question"));
                              }
                              PostMessageA(h, WM_COMMAND, IDYES, 0);
                          });
        SetFocus(localList);
        ASSERT_TRUE(SelectOnly(localList, "report.doc"));
        // Shift+Delete: for good (the same here, where no volume keeps a
        // Recycle Bin), and the question says so.
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        PressKey(localList, VK_DELETE);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_TRUE(PumpUntil([&] { return yes.seen > 0; }, 5000));
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(chosen.File("report.doc")), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("Delete permanently"), std::string::npos) << asked[0];
    EXPECT_FALSE(fs::exists(chosen.File("report.doc")));
    EXPECT_EQ(ReadWholeFile(first.File("report.doc")), "the first folder's report\r\n");
    EXPECT_TRUE(w.Close());
}

// The remote panel's context menu for a directory offers "Open in new
// window"; for a file that item is grey, and so is View for a directory.
TEST(FtpWindowGui, ContextMenuEnablesBySelection) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    OpenedWindow w(MakeSite(server->port, "/", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE);
    struct Case {
        const char* row;
        bool newWindow, view, copy;
    } cases[] = {{"docs", true, false, true}, {"readme.txt", false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SetFocus(remote);
        ASSERT_TRUE(SelectOnly(remote, c.row));
        Pump();
        std::map<int, bool> enabled;
        std::atomic<bool> shown{false};
        std::thread reader([&] {
            // The menu runs modal on the window's thread: read it and
            // close it from here.
            for (int i = 0; i < 300 && !shown; i++) {
                HWND menuWindow = FindWindowA("#32768", nullptr);
                if (menuWindow && IsWindowVisible(menuWindow)) {
                    HMENU m = HMENU(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
                    for (int id : {CMD_OPEN, CMD_VIEW, CMD_OPEN_NEW_WINDOW, CMD_COPY, CMD_DELETE, CMD_RENAME})
                        enabled[id] = !(GetMenuState(m, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
                    shown = true;
                    PostMessageA(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
                    PostMessageA(w.Handle(), WM_CANCELMODE, 0, 0);
                    break;
                }
                Sleep(20);
            }
        });
        NMHDR click = {remote, UINT_PTR(ID_REMOTE_PANEL), UINT(NM_RCLICK)};
        SendMessageA(w.Handle(), WM_NOTIFY, ID_REMOTE_PANEL, LPARAM(&click));
        reader.join();
        ASSERT_TRUE(shown);
        EXPECT_EQ(enabled[CMD_OPEN_NEW_WINDOW], c.newWindow);
        EXPECT_EQ(enabled[CMD_VIEW], c.view);
        EXPECT_EQ(enabled[CMD_COPY], c.copy);
        EXPECT_TRUE(enabled[CMD_OPEN]);
        EXPECT_TRUE(enabled[CMD_DELETE]);
        EXPECT_TRUE(enabled[CMD_RENAME]);
    }
    // "Open in new window" on the directory: a window of its own there.
    ASSERT_TRUE(SelectOnly(remote, "docs"));
    Pump();
    SendMessageA(w.Handle(), WM_COMMAND, CMD_OPEN_NEW_WINDOW, 0);
    FTPWindow* sub = SClassList<FTPWindow>::First();
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->Handle(), w.Handle());
    HWND subHandle = sub->Handle();
    EXPECT_STREQ(sub->WindowSite().remoteDir.Text(), "/docs");
    ASSERT_TRUE(PumpUntil([&] { return !sub->Core().Busy() && RowNamed(sub->Panel(SIDE_REMOTE).ListHandle(), "a.txt") >= 0; }));
    EXPECT_EQ(WindowText(sub->PathBox(SIDE_REMOTE)), "/docs");
    PostMessageA(subHandle, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(subHandle); }));
    EXPECT_TRUE(w.Close());
}

namespace {

struct TitleSearch {
    std::string part;
    HWND found = nullptr;
};

BOOL CALLBACK VisitTitle(HWND w, LPARAM l) {
    TitleSearch* s = reinterpret_cast<TitleSearch*>(l);
    char title[512] = "";
    GetWindowTextA(w, title, sizeof title);
    if (IsWindowVisible(w) && strstr(title, s->part.c_str())) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// Waits (pumping) for a top-level window of another program whose title
// holds the text, and closes it.
bool CloseWindowShowing(const std::string& part) {
    TitleSearch s;
    s.part = part;
    PumpUntil([&] {
        EnumWindows(VisitTitle, LPARAM(&s));
        return s.found != nullptr;
    }, 15000);
    if (!s.found) return false;
    // Gone before the test goes on: it must not keep the foreground.
    PostMessageA(s.found, WM_CLOSE, 0, 0);
    return PumpUntil([&] { return !IsWindow(s.found); }, 10000);
}

std::string Archive(const char* name) {
    const char* dir = getenv("ZV_UNZIP_ARCHIVES");
    std::string path = std::string("Z:") + (dir ? dir : "") + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Unpacking progress as the window shows it: each WM_FTP_UNZIP after the
// window handled it, with a picture of the window at the first value past
// a third (the worker waits for the message meanwhile).
struct UnzipWatch {
    static UnzipWatch* active;
    HWND window;
    const char* pictureName;
    std::vector<std::string> texts;
    std::vector<int> percents;
    bool pictured = false;
    HHOOK hook;

    UnzipWatch(HWND w, const char* picture) : window(w), pictureName(picture) {
        active = this;
        hook = SetWindowsHookExA(WH_CALLWNDPROCRET, Seen, nullptr, GetCurrentThreadId());
    }
    ~UnzipWatch() {
        UnhookWindowsHookEx(hook);
        active = nullptr;
    }
    static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
        const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        UnzipWatch* u = active;
        if (code >= 0 && u && m->hwnd == u->window && m->message == WM_FTP_UNZIP) {
            FTPWindow* w = FtpWindowFromHandle(u->window);
            u->percents.push_back(int(m->wParam));
            u->texts.push_back(w->Link().Status().progressText);
            if (!u->pictured && u->pictureName && m->wParam >= 34 && m->wParam < 100) {
                u->pictured = true;
                RedrawWindow(u->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                EXPECT_TRUE(SaveScreenshot(u->window, u->pictureName));
                EXPECT_EQ(CheckScreenshot(u->pictureName, u->window), "");
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
UnzipWatch* UnzipWatch::active = nullptr;

void ExpectUnpackedTree(const std::string& dir) {
    const std::string src = Archive("src\\tree");
    for (const char* f : {"readme.txt", "empty.txt", "with space.txt", "sub\\bin.dat", "sub\\deep\\seq.txt"})
        EXPECT_EQ(ReadWholeFile(JoinLocal(dir, f)), ReadWholeFile(JoinLocal(src, f))) << f;
    EXPECT_TRUE(fs::is_directory(JoinLocal(dir, "emptydir")));
}

}  // namespace

// Open of a local file starts its program; Open of a downloaded program
// asks first, naming it and the server (No: nothing runs, and the copy is
// deleted with the window); View falls back to Notepad.
TEST(FtpWindowGui, OpenAndViewThroughTheShell) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    std::string u = Unique();
    std::string work = JoinLocal(server->root, "work");
    std::string program = "tool-" + u + ".exe";
    WriteWholeFile(JoinLocal(work, program), "MZ not really a program\r\n");
    TempDir local;
    std::string opened = "notes-open-" + u + ".ini", viewed = "viewed-" + u + ".log";
    WriteWholeFile(local.File(opened), "[notes]\r\nopened=1\r\n");
    WriteWholeFile(local.File(viewed), "viewed\r\n");
    OpenedWindow w(MakeSite(server->port, "/work", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);

    SetFocus(localList);
    ASSERT_TRUE(SelectOnly(localList, opened));
    Pump();
    w.Click(CMD_OPEN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(CloseWindowShowing("notes-open-" + u));

    ASSERT_TRUE(SelectOnly(localList, viewed));
    Pump();
    ASSERT_TRUE(w->Button(CMD_VIEW)->IsButtonEnabled());
    w.Click(CMD_VIEW);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(CloseWindowShowing("viewed-" + u));

    std::vector<std::string> asked;
    std::string copy;
    {
        DialogWatcher no([](HWND h) { return !BoxText(h).empty(); },
                         [&](HWND h) {
                             asked.push_back(BoxText(h));
                             PostMessageA(h, WM_COMMAND, IDNO, 0);
                         });
        SetFocus(remote);
        ASSERT_TRUE(SelectOnly(remote, program));
        Pump();
        w.Click(CMD_OPEN);
        ASSERT_TRUE(w.WaitIdle());
        // In the window's own folder, below the temporary directory.
        copy = JoinLocal(w->Core().PrivateTempDirectory().Text(), program);
        EXPECT_NE(w->Core().PrivateTempDirectory().Text(), w->Core().TempDirectory().Text());
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(program), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("127.0.0.1:" + std::to_string(server->port)), std::string::npos) << asked[0];
    TitleSearch ran;
    ran.part = program;
    EnumWindows(VisitTitle, LPARAM(&ran));
    EXPECT_EQ(ran.found, nullptr);
    EXPECT_TRUE(PathExists(copy)) << copy;

    // The same program copied down with Copy and opened later from the
    // local panel asks too: it was marked as it landed.
    std::vector<std::string> askedLocal;
    {
        DialogWatcher no([](HWND h) { return !BoxText(h).empty(); },
                         [&](HWND h) {
                             askedLocal.push_back(BoxText(h));
                             EXPECT_TRUE(SaveScreenshot(h, "ftp_downloaded_program_question"));
                             PostMessageA(h, WM_COMMAND, IDNO, 0);
                         });
        SetFocus(remote);
        ASSERT_TRUE(SelectOnly(remote, program));
        Pump();
        w.Click(CMD_COPY);
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_TRUE(PathExists(local.File(program)));
        SetFocus(localList);
        ASSERT_TRUE(SelectOnly(localList, program));
        Pump();
        w.Click(CMD_OPEN);
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_TRUE(PumpUntil([&] { return no.seen > 0; }, 5000));
    }
    ASSERT_EQ(askedLocal.size(), 1u);
    EXPECT_NE(askedLocal[0].find(program), std::string::npos) << askedLocal[0];
    EXPECT_NE(askedLocal[0].find("127.0.0.1:" + std::to_string(server->port)), std::string::npos) << askedLocal[0];

    // A viewed copy changed in the viewer: the window offers it back as
    // soon as it sees the change, and Yes sends it to the server.
    std::string remoteText = "viewed-remote-" + u + ".txt";
    WriteWholeFile(JoinLocal(work, remoteText), "as on the server\r\n");
    SetFocus(remote);
    PressKey(remote, VK_F5);
    ASSERT_TRUE(w.WaitIdle());
    ASSERT_TRUE(SelectOnly(remote, remoteText));
    Pump();
    w.Click(CMD_VIEW);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(CloseWindowShowing("viewed-remote-" + u));
    std::string viewedCopy = JoinLocal(w->Core().PrivateTempDirectory().Text(), remoteText);
    ASSERT_TRUE(PathExists(viewedCopy)) << viewedCopy;
    std::vector<std::string> offered;
    {
        DialogWatcher upload([](HWND h) { return BoxText(h).find("was changed") != std::string::npos; },
                             [&](HWND h) {
                                 offered.push_back(BoxText(h));
                                 EXPECT_TRUE(SaveScreenshot(h, "ftp_changed_copy_question"));
                                 PostMessageA(h, WM_COMMAND, IDYES, 0);
                             });
        WriteWholeFile(viewedCopy, "changed in the viewer\r\n");
        ASSERT_TRUE(PumpUntil([&] { return upload.seen > 0; }, 10000));
        ASSERT_TRUE(PumpUntil([&] { return ReadWholeFile(JoinLocal(work, remoteText)) == "changed in the viewer\r\n"; }, 10000));
    }
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_NE(offered[0].find("Upload it back to \"/work/" + remoteText + "\" ?"), std::string::npos) << offered[0];

    // Changed again, then the window closes: it asks before it goes, and
    // Cancel keeps the copy, which outlives the window.
    KillTimer(w.Handle(), 1);  // the window's look at its copies: the question comes from the close alone
    WriteWholeFile(viewedCopy, "changed again\r\n");
    std::string folder = w->Core().PrivateTempDirectory().Text();
    {
        DialogWatcher keep([](HWND h) { return BoxText(h).find("was changed") != std::string::npos; },
                           [](HWND h) { PostMessageA(h, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_TRUE(w.Close());
        EXPECT_EQ(keep.seen, 1);
    }
    EXPECT_FALSE(PathExists(copy));  // unchanged: gone with the window
    EXPECT_EQ(ReadWholeFile(viewedCopy), "changed again\r\n");
    EXPECT_EQ(ReadWholeFile(JoinLocal(work, remoteText)), "changed in the viewer\r\n");
    fs::remove_all(folder);
    fs::remove(JoinLocal(work, program));
    fs::remove(JoinLocal(work, remoteText));
}

// UnZip of a local archive unpacks it into a new directory beside it, and
// Copy and UnZip of a server's archive into the local directory, both with
// the progress on the status line, through the real Dunzip32.dll.
TEST(FtpWindowGui, UnZipLocalAndRemoteArchives) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    std::string u = Unique();
    std::string work = JoinLocal(server->root, "work");
    std::string remoteArchive = "arch-" + u + ".zip";
    ASSERT_TRUE(CopyFileA(Archive("zip_deflated.zip").c_str(), JoinLocal(work, remoteArchive).c_str(), FALSE));
    TempDir local;
    ASSERT_TRUE(CopyFileA(Archive("zip_deflated.zip").c_str(), local.File("data.zip").c_str(), FALSE));
    OpenedWindow w(MakeSite(server->port, "/work", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);
    std::vector<std::string> asked;
    DialogWatcher yes([](HWND h) { return !BoxText(h).empty(); },
                      [&](HWND h) {
                          asked.push_back(BoxText(h));
                          PostMessageA(h, WM_COMMAND, IDYES, 0);
                      });
    {
        UnzipWatch watch(w.Handle(), "ftp_window_unzip");
        SetFocus(localList);
        ASSERT_TRUE(SelectOnly(localList, "data.zip"));
        Pump();
        EXPECT_EQ(Label(*w, CMD_UNZIP), "UnZip >");
        w.Click(CMD_UNZIP);
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_FALSE(watch.percents.empty());
        EXPECT_TRUE(watch.pictured);
        EXPECT_EQ(watch.percents.back(), 0);  // emptied at the end
        EXPECT_EQ(watch.texts.back(), "");
        bool sawText = false;
        for (const std::string& t : watch.texts) sawText |= t.rfind("unzip: ", 0) == 0;
        EXPECT_TRUE(sawText);
    }
    ExpectUnpackedTree(local.File("data"));
    EXPECT_NE(RowNamed(localList, "data"), -1);
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Unpack data.zip into directory \"data\" ?");

    {
        UnzipWatch watch(w.Handle(), nullptr);
        SetFocus(remote);
        ASSERT_TRUE(SelectOnly(remote, remoteArchive));
        Pump();
        EXPECT_EQ(Label(*w, CMD_UNZIP), "UnZip >>");
        w.Click(CMD_UNZIP);
        ASSERT_TRUE(w.WaitIdle());
        EXPECT_FALSE(watch.percents.empty());
    }
    std::string base = "arch-" + u;
    ExpectUnpackedTree(local.File(base));
    EXPECT_NE(RowNamed(localList, base), -1);
    EXPECT_FALSE(PathExists(JoinLocal(w->Core().PrivateTempDirectory().Text(), remoteArchive)));  // the copy went
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(w.Close());
    fs::remove(JoinLocal(work, remoteArchive));
}

// Bg.Copy opens a window of its own (no menu, the copy's caption, the item
// count) that copies and closes itself.
// Lists a site as stored while it lives: only the windows of stored sites
// keep their placement.
struct ListedSite {
    explicit ListedSite(const char* n) : name(n) { Site::AddToList(n); }
    ~ListedSite() { Site::RemoveSite(name); }
    const char* name;
};

TEST(FtpWindowGui, BackgroundCopyWindowCopiesAndClosesItself) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    TempDir local;
    ListedSite listed("gui");
    OpenedWindow w(MakeSite(server->port, "/", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE);
    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "docs"));
    ASSERT_TRUE(SelectAlso(remote, "old.txt"));
    Pump();
    EXPECT_EQ(Label(*w, CMD_BG_COPY), "Bg.Copy >>");
    HWND before = FindWindowA("FTPWindow", nullptr);
    w.Click(CMD_BG_COPY);
    // The newest FTP window is the background one.
    FTPWindow* bg = SClassList<FTPWindow>::First();
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->Handle(), w.Handle());
    HWND bgHandle = bg->Handle();
    (void)before;
    EXPECT_EQ(bg->Mode(), MODE_BG_DOWNLOAD);
    EXPECT_EQ(GetMenu(bgHandle), nullptr);
    EXPECT_EQ(WindowText(bgHandle), "gui - Zavirev");
    std::string url = "ftp://127.0.0.1:" + std::to_string(server->port) + "/...";
    EXPECT_EQ(bg->TransferCaption().Text(), url + " -> " + local.File("..."));
    EXPECT_STREQ(bg->ItemsCaption().Text(), "2 items");
    EXPECT_EQ(bg->Link().Status().twoPart, 1);
    EXPECT_FALSE(w->Core().Busy());  // the first window stays free
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(bgHandle); }));
    EXPECT_FALSE(GetOption("Windows", "FTP gui Bg", "").IsEmpty());  // its own placement
    EXPECT_EQ(DirectoryNames(local.Path()), (std::vector<std::string>{"docs", "old.txt"}));
    EXPECT_EQ(ReadWholeFile(local.File("docs\\a.txt")), ReadWholeFile(JoinLocal(JoinLocal(server->root, "docs"), "a.txt")));
    EXPECT_TRUE(w.Close());
}

// A slow download: its progress on the status line (the picture), a
// background window of the same copy (its picture), and both windows
// closed mid-copy go at once, asking nothing.
TEST(FtpWindowGui, ProgressAndClosingDuringACopy) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0) << "ZV_HOSTILE_FTPD is not set";
    TempDir local;
    OpenedWindow w(MakeSite(port, "/slow", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE);
    DialogWatcher none([](HWND) { return true; }, [](HWND h) { PostMessageA(h, WM_COMMAND, IDCANCEL, 0); });

    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "slow.bin"));
    Pump();
    w.Click(CMD_BG_COPY);
    FTPWindow* bg = SClassList<FTPWindow>::First();
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->Handle(), w.Handle());
    HWND bgHandle = bg->Handle();
    EXPECT_EQ(bg->ItemsCaption().Text(), std::string());
    EXPECT_NE(bg->TransferCaption().Text(), std::string());
    ASSERT_TRUE(PumpUntil([&] { return IsWindow(bgHandle) && bg->Core().ProgressDone() > 200000; }));
    SetWindowPos(bgHandle, HWND_TOP, 300, 560, 0, 0, SWP_NOSIZE);
    Picture(bgHandle, "ftp_window_background");
    PostMessageA(bgHandle, WM_CLOSE, 0, 0);
    DWORD closed = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(bgHandle); }, 10000));
    EXPECT_LT(GetTickCount() - closed, 3000u);

    fs::remove(local.File("slow.bin"));
    ASSERT_TRUE(w.WaitIdle());
    ASSERT_TRUE(SelectOnly(remote, "slow.bin"));
    Pump();
    w.Click(CMD_COPY);
    FTPWindow* front = &*w;
    ASSERT_TRUE(PumpUntil([&] { return front->Core().ProgressDone() > 300000; }));
    PumpUntil([&] { return front->Link().Status().progressText[0] != 0; }, 2000);
    EXPECT_NE(std::string(front->Link().Status().progressText).find("% copied ("), std::string::npos);
    Picture(w.Handle(), "ftp_window_transfer");
    // Both panels keep their rows on the screen while the copy runs.
    ExpectRowShown(w.Handle(), w.List(SIDE_LOCAL), 0, "ftp_window_transfer");
    ExpectRowShown(w.Handle(), remote, RowNamed(remote, "slow.bin"), "ftp_window_transfer");
    HWND h = w.Handle();
    PostMessageA(h, WM_CLOSE, 0, 0);
    closed = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h); }, 10000));
    EXPECT_LT(GetTickCount() - closed, 3000u);
    EXPECT_EQ(none.seen, 0);
}

// Escape during a slow copy stops it: within a second the window is idle
// again, no partial file is left, nothing was asked, and the next command
// runs on the connection made anew. Without a job Escape does nothing.
TEST(FtpWindowGui, EscapeStopsACopy) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0) << "ZV_HOSTILE_FTPD is not set";
    TempDir local;
    OpenedWindow w(MakeSite(port, "/slow", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE);
    DialogWatcher none([](HWND) { return true; }, [](HWND h) { PostMessageA(h, WM_COMMAND, IDCANCEL, 0); });
    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "slow.bin"));
    Pump();
    w.Click(CMD_COPY);
    FTPWindow* front = &*w;
    ASSERT_TRUE(PumpUntil([&] { return front->Core().ProgressDone() > 300000; }));
    ASSERT_TRUE(front->Core().Busy());
    DWORD pressed = GetTickCount();
    PressKey(remote, VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !front->Core().Busy(); }, 10000));
    EXPECT_LT(GetTickCount() - pressed, 1000u);
    EXPECT_TRUE(DirectoryNames(local.Path()).empty());  // the partial file went
    PressKey(remote, VK_ESCAPE);  // nothing runs: nothing happens
    w.Click(CMD_REFRESH);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_GE(RowNamed(remote, "slow.bin"), 0);

    // The status line's menu: "Stop" while the copy runs, picked with the keys.
    ASSERT_TRUE(SelectOnly(remote, "slow.bin"));
    Pump();
    w.Click(CMD_COPY);
    ASSERT_TRUE(PumpUntil([&] { return front->Core().ProgressDone() > 300000; }));
    bool stopEnabled = false;
    std::atomic<bool> shown{false};
    std::thread picker([&] {
        for (int i = 0; i < 300 && !shown; i++) {
            HWND menuWindow = FindWindowA("#32768", nullptr);
            if (menuWindow && IsWindowVisible(menuWindow)) {
                HMENU m = HMENU(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
                stopEnabled = !(GetMenuState(m, CMD_STOP, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
                shown = true;
                PostMessageA(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
                PostMessageA(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
                break;
            }
            Sleep(20);
        }
    });
    HWND status = front->Link().Status().StatusHandle();
    RECT r;
    GetWindowRect(status, &r);
    pressed = GetTickCount();
    SendMessageA(w.Handle(), WM_CONTEXTMENU, WPARAM(status), MAKELPARAM(r.left + 20, r.top + 5));
    picker.join();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(stopEnabled);
    ASSERT_TRUE(PumpUntil([&] { return !front->Core().Busy(); }, 10000));
    EXPECT_LT(GetTickCount() - pressed, 1500u);
    EXPECT_TRUE(DirectoryNames(local.Path()).empty());
    EXPECT_EQ(none.seen, 0);
}

namespace {

// A stand-in for the sites window: it records the WM_SITE_COUNT reports.
std::vector<std::pair<WPARAM, std::string>> siteCounts;
HWND sitesStandIn = nullptr;

LRESULT CALLBACK RecordCounts(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SITE_COUNT) {
        siteCounts.push_back({w, l ? reinterpret_cast<const char*>(l) : ""});
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

HWND SitesStandIn() { return sitesStandIn; }

std::vector<std::string> helpUrls;
bool RecordHelp(HWND, const char* url) {
    helpUrls.push_back(url);
    return true;
}

}  // namespace

// The window tells the sites window when it opens and closes, answers the
// FTP requests of "WM_SHOW_SITE" (not the Telnet ones), keeps its
// placement under "FTP <site>", and its Help opens the FTP window's page.
TEST(FtpWindowGui, SitesWindowPlacementAndHelp) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordCounts;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZvSitesStandIn";
    RegisterClassA(&wc);
    sitesStandIn = CreateWindowA("ZvSitesStandIn", "sites", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    ASSERT_NE(sitesStandIn, nullptr);
    ftpWindowLinks.sitesWindow = SitesStandIn;
    siteCounts.clear();
    TempDir local;
    TempDir help;
    WriteWholeFile(help.File("ftp_window.html"), "<html></html>");
    SetEnvironmentVariableA("ZV_HELP_DIR", help.Path().c_str());
    HelpLauncher previous = SetHelpLauncher(RecordHelp);
    {
        ListedSite listed("gui");
        OpenedWindow w(MakeSite(server->port, "/", local.Path()));
        ASSERT_TRUE(w.Open());
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_EQ(siteCounts.size(), 1u);
        EXPECT_EQ(siteCounts[0].first, 1u);
        EXPECT_EQ(siteCounts[0].second, "gui");
        UINT showSite = RegisterWindowMessageA("WM_SHOW_SITE");
        SendMessageA(w.Handle(), showSite, 0x8001, LPARAM("gui"));
        SendMessageA(w.Handle(), showSite, 0x8000, LPARAM("gui"));  // a Telnet recount: not ours
        SendMessageA(w.Handle(), showSite, 1, LPARAM("gui"));       // a request: answered, comes forward
        ASSERT_EQ(siteCounts.size(), 3u);
        EXPECT_EQ(siteCounts[1].first, 0x8001u);
        EXPECT_EQ(siteCounts[2].first, 0x8001u);
        MoveWindow(w.Handle(), 33, 44, 700, 400, TRUE);
        SendMessageA(w.Handle(), WM_COMMAND, CMD_HELP, 0);
        ASSERT_EQ(helpUrls.size(), 1u);
        EXPECT_EQ(helpUrls[0].substr(helpUrls[0].size() - 16), "/ftp_window.html");
        EXPECT_TRUE(w.Close());
    }
    ASSERT_EQ(siteCounts.size(), 4u);
    EXPECT_EQ(siteCounts[3].first, 1u);  // the recount request as it closed
    EXPECT_STREQ(GetOption("Windows", "FTP gui", "").Text(), "33 44 700 400");
    SetHelpLauncher(previous);
    SetEnvironmentVariableA("ZV_HELP_DIR", nullptr);
    ftpWindowLinks.sitesWindow = nullptr;
    DestroyWindow(sitesStandIn);
    sitesStandIn = nullptr;
}

// The site's remote directory names a file: after the save dialog the
// window takes the reduced download form (no menu, "source -> target",
// placement " Dl"), copies the file and closes itself.
TEST(FtpWindowGui, SingleFileDownloadForm) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    TempDir local;
    std::string target = local.File("saved.txt");
    // Watching before the window opens: the connect job may ask while the
    // window is still being shown (a message sent to the window's thread is
    // taken while that thread waits on a call of its own).
    DialogWatcher save([](HWND d) { return WindowText(d) == "Save remote file as"; },
                       [&](HWND d) {
                           HWND name = GetDlgItem(d, 0x480);
                           if (!name) name = GetDlgItem(d, 0x47C);
                           SendMessageA(name, WM_SETTEXT, 0, LPARAM(target.c_str()));
                           PostMessageA(d, WM_COMMAND, IDOK, 0);
                       });
    HWND h = OpenFtpWindow(MakeSite(server->port, "/old.txt", local.Path()));
    ASSERT_NE(h, nullptr);
    // The form is read as the window goes away: on a quick machine it takes
    // the form, copies and closes between two looks of the pump.
    static struct DownloadForm {
        HWND window;
        std::string caption, placement;
        bool menu = true;
    } form;
    form = DownloadForm();
    struct DestroyHook {
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, Seen, nullptr, GetCurrentThreadId());
        ~DestroyHook() { UnhookWindowsHookEx(hook); }
        static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
            const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (code >= 0 && m->hwnd == form.window && m->message == WM_DESTROY) {
                if (FTPWindow* w = FtpWindowFromHandle(m->hwnd)) {
                    if (w->Mode() == MODE_DOWNLOAD) {
                        form.caption = w->TransferCaption().Text();
                        form.placement = w->name.Text();
                        form.menu = GetMenu(m->hwnd) != nullptr;
                    }
                }
            }
            return CallNextHookEx(nullptr, code, wParam, lParam);
        }
    } destroyHook;
    form.window = h;
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
    EXPECT_EQ(save.seen, 1);
    EXPECT_EQ(form.caption, "/old.txt -> " + target);
    EXPECT_EQ(form.placement, "FTP gui Dl");
    EXPECT_FALSE(form.menu);
    EXPECT_EQ(ReadWholeFile(target), ReadWholeFile(JoinLocal(server->root, "old.txt")));
}

namespace {

std::vector<std::string> linkCalls;
void RecordShowSites() { linkCalls.push_back("sites"); }
void RecordNewConnection(HWND owner) { linkCalls.push_back(FtpWindowFromHandle(owner) ? "new" : "new?"); }
HWND RecordTelnet(const Site& site) {
    linkCalls.push_back(std::string("telnet ") + site.remoteDir.Text() + " " + site.localDir.Text());
    return nullptr;
}

bool MenuEnabled(HWND w, int id) { return !(GetMenuState(GetMenu(w), id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); }

void OpenMenus(HWND w) {
    HMENU bar = GetMenu(w);
    for (int i = 0; i < GetMenuItemCount(bar); i++)
        SendMessageA(w, WM_INITMENUPOPUP, WPARAM(GetSubMenu(bar, i)), i);
}

}  // namespace

// The main menu: items greyed while the program gives them nothing to
// reach (and Telnet for a site without it), each command reaching its
// link, Duplicate Session opening a window in the current directories.
TEST(FtpWindowGui, MainMenuCommands) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    Site site = MakeSite(server->port, "/", local.Path());
    OpenedWindow w(site);
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    OpenMenus(w.Handle());
    EXPECT_TRUE(MenuEnabled(w.Handle(), CMD_DUPLICATE));
    for (int id : {CMD_NEW_CONNECTION, CMD_TELNET, CMD_SITE_LIST}) EXPECT_FALSE(MenuEnabled(w.Handle(), id)) << id;
    ftpWindowLinks.showSites = RecordShowSites;
    ftpWindowLinks.newConnection = RecordNewConnection;
    ftpWindowLinks.openTelnet = RecordTelnet;
    OpenMenus(w.Handle());
    EXPECT_TRUE(MenuEnabled(w.Handle(), CMD_NEW_CONNECTION));
    EXPECT_TRUE(MenuEnabled(w.Handle(), CMD_SITE_LIST));
    EXPECT_FALSE(MenuEnabled(w.Handle(), CMD_TELNET));  // the site has no Telnet
    linkCalls.clear();
    SendMessageA(w.Handle(), WM_COMMAND, CMD_SITE_LIST, 0);
    SendMessageA(w.Handle(), WM_COMMAND, CMD_NEW_CONNECTION, 0);
    SendMessageA(w.Handle(), WM_COMMAND, CMD_TELNET, 0);  // greyed: nothing
    EXPECT_EQ(linkCalls, (std::vector<std::string>{"sites", "new"}));

    // Into /docs, then Duplicate Session: the new window starts there.
    HWND remote = w.List(SIDE_REMOTE);
    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "docs"));
    PressKey(remote, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    SendMessageA(w.Handle(), WM_COMMAND, CMD_DUPLICATE, 0);
    FTPWindow* twin = SClassList<FTPWindow>::First();
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(twin->Handle(), w.Handle());
    HWND twinHandle = twin->Handle();
    EXPECT_STREQ(twin->WindowSite().remoteDir.Text(), "/docs");
    ASSERT_TRUE(PumpUntil([&] { return !twin->Core().Busy() && Count(twin->Panel(SIDE_REMOTE).ListHandle()) > 0; }));
    EXPECT_NE(RowNamed(twin->Panel(SIDE_REMOTE).ListHandle(), "a.txt"), -1);
    // Alt+X closes it (the accelerator reads Alt from the key state).
    SetFocus(twin->Panel(SIDE_REMOTE).ListHandle());
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(twin->Panel(SIDE_REMOTE).ListHandle(), WM_SYSKEYDOWN, 'X', 0x20000001);
    bool closed = PumpUntil([&] { return !IsWindow(twinHandle); }, 5000);
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(closed);
    if (IsWindow(twinHandle)) SendMessageA(twinHandle, WM_COMMAND, CMD_CLOSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(twinHandle); }));

    // A site with Telnet: the command hands over the current directories.
    w.Close();
    site.telnet = 1;
    OpenedWindow t(site);
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(t.WaitIdle());
    OpenMenus(t.Handle());
    EXPECT_TRUE(MenuEnabled(t.Handle(), CMD_TELNET));
    linkCalls.clear();
    SendMessageA(t.Handle(), WM_COMMAND, CMD_TELNET, 0);
    EXPECT_EQ(linkCalls, (std::vector<std::string>{"telnet / " + local.Path()}));
    EXPECT_TRUE(t.Close());
    ftpWindowLinks.showSites = nullptr;
    ftpWindowLinks.newConnection = nullptr;
    ftpWindowLinks.openTelnet = nullptr;
}

namespace {

// The names of a folder as the system keeps them, in UTF-16.
std::set<std::wstring> NamesOnDisk(const std::string& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((Utf16(folder) + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) names.insert(found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

}  // namespace

// The local panel lists names outside the ANSI code page, supplementary-
// plane characters and combining marks as they are (read back through the
// list view's wide calls), and renames and deletes them under those names,
// checked as UTF-16 on the disk.
TEST(FtpWindowGui, LocalNamesInAnyScript) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    struct Name {
        const char* utf8;
        const wchar_t* wide;
    };
    const Name names[] = {
        {"caf\xc3\xa9-na\xc3\xafve.txt", L"caf\x00e9-na\x00efve.txt"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", L"\x65e5\x672c\x8a9e.txt"},
        {"\xf0\x9f\x98\x80 smile.txt", L"\xd83d\xde00 smile.txt"},
        {"e\xcc\x81" "cole.txt", L"e\x0301" L"cole.txt"},
    };
    TempDir local;
    // Joined here: std::filesystem's narrow paths are in the ANSI code page.
    auto in = [&](const char* name) { return local.Path() + "\\" + name; };
    for (const Name& n : names) {
        zfile::Handle h = zfile::Open(in(n.utf8), zfile::kCreateAlways);
        ASSERT_NE(h, zfile::kNoHandle) << n.utf8;
        ASSERT_TRUE(zfile::Write(h, "12345", 5));
        zfile::Close(h);
    }
    const char* folder = "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";  // "папка"
    ASSERT_TRUE(zfile::MakeDirectory(in(folder), false));
    std::set<std::wstring> expected = {L"\x043f\x0430\x043f\x043a\x0430"};
    for (const Name& n : names) expected.insert(n.wide);
    ASSERT_EQ(NamesOnDisk(local.Path()), expected);

    OpenedWindow w(MakeSite(server->port, "/", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND localList = w.List(SIDE_LOCAL);
    for (const Name& n : names) {
        int row = RowNamed(localList, n.utf8);
        ASSERT_NE(row, -1) << n.utf8;
        EXPECT_EQ(ItemText(localList, row, 1), "5") << n.utf8;
    }
    EXPECT_NE(RowNamed(localList, folder), -1);
    ListView_SetItemState(localList, -1, 0, LVIS_SELECTED);
    ASSERT_TRUE(SelectOnly(localList, names[1].utf8));
    SetFocus(localList);
    Picture(w.Handle(), "ftp_window_unicode_local");

    // Renamed in place: the edit field shows the name, takes a new one typed
    // in UTF-16, and the file on the disk gets exactly that name.
    PressKey(localList, VK_F2);
    HWND edit = ListView_GetEditControl(localList);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(WindowText(edit), names[1].utf8);
    SetWindowTextW(edit, L"\x65e5\x672c\x8a9e \xd83d\xde00 e\x0301.txt");
    PressKey(edit, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    expected.erase(names[1].wide);
    expected.insert(L"\x65e5\x672c\x8a9e \xd83d\xde00 e\x0301.txt");
    EXPECT_EQ(NamesOnDisk(local.Path()), expected);
    EXPECT_NE(RowNamed(localList, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80 e\xcc\x81.txt"), -1);

    // Deleted with the key, every question answered Yes.
    {
        DialogWatcher yes([](HWND h) { return !BoxText(h).empty(); },
                          [&](HWND h) { PostMessageW(h, WM_COMMAND, IDYES, 0); });
        ASSERT_TRUE(SelectOnly(localList, names[2].utf8));
        PressKey(localList, VK_DELETE);
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_TRUE(PumpUntil([&] { return yes.seen > 0; }, 5000));
    }
    expected.erase(names[2].wide);
    EXPECT_EQ(NamesOnDisk(local.Path()), expected);
    EXPECT_EQ(RowNamed(localList, names[2].utf8), -1);
    EXPECT_TRUE(w.Close());
}
