#include "lib/layout/info_window_win32.h"
#include "lib/win/wide_text.h"
#include <new>
#include <string.h>
#include "lib/layout/window_object_group_win32.h"
#include "lib/win/font_object.h"
#include "lib/win/win_framework.h"

// Made in this order after the framework's own objects and released in the
// reverse order: the registered messages, the tips font, the tip window's
// class and the one tip window.
UINT WM_INFO;
// Registered messages get their numbers at run time, so they cannot be case labels in a switch.
UINT WM_ARRANGE;
UINT WM_APPLICATION;

namespace {

// Constant-initialised storage: a constructor that ran at dynamic
// initialisation would overwrite the object made earlier by the lifetime.
union FontSlot {
    constexpr FontSlot() : none() {}
    // The empty destructor leaves the object alone, because TipLifetime destroys it explicitly;
    // destroying it here too would do so twice.
    ~FontSlot() {}
    char none;
    FontObject object;
};
union TipSlot {
    constexpr TipSlot() : none() {}
    ~TipSlot() {}
    char none;
    InfoWindow object;
};
FontSlot tipsFont;
TipSlot tipWindow;
WindowClass infoWindowClass;

struct TipLifetime {
    TipLifetime() {
        WM_INFO = RegisterWindowMessageW(L"WM_INFO");
        WM_ARRANGE = RegisterWindowMessageW(L"WM_ARRANGE");
        WM_APPLICATION = RegisterWindowMessageW(L"WM_APPLICATION");
        new (&tipsFont.object) FontObject("Tips Font", MessageFontDescription());
        RegisterWindowClass(infoWindowClass, "Info_Window", CS_SAVEBITS, nullptr, nullptr, nullptr);
        new (&tipWindow.object) InfoWindow(GetTickCount());
    }
    ~TipLifetime() {
        tipWindow.object.~InfoWindow();
        if (infoWindowClass.name) UnregisterClassW(WideArg(infoWindowClass.name), ModuleInstance);
        tipsFont.object.~FontObject();
    }
};
// After the framework (101), before the program's own static objects.
__attribute__((init_priority(120))) TipLifetime lifetime;

}  // namespace

// Binding to the storage is valid before the object is constructed, but using it has to wait until
// lifetime has run.
FontObject& TipsFont = tipsFont.object;
InfoWindow& TipWindow = tipWindow.object;

InfoWindow::InfoWindow(DWORD now) : lastActivity(now), owner(nullptr) {}

int InfoWindow::Translate(MSG& m) {
    // Input and other real activity restarts the rest period; timer beats
    // and the program's own messages do not.
    if (m.message < WM_USER && m.message != WM_TIMER && m.message != 0x118 /* WM_SYSTIMER */)
        lastActivity = m.time;
    return 0;
}

void InfoWindow::Tick(DWORD time) {
    // Unsigned subtraction survives the wrap of the tick count: activity at 0xFFFFFF00 and time
    // 0x100 give 512 ms. While a tip is showing the wait is skipped, so that each tick checks
    // whether it still applies.
    if (text.IsEmpty() && DWORD(time - lastActivity) <= 1000) return;
    POINT p;
    if (!GetCursorPos(&p)) return;
    ProbeTip(p.x, p.y);
}

void InfoWindow::ProbeTip(int x, int y) {
    lastActivity = GetTickCount();
    POINT p{x, y};
    HWND w = WindowFromPoint(p);
    while (w && !WindowObject::IsObjectWindow(w) && (GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) w = GetParent(w);
    if (w && WindowObject::IsObjectWindow(w)) {
        if (SendMessageW(w, WM_INFO, 0, MAKELPARAM(x, y))) return;
    }
    ShowTip(nullptr, nullptr, 0, 0);
}

int InfoWindow::ShowTip(HWND newOwner, const char* newText, int x, int y) {
    lastActivity = GetTickCount();
    bool empty = !newText || !*newText;
    if (hwnd) {
        if (newOwner == owner && !empty && strcmp(text, newText) == 0) return 1;
        if (empty || newOwner != owner) DestroyWindow(hwnd);
    }
    if (empty) {
        text.Release();
        owner = nullptr;
        return 0;
    }
    text = newText;
    owner = newOwner;

    SIZE extent{0, 0};
    HWND measureOn = hwnd;  // null: the screen
    HDC dc = GetDC(measureOn);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, TipsFont.Handle());
        extent = TextExtentUtf8(dc, text, text.Length());
        SelectObject(dc, old);
        ReleaseDC(measureOn, dc);
    }
    int width = extent.cx + 8, height = extent.cy + 2;
    int half = GetSystemMetrics(SM_CYCURSOR) / 2;
    if (x + width > ScreenWidth) x = ScreenWidth - width;
    int top = y + half;
    if (top + height > ScreenHeight) top = y - half - height;

    if (hwnd) {
        SetWindowPos(hwnd, nullptr, x, top, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
        InvalidateRect(hwnd, nullptr, FALSE);
    } else if (Create(owner, "Info_Window", text, WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr,
                      x, top, width, height)) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 1;
}

LRESULT InfoWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
        COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 0));
        HGDIOBJ oldFont = SelectObject(dc, TipsFont.Handle());
        ExtTextOutUtf8(dc, 3, 0, ETO_OPAQUE, &client, text, text.Length());
        SelectObject(dc, oldFont);
        SetBkColor(dc, oldBack);
        SetTextColor(dc, oldText);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CANCELMODE:
    case WM_MOUSEMOVE: {
        // The pointer has come onto the tip itself.
        HWND self = hwnd;
        ::HideTip();
        return DefWindowProcW(self, message, wParam, lParam);
    }
    default:
        return DefaultHandler(message, wParam, lParam);
    }
}

int ShowTip(HWND owner, const char* text, int x, int y) { return TipWindow.ShowTip(owner, text, x, y); }
void HideTip() { TipWindow.ShowTip(nullptr, nullptr, 0, 0); }
void ProbeTip(int x, int y) { TipWindow.ProbeTip(x, y); }
