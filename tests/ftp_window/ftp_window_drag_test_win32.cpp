// Drag and drop in the FTP window itself under Wine, against vsftpd, with
// the real mouse: remote rows onto a local directory row, rows from one FTP
// window to another, and files dropped from the shell; a picture of a drag
// in progress.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <filesystem>
#include <string>
#include <vector>
#include "lib/win/win_main.h"
#include "tests/ftp_window/ftp_window_gui_support_win32.h"
#include "tests/ftp_window/mouse_drag_win32.h"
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

bool JobsDone(FTPWindow& w) {
    return PumpUntil([&] { return !w.Core().Busy(); });
}

}  // namespace

// Remote rows dragged onto a local directory row land in it; the picture
// shows the drag image and the highlighted row. Files from the shell
// dropped on the remote panel are uploaded; on the local panel they are
// not, and the status line says so.
TEST(FtpWindowDrag, BetweenThePanelsAndFromTheShell) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir local, outside;
    fs::create_directories(local.File("Into"));
    OpenedWindow w(MakeSite(server->port, "/", local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle());
    HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);

    ASSERT_TRUE(SelectOnly(remote, "docs"));
    ASSERT_TRUE(SelectAlso(remote, "readme.txt"));
    bool dragging = false;
    DragWithMouse(RowPoint(remote, "readme.txt", 4), RowPoint(localList, "Into", 150), [&] {
        dragging = GetCapture() == w.Handle();
        EXPECT_EQ(w->Panel(SIDE_LOCAL).DropTarget(), RowNamed(localList, "Into"));
        PumpFor(100);
        ASSERT_TRUE(SaveScreenshotAsShown(w.Handle(), "ftp_window_drag"));
        EXPECT_EQ(CheckScreenshot("ftp_window_drag", w.Handle()), "");
    });
    ASSERT_TRUE(dragging) << "no drag started in the FTP window";
    ASSERT_TRUE(JobsDone(*w));
    EXPECT_EQ(DirectoryNames(local.File("Into")), (std::vector<std::string>{"docs", "readme.txt"}));
    EXPECT_EQ(ReadWholeFile(local.File("Into\\docs\\a.txt")), "inside docs\n");
    EXPECT_EQ(w->Panel(SIDE_LOCAL).DropTarget(), -1);

    std::string name = "shell-" + Unique() + ".txt";
    std::string file = outside.File(name);
    WriteWholeFile(file, "from the shell\r\n");
    std::string work = JoinLocal(server->root, "work");
    ASSERT_TRUE(SelectOnly(remote, "work"));
    PressKey(remote, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    auto clientPoint = [&](POINT screen) {
        ScreenToClient(w.Handle(), &screen);
        return screen;
    };
    PostMessageA(w.Handle(), WM_DROPFILES, WPARAM(MakeDrop({file}, clientPoint(EmptyPoint(remote)))), 0);
    PumpFor(50);
    ASSERT_TRUE(JobsDone(*w));
    EXPECT_EQ(ReadWholeFile(JoinLocal(work, name)), "from the shell\r\n");
    EXPECT_NE(RowNamed(remote, name), -1);

    PostMessageA(w.Handle(), WM_DROPFILES, WPARAM(MakeDrop({file}, clientPoint(EmptyPoint(localList)))), 0);
    PumpFor(50);
    EXPECT_FALSE(w->Core().Busy());
    char status[300] = "";
    SendMessageA(GetDlgItem(w.Handle(), ID_STATUS), SB_GETTEXTA, 0, LPARAM(status));
    EXPECT_EQ(std::string(status), kShellDropNotHere);
    EXPECT_EQ(RowNamed(localList, name), -1);
    fs::remove(JoinLocal(work, name));
}

// Two FTP windows: remote rows of one dropped on the other's local panel
// are downloaded into that folder; local rows dropped on the other's
// remote panel are uploaded by it.
TEST(FtpWindowDrag, BetweenTwoWindows) {
    const FtpTestServer* server = Server("vsftpd");
    if (!server) GTEST_SKIP() << "vsftpd is not there";
    TempDir aLocal, bLocal;
    std::string name = "between-" + Unique() + ".txt";
    WriteWholeFile(JoinLocal(aLocal.Path(), name), "between windows\r\n");
    OpenedWindow a(MakeSite(server->port, "/", aLocal.Path()));
    OpenedWindow b(MakeSite(server->port, "/work", bLocal.Path()));
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    SetWindowPos(b.Handle(), HWND_TOP, 20, 520, 760, 480, 0);
    ASSERT_TRUE(a.WaitIdle());
    ASSERT_TRUE(b.WaitIdle());

    ASSERT_TRUE(SelectOnly(a.List(SIDE_REMOTE), "readme.txt"));
    DragWithMouse(RowPoint(a.List(SIDE_REMOTE), "readme.txt"), EmptyPoint(b.List(SIDE_LOCAL)));
    ASSERT_TRUE(JobsDone(*a));
    EXPECT_EQ(DirectoryNames(bLocal.Path()), std::vector<std::string>{"readme.txt"});
    EXPECT_NE(RowNamed(b.List(SIDE_LOCAL), "readme.txt"), -1);

    ASSERT_TRUE(SelectOnly(a.List(SIDE_LOCAL), name));
    DragWithMouse(RowPoint(a.List(SIDE_LOCAL), name), EmptyPoint(b.List(SIDE_REMOTE)));
    ASSERT_TRUE(JobsDone(*b));
    std::string work = JoinLocal(server->root, "work");
    EXPECT_EQ(ReadWholeFile(JoinLocal(work, name)), "between windows\r\n");
    EXPECT_NE(RowNamed(b.List(SIDE_REMOTE), name), -1);
    fs::remove(JoinLocal(work, name));
}
