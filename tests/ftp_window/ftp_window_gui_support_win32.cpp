/*
 * Drives a real FTP window the way a user would, for the GUI tests. OpenedWindow opens and owns a
 * window, while the helper functions select rows and send keys to its lists. Everything runs on
 * the test's own thread, which must keep pumping messages for the window to work, so the waits are
 * pump loops with a time limit. A modal dialog blocks that thread, and so DialogWatcher answers
 * dialogs from a second one; create it before the action that opens the dialog.
 */
#include "tests/ftp_window/ftp_window_gui_support_win32.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <random>
#include "lib/win/message_loop.h"
#include "tests/support/screenshot_win32.h"

Site MakeSite(unsigned short port, const char* remote, const std::string& local) {
    Site s;
    s.name = "gui";
    s.ftpHost = SString(("127.0.0.1:" + std::to_string(port)).c_str());
    s.login = SString(FtpLogin().user.c_str());
    s.password = SString(FtpLogin().password.c_str());
    s.remoteDir = remote;
    s.localDir = SString(local.c_str());
    s.ftp = 1;
    return s;
}

// Gives null both for a server that isn't found and for one listed but not present, so that
// callers have a single check before they skip. The message is dropped.
const FtpTestServer* Server(const char* name) {
    std::string message;
    const FtpTestServer* s = FindFtpServer(name, &message);
    if (s && !s->present) return nullptr;
    return s;
}

// The port is read from a file whose path is in the environment. That path is a Unix one, and Wine
// shows the Unix root as drive Z:, hence the prefix and the turned slashes. The result is 0 if the
// variable is unset or the file can't be read.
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

bool SelectAlso(HWND list, const std::string& name) {
    int row = RowNamed(list, name);
    if (row < 0) return false;
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return true;
}

bool SelectOnly(HWND list, const std::string& name) {
    // Index -1 addresses all rows at once, which clears the old selection and focus first.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    return SelectAlso(list, name);
}

void PressKey(HWND control, WORD key) {
    PostMessageA(control, WM_KEYDOWN, key, 1);
    // The two top bits mark a key that was down and is now released, as in a real WM_KEYUP.
    PostMessageA(control, WM_KEYUP, key, 0xC0000001);
    Pump();
}

namespace {

struct FindContext {
    const std::function<bool(HWND)>* match;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND h, LPARAM p) {
    FindContext* c = reinterpret_cast<FindContext*>(p);
    char cls[32];
    GetClassNameA(h, cls, sizeof cls);
    // "#32770" is the window class of the standard dialogs, message boxes included. Returning
    // FALSE ends the enumeration at the first match.
    if (strcmp(cls, "#32770") == 0 && IsWindowVisible(h) && (*c->match)(h)) {
        c->found = h;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The thread id is taken while the constructor still runs on the creating thread, so that thread's
// dialogs are the ones watched. The act callback runs on the watcher's thread, not on the
// window's. Watching ends after 60 seconds.
DialogWatcher::DialogWatcher(std::function<bool(HWND)> match, std::function<void(HWND)> act)
    : thread([this, match, act, ui = GetCurrentThreadId()] {
          DWORD start = GetTickCount();
          while (!stop && GetTickCount() - start < 60000) {
              FindContext ctx{&match, nullptr};
              EnumThreadWindows(ui, FindDialog, LPARAM(&ctx));
              if (ctx.found) {
                  Sleep(150);  // let it paint
                  // Counted before it is answered: the answer may end the
                  // job, and the test read the count, before this thread
                  // runs again.
                  seen++;
                  act(ctx.found);
                  // Until this one is gone.
                  for (int i = 0; i < 100 && IsWindow(ctx.found) && IsWindowVisible(ctx.found); i++) Sleep(20);
                  continue;
              }
              Sleep(20);
          }
      }) {}

DialogWatcher::~DialogWatcher() {
    // Set before the join, or the loop would run on to its time limit.
    stop = true;
    thread.join();
}

OpenedWindow::OpenedWindow(const Site& site) {
    handle = OpenFtpWindow(site);
    window = FtpWindowFromHandle(handle);
    if (handle) {
        // The size the window opens at, at the screen's scale, on the screen.
        int width = std::min(MulDiv(760, ScreenPixelsPerInch(), 96), GetSystemMetrics(SM_CXSCREEN) - 40);
        int height = std::min(MulDiv(480, ScreenPixelsPerInch(), 96), GetSystemMetrics(SM_CYSCREEN) - 40);
        // At 144 dots per inch 760 by 480 becomes 1140 by 720. The 40 pixels kept off the screen
        // size leave a margin of 20 on each side.
        SetWindowPos(handle, nullptr, 20, 20, width, height, SWP_NOZORDER);
        // Keys and the focus go to the active window.
        SetForegroundWindow(handle);
    }
}

OpenedWindow::~OpenedWindow() { Close(); }

bool OpenedWindow::WaitIdle(int ms) {
    return PumpUntil(
        [&] {
            // Looked up afresh on each pass, as the window may close during the wait. Both lists
            // must also have rows, since an idle core alone doesn't show that they were filled.
            FTPWindow* w = FtpWindowFromHandle(handle);
            return w && !w->Core().Busy() && Count(List(SIDE_REMOTE)) > 0 && Count(List(SIDE_LOCAL)) > 0;
        },
        ms);
}

bool OpenedWindow::Close() {
    if (!handle || !IsWindow(handle)) return true;
    // Posted rather than sent, so that closing runs from the message loop like a user's click. A
    // window already gone counts as closed.
    PostMessageA(handle, WM_CLOSE, 0, 0);
    bool gone = PumpUntil([&] { return !IsWindow(handle); }, 20000);
    // The workers' last messages.
    Pump();
    return gone;
}

HWND OpenedWindow::List(int side) const {
    FTPWindow* w = FtpWindowFromHandle(handle);
    return w ? w->Panel(side).ListHandle() : nullptr;
}

void OpenedWindow::Click(int id) {
    FTPWindow* w = FtpWindowFromHandle(handle);
    ButtonArea* b = w ? w->Button(id) : nullptr;
    if (b && !b->IsButtonEnabled()) return;  // a greyed button takes no click
    // As ButtonArea::Clicked tells the window: the id and the label.
    SendMessageA(handle, WM_COMMAND, WPARAM(id), LPARAM(b ? b->Text().Text() : ""));
}

void OpenedWindow::MouseClick(int id) {
    FTPWindow* w = FtpWindowFromHandle(handle);
    ButtonArea* b = w ? w->Button(id) : nullptr;
    if (!b) return;
    const Rect& r = b->Bounds();
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(handle, &p);
    SetForegroundWindow(handle);
    SetCursorPos(p.x, p.y);
    Pump();
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Press and release go in as one call, so no other input can come between them. The pump below
    // waits for a condition that is never true and so simply runs for 300 ms.
    SendInput(2, in, sizeof(INPUT));
    // The button's press loop takes the release from the queue.
    PumpUntil([] { return false; }, 300);
}
