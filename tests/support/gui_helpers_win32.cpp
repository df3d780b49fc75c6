/*
 * Helpers for GUI tests: random names, message pumping with a time limit, and text read back from
 * controls through window messages.
 */
#include "tests/support/gui_helpers_win32.h"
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
        // Unsigned subtraction stays right when the tick count wraps to zero.
        if (GetTickCount() - start > DWORD(ms)) return false;
        // Waits at most 10 ms, so done is asked again even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    Pump();
    return true;
}

std::string ItemText(HWND list, int row, int column) {
    char buf[260] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMTEXTA, row, LPARAM(&item));
    return buf;
}

int Count(HWND list) { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

int RowNamed(HWND list, const std::string& name) {
    for (int i = 0; i < Count(list); i++)
        if (ItemText(list, i, 0) == name) return i;
    return -1;
}

std::string WindowText(HWND h) {
    char buf[1024] = "";
    // A window that doesn't answer within 2 seconds yields "", because buf starts empty.
    SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, LPARAM(buf), SMTO_BLOCK, 2000, nullptr);
    return buf;
}

std::string BoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }
