/*
 * Walks the top-level windows of that class and title until one belongs to the calling process,
 * else returns null.
 */
#include "tests/support/own_window_win32.h"

HWND FindOwnWindow(const char* className, const char* title) {
    for (HWND w = FindWindowExA(nullptr, nullptr, className, title); w;
         w = FindWindowExA(nullptr, w, className, title)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) return w;
    }
    return nullptr;
}
