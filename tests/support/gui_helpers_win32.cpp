/*
 * Waits on and reads windows of the test's own process. A wait alternates between testing its
 * condition and dispatching messages, since the windows under test can only react while this
 * thread pumps. Text is fetched as UTF-16 and returned as UTF-8.
 */
#include "tests/support/gui_helpers_win32.h"
#include "lib/base/utf16_win32.h"
#include <commctrl.h>
#include <random>
#include "tests/support/test_window_win32.h"

std::string Unique() {
    static std::mt19937 rng(std::random_device{}());
    return std::to_string(rng() % 1000000000u);
}

void Pump() { PumpMessages(); }

bool PumpUntil(const std::function<bool()>& done, int ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps to zero.
        if (GetTickCount() - start > DWORD(ms)) return false;
        // Wakes on input or after 10 ms, so a condition that changes without a message is noticed
        // too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    // Handles what is still queued once the condition holds.
    Pump();
    return true;
}

std::string ItemText(HWND list, int row, int column) {
    // Read in UTF-16, as the list view holds it, and given back as UTF-8.
    wchar_t buf[1024] = L"";
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, row, LPARAM(&item));
    return Utf8(buf);
}

int Count(HWND list) { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

int RowNamed(HWND list, const std::string& name) {
    for (int i = 0; i < Count(list); i++)
        if (ItemText(list, i, 0) == name) return i;
    return -1;
}

std::string WindowText(HWND h) {
    wchar_t buf[1024] = L"";
    SendMessageTimeoutW(h, WM_GETTEXT, 1024, LPARAM(buf), SMTO_BLOCK, 2000, nullptr);
    return Utf8(buf);
}

std::string BoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }
