#include "lib/layout/window_object_group_win32.h"
#include <algorithm>
#include <stdio.h>
#include "lib/layout/info_window_win32.h"
#include "lib/layout/window_geometry.h"
#include "lib/settings/settings.h"
#include "lib/win/menu_object.h"
#include "lib/win/win_framework.h"

static Rect ToRect(const RECT& r) { return Rect{int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

WindowObjectGroup::WindowObjectGroup()
    : contentWidth(0), contentHeight(0), scrollX(0), scrollY(0), lineStepX(4), lineStepY(4) {}

WindowObjectGroup::~WindowObjectGroup() {
    // The areas go first: their child windows die with this window, which
    // the window object part destroys afterwards.
    RemoveAll();
}

int WindowObjectGroup::BackgroundColor(Area* child) {
    int c = TableGroup::BackgroundColor(child);
    return c == -1 ? int(GetSysColor(COLOR_WINDOW)) : c;
}

Extent WindowObjectGroup::Size(AreaDC dc, int mode) {
    Extent e = TableGroup::Size(dc, mode);
    if (mode == SizePreferred) {
        if (e.width > ScreenWidth - 100) e.width = ScreenWidth - 100;
        if (e.height > ScreenHeight - 100) e.height = ScreenHeight - 100;
    }
    return e;
}

void WindowObjectGroup::Paint(AreaDC dc, const Rect& update) {
    int c = BackgroundColor(nullptr);
    if (c != -1) SetBkColor(dc, COLORREF(c));
    TableGroup::Paint(dc, update);
}

AreaWindow WindowObjectGroup::WindowHandle() { return hwnd; }

AreaDC WindowObjectGroup::AcquireDC(AreaWindow* window) {
    *window = hwnd;
    return hwnd ? GetDC(hwnd) : nullptr;
}

void WindowObjectGroup::Invalidate(const Rect& r) {
    if (!hwnd) return;
    RECT rc{r.left, r.top, r.right, r.bottom};
    InvalidateRect(hwnd, &rc, TRUE);
}

void WindowObjectGroup::Update(const Rect&) { Redraw(); }

// Paints at once on a client DC instead of waiting for WM_PAINT, so no WM_ERASEBKGND comes first
// and the update region stays as it was.
void WindowObjectGroup::Redraw() {
    AreaWindow w;
    AreaDC dc = AcquireDC(&w);
    if (!dc) return;
    RECT client;
    GetClientRect(hwnd, &client);
    Paint(dc, ToRect(client));
    DcGiveBack(w, dc);
}

void WindowObjectGroup::Show(int visible) {
    if (hwnd) ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
    TableGroup::Show(visible);
}

void WindowObjectGroup::Enable(int enabled) {
    if (hwnd) EnableWindow(hwnd, enabled ? TRUE : FALSE);
    TableGroup::Enable(enabled);
}

void WindowObjectGroup::PostArrange() {
    if (!hwnd) return;
    // At most one layout pass is queued per window.
    MSG m;
    while (PeekMessageW(&m, hwnd, WM_ARRANGE, WM_ARRANGE, PM_REMOVE)) {
    }
    PostMessageW(hwnd, WM_ARRANGE, 0, 0);
}

void WindowObjectGroup::RequestLayout(int level) {
    // Levels are stored one higher, capped at 7, and a weaker request does not lower a stronger
    // one: level 2 is stored as 3, and level 0 after it leaves the 3. Without a window nothing is
    // posted and the level stays stored until WM_CREATE looks at it.
    int stored = level + 1;
    if (stored > 7) stored = 7;
    if (stored > StoredLevel()) SetStoredLevel(stored);
    PostArrange();
}

Extent WindowObjectGroup::WindowSize(int mode) {
    AreaWindow w;
    AreaDC dc = AcquireDC(&w);
    if (!dc) return Extent{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
    Extent e = Size(dc, mode);
    DcGiveBack(w, dc);

    DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    DWORD exStyle = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE));
    if (mode == SizeMinimum) {
        // A dimension with a scroll bar has no minimum.
        if (style & WS_VSCROLL) e.height = 0;
        if (style & WS_HSCROLL) e.width = 0;
    }
    if ((style & WS_DLGFRAME) && !(style & WS_BORDER)) {
        e.width += 2 * GetSystemMetrics(SM_CXDLGFRAME);
        e.height += 2 * GetSystemMetrics(SM_CYDLGFRAME);
    } else if (style & WS_THICKFRAME) {
        e.width += 2 * GetSystemMetrics(SM_CXFRAME);
        e.height += 2 * GetSystemMetrics(SM_CYFRAME);
    } else if (style & WS_BORDER) {
        e.width += 2 * GetSystemMetrics(SM_CXBORDER);
        e.height += 2 * GetSystemMetrics(SM_CYBORDER);
    }
    if ((style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) || (style & WS_CAPTION) == WS_CAPTION)
        e.height += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    int edge = (exStyle & WS_EX_WINDOWEDGE) ? 1 : 0;
    if (style & WS_VSCROLL) e.width += GetSystemMetrics(SM_CXVSCROLL) - edge;
    if (style & WS_HSCROLL) e.height += GetSystemMetrics(SM_CYHSCROLL) - edge;
    if (GetMenu(hwnd)) e.height += GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER);
    if (exStyle & WS_EX_CLIENTEDGE) {
        e.width += 4;
        e.height += 4;
    }
    return e;
}

void WindowObjectGroup::UpdateScrollBars() {
    if (!hwnd) return;
    DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    RECT client;
    GetClientRect(hwnd, &client);
    SCROLLINFO si;
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nTrackPos = 0;
    if (style & WS_HSCROLL) {
        si.nMax = contentWidth - 1;
        si.nPage = UINT(client.right);
        si.nPos = scrollX;
        SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
    }
    if (style & WS_VSCROLL) {
        si.nMax = contentHeight - 1;
        si.nPage = UINT(client.bottom);
        si.nPos = scrollY;
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
}

void WindowObjectGroup::Resize(int width, int height) {
    AreaWindow w;
    AreaDC dc = AcquireDC(&w);
    if (!dc) return;
    Extent min = Size(dc, SizeMinimum);
    // rect still holds the last placement, whose size is the old content size rather than the old
    // client size. With a minimum width of 300, going from client 250 to 200 compares 300 with
    // 200; neither exceeds the minimum, so the width asks for no full repaint. Going from 400 to
    // 350 does.
    int ow = rect.Width(), oh = rect.Height();
    // Content that stretches must be painted anew; content at its minimum
    // only scrolls.
    bool full = (width != ow && (width > min.width || ow > min.width)) ||
                (height != oh && (height > min.height || oh > min.height));
    contentWidth = min.width > width ? min.width : width;
    contentHeight = min.height > height ? min.height : height;
    int nx = ScrollAfterResize(scrollX, width, contentWidth);
    int ny = ScrollAfterResize(scrollY, height, contentHeight);
    if (!full && (nx != scrollX || ny != scrollY)) {
        // Areas and pixels shift by the same distance, which needs the old scrollX and scrollY.
        // With scrollX 100, content 300 and client 250, nx is 50 and both move 50 to the right.
        Move(scrollX - nx, scrollY - ny);
        RECT rc{0, 0, contentWidth, contentHeight};
        ScrollWindow(hwnd, scrollX - nx, scrollY - ny, &rc, &rc);
    }
    // The new positions hold with a full repaint as well, or the table
    // would be placed at a position the scroll bars no longer show.
    scrollX = nx;
    scrollY = ny;
    Place(dc, Rect{-scrollX, -scrollY, contentWidth - scrollX, contentHeight - scrollY});
    DcGiveBack(w, dc);
    UpdateScrollBars();
    if (full) InvalidateRect(hwnd, nullptr, TRUE);
}

void WindowObjectGroup::Scroll(int bar, WPARAM request) {
    RECT client;
    GetClientRect(hwnd, &client);
    bool horz = bar == SB_HORZ;
    int page = horz ? client.right : client.bottom;
    int& pos = horz ? scrollX : scrollY;
    int p = ScrollTarget(LOWORD(request), pos, short(HIWORD(request)), horz ? lineStepX : lineStepY, page,
                         horz ? contentWidth : contentHeight);
    if (p == pos) return;
    // Content moves against the scroll position: going from 40 to 60 gives d = -20, which is 20
    // pixels up or left.
    int d = pos - p;
    Move(horz ? d : 0, horz ? 0 : d);
    // With an explicit rectangle ScrollWindow leaves child windows alone:
    // the areas that host them move them themselves.
    ScrollWindow(hwnd, horz ? d : 0, horz ? 0 : d, &client, &client);
    // pos refers to scrollX or scrollY, which UpdateScrollBars reads, so it is set first.
    // UpdateWindow then paints the uncovered strip without waiting for the message queue.
    pos = p;
    UpdateScrollBars();
    UpdateWindow(hwnd);
}

void WindowObjectGroup::Arrange(AreaDC dc) {
    if (!hwnd) {
        ClearLayoutRequest();
        return;
    }
    if (!LayoutPending()) return;
    int stored = StoredLevel();
    RECT client;
    GetClientRect(hwnd, &client);
    Extent target{int(client.right), int(client.bottom)};
    if (stored < 3) {
        Extent min = Size(dc, SizeMinimum), max = Size(dc, SizeMaximum);
        if (target.width < min.width) target.width = min.width;
        else if (target.width > max.width) target.width = max.width;
        if (target.height < min.height) target.height = min.height;
        else if (target.height > max.height) target.height = max.height;
    } else {
        target = Size(dc, SizePreferred);
    }
    DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
    if (!(style & WS_CHILD)) {
        // A top-level window grows no larger than the screen (a terminal of
        // many columns at a high DPI would otherwise open past its edges).
        RECT wr;
        GetWindowRect(hwnd, &wr);
        int frameWidth = (wr.right - wr.left) - client.right, frameHeight = (wr.bottom - wr.top) - client.bottom;
        if (target.width > ScreenWidth - frameWidth && target.width > client.right)
            target.width = std::max(int(client.right), ScreenWidth - frameWidth);
        if (target.height > ScreenHeight - frameHeight && target.height > client.bottom)
            target.height = std::max(int(client.bottom), ScreenHeight - frameHeight);
    }
    int dw = target.width - client.right, dh = target.height - client.bottom;
    if (stored <= 3) {
        if (style & WS_VSCROLL) dh = 0;
        if (style & WS_HSCROLL) dw = 0;
    }
    if (dw || dh) {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        Rect r = GrowWindowRect(ToRect(wr), dw, dh, ScreenWidth, ScreenHeight);
        // A child window's rectangle is kept in its parent's client
        // coordinates.
        POINT at{r.left, r.top};
        if (style & WS_CHILD) ScreenToClient(GetParent(hwnd), &at);
        SetWindowPos(hwnd, nullptr, at.x, at.y, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
        if (stored >= 2) {
            AreaWindow w;
            AreaDC fresh = AcquireDC(&w);
            if (fresh) {
                Place(fresh, rect);
                DcGiveBack(w, fresh);
            }
            ClearLayoutRequest();
            Invalidate(rect);
        } else {
            ClearLayoutRequest();
        }
        return;
    }
    TableGroup::Arrange(dc);
    GetClientRect(hwnd, &client);
    Resize(client.right, client.bottom);
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0  // Windows 8.1 and later
#endif

void WindowObjectGroup::FollowDpi(int fromDpi, int toDpi) {
    DpiChanged(fromDpi, toDpi);
    RECT client;
    GetClientRect(hwnd, &client);
    // Every size was measured at the old scale: the whole table is placed
    // and painted again.
    rect = Rect{0, 0, 0, 0};
    Resize(client.right, client.bottom);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

LRESULT WindowObjectGroup::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        TableGroup::Create(hwnd);
        if (StoredLevel() >= 3) {
            Extent e = WindowSize(SizePreferred);
            if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) {
                e.width = std::min(e.width, ScreenWidth);
                e.height = std::min(e.height, ScreenHeight);
            }
            SetWindowPos(hwnd, nullptr, 0, 0, e.width, e.height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
        return DefaultHandler(message, wParam, lParam);
    case WM_DESTROY:
        TableGroup::Destroy();
        ReleaseWindowIcons(hwnd);
        return DefaultHandler(message, wParam, lParam);
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) Resize(LOWORD(lParam), HIWORD(lParam));
        return DefaultHandler(message, wParam, lParam);
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_INITMENUPOPUP:
        HideTip();
        return DefaultHandler(message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) Paint(dc, ToRect(ps.rcPaint));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HDC dc = HDC(wParam);
        TableGroup::ClipOpaque(dc);
        if (HBRUSH brush = HBRUSH(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND))) {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, brush);
        }
        SelectClipRgn(dc, nullptr);
        return 1;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale. The program draws at one
        // scale: its fonts are made again at the new one, every window of
        // the program follows, and this one takes the rectangle the system
        // suggests there.
        int from = ScreenDpi, dpi = HIWORD(wParam);
        bool changed = ChangeProgramDpi(dpi);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        if (suggested)
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (changed) {
            for (WindowObject* o = WindowObject::First(); o;) {
                WindowObject* next = o->SClassList<WindowObject>::next;
                WindowObjectGroup* g = dynamic_cast<WindowObjectGroup*>(o);
                if (g && g != this && g->hwnd && !(GetWindowLongW(g->hwnd, GWL_STYLE) & WS_CHILD)) g->FollowDpi(from, dpi);
                o = next;
            }
        }
        if (changed) FollowDpi(from, dpi);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        Extent min = WindowSize(SizeMinimum), max = WindowSize(SizeMaximum);
        info->ptMinTrackSize.x = min.width;
        info->ptMinTrackSize.y = min.height;
        info->ptMaxTrackSize.x = max.width;
        info->ptMaxTrackSize.y = max.height;
        return DefaultHandler(message, wParam, lParam);
    }
    case WM_NCHITTEST: {
        LRESULT hit = DefaultHandler(message, wParam, lParam);
        if (hit == HTCLIENT) {
            POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
            ScreenToClient(hwnd, &p);
            if (int h = TableGroup::HitTest(p.x, p.y)) hit = h;
        }
        return hit;
    }
    case WM_HSCROLL:
        Scroll(SB_HORZ, wParam);
        return 0;
    case WM_VSCROLL:
        Scroll(SB_VERT, wParam);
        return 0;
    case WM_MOUSEMOVE:
        return TableGroup::MouseMove(LOWORD(lParam), HIWORD(lParam));
    case WM_LBUTTONDOWN:
        return TableGroup::ButtonDown(LOWORD(lParam), HIWORD(lParam));
    case WM_LBUTTONUP:
        return TableGroup::ButtonUp(LOWORD(lParam), HIWORD(lParam));
    case WM_LBUTTONDBLCLK:
        return TableGroup::DoubleClick(LOWORD(lParam), HIWORD(lParam));
    case WM_RBUTTONDOWN: {
        int x = LOWORD(lParam), y = HIWORD(lParam);
        if (const char* name = TableGroup::PopupMenu(x, y)) {
            MenuObject menu(name);
            if (menu.Handle()) {
                TableGroup::PrepareMenu(&menu);
                POINT p{x, y};
                ClientToScreen(hwnd, &p);
                menu.PopupAt(hwnd, p.x, p.y, TPM_RIGHTBUTTON);
            }
        }
        return 0;
    }
    default:
        break;
    }
    if (message == WM_INFO && message != 0) {
        if (!hwnd) return 0;
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        POINT screen = p;
        ScreenToClient(hwnd, &p);
        const char* text = TableGroup::TipText(p.x, p.y);
        if (!text) return 0;
        ShowTip(hwnd, text, screen.x, screen.y);
        return 1;
    }
    if (message == WM_ARRANGE && message != 0) {
        if (LayoutPending()) {
            AreaWindow w;
            AreaDC dc = AcquireDC(&w);
            Arrange(dc);
            DcGiveBack(w, dc);
            if (LayoutPending()) PostArrange();
        }
        return 0;
    }
    return DefaultHandler(message, wParam, lParam);
}

