// The panels under Wine: two windows keeping each other current, the
// reconnect question, closing during a copy, the overwrite dialog driven
// through its buttons, and pictures of the panels and the dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "app/ftp_panels/ftp_ids.h"
#include "lib/base/file_system.h"
#include "lib/win/message_loop.h"
#include "lib/win/shell_links_win32.h"
#include "tests/ftp/ftp_hostile_server.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_panels/panels_test_window_win32.h"
#include "tests/support/gui_helpers_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

Site MakeSite(unsigned short port, const std::string& user, const std::string& password, const char* remote,
              const std::string& local) {
    Site s;
    s.name = "gui";
    s.ftpHost = SString(("127.0.0.1:" + std::to_string(port)).c_str());
    s.login = SString(user.c_str());
    s.password = SString(password.c_str());
    s.remoteDir = remote;
    s.localDir = SString(local.c_str());
    return s;
}

unsigned short HostilePort() {
    const char* env = getenv("ZV_HOSTILE_FTPD");
    if (!env) return 0;
    std::string path = std::string("Z:") + env;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::ifstream in(path);
    int port = 0;
    in >> port;
    return (unsigned short)port;
}

bool Connect(PanelsTestWindow& w) {
    FtpCore& core = w.link.Core();
    core.StartRemoteJob(JOB_CONNECT);
    core.StartLocalJob(JOB_CONNECT);
    return PumpUntil([&] { return !core.Busy(); });
}

// A part of the window's status line; the last of its four parts says how
// the connection is protected.
std::string StatusPart(PanelsTestWindow& w, int part) {
    HWND bar = w.link.Status().StatusHandle();
    char text[256] = "";
    if (LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, WPARAM(part), 0)) < sizeof text)
        SendMessageA(bar, SB_GETTEXTA, WPARAM(part), LPARAM(text));
    return text;
}
int StatusParts(PanelsTestWindow& w) { return int(SendMessageA(w.link.Status().StatusHandle(), SB_GETPARTS, 0, 0)); }

// The row's picture: its kind.
int ItemImage(HWND list, int row) {
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = -1;
    SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
    return item.iImage;
}

// Adds the row to the selection (as a Ctrl+click).
void Select(HWND list, const std::string& name) {
    int row = RowNamed(list, name);
    ASSERT_GE(row, 0) << name;
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

std::vector<int> SelectedRows(HWND list) {
    std::vector<int> rows;
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED))
        rows.push_back(r);
    return rows;
}

struct FindContext {
    const std::function<bool(HWND)>* match;
    const std::set<HWND>* handled;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND h, LPARAM p) {
    FindContext* c = reinterpret_cast<FindContext*>(p);
    char cls[32];
    GetClassNameA(h, cls, sizeof cls);
    if (strcmp(cls, "#32770") == 0 && !c->handled->count(h) && IsWindowVisible(h) && (*c->match)(h)) {
        c->found = h;
        return FALSE;
    }
    return TRUE;
}

// Another thread that waits for dialogs of the window's thread that match
// and acts on each of them once (a dialog runs modal on that thread,
// inside the worker's hand-over). A dialog is counted before the action:
// the action ends it, the job goes on, and the test may read the count as
// soon as the job has ended, while this thread is still returning from the
// action. A dialog that is slow to go away is not acted on twice.
class DialogWatcher {
public:
    DialogWatcher(DWORD uiThread, std::function<bool(HWND)> match, std::function<void(HWND)> act)
        : thread([=] {
              std::set<HWND> handled;
              DWORD start = GetTickCount();
              while (!stop && GetTickCount() - start < 30000) {
                  FindContext ctx{&match, &handled, nullptr};
                  EnumThreadWindows(uiThread, FindDialog, LPARAM(&ctx));
                  if (ctx.found) {
                      handled.insert(ctx.found);
                      seen++;
                      Sleep(150);  // let it paint
                      act(ctx.found);
                      continue;
                  }
                  Sleep(20);
              }
          }) {}
    ~DialogWatcher() {
        stop = true;
        thread.join();
    }
    std::atomic<int> seen{0};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

std::set<COLORREF> Colours(HWND w, int* width, int* height) {
    RECT r;
    GetWindowRect(w, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, *width, *height);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, *width, *height, screen, r.left, r.top, SRCCOPY);
    std::set<COLORREF> colours;
    for (int y = 0; y < *height; y += 2)
        for (int x = 0; x < *width; x += 2) colours.insert(GetPixel(mem, x, y));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return colours;
}

