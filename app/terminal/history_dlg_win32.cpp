#include "app/terminal/history_dlg_win32.h"
#include "lib/win/wide_text.h"
#include "app/terminal/terminal_ids.h"

namespace {
const UINT DropListMessage = WM_USER + 1;
}

HistoryDlg::HistoryDlg(const SArray<SString>& history, bool dropDown)
    : DialogObject(HISTORY_DLG), history(history), dropDown(dropDown) {}

LRESULT HistoryDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = Item(IDC_HISTORY_TEXT);
        for (int i = 0; i < history.Count(); i++) SendTextMessage(list, CB_ADDSTRING, 0, history[i]);
        SendMessageW(list, CB_SETCURSEL, 0, 0);
        SetFocus(list);
        // The list drops once the dialog is on the screen.
        if (dropDown) PostMessageW(hwnd, DropListMessage, 0, 0);
        return 0;  // the focus is set
    }
    case DropListMessage:
        SendMessageW(Item(IDC_HISTORY_TEXT), CB_SHOWDROPDOWN, TRUE, 0);
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            chosen = GetItemText(IDC_HISTORY_TEXT);
            End(IDOK);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            chosen = SString();
            End(IDCANCEL);
            return 1;
        }
        break;
    }
    return 0;
}
