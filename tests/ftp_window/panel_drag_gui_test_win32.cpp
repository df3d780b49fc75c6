// Drag and drop under Wine with the real mouse: rows dragged between the
// panels of one window and between two windows against vsftpd, the drop
// target highlighted, the "no" cursor where nothing can go, cancelled
// drags, and files dropped from the shell (a real HDROP); a picture of a
// drag in progress.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "app/ftp_window/panel_drag_win32.h"
#include "lib/win/message_loop.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_panels/panels_test_window_win32.h"
#include "tests/support/gui_helpers_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/ftp_window/mouse_drag_win32.h"

namespace fs = std::filesystem;

namespace {

// A panels test window with the drag component in front of its messages;
// every such window can find the others, as FTP windows find each other.
class DragTestWindow : public PanelsTestWindow {
public:
    DragTestWindow(const Site& site, const char* title, int x, int y)
        : PanelsTestWindow(site, title), drag(link, Find) {
        drag.Attach(Handle());
        SetWindowPos(Handle(), HWND_TOP, x, y, 640, 360, 0);
        ShowWindow(Handle(), SW_SHOW);
        windows().push_back(this);
    }
    ~DragTestWindow() override {
        auto& all = windows();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result;
        if (drag.HandleMessage(message, wParam, lParam, &result)) return result;
        return PanelsTestWindow::HandleMessage(message, wParam, lParam);
    }
    bool Connect() {
        link.Core().StartRemoteJob(JOB_CONNECT);
        link.Core().StartLocalJob(JOB_CONNECT);
        return PumpUntil([&] { return !link.Core().Busy(); });
    }
    HWND Remote() { return link.RemotePanel().ListHandle(); }
    HWND Local() { return link.LocalPanel().ListHandle(); }
    std::string StatusText() {
        char text[512] = "";
        SendMessageA(link.Status().StatusHandle(), SB_GETTEXTA, 0, LPARAM(text));
        return text;
    }
    PanelDrag drag;

private:
    static std::vector<DragTestWindow*>& windows() {
        static std::vector<DragTestWindow*> all;
        return all;
    }
    static FtpWindowLink* Find(HWND h) {
        for (DragTestWindow* w : windows())
            if (w->Handle() == h) return &w->link;
        return nullptr;
    }
};

Site MakeSite(const FtpTestServer* server, const char* remote, const std::string& local) {
    Site s;
    s.name = "drag";
    s.ftpHost = SString(("127.0.0.1:" + std::to_string(server->port)).c_str());
    s.login = SString(FtpLogin().user.c_str());
    s.password = SString(FtpLogin().password.c_str());
    s.remoteDir = remote;
    s.localDir = SString(local.c_str());
    return s;
}

void SelectOnly(HWND list, std::initializer_list<const char*> names) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (const char* n : names) {
        int row = RowNamed(list, n);
        ASSERT_GE(row, 0) << n;
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

const FtpTestServer* Vsftpd() {
    std::string message;
    const FtpTestServer* s = FindFtpServer("vsftpd", &message);
    return s && s->present ? s : nullptr;
}

class PanelDragGui : public ::testing::Test {
protected:
    void SetUp() override {
        server = Vsftpd();
        if (!server) GTEST_SKIP() << "vsftpd is not there";
        work = JoinLocal(server->root, "work");
    }
    void WaitJobs(DragTestWindow& w) {
        ASSERT_FALSE(w.drag.Dragging());
        ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    }
    const FtpTestServer* server = nullptr;
    std::string work;
};

}  // namespace

// Remote rows onto a local directory row land in that subdirectory, with
// the row highlighted and the image shown while the mouse is over it;
// onto empty space of the local panel in the local directory; back onto
// the source panel nowhere.
TEST_F(PanelDragGui, RemoteRowsToTheLocalPanel) {
    TempDir local;
    fs::create_directories(JoinLocal(local.Path(), "into"));
    DragTestWindow w(MakeSite(server, "/", local.Path()), "Drag", 40, 40);
    ASSERT_TRUE(w.Connect());
    ASSERT_GE(RowNamed(w.Local(), "into"), 0);

    SelectOnly(w.Remote(), {"docs", "readme.txt"});
    bool sawDrag = false, highlighted = false;
    // Held at the row's left end and shown right of the target's name, so
    // that the picture shows both the image and the highlighted row.
    DragWithMouse(RowPoint(w.Remote(), "readme.txt", 4), RowPoint(w.Local(), "into", 180), [&] {
        sawDrag = w.drag.Dragging();
        int row = RowNamed(w.Local(), "into");
        highlighted = w.link.LocalPanel().DropTarget() == row &&
                      (ListView_GetItemState(w.Local(), row, LVIS_DROPHILITED) & LVIS_DROPHILITED);
        EXPECT_EQ(w.drag.Cursor(), DROP_CURSOR_ARROW);
        EXPECT_FALSE(IsNoCursor());
        PumpFor(100);
        ASSERT_TRUE(SaveScreenshotAsShown(w.Handle(), "ftp_drag"));
        // On the screen: the row in the highlight colour, and the drag
        // image over it (pixels that change when the image is hidden).
        RECT r = {};
        r.left = LVIR_BOUNDS;
        SendMessageA(w.Local(), LVM_GETITEMRECT, row, LPARAM(&r));
        MapWindowPoints(w.Local(), nullptr, reinterpret_cast<POINT*>(&r), 2);
        auto pixelsOfRow = [&] {
            Settle();
            std::vector<COLORREF> pixels;
            HDC screen = GetDC(nullptr);
            for (int x = r.left + 30; x < r.right - 4; x += 4) pixels.push_back(GetPixel(screen, x, r.top + 3));
            ReleaseDC(nullptr, screen);
            return pixels;
        };
        std::vector<COLORREF> shown = pixelsOfRow();
        ImageList_DragShowNolock(FALSE);
        std::vector<COLORREF> hidden = pixelsOfRow();
        ImageList_DragShowNolock(TRUE);
        size_t lit = std::count(hidden.begin(), hidden.end(), GetSysColor(COLOR_HIGHLIGHT)), covered = 0;
        for (size_t i = 0; i < shown.size(); i++) covered += shown[i] != hidden[i];
        EXPECT_GT(lit, hidden.size() * 3 / 4) << "the drop target row is not drawn highlighted";
        EXPECT_GT(covered, shown.size() / 4) << "no drag image over the row";
        EXPECT_EQ(CheckScreenshot("ftp_drag", w.Handle()), "");
    });
    ASSERT_TRUE(sawDrag) << "the list view started no drag";
    EXPECT_TRUE(highlighted);
    WaitJobs(w);
    EXPECT_EQ(w.link.LocalPanel().DropTarget(), -1);  // the highlight goes with the drop
    std::string into = JoinLocal(local.Path(), "into");
    EXPECT_EQ(DirectoryNames(into), (std::vector<std::string>{"docs", "readme.txt"}));
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(into, "docs"), "a.txt")), "inside docs\n");
    EXPECT_EQ(ReadWholeFile(JoinLocal(into, "readme.txt")), ReadWholeFile(JoinLocal(server->root, "readme.txt")));

    SelectOnly(w.Remote(), {"old.txt"});
    DragWithMouse(RowPoint(w.Remote(), "old.txt"), EmptyPoint(w.Local()));
    WaitJobs(w);
    EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "old.txt")), "old\n");
    EXPECT_GE(RowNamed(w.Local(), "old.txt"), 0);  // the panel gained it

    // Back onto the source panel (a directory row there included).
    SelectOnly(w.Remote(), {"readme.txt"});
    DragWithMouse(RowPoint(w.Remote(), "readme.txt"), RowPoint(w.Remote(), "empty"), [&] {
        EXPECT_TRUE(w.drag.Dragging());
        EXPECT_EQ(w.drag.Cursor(), DROP_CURSOR_NO);
        EXPECT_TRUE(IsNoCursor());
        EXPECT_EQ(w.link.RemotePanel().DropTarget(), -1);
    });
    EXPECT_FALSE(w.link.Core().Busy());
    EXPECT_EQ(DirectoryNames(local.Path()), (std::vector<std::string>{"into", "old.txt"}));
}