// Black pixels on the screen inside a rectangle.
int Ink(int left, int top, int right, int bottom) {
    HDC dc = GetDC(nullptr);
    int n = 0;
    for (int x = left; x < right; x++)
        for (int y = top; y < bottom; y++)
            if (GetPixel(dc, x, y) == 0) n++;
    ReleaseDC(nullptr, dc);
    return n;
}

const FtpTestServer* Server(const char* name) {
    std::string message;
    const FtpTestServer* s = FindFtpServer(name, &message);
    if (s && !s->present) return nullptr;
    return s;
}

}  // namespace

// Two windows on one server and directory: an upload by one appears in the
// other's remote panel, as the list view shows it.
TEST(FtpPanelsGui, TwoWindowsKeepEachOtherCurrent) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    std::string name = "gui-" + Unique() + ".txt";
    WriteWholeFile(JoinLocal(local.Path(), name), "uploaded from a\r\n");
    Site site = MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/work", local.Path());
    PanelsTestWindow a(site, "A"), b(site, "B");
    ShowWindow(a.Handle(), SW_SHOW);
    ShowWindow(b.Handle(), SW_SHOW);
    ASSERT_TRUE(Connect(a));
    ASSERT_TRUE(Connect(b));
    HWND bRemote = b.link.RemotePanel().ListHandle();
    int before = Count(bRemote);
    ASSERT_GT(before, 0);
    EXPECT_EQ(RowNamed(bRemote, name), -1);

    ListView_SetItemState(a.link.LocalPanel().ListHandle(), -1, 0, LVIS_SELECTED);
    Select(a.link.LocalPanel().ListHandle(), name);
    ASSERT_TRUE(a.link.Core().StartRemoteJob(JOB_UPLOAD));
    ASSERT_TRUE(PumpUntil([&] { return !a.link.Core().Busy(); }));
    EXPECT_EQ(Count(bRemote), before + 1);
    EXPECT_EQ(ItemText(bRemote, before, 0), name);  // appended, unsorted
    EXPECT_EQ(ItemText(bRemote, before, 1), "17");
    EXPECT_GT(b.link.updates, 0);
    // The uploaded row is no longer selected in a's local panel.
    EXPECT_EQ(ListView_GetNextItem(a.link.LocalPanel().ListHandle(), -1, LVNI_SELECTED), -1);
    // Plain FTP: the status line says so in its last part, still after the
    // upload's own messages.
    EXPECT_EQ(StatusParts(a), 4);
    EXPECT_EQ(StatusPart(a, 3), "Not encrypted");
    EXPECT_EQ(StatusPart(b, 3), "Not encrypted");
    fs::remove(JoinLocal(JoinLocal(server->root, "work"), name));
}

