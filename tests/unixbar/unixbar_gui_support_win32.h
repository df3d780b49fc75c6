// A stand-in for the Telnet window: an area window with a UnixBar beside an
// empty terminal place, whose session records the lines typed into it.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "app/unixbar/unix_session.h"
#include "app/unixbar/unixbar_store.h"
#include "app/unixbar/unixbar_win32.h"
#include "lib/layout/space_area.h"
#include "lib/layout/toolbar_group.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/win/message_loop.h"
#include "tests/support/test_window_win32.h"

// Handles the thread's messages for a while.
inline void PumpFor(DWORD ms) {
    // The body runs at least once, even for 0 ms. The unsigned difference stays right when the
    // tick counter wraps: from 0xFFFFFFF0 to 0x10 it is 32.
    DWORD start = GetTickCount();
    do {
        PumpMessages();
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

class BarWindow : public ApplicationWindow, public UnixSession {
public:
    explicit BarWindow(UnixBarStore& store) : store(store) {}
    ~BarWindow() override {
        // Destroyed here, while HandleMessage of this class still receives the closing messages;
        // in the base destructor the override would no longer be reached. There is no handle if
        // Open was not called.
        if (Handle()) DestroyWindow(Handle());
    }

    bool Open() {
        bar = new ToolBarGroup;
        bar->ownedByParent = 1;
        bar->SetColumnsPerRow(horizontal ? 0 : 1);
        SpaceArea* terminal = new SpaceArea(-300, -200);
        terminal->ownedByParent = 1;
        if (horizontal) {
            SetCell(0, 0, bar);
            SetCell(0, 1, terminal);
        } else {
            SetCell(0, 0, terminal);
            SetCell(1, 0, bar);
        }
        // The buttons are in place before the window is created, so the first layout already
        // includes them. Set horizontal and fill the store before calling Open.
        BuildUnixBar(*bar, store);
        if (!Create(TestWindowClass("ZvUnixBarTest"), "UnixBar test", WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr)) return false;
        ShowWindow(Handle(), SW_SHOW);
        UpdateWindow(Handle());
        PumpFor(50);
        return true;
    }
    void Rebuild() {
        BuildUnixBar(*bar, store);
        PumpFor(50);
    }

    SString Selection() override { return SString(selection.c_str()); }
    SString UserName() override { return SString(user.c_str()); }
    void TypeLine(const char* line) override { typed.push_back(line); }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            UnixBarResult r = UnixBarCommand(Handle(), LOWORD(wParam), lParam, *this, store);
            // The bar is rebuilt only after UnixBarCommand has returned, because this replaces the
            // buttons, including the one the command was for.
            if (r == UnixBarRebuild) Rebuild();
            if (r != UnixBarNotMine) return 0;
        }
        return ApplicationWindow::HandleMessage(message, wParam, lParam);
    }

    UnixBarStore& store;
    ToolBarGroup* bar = nullptr;
    bool horizontal = false;
    std::string selection, user;
    std::vector<std::string> typed;
    int listNotices = 0;
};

// Counts the drag list's move notices that reach the dialog.
inline void SubclassForNotices(HWND dialog, int* counter) {
    // The window procedure has no other way to reach its data, so both values are static and only
    // one dialog can be watched at a time.
    static WNDPROC previous;
    static int* count;
    count = counter;
    struct Hook {
        static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_COMMAND && LOWORD(wp) == 101 && HIWORD(wp) == 0 && HIWORD(lp) == 10 &&
                LOWORD(lp) == LOWORD((DWORD_PTR)GetDlgItem(w, 101)))
                ++*count;
            // Each message is passed on, counted or not, so the dialog behaves as it would without
            // the hook.
            return CallWindowProcA(previous, w, m, wp, lp);
        }
    };
    previous = (WNDPROC)SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)&Hook::Proc);
}