// Local rows dragged to the remote panel are uploaded, onto a remote
// directory row into it; over the local root view the cursor says no and
// nothing is copied; Escape and a cancelled mode end a drag with no copy.
TEST_F(PanelDragGui, UploadsRootViewAndCancelledDrags) {
    TempDir local;
    std::string tree = "dragup-" + Unique();
    fs::create_directories(JoinLocal(JoinLocal(local.Path(), tree), "inner"));
    WriteWholeFile(JoinLocal(JoinLocal(JoinLocal(local.Path(), tree), "inner"), "deep.txt"), "deep\r\n");
    std::string file = "dragfile-" + Unique() + ".txt";
    WriteWholeFile(JoinLocal(local.Path(), file), "a file\r\n");
    DragTestWindow w(MakeSite(server, "/work", local.Path()), "Upload", 40, 40);
    ASSERT_TRUE(w.Connect());

    SelectOnly(w.Local(), {tree.c_str()});
    DragWithMouse(RowPoint(w.Local(), tree), EmptyPoint(w.Remote()));
    WaitJobs(w);
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(JoinLocal(work, tree), "inner"), "deep.txt")), "deep\r\n");
    ASSERT_GE(RowNamed(w.Remote(), tree), 0);

    SelectOnly(w.Local(), {file.c_str()});
    DragWithMouse(RowPoint(w.Local(), file), RowPoint(w.Remote(), tree), [&] {
        EXPECT_EQ(w.link.RemotePanel().DropTarget(), RowNamed(w.Remote(), tree));
    });
    WaitJobs(w);
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(work, tree), file)), "a file\r\n");
    EXPECT_FALSE(PathExists(JoinLocal(work, file)));

    // Escape during the drag, then the button released over the target.
    SelectOnly(w.Local(), {file.c_str()});
    DragWithMouse(RowPoint(w.Local(), file), EmptyPoint(w.Remote()), [&] {
        ASSERT_TRUE(w.drag.Dragging());
        PressEscape();
        EXPECT_FALSE(w.drag.Dragging());
        EXPECT_EQ(GetCapture(), nullptr);
    });
    EXPECT_FALSE(w.link.Core().Busy());
    EXPECT_FALSE(PathExists(JoinLocal(work, file)));
    // Another window takes the mouse: the same.
    DragWithMouse(RowPoint(w.Local(), file), EmptyPoint(w.Remote()), [&] {
        ASSERT_TRUE(w.drag.Dragging());
        SendMessageA(w.Handle(), WM_CANCELMODE, 0, 0);
        EXPECT_FALSE(w.drag.Dragging());
    });
    EXPECT_FALSE(w.link.Core().Busy());
    EXPECT_FALSE(PathExists(JoinLocal(work, file)));

    // The local root view takes nothing.
    ASSERT_TRUE(w.link.Core().StartLocalJob(JOB_CHDIR, ""));
    ASSERT_TRUE(PumpUntil([&] { return !w.link.Core().Busy(); }));
    ASSERT_TRUE(w.link.Core().LocalDirectory().IsEmpty());
    SelectOnly(w.Remote(), {tree.c_str()});
    DragWithMouse(RowPoint(w.Remote(), tree), EmptyPoint(w.Local()), [&] {
        EXPECT_TRUE(w.drag.Dragging());
        EXPECT_EQ(w.drag.Cursor(), DROP_CURSOR_NO);
        EXPECT_TRUE(IsNoCursor());
    });
    EXPECT_FALSE(w.link.Core().Busy());
    fs::remove_all(JoinLocal(work, tree));
}