// The server cuts the connection during a listing: the question comes up,
// Yes reconnects and the listing runs again.
TEST(FtpPanelsGui, ReconnectQuestionYesRerunsTheJob) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0) << "ZV_HOSTILE_FTPD is not set";
    TempDir local;
    PanelsTestWindow w(MakeSite(port, "u", "p", "/", local.Path()), "Reconnect");
    ShowWindow(w.Handle(), SW_SHOW);
    ASSERT_TRUE(Connect(w));
    std::string question;
    DialogWatcher yes(GetCurrentThreadId(),
                      [](HWND h) { return BoxText(h).find("Reconnect") != std::string::npos; },
                      [&](HWND h) {
                          question = BoxText(h);
                          PostMessageA(h, WM_COMMAND, IDYES, 0);
                      });
    std::string dir = "/cutlist-" + Unique();
    ASSERT_TRUE(w.link.Core().StartRemoteJob(JOB_CHDIR, dir.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    EXPECT_EQ(yes.seen, 1);
    EXPECT_EQ(question.substr(0, 41), "FTP connection reset be peer. Reconnect ?");
    HWND list = w.link.RemotePanel().ListHandle();
    ASSERT_EQ(Count(list), 2);
    EXPECT_EQ(ItemText(list, 1, 0), "after.txt");
}

// Closing the window while a copy runs: the window goes away as soon as
// the aborted job has ended, nothing is asked, the old file stays. The same
// when the window is destroyed outright instead: nothing runs on for it.
TEST(FtpPanelsGui, CloseDuringCopy) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0) << "ZV_HOSTILE_FTPD is not set";
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        TempDir local;
        WriteWholeFile(JoinLocal(local.Path(), "slow.bin"), "precious\n");
        auto* w = new PanelsTestWindow(MakeSite(port, "u", "p", "/slow", local.Path()), "Close");
        ShowWindow(w->Handle(), SW_SHOW);
        ASSERT_TRUE(Connect(*w));
        DialogWatcher overwrite(GetCurrentThreadId(),
                                [](HWND h) { return GetDlgItem(h, IDC_OVERWRITE_NAME) != nullptr; },
                                [](HWND h) { PostMessageA(h, WM_COMMAND, 6, 0); });
        Select(w->link.RemotePanel().ListHandle(), "slow.bin");
        ASSERT_TRUE(w->link.Core().StartRemoteJob(JOB_DOWNLOAD));
        ASSERT_TRUE(PumpUntil([&] { return w->link.Core().ProgressDone() > 0; }));
        HWND h = w->Handle();
        if (destroy) DestroyWindow(h);
        else PostMessageA(h, WM_CLOSE, 0, 0);
        DWORD closed = GetTickCount();
        ASSERT_TRUE(PumpUntil([&] { return w->destroyed && !w->link.Core().Busy(); }, 10000));
        EXPECT_LT(GetTickCount() - closed, 3000u);
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(overwrite.seen, 1);
        delete w;
        EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "slow.bin")), "precious\n");
        EXPECT_EQ(DirectoryNames(local.Path()), std::vector<std::string>{"slow.bin"});
    }
}

// The overwrite dialog, driven through its buttons: what it shows, the
// rename check box and every answer.
TEST(FtpPanelsGui, OverwriteDialogButtons) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    const std::string remoteOld = ReadWholeFile(JoinLocal(server->root, "old.txt"));
    struct Case {
        const char* name;
        int button;
        bool rename;
        const char* oldAfter;  // null: the server's text
        const char* renamed;   // a file that must now hold the server's text
    } cases[] = {
        {"overwrite", 6, false, nullptr, nullptr},
        {"overwrite all", IDC_OVERWRITE_ALL, false, nullptr, nullptr},
        {"skip", 7, false, "mine\r\n", nullptr},
        {"cancel", IDCANCEL, false, "mine\r\n", nullptr},
        {"rename", 6, true, "mine\r\n", "renamed.txt"},
        {"skip all", IDC_OVERWRITE_SKIP_ALL, false, "mine\r\n", nullptr},
        // The local file, written now, is newer than the server's.
        {"overwrite if newer", IDC_OVERWRITE_NEWER, false, "mine\r\n", nullptr},
    };
    bool pictured = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        WriteWholeFile(JoinLocal(local.Path(), "old.txt"), "mine\r\n");
        PanelsTestWindow w(MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/", local.Path()),
                           "Overwrite");
        ShowWindow(w.Handle(), SW_SHOW);
        ASSERT_TRUE(Connect(w));
        std::string existing, incoming, proposed;
        bool editEnabledBefore = true, allEnabledAfterCheck = true, editEnabledAfterCheck = false,
             newerEnabledAfterCheck = true;
        DialogWatcher driver(
            GetCurrentThreadId(), [](HWND h) { return GetDlgItem(h, IDC_OVERWRITE_NAME) != nullptr; },
            [&](HWND h) {
                existing = WindowText(GetDlgItem(h, IDC_OVERWRITE_EXISTING));
                incoming = WindowText(GetDlgItem(h, IDC_OVERWRITE_NEW));
                proposed = WindowText(GetDlgItem(h, IDC_OVERWRITE_NAME));
                editEnabledBefore = IsWindowEnabled(GetDlgItem(h, IDC_OVERWRITE_NAME));
                if (!pictured) {
                    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                    Sleep(100);
                    EXPECT_TRUE(SaveScreenshot(h, "ftp_overwrite_dialog"));
                    EXPECT_EQ(CheckScreenshot("ftp_overwrite_dialog", h), "");
                    int width, height;
                    std::set<COLORREF> colours = Colours(h, &width, &height);
                    EXPECT_GT(width, 300);
                    EXPECT_GT(height, 150);
                    EXPECT_GT(colours.size(), 3u);
                    pictured = true;
                }
                if (c.rename) {
                    SendMessageA(GetDlgItem(h, IDC_OVERWRITE_RENAME), BM_CLICK, 0, 0);
                    allEnabledAfterCheck = IsWindowEnabled(GetDlgItem(h, IDC_OVERWRITE_ALL));
                    newerEnabledAfterCheck = IsWindowEnabled(GetDlgItem(h, IDC_OVERWRITE_NEWER));
                    editEnabledAfterCheck = IsWindowEnabled(GetDlgItem(h, IDC_OVERWRITE_NAME));
                    SendMessageA(GetDlgItem(h, IDC_OVERWRITE_NAME), WM_SETTEXT, 0, LPARAM(c.renamed));
                }
                SendMessageA(GetDlgItem(h, c.button), BM_CLICK, 0, 0);
            });
        Select(w.link.RemotePanel().ListHandle(), "old.txt");
        ASSERT_TRUE(w.link.Core().StartRemoteJob(JOB_DOWNLOAD));
        ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
        EXPECT_EQ(driver.seen, 1);
        EXPECT_EQ(existing.substr(0, 8), "old.txt\r");
        EXPECT_NE(existing.find("6 bytes, modified on "), std::string::npos) << existing;
        EXPECT_NE(incoming.find(std::to_string(remoteOld.size()) + " bytes, modified on "), std::string::npos)
            << incoming;
        EXPECT_EQ(proposed, "copy_of_old.txt");
        EXPECT_FALSE(editEnabledBefore);
        if (c.rename) {
            EXPECT_FALSE(allEnabledAfterCheck);
            EXPECT_FALSE(newerEnabledAfterCheck);
            EXPECT_TRUE(editEnabledAfterCheck);
            EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), c.renamed)), remoteOld);
        }
        std::string oldNow = ReadWholeFile(JoinLocal(local.Path(), "old.txt"));
        EXPECT_EQ(oldNow, c.oldAfter ? std::string(c.oldAfter) : remoteOld);
    }
}