// ApplicationWindow

HWND ApplicationWindow::Create(const char* className, const char* title, DWORD style, DWORD exStyle, HMENU menu,
                               HWND parent) {
    // A window without a name has no placement (an empty value name would
    // read the key's default value).
    SString stored = name.IsEmpty() || !keepPlacement ? SString() : GetOption("Windows", name, "");
    Placement p{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    if (!stored.IsEmpty()) {
        p = ParsePlacement(stored, ScreenWidth, ScreenHeight);
    } else {
        // No placement yet: the window opens at its preferred size.
        RequestLayout(LayoutWindow);
    }
    return WindowObject::Create(parent, className, title, style, exStyle, menu, p.x, p.y, p.width, p.height);
}

void ApplicationWindow::SavePlacement() {
    if (name.IsEmpty() || !hwnd) return;
    if (!keepPlacement) {
        DeleteOption("Windows", name);
        return;
    }
    WINDOWPLACEMENT wp;
    wp.length = sizeof wp;
    if (!GetWindowPlacement(hwnd, &wp)) return;
    const RECT& r = wp.rcNormalPosition;
    char text[64];
    snprintf(text, sizeof text, "%d %d %d %d", int(r.left), int(r.top), int(r.right - r.left),
             int(r.bottom - r.top));
    SetOption("Windows", name, text);
}

LRESULT ApplicationWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The placement is saved while hwnd still names a window. At the end of a session WM_DESTROY
    // may not come, so WM_ENDSESSION saves as well.
    if (message == WM_DESTROY || message == WM_ENDSESSION) SavePlacement();
    if (message == WM_APPLICATION && message != 0) return LRESULT(name.Text());
    return WindowObjectGroup::HandleMessage(message, wParam, lParam);
}