// Between two FTP windows: remote rows of a dropped on b's local panel
// are downloaded by a into b's folder; local rows of a dropped on b's
// remote panel are uploaded by b; remote onto remote is refused.
TEST_F(PanelDragGui, BetweenTwoWindows) {
    TempDir aLocal, bLocal;
    std::string file = "between-" + Unique() + ".txt";
    WriteWholeFile(JoinLocal(aLocal.Path(), file), "between windows\r\n");
    DragTestWindow a(MakeSite(server, "/", aLocal.Path()), "A", 20, 20);
    DragTestWindow b(MakeSite(server, "/work", bLocal.Path()), "B", 20, 400);
    ASSERT_TRUE(a.Connect());
    ASSERT_TRUE(b.Connect());

    SelectOnly(a.Remote(), {"readme.txt"});
    DragWithMouse(RowPoint(a.Remote(), "readme.txt"), EmptyPoint(b.Local()), [&] {
        EXPECT_EQ(a.drag.Cursor(), DROP_CURSOR_ARROW);
    });
    WaitJobs(a);
    EXPECT_EQ(DirectoryNames(bLocal.Path()), std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(RowNamed(a.Local(), "readme.txt"), -1);
    EXPECT_GE(RowNamed(b.Local(), "readme.txt"), 0);
    EXPECT_FALSE(b.link.Core().Busy());

    SelectOnly(a.Local(), {file.c_str()});
    DragWithMouse(RowPoint(a.Local(), file), EmptyPoint(b.Remote()));
    ASSERT_FALSE(a.link.Core().Busy());  // b's connection does the upload
    WaitJobs(b);
    EXPECT_EQ(ReadWholeFile(JoinLocal(work, file)), "between windows\r\n");
    EXPECT_GE(RowNamed(b.Remote(), file), 0);

    SelectOnly(a.Remote(), {"old.txt"});
    DragWithMouse(RowPoint(a.Remote(), "old.txt"), EmptyPoint(b.Remote()), [&] {
        EXPECT_EQ(a.drag.Cursor(), DROP_CURSOR_NO);
    });
    EXPECT_FALSE(a.link.Core().Busy());
    EXPECT_FALSE(b.link.Core().Busy());
    EXPECT_FALSE(PathExists(JoinLocal(work, "old.txt")));
    fs::remove(JoinLocal(work, file));
}

// Files and a directory dropped from the shell onto the remote panel are
// uploaded (onto a directory row into it); on the local panel nothing is
// copied and the status line says so.
TEST_F(PanelDragGui, FilesFromTheShell) {
    TempDir local, outside;
    std::string dir = JoinLocal(outside.Path(), "shelldir-" + Unique());
    fs::create_directories(dir);
    WriteWholeFile(JoinLocal(dir, "in.txt"), "in a dropped directory\r\n");
    std::string file = JoinLocal(outside.Path(), "shell-" + Unique() + ".txt");
    WriteWholeFile(file, "from the shell\r\n");
    std::string dirName = fs::path(dir).filename().string(), fileName = fs::path(file).filename().string();
    DragTestWindow w(MakeSite(server, "/work", local.Path()), "Shell", 40, 40);
    ASSERT_TRUE(w.Connect());

    auto clientPoint = [&](POINT screen) {
        ScreenToClient(w.Handle(), &screen);
        return screen;
    };
    PostMessageA(w.Handle(), WM_DROPFILES, WPARAM(MakeDrop({dir, file}, clientPoint(EmptyPoint(w.Remote())))), 0);
    PumpFor(50);
    WaitJobs(w);
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(work, dirName), "in.txt")), "in a dropped directory\r\n");
    EXPECT_EQ(ReadWholeFile(JoinLocal(work, fileName)), "from the shell\r\n");
    ASSERT_GE(RowNamed(w.Remote(), dirName), 0);

    fs::remove(JoinLocal(work, fileName));
    PostMessageA(w.Handle(), WM_DROPFILES, WPARAM(MakeDrop({file}, clientPoint(RowPoint(w.Remote(), dirName)))), 0);
    PumpFor(50);
    WaitJobs(w);
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(work, dirName), fileName)), "from the shell\r\n");
    EXPECT_FALSE(PathExists(JoinLocal(work, fileName)));

    PostMessageA(w.Handle(), WM_DROPFILES, WPARAM(MakeDrop({file}, clientPoint(EmptyPoint(w.Local())))), 0);
    PumpFor(50);
    EXPECT_FALSE(w.link.Core().Busy());
    EXPECT_EQ(w.StatusText(), kShellDropNotHere);
    EXPECT_TRUE(DirectoryNames(local.Path()).empty());
    fs::remove_all(JoinLocal(work, dirName));
}
