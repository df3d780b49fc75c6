// The UnixBar configuration dialog.
#include "app/unixbar/unixbar_conf_dlg_win32.h"
#include "lib/win/wide_text.h"
#include "app/unixbar/command_conf_dlg_win32.h"
#include "app/unixbar/drag_list_win32.h"
#include "app/unixbar/unixbar_ids.h"
#include "lib/win/help_pages.h"
#include "lib/win/help_win32.h"
#include "lib/layout/display_areas_win32.h"
#include "lib/win/win_framework.h"
#include <vector>

// Edits the bar's commands on an in-memory copy and touches the store only on OK. WM_INITDIALOG
// reads the section into the commands array and adds one list item per record, with the record's
// index as item data. From then on the list decides which records count and in what order, while
// the array is just their storage. New and Edit take their fields from a CommandConfDlg, Delete
// removes only the list item, and Save passes the indices in list order to WriteUnixBar. Code that
// has an item position must therefore fetch the item data before it indexes commands.
UnixbarConfDlg::UnixbarConfDlg(UnixBarStore& store) : DialogObject("ConfigUnix_Dlg"), store(store) {}

static HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_UNIXBAR_LIST); }

static int AddItem(HWND list, const CmdInfo& info, int index) {
    int item = (int)SendTextMessage(list, LB_ADDSTRING, 0, info.name);
    if (item >= 0) SendMessageW(list, LB_SETITEMDATA, item, index);
    return item;
}