// Shortcut files made by the shell's link objects, as the local panel shows
// them: to a folder a folder link, to a file a file link, one whose target
// is gone and a damaged one not at all; a capital 8.3 name in lower case.
TEST(FtpPanelsGui, ShortcutRows) {
    TempDir targets, shown;
    std::string file = JoinLocal(targets.Path(), "target file.txt");
    std::string folder = JoinLocal(targets.Path(), "Target Folder");
    std::string gone = JoinLocal(targets.Path(), "gone.txt");
    WriteWholeFile(file, "target\r\n");
    WriteWholeFile(gone, "soon gone\r\n");
    fs::create_directories(folder);
    const char* dir = shown.Path().c_str();
    ASSERT_TRUE(CreateShortcutIn(dir, "to file", file.c_str(), nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0));
    ASSERT_TRUE(CreateShortcutIn(dir, "to folder", folder.c_str(), nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0));
    ASSERT_TRUE(CreateShortcutIn(dir, "dangling", gone.c_str(), nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0));
    ASSERT_TRUE(CreateShortcutIn(dir, "short", folder.c_str(), nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0));
    ASSERT_TRUE(MoveFileA(JoinLocal(dir, "short.lnk").c_str(), JoinLocal(dir, "SHORT.LNK").c_str()));
    WriteWholeFile(JoinLocal(dir, "damaged.lnk"), std::string(200, 'L'));
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    WriteWholeFile(JoinLocal(dir, "plain.txt"), "plain\r\n");

    PanelsTestWindow w(MakeSite(1, "u", "p", "/", shown.Path()), "Shortcuts");
    ShowWindow(w.Handle(), SW_SHOW);
    ASSERT_TRUE(w.link.Core().StartLocalJob(JOB_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    HWND list = w.link.LocalPanel().ListHandle();
    std::set<std::string> rows;
    for (int i = 0; i < Count(list); i++)
        rows.insert(std::to_string(ItemImage(list, i)) + " " + ItemText(list, i, 0) + " " + ItemText(list, i, 1));
    // Kinds: 0 up, 4 file, 5 folder link, 6 file link; links show no size.
    EXPECT_EQ(rows, (std::set<std::string>{"0  ", "4 plain.txt 7", "5 short.lnk ", "5 to folder.lnk ",
                                           "6 to file.lnk "}));
}

// Both panels filled, a row selected, the progress part half done.
TEST(FtpPanelsGui, PanelsPicture) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    fs::create_directories(JoinLocal(local.Path(), "Projects"));
    WriteWholeFile(JoinLocal(local.Path(), "notes.txt"), std::string(12345, 'n'));
    WriteWholeFile(JoinLocal(local.Path(), "README.TXT"), "read me\r\n");
    PanelsTestWindow w(MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/", local.Path()), "Panels");
    ShowWindow(w.Handle(), SW_SHOW);
    ASSERT_TRUE(Connect(w));
    HWND remote = w.link.RemotePanel().ListHandle(), localList = w.link.LocalPanel().ListHandle();
    EXPECT_EQ(ItemText(remote, 0, 0), "docs");  // at "/" no up row; directories first
    EXPECT_EQ(ItemText(remote, 0, 1), "");
    EXPECT_NE(RowNamed(localList, "readme.txt"), -1);  // an 8.3 name in lower case
    EXPECT_NE(RowNamed(localList, "Projects"), -1);
    EXPECT_EQ(ItemText(localList, RowNamed(localList, "notes.txt"), 1), "12345");
    ListView_SetItemState(remote, -1, 0, LVIS_SELECTED);  // the click picks that row alone
    Select(remote, "readme.txt");
    SetFocus(remote);
    w.link.Status().SetStatusText("Ready");
    w.link.Status().SetSummary(1, 29, "");
    w.link.Status().SetProgress(50, 100);
    // Everything painted before the picture is taken: the status line's
    // text shows as dark pixels in its first part.
    RedrawWindow(w.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT status;
    GetWindowRect(w.link.Status().StatusHandle(), &status);
    EXPECT_TRUE(PumpUntil([&] {
        Sleep(20);
        return Ink(status.left, status.top, status.left + 60, status.bottom) > 20;
    }, 3000));
    EXPECT_STREQ(w.link.Status().progressText, "50% copied (0 from 0 Kbytes)");
    ASSERT_TRUE(SaveScreenshot(w.Handle(), "ftp_panels"));
    EXPECT_EQ(CheckScreenshot("ftp_panels", w.Handle()), "");
    int width, height;
    std::set<COLORREF> colours = Colours(w.Handle(), &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_GT(colours.size(), 8u);
    EXPECT_TRUE(colours.count(GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF));  // the selected row, the progress
}

// The site's remote directory names a file: the save dialog asks where it
// goes, the window turns into the download window, copies the file with its
// time and closes itself.
TEST(FtpPanelsGui, SingleFileDownloadWindow) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    TempDir local;
    std::string target = JoinLocal(local.Path(), "saved.txt");
    auto* w = new PanelsTestWindow(MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/old.txt",
                                            local.Path()), "Single");
    ShowWindow(w->Handle(), SW_SHOW);
    DialogWatcher save(GetCurrentThreadId(), [](HWND h) { return WindowText(h) == "Save remote file as"; },
                       [&](HWND h) {
                           HWND name = GetDlgItem(h, 0x480);  // edt1
                           if (!name) name = GetDlgItem(h, 0x47C);  // cmb13
                           SendMessageA(name, WM_SETTEXT, 0, LPARAM(target.c_str()));
                           PostMessageA(h, WM_COMMAND, IDOK, 0);
                       });
    w->link.Core().StartRemoteJob(JOB_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return w->destroyed; }));
    EXPECT_EQ(save.seen, 1);
    EXPECT_EQ(w->reducedCaption, "/old.txt -> " + target);
    EXPECT_EQ(w->link.Status().twoPart, 1);
    delete w;
    EXPECT_EQ(ReadWholeFile(target), ReadWholeFile(JoinLocal(server->root, "old.txt")));
    zfile::Info info;
    ASSERT_TRUE(zfile::GetInfo(zfile::Path(target), &info));
    EXPECT_EQ(zfile::ToUnixSeconds(info.times.modified), 1579091696);  // 2020-01-15 12:34:56 UTC, from MLSD
}

