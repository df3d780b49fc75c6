#include "tests/ftp_window/mouse_drag_win32.h"
#include <commctrl.h>
#include <shlobj.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include "lib/win/message_loop.h"

namespace {

int RowOf(HWND list, const std::string& name) {
    int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        char buf[260] = "";
        LVITEMA item = {};
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessageA(list, LVM_GETITEMTEXTA, i, LPARAM(&item));
        if (name == buf) return i;
    }
    return -1;
}

void Mouse(DWORD flags, POINT at = {0, 0}) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_MOVE) {
        in.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        in.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    SendInput(1, &in, sizeof in);
    PumpFor(25);
}

}  // namespace

void PumpFor(int ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < DWORD(ms)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
    }
}

POINT RowPoint(HWND list, const std::string& name, int dx) {
    RECT r = {};
    r.left = LVIR_LABEL;
    SendMessageA(list, LVM_GETITEMRECT, RowOf(list, name), LPARAM(&r));
    POINT p = {r.left + dx, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
}

POINT EmptyPoint(HWND list) {
    RECT r;
    GetClientRect(list, &r);
    POINT p = {r.right / 2, r.bottom - 12};
    ClientToScreen(list, &p);
    return p;
}

void DragWithMouse(POINT from, POINT to, const std::function<void()>& over) {
    // A second press where the last one was, within the double-click
    // time, would be a double click (which opens the row) instead of a drag.
    static DWORD lastPress = 0;
    static POINT lastPoint = {-100, -100};
    DWORD since = GetTickCount() - lastPress;
    if (abs(from.x - lastPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
        abs(from.y - lastPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) && since <= GetDoubleClickTime())
        PumpFor(int(GetDoubleClickTime() - since) + 20);
    Mouse(MOUSEEVENTF_MOVE, from);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    lastPress = GetTickCount();
    lastPoint = from;
    // The list view starts the drag once the pointer has left a few pixels
    // around the press while still over it: a few small moves first, then
    // a moment for the window to take the mouse (a busy machine may
    // deliver them late), then the way to the target.
    HWND top = GetAncestor(WindowFromPoint(from), GA_ROOT);
    double dx = to.x - from.x, dy = to.y - from.y, length = sqrt(dx * dx + dy * dy);
    for (int d : {3, 6, 10}) {
        POINT p = from;
        if (length > 0) p = {from.x + LONG(dx * d / length), from.y + LONG(dy * d / length)};
        Mouse(MOUSEEVENTF_MOVE, p);
    }
    DWORD start = GetTickCount();
    while (GetCapture() != top && GetTickCount() - start < 1000) PumpFor(10);
    const int steps = 8;
    for (int i = 1; i <= steps; i++) {
        POINT p = {from.x + LONG(dx * i / steps), from.y + LONG(dy * i / steps)};
        Mouse(MOUSEEVENTF_MOVE, p);
    }
    Mouse(MOUSEEVENTF_MOVE, to);  // once more where it rests
    if (over) over();
    Mouse(MOUSEEVENTF_LEFTUP);
    PumpFor(50);
}

void PressEscape() {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof keys[0]);
    PumpFor(50);
}

HDROP MakeDrop(const std::vector<std::string>& files, POINT clientPoint) {
    size_t size = sizeof(DROPFILES) + 1;
    for (auto& f : files) size += f.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, size);
    DROPFILES* df = static_cast<DROPFILES*>(GlobalLock(h));
    df->pFiles = sizeof(DROPFILES);
    df->pt = clientPoint;
    df->fNC = FALSE;
    df->fWide = FALSE;
    char* p = reinterpret_cast<char*>(df + 1);
    for (auto& f : files) {
        memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(h);
    return static_cast<HDROP>(h);
}

void Settle() {
    GdiFlush();
    for (int i = 0; i < 3; i++) {
        MSG m;
        Sleep(20);
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
}

bool IsNoCursor() { return GetCursor() == LoadCursor(nullptr, IDC_NO); }
