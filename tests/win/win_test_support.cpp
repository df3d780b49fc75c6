/*
 * Notes each message in order of arrival before WindowObject handles it, so tests can ask
 * afterwards what a window received, and creates the small top-level windows they use.
 */
#include "tests/win/win_test_support.h"
#include "lib/win/message_loop.h"

bool RecordingWindow::Saw(UINT message) const {
    for (UINT m : seen)
        if (m == message) return true;
    return false;
}

HWND RecordingWindow::CreateTopLevel(const char* title, DWORD style) {
    return Create(nullptr, TestWindowClass(), title, style, 0, nullptr, 10, 10, 200, 120);
}

LRESULT RecordingWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back(message);
    if (message == WM_KEYDOWN) keys.push_back(wParam);
    return WindowObject::HandleMessage(message, wParam, lParam);
}