// A wrong password brings up "Password_Dlg" with the login filled in and
// the focus in the password box; the typed password (spaces kept) logs in.
TEST(FtpPanelsGui, PasswordDialog) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    TempDir local;
    PanelsTestWindow w(MakeSite(server->port, FtpLogin().user, "wrong", "/", local.Path()), "Password");
    ShowWindow(w.Handle(), SW_SHOW);
    std::string login, title;
    bool focusOnPassword = false;
    std::atomic<bool> waitCursor{false};
    DWORD ui = GetCurrentThreadId();
    DialogWatcher typist(
        ui, [](HWND h) { return GetDlgItem(h, IDC_PASSWORD_PASSWORD) != nullptr; },
        [&](HWND h) {
            title = WindowText(h);
            waitCursor = w.link.BusyCursor() == IDC_WAIT;
            login = WindowText(GetDlgItem(h, IDC_PASSWORD_LOGIN));
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(ui, &info);
            focusOnPassword = info.hwndFocus == GetDlgItem(h, IDC_PASSWORD_PASSWORD);
            SendMessageA(GetDlgItem(h, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0, LPARAM(FtpLogin().password.c_str()));
            SendMessageA(GetDlgItem(h, IDOK), BM_CLICK, 0, 0);
        });
    ASSERT_TRUE(Connect(w));
    EXPECT_EQ(typist.seen, 1);
    EXPECT_TRUE(waitCursor);  // the connect job shows the wait cursor throughout
    EXPECT_EQ(w.link.BusyCursor(), nullptr);
    EXPECT_EQ(title, "Password");
    EXPECT_EQ(login, FtpLogin().user);
    EXPECT_TRUE(focusOnPassword);
    EXPECT_NE(RowNamed(w.link.RemotePanel().ListHandle(), "readme.txt"), -1);  // logged in and listed
}

