#include "lib/win/tabbed_dialog.h"
#include "lib/win/dialog_object.h"
#include "lib/win/font_object.h"
#include "lib/win/gdi_object.h"
#include "lib/win/win_framework.h"
#include <commctrl.h>

namespace {

const wchar_t PageProperty[] = L"Page";

// The state of one walk over a dialog's controls in template order.
struct PageWalk {
    HWND dialog;
    HWND tab;       // the tab control, null without one
    int page;       // the page of the controls being walked, -1 for none
    int target;     // the page to show (DynamicDlgEnumProc3)
    RECT reference; // where page 0 lies
    POINT offset;   // from the current page's place to page 0's
};

int ControlId(HWND child) {
    // The cast makes an identifier of 65535, the 16-bit form of -1 that static texts often carry,
    // compare as -1 and not as a large number in the range tests.
    return (short)GetDlgCtrlID(child);
}

// A control's rectangle in the dialog's client coordinates.
RECT ClientRect(HWND dialog, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
    return r;
}

void Walk(HWND dialog, const ProcInstance& proc, PageWalk& walk) {
    // EnumChildWindows also visits children of children, which is why each callback checks
    // GetParent. It returns only when the walk is over, so the PageWalk may live on the caller's
    // stack.
    EnumChildWindows(dialog, (WNDENUMPROC)(void*)proc.proc, (LPARAM)&walk);
}

void SetShown(HWND dialog, int n) {
    SetPropW(dialog, PageProperty, (HANDLE)(INT_PTR)n);
}

// Draws a page button as a tab: a selected tab stays open at the bottom.
void DrawPageTab(HWND dialog, DRAWITEMSTRUCT* item) {
    if (!(item->itemAction & ODA_DRAWENTIRE)) return;
    HDC dc = item->hDC;
    int L = item->rcItem.left, T = item->rcItem.top, R = item->rcItem.right, B = item->rcItem.bottom;
    int s = (int)item->CtlID - PageButtonFirst == PageShown(dialog) ? 1 : 0;
    int f = item->CtlID == PageButtonFirst ? 1 : 0;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, FaceBrush.Handle());
    Rectangle(dc, L, T, R + 1, B + 1);
    wchar_t text[256];
    GetWindowTextW(item->hwndItem, text, 256);
    HGDIOBJ oldFont = nullptr;
    if (!(item->itemState & ODS_SELECTED) && DefaultFont.Handle()) oldFont = SelectObject(dc, DefaultFont.Handle());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT r = item->rcItem;
    DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, FramePen.Handle());
    MoveToEx(dc, L, B + f - 2, nullptr);
    LineTo(dc, L, T + 1);
    LineTo(dc, L + 1, T);
    LineTo(dc, R - 2, T);
    LineTo(dc, R - 1, T + 1);
    LineTo(dc, R - 1, B + s - 2);
    if (!s) LineTo(dc, L, B - 2);
    SelectObject(dc, HighlightPen.Handle());
    MoveToEx(dc, L + 1, B + s + (s && f) - 3, nullptr);
    LineTo(dc, L + 1, T + 1);
    LineTo(dc, R - 2, T + 1);
    SelectObject(dc, ShadowPen.Handle());
    MoveToEx(dc, R - 2, T + 2, nullptr);
    LineTo(dc, R - 2, B + s - 2);
    if (!s) {
        SelectObject(dc, HighlightPen.Handle());
        MoveToEx(dc, L + f, B - 1, nullptr);
        LineTo(dc, R, B - 1);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// A label of the tab control, centred in its tab on the tab's own colour.
void DrawTabLabel(HWND dialog, DRAWITEMSTRUCT* item) {
    wchar_t text[256] = L"";
    TCITEMW tab = {};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = 256;
    SendMessageW(item->hwndItem, TCM_GETITEMW, item->itemID, (LPARAM)&tab);
    HDC dc = item->hDC;
    HGDIOBJ oldFont = DefaultFont.Handle() ? SelectObject(dc, DefaultFont.Handle()) : nullptr;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT r = item->rcItem;
    DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
}

void RedrawPageButton(HWND dialog, int page) {
    if (page < 0) return;
    HWND button = GetDlgItem(dialog, PageButtonFirst + page);
    if (button) InvalidateRect(button, nullptr, TRUE);
}

}  // namespace