// Puts the headings over the columns the items are drawn in.
static void PlaceHeadings(HWND dialog) {
    RECT list;
    GetWindowRect(List(dialog), &list);
    // A null source window means screen coordinates; the RECT is converted as two points.
    MapWindowPoints(nullptr, dialog, (POINT*)&list, 2);
    static const struct { int id, left; } heads[] = {
        {IDC_UNIXBAR_HEAD_NAME, UnixbarConfDlg::NameLeft},
        {IDC_UNIXBAR_HEAD_COMMAND, UnixbarConfDlg::CommandLeft},
        {IDC_UNIXBAR_HEAD_DESCRIPTION, UnixbarConfDlg::DescriptionLeft},
    };
    for (auto h : heads) {
        HWND item = GetDlgItem(dialog, h.id);
        RECT r;
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
        // The columns count from the inside of the list's border, but GetWindowRect includes it,
        // so the edge width is added. With the list at 10 and an edge of 2, the command heading
        // lands at 10 + 2 + 70 = 82.
        int left = list.left + GetSystemMetrics(SM_CXEDGE) + h.left;
        MoveWindow(item, left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
}

void UnixbarConfDlg::DrawItem(const DRAWITEMSTRUCT* item) {
    // A change of focus alone draws nothing; the focus rectangle below comes with a full or a
    // selection redraw.
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    // An empty list box asks for item -1, which has no record behind it.
    if ((int)item->itemID < 0) return;
    int index = (int)item->itemData;
    if (index < 0 || index >= commands.Count()) return;
    const CmdInfo& c = commands[index];
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    // With TA_UPDATECP text starts at the current position, which MoveToEx sets anew for each
    // column. The old alignment is put back after the loop.
    UINT align = SetTextAlign(dc, TA_UPDATECP | TA_TOP | TA_LEFT);
    int right = r.right - r.left;
    struct { const SString* text; int left, width; } columns[] = {
        {&c.name, NameLeft, NameWidth},
        {&c.command, CommandLeft, CommandWidth},
        {&c.description, DescriptionLeft, right - DescriptionLeft - 2},
    };
    // Each column is clipped to its room, so a cut text never runs into the next.
    for (auto& col : columns) {
        if (col.width <= 0) continue;
        // A column reaching past the item is cut at its right edge: at a width of 180 the command
        // column, 70 + 130 = 200, shrinks to 110.
        int width = col.left + col.width > right ? right - col.left : col.width;
        // SelectClipRgn uses a copy of the region, so this one still has to be deleted in each
        // round. Clipping is lifted again after the text, or the focus rectangle would be cut to
        // the last column.
        HRGN clip = CreateRectRgn(r.left + col.left, r.top, r.left + col.left + width, r.bottom);
        SelectClipRgn(dc, clip);
        MoveToEx(dc, r.left + col.left, r.top + 1, nullptr);
        DrawTextEllipsis(dc, col.text->Text(), col.text->Length(), width - 4);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    SetTextAlign(dc, align);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

int UnixbarConfDlg::SelectedCaret() {
    HWND list = List(hwnd);
    int caret = (int)SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    if (caret < 0 || SendMessageW(list, LB_GETSEL, caret, 0) <= 0) return -1;
    return caret;
}

// The names of the listed commands but the one at skip.
static void ListedNames(HWND list, const SArray<CmdInfo>& commands, int skip, SArray<SString>& names) {
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        int index = (int)SendMessageW(list, LB_GETITEMDATA, i, 0);
        if (i != skip && index >= 0 && index < commands.Count()) names.Add(commands[index].name);
    }
}

void UnixbarConfDlg::New() {
    CommandConfDlg dialog("", "", "");
    ListedNames(List(hwnd), commands, -1, dialog.taken);
    if (dialog.DoModal(hwnd) != IDOK) return;
    CmdInfo info{dialog.name, dialog.command, dialog.description};
    int index = commands.Add(info);
    int item = AddItem(List(hwnd), info, index);
    SendMessageW(List(hwnd), LB_SETCURSEL, item, 0);
}

void UnixbarConfDlg::Edit() {
    int caret = SelectedCaret();
    if (caret < 0) return;
    HWND list = List(hwnd);
    int index = (int)SendMessageW(list, LB_GETITEMDATA, caret, 0);
    if (index < 0 || index >= commands.Count()) return;
    CmdInfo& c = commands[index];
    CommandConfDlg dialog(c.name, c.command, c.description);
    ListedNames(list, commands, caret, dialog.taken);
    if (dialog.DoModal(hwnd) != IDOK) return;
    c.name = dialog.name;
    c.command = dialog.command;
    c.description = dialog.description;
    ListBoxRedrawItem(list, caret);
}

void UnixbarConfDlg::Delete() {
    int caret = SelectedCaret();
    if (caret < 0) return;
    HWND list = List(hwnd);
    // The record stays in the array; it is no longer listed, so not saved.
    int left = (int)SendMessageW(list, LB_DELETESTRING, caret, 0);
    if (left > 0) SendMessageW(list, LB_SETCURSEL, caret < left ? caret : left - 1, 0);
}

void UnixbarConfDlg::Save() {
    HWND list = List(hwnd);
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    std::vector<int> order;
    for (int i = 0; i < count; i++) order.push_back((int)SendMessageW(list, LB_GETITEMDATA, i, 0));
    WriteUnixBar(store, commands, order.data(), int(order.size()));
}

LRESULT UnixbarConfDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = List(hwnd);
        ListUnixBar(store, commands);
        for (int i = 0; i < commands.Count(); i++) AddItem(list, commands[i], i);
        draglist::MakeDragList(list);
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        PlaceHeadings(hwnd);
        return TRUE;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* m = (MEASUREITEMSTRUCT*)lParam;
        if (m->CtlID != IDC_UNIXBAR_LIST) return 0;
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageW(hwnd, WM_GETFONT, 0, 0));
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        m->itemHeight = tm.tmHeight + 2;
        return TRUE;
    }
    case WM_DRAWITEM: {
        DRAWITEMSTRUCT* d = (DRAWITEMSTRUCT*)lParam;
        if (d->CtlID != IDC_UNIXBAR_LIST) return 0;
        DrawItem(d);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            Save();
            End(IDOK);
            return 1;
        case IDCANCEL:
            End(IDCANCEL);
            return 1;
        case IDC_UNIX_HELP:
            ShowHelp(hwnd, HelpUnixbarConfig);
            return 1;
        case IDC_UNIXBAR_NEW:
            New();
            return 1;
        case IDC_UNIXBAR_EDIT:
            Edit();
            return 1;
        case IDC_UNIXBAR_DELETE:
            Delete();
            return 1;
        case IDC_UNIXBAR_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) Edit();
            return 1;
        }
        return 0;
    }
    return 0;
}