// After a listing of a new directory its first row is selected and has the
// focus, on both sides, so Enter works at once; a refresh keeps what the
// user picked.
TEST(FtpPanelsGui, FirstRowFocusedAfterListing) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local;
    fs::create_directory(JoinLocal(local.Path(), "inner"));
    WriteWholeFile(JoinLocal(JoinLocal(local.Path(), "inner"), "x.txt"), "x");
    PanelsTestWindow w(MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/", local.Path()), "First");
    ShowWindow(w.Handle(), SW_SHOW);
    ASSERT_TRUE(Connect(w));
    HWND remote = w.link.RemotePanel().ListHandle(), localList = w.link.LocalPanel().ListHandle();
    ASSERT_GT(Count(remote), 1);
    EXPECT_EQ(ListView_GetNextItem(remote, -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(SelectedRows(remote), std::vector<int>{0});
    EXPECT_EQ(ListView_GetNextItem(localList, -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(SelectedRows(localList), std::vector<int>{0});

    // Into a directory on each side: the first row again (the up row).
    ASSERT_TRUE(w.link.Core().StartRemoteJob(JOB_CHDIR, "work"));
    ASSERT_TRUE(w.link.Core().StartLocalJob(JOB_CHDIR, "inner"));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    EXPECT_EQ(ListView_GetNextItem(remote, -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(SelectedRows(remote), std::vector<int>{0});
    ASSERT_EQ(Count(localList), 2);
    EXPECT_EQ(ListView_GetNextItem(localList, -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(SelectedRows(localList), std::vector<int>{0});

    // A refresh keeps the row the user picked.
    ListView_SetItemState(localList, -1, 0, LVIS_SELECTED);
    Select(localList, "x.txt");
    ASSERT_TRUE(w.link.Core().StartLocalJob(JOB_REFRESH));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    EXPECT_EQ(SelectedRows(localList), std::vector<int>{RowNamed(localList, "x.txt")});
}

// While a remote listing runs the status line says so, and says it no more
// once the rows are there.
TEST(FtpPanelsGui, StatusLineWhileListing) {
    HostileFtpServer::Script script;
    script.listDelayMs = 1500;
    script.listing = [](const std::string&) {
        return std::string("-rw-r--r--    1 999      995             5 Jan 15  2020 slow.txt\r\n");
    };
    HostileFtpServer server(script);
    TempDir local;
    PanelsTestWindow w(MakeSite(server.Port(), "u", "p", "/", local.Path()), "Status");
    ShowWindow(w.Handle(), SW_SHOW);
    HWND bar = FindWindowExA(w.Handle(), nullptr, STATUSCLASSNAMEA, nullptr);
    ASSERT_NE(bar, nullptr);
    auto part0 = [bar] {
        char text[300] = "";
        SendMessageA(bar, SB_GETTEXTA, 0, LPARAM(text));
        return std::string(text);
    };
    FtpCore& core = w.link.Core();
    ASSERT_TRUE(core.StartRemoteJob(JOB_CONNECT));
    bool seen = false;
    ASSERT_TRUE(PumpUntil([&] {
        seen = seen || part0() == "loading directory ...";
        return !core.Busy();
    }));
    EXPECT_TRUE(seen);
    EXPECT_NE(part0(), "loading directory ...");
    EXPECT_NE(RowNamed(w.link.RemotePanel().ListHandle(), "slow.txt"), -1);
}

// The progress part's text for copies past 2 and 4 GiB, and its emptying.
TEST(FtpPanelsGui, ProgressTexts) {
    MyStatus status;
    struct Case { int64_t done, total; const char* text; int percent; } cases[] = {
        {0, 0, "", 0},
        {1, 3, "33% copied (0 from 0 Kbytes)", 33},
        {2, 3, "67% copied (0 from 0 Kbytes)", 67},
        {3000000000LL, 5368709120LL, "56% copied (2929688 from 5242880 Kbytes)", 56},
        {5368709120LL, 5368709120LL, "100% copied (5242880 from 5242880 Kbytes)", 100},
        {4294967296LL + 512, 8589934592LL, "50% copied (4194305 from 8388608 Kbytes)", 50},
        {10, -1, "", 0},
    };
    for (const Case& c : cases) {
        status.SetProgress(c.done, c.total);
        EXPECT_STREQ(status.progressText, c.text);
        EXPECT_EQ(status.percentage, c.percent);
    }
}

// Bg.Copy opens a window of its own that logs in, copies and closes
// itself, while the first window stays free.
TEST(FtpPanelsGui, BackgroundCopyWindow) {
    const FtpTestServer* server = Server("pyftpdlib");
    if (!server) GTEST_SKIP() << "pyftpdlib is not there";
    TempDir local;
    PanelsTestWindow w(MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/", local.Path()), "Front");
    ShowWindow(w.Handle(), SW_SHOW);
    ASSERT_TRUE(Connect(w));
    HWND remote = w.link.RemotePanel().ListHandle();
    Select(remote, "docs");
    Select(remote, "old.txt");
    w.link.Core().StartBackgroundCopy(0, false);
    ASSERT_EQ(w.opened.size(), 1u);
    PanelsTestWindow* bg = w.opened[0];
    EXPECT_FALSE(w.link.Core().Busy());
    EXPECT_EQ(bg->link.Status().twoPart, 1);
    ASSERT_TRUE(PumpUntil([&] { return bg->destroyed; }));
    delete bg;
    EXPECT_EQ(DirectoryNames(local.Path()), (std::vector<std::string>{"docs", "old.txt"}));
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(local.Path(), "docs"), "a.txt")),
              ReadWholeFile(JoinLocal(JoinLocal(server->root, "docs"), "a.txt")));
    EXPECT_NE(RowNamed(w.link.LocalPanel().ListHandle(), "old.txt"), -1);  // its notices reached this window
}

namespace {

// The TLS servers' state file (tests/ftp/ftps_servers.sh): the port, root
// and certificate fingerprint of one.
bool TlsServer(const char* name, unsigned short* port, std::string* root, std::string* sha256) {
    const char* env = getenv("ZV_FTPS_SERVERS");
    if (!env) return false;
    std::string path = std::string("Z:") + env;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string n, pem;
        words >> n;
        if (n != name) continue;
        words >> *port >> *root >> pem >> *sha256;
        *root = "Z:" + *root;
        std::replace(root->begin(), root->end(), '/', '\\');
        return true;
    }
    return false;
}

}  // namespace

// FTP over TLS through SChannel against vsftpd (without its resumption
// requirement: Wine's SChannel does not resume): the test certificate
// brings up the certificate dialog, Cancel focused; "Connect once" goes
// on, and a tree is copied down and up again over protected data.
TEST(FtpPanelsGui, TlsCertificateDialogAndTreesBothWays) {
    unsigned short port = 0;
    std::string root, sha256;
    if (!TlsServer("vsftpd-noreuse", &port, &root, &sha256)) GTEST_SKIP() << "no TLS vsftpd (ZV_FTPS_SERVERS)";
    TempDir local;
    Site site = MakeSite(port, FtpLogin().user, FtpLogin().password, "/", local.Path());
    site.encryption = kSiteEncryptionExplicit;
    PanelsTestWindow w(site, "TLS");
    ShowWindow(w.Handle(), SW_SHOW);
    std::string heading, text, title;
    bool cancelFocused = false;
    DWORD ui = GetCurrentThreadId();
    DialogWatcher answer(
        ui, [](HWND h) { return GetDlgItem(h, IDC_CERT_TEXT) != nullptr; },
        [&](HWND h) {
            title = WindowText(h);
            heading = WindowText(GetDlgItem(h, IDC_CERT_HEADING));
            text = WindowText(GetDlgItem(h, IDC_CERT_TEXT));
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(ui, &info);
            cancelFocused = info.hwndFocus == GetDlgItem(h, IDCANCEL);
            EXPECT_TRUE(SaveScreenshot(h, "ftp_certificate_dialog"));
            EXPECT_EQ(CheckScreenshot("ftp_certificate_dialog", h), "");
            SendMessageA(GetDlgItem(h, IDC_CERT_ONCE), BM_CLICK, 0, 0);
        });
    ASSERT_TRUE(Connect(w));
    EXPECT_EQ(answer.seen, 1);
    EXPECT_EQ(title, "Zavirev - server certificate");
    EXPECT_NE(heading.find("could not be verified"), std::string::npos) << heading;
    std::string shown;
    for (size_t i = 0; i < sha256.size(); i += 2) shown += (i ? ":" : "") + sha256.substr(i, 2);
    EXPECT_NE(text.find("SHA-256: " + shown), std::string::npos) << text;
    EXPECT_NE(text.find("Names: 127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find("its issuer is not trusted"), std::string::npos) << text;
    EXPECT_TRUE(cancelFocused);
    // The last part of the status line names the protocol.
    EXPECT_EQ(StatusParts(w), 4);
    std::string security = StatusPart(w, 3);
    EXPECT_EQ(security.rfind("Encrypted: TLS 1.", 0), 0u) << security;

    HWND remote = w.link.RemotePanel().ListHandle();
    ASSERT_NE(RowNamed(remote, "docs"), -1);
    ListView_SetItemState(remote, -1, 0, LVIS_SELECTED);
    Select(remote, "docs");
    ASSERT_TRUE(w.link.Core().StartRemoteJob(JOB_DOWNLOAD));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(local.Path(), "docs"), "a.txt")), "inside docs\n");

    // Up again under another name.
    fs::rename(JoinLocal(local.Path(), "docs"), JoinLocal(local.Path(), "tls-up"));
    ASSERT_TRUE(w.link.Core().StartLocalJob(JOB_REFRESH));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    HWND localList = w.link.LocalPanel().ListHandle();
    ListView_SetItemState(localList, -1, 0, LVIS_SELECTED);
    Select(localList, "tls-up");
    ASSERT_TRUE(w.link.Core().StartRemoteJob(JOB_UPLOAD));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    EXPECT_EQ(ReadWholeFile(root + "\\tls-up\\a.txt"), "inside docs\n");
    EXPECT_EQ(answer.seen, 1);  // asked once: the answer held for the connection
    // After the copies' own messages the protection is still shown.
    EXPECT_EQ(StatusPart(w, 3), security);
    ASSERT_TRUE(SaveScreenshot(w.Handle(), "ftp_window_tls_status"));
    EXPECT_EQ(CheckScreenshot("ftp_window_tls_status", w.Handle()), "");
}