// Preparing the pages: builds the tabs and moves each page onto page 0.
BOOL CALLBACK DynamicDlgEnumProc1(HWND child, LPARAM param) {
    PageWalk& walk = *(PageWalk*)param;
    if (GetParent(child) != walk.dialog) return TRUE;  // parts of a control
    int id = ControlId(child);
    if (id >= PageButtonFirst && id < PageButtonFirst + 100) {
        if (walk.tab) {
            wchar_t title[256] = L"";
            GetWindowTextW(child, title, 256);
            TCITEMW tab = {};
            tab.mask = TCIF_TEXT;
            tab.pszText = title;
            SendMessageW(walk.tab, TCM_INSERTITEMW, id - PageButtonFirst, (LPARAM)&tab);
            ShowWindow(child, SW_HIDE);
        } else {
            SetWindowLongW(child, GWL_EXSTYLE, GetWindowLongW(child, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        }
    } else if (id == PageMarkerFirst) {
        walk.reference = ClientRect(walk.dialog, child);
        if (walk.tab) ShowWindow(child, SW_HIDE);
    } else if (id > PageMarkerFirst && id < PageMarkerFirst + 100) {
        RECT r = ClientRect(walk.dialog, child);
        walk.offset.x = walk.reference.left - r.left;
        walk.offset.y = walk.reference.top - r.top;
        walk.page = id - PageMarkerFirst;
    } else if (id == PageFrame) {
        walk.page = 0;
        // The tab control draws the pages' frame. The frame control left
        // visible below it (a group box without clipping of its siblings)
        // would paint over the tabs whenever it repaints: with visual styles
        // it fills its whole rectangle and wipes the tabs' top.
        if (walk.tab) ShowWindow(child, SW_HIDE);
    } else if (id < PageButtonFirst && walk.page != 0) {
        RECT r = ClientRect(walk.dialog, child);
        SetWindowPos(child, nullptr, r.left + walk.offset.x, r.top + walk.offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
    return TRUE;
}

// Hides every control that belongs to a page.
BOOL CALLBACK DynamicDlgEnumProc2(HWND child, LPARAM param) {
    // Controls before the first marker or after the frame meet page -1 and are left alone. The
    // walk also finds the tab control for SelectPage.
    PageWalk& walk = *(PageWalk*)param;
    if (GetParent(child) != walk.dialog) return TRUE;
    int id = ControlId(child);
    if (id >= PageMarkerFirst && id < PageMarkerFirst + 100)
        walk.page = id - PageMarkerFirst;
    else if (id == PageFrame)
        walk.page = -1;
    else if (id == PageTabControl)
        walk.tab = child;
    else if (id < PageButtonFirst && walk.page >= 0)
        ShowWindow(child, SW_HIDE);
    return TRUE;
}

// Shows the controls of the target page.
BOOL CALLBACK DynamicDlgEnumProc3(HWND child, LPARAM param) {
    PageWalk& walk = *(PageWalk*)param;
    if (GetParent(child) != walk.dialog) return TRUE;
    int id = ControlId(child);
    if (id >= PageMarkerFirst && id < PageMarkerFirst + 100)
        walk.page = id - PageMarkerFirst;
    else if (id == PageFrame)
        walk.page = -1;
    else if (id < PageButtonFirst && walk.page == walk.target)
        ShowWindow(child, SW_SHOW);
    return TRUE;
}

int PageShown(HWND dialog) {
    return (int)(INT_PTR)GetPropW(dialog, PageProperty);
}

namespace {

const wchar_t PageBrushProperty[] = L"PageBrush";

// The colour the tab control fills its pages with, read from a picture of
// it; CLR_INVALID when it cannot be read.
COLORREF PageBodyColour(HWND tab) {
    RECT client;
    GetClientRect(tab, &client);
    RECT body = client;
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&body);
    if (body.right - body.left < 4 || body.bottom - body.top < 4) return CLR_INVALID;
    HDC screen = GetDC(tab);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, picture);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageW(tab, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT | PRF_ERASEBKGND);
    COLORREF colour = GetPixel(dc, body.left + 2, body.bottom - 3);
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(tab, screen);
    return colour;
}

}  // namespace

HBRUSH PageControlBrush(HWND dialog, HDC dc, HWND control) {
    HBRUSH brush = (HBRUSH)GetPropW(dialog, PageBrushProperty);
    HWND tab = GetDlgItem(dialog, PageTabControl);
    if (!brush || !tab) return nullptr;
    RECT page = ClientRect(dialog, tab), r = ClientRect(dialog, control), overlap;
    if (!IntersectRect(&overlap, &page, &r) || !EqualRect(&overlap, &r)) return nullptr;
    LOGBRUSH info;
    GetObjectW(brush, sizeof info, &info);
    SetBkColor(dc, info.lbColor);
    return brush;
}

void ForgetPages(HWND dialog) {
    RemovePropW(dialog, PageProperty);
    if (HBRUSH brush = (HBRUSH)RemovePropW(dialog, PageBrushProperty)) DeleteObject(brush);
}

void PreparePages(HWND dialog, int firstPage) {
    SetShown(dialog, -1);
    HWND frame = GetDlgItem(dialog, PageFrame);
    if (!frame) return;
    RECT area = ClientRect(dialog, frame);
    PageWalk walk = {dialog, nullptr, 0, 0, {0, 0, 0, 0}, {0, 0}};
    if (WindowsVersion > 3) {
        walk.tab = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED, area.left,
                                   area.top, area.right - area.left, area.bottom - area.top, dialog,
                                   (HMENU)(INT_PTR)PageTabControl, ModuleInstance, nullptr);
        if (walk.tab) {
            // Just above the frame and below the page controls, which draw
            // over it.
            HWND above = GetWindow(frame, GW_HWNDPREV);
            SetWindowPos(walk.tab, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SendMessageW(walk.tab, WM_SETFONT, (WPARAM)DefaultFont.Handle(), FALSE);
            // A little more room above the labels than the default.
            SendMessageW(walk.tab, TCM_SETPADDING, 0, MAKELPARAM(DpiScaled(6), DpiScaled(4)));
            // Labels and check boxes on the pages take the page's colour
            // where the tab control draws its pages unlike the dialog.
            COLORREF body = PageBodyColour(walk.tab);
            if (body != CLR_INVALID && body != GetSysColor(COLOR_BTNFACE))
                SetPropW(dialog, PageBrushProperty, CreateSolidBrush(body));
        }
    }
    Walk(dialog, DynamicDlgEnumProc1Instance, walk);
    DialogObject* d = DialogObject::FromWindow(dialog);
    if (!d || d->HandleMessage(WM_FIRST_PAGE, firstPage, 0) == 0) {
        SelectPage(dialog, firstPage);
    } else {
        // The dialog chooses its first page itself later: until then no
        // page shows.
        PageWalk hide = {dialog, nullptr, -1, -1, {0, 0, 0, 0}, {0, 0}};
        Walk(dialog, DynamicDlgEnumProc2Instance, hide);
    }
}

void SelectPage(HWND dialog, int n) {
    int shown = PageShown(dialog);
    if (shown == n) return;
    PageWalk walk = {dialog, nullptr, -1, n, {0, 0, 0, 0}, {0, 0}};
    Walk(dialog, DynamicDlgEnumProc2Instance, walk);
    walk.page = -1;
    Walk(dialog, DynamicDlgEnumProc3Instance, walk);
    if (walk.tab) {
        SendMessageW(walk.tab, TCM_SETCURSEL, n, 0);
        SetShown(dialog, n);
    } else {
        SetShown(dialog, n);
        RedrawPageButton(dialog, shown);
        RedrawPageButton(dialog, n);
    }
}

INT_PTR HandlePageMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: {
        DRAWITEMSTRUCT* item = (DRAWITEMSTRUCT*)lParam;
        if (item && item->CtlID >= PageButtonFirst && item->CtlID < PageButtonFirst + 100) {
            DrawPageTab(dialog, item);
            return 1;
        }
        if (item && item->CtlID == PageTabControl) {
            DrawTabLabel(dialog, item);
            return 1;
        }
        return 0;
    }
    case WM_NOTIFY: {
        NMHDR* header = (NMHDR*)lParam;
        if (header && header->idFrom == PageTabControl && header->code == (UINT)TCN_SELCHANGE) {
            int page = (int)SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0);
            return PostMessageW(dialog, WM_SELECT_PAGE, page, 0);
        }
        return 0;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id >= PageButtonFirst && id < PageButtonFirst + 100)
            return PostMessageW(dialog, WM_SELECT_PAGE, id - PageButtonFirst, 0);
        return 0;
    }
    case WM_SELECT_PAGE:
        SelectPage(dialog, (int)wParam);
        return 1;
    }
    return 0;
}
