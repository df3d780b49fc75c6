#include "lib/layout/window_areas_win32.h"
#include "lib/win/wide_text.h"
#include "lib/win/dialog_object.h"
#include "lib/win/win_framework.h"

static const UINT PlaceFlags = SWP_NOACTIVATE | SWP_NOZORDER;
// SWP_NOSIZE makes the 0, 0 size that Move passes count for nothing, and SWP_NOREDRAW leaves
// repainting to the caller.
static const UINT MoveFlags = SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOZORDER;

// WindowObjectArea

void WindowObjectArea::Place(AreaDC, const Rect& r) {
    rect = r;
    ClearLayoutRequest();
    if (hwnd) SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), PlaceFlags);
}

void WindowObjectArea::Move(int dx, int dy) {
    Area::Move(dx, dy);
    if (hwnd) SetWindowPos(hwnd, nullptr, rect.left, rect.top, 0, 0, MoveFlags);
}

bool WindowObjectArea::Create(AreaWindow window) {
    return CreateChild(window, className, "", style | WS_VISIBLE, exStyle, id, 0, 0, 0, 0) != nullptr;
}

void WindowObjectArea::Destroy() {
    if (hwnd) DestroyWindow(hwnd);
    hwnd = nullptr;
}

void WindowObjectArea::Invalidate(const Rect&) {
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void WindowObjectArea::Update(const Rect& r) {
    Invalidate(r);
    if (hwnd) UpdateWindow(hwnd);
}

// WinControlArea

WinControlArea::~WinControlArea() { Destroy(); }

// The control paints itself, so its rectangle is cut out of the host's clip region and a
// background fill leaves it alone. A RECT is two POINTs in a row, which lets MapWindowPoints turn
// it from screen to client coordinates in one call.
void WinControlArea::ClipOpaque(AreaDC dc) {
    HWND host = WindowHandle();
    if (!host || !hwnd) return;
    RECT r;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void WinControlArea::Place(AreaDC, const Rect& r) {
    rect = r;
    ClearLayoutRequest();
    if (hwnd) SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), PlaceFlags);
}

void WinControlArea::Move(int dx, int dy) {
    Area::Move(dx, dy);
    if (hwnd) SetWindowPos(hwnd, nullptr, rect.left, rect.top, 0, 0, MoveFlags);
}

bool WinControlArea::Create(AreaWindow window) {
    hwnd = CreateWindowExW(exStyle, WideArg(className), L"", style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                           HMENU(INT_PTR(id)), ModuleInstance, nullptr);
    return hwnd != nullptr;
}

void WinControlArea::Destroy() {
    if (hwnd) DestroyWindow(hwnd);
    hwnd = nullptr;
}

void WinControlArea::Show(int visible) {
    if (visible) flags |= FlagVisible; else flags &= uint8_t(~FlagVisible);
    if (hwnd) ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
}

void WinControlArea::Enable(int enabled) {
    if (enabled) flags |= FlagEnabled; else flags &= uint8_t(~FlagEnabled);
    if (hwnd) EnableWindow(hwnd, enabled ? TRUE : FALSE);
}

void WinControlArea::Invalidate(const Rect&) {
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void WinControlArea::Update(const Rect& r) {
    Invalidate(r);
    if (hwnd) UpdateWindow(hwnd);
}

void WinControlArea::Recreate(const char* name, int newId, DWORD newStyle, DWORD newExStyle) {
    className = name;
    id = newId;
    style = newStyle;
    exStyle = newExStyle;
    if (!hwnd) return;
    // The parent must be asked for before Destroy clears the handle. Destroy and Create are
    // virtual, so in a ControlArea they also refresh the holder's handle. The new control starts
    // without text and gets the old rectangle back.
    HWND parent = GetParent(hwnd);
    Destroy();
    if (Create(parent)) SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(), PlaceFlags);
}

// ListView

int ListView::InsertColumn(int index, const char* text, int width, int format) {
    // Widths are given at 100 %: the column takes the screen's scale.
    return ::InsertColumn(listView, index, text, DpiScaled(width), format);
}
int ListView::InsertItem(int index, const char* text, int image, LPARAM param) {
    return ::InsertItem(listView, index, text, image, param);
}
BOOL ListView::SetSubItemText(int item, int subItem, const char* text) {
    return ::SetSubItemText(listView, item, subItem, text);
}
BOOL ListView::SetItemState(int item, UINT state, UINT mask) { return ::SetItemState(listView, item, state, mask); }
int ListView::FocusItem(int item) { return ::FocusItem(listView, item); }
int ListView::SelectItem(int item) { return ::SelectItem(listView, item); }
void ListView::LoadSmallImages(const char* bitmapName, int pixelsPerInch) {
    ::LoadSmallImages(listView, bitmapName, pixelsPerInch);
}
int ListView::ItemFromPoint(int x, int y, UINT* hitFlags) { return ::ItemFromPoint(listView, x, y, hitFlags); }
int ListView::ItemCount() const { return int(SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0)); }
BOOL ListView::DeleteAllItems() { return BOOL(SendMessageW(listView, LVM_DELETEALLITEMS, 0, 0)); }

// StatusLine

BOOL StatusLine::SetParts(int count, const int* rightEdges) {
    return BOOL(SendMessageW(statusBar, SB_SETPARTS, WPARAM(count), LPARAM(rightEdges)));
}

BOOL StatusLine::SetText(int part, const char* text) {
    return BOOL(SendMessageW(statusBar, SB_SETTEXTW, WPARAM(part), LPARAM(WideArg(text ? text : "").Get())));
}

const char* StatusLine::GetText(int part) {
    default_buf[0] = 0;
    int n = LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, WPARAM(part), 0));
    std::wstring wide(size_t(n) + 1, L'\0');
    SendMessageW(statusBar, SB_GETTEXTW, WPARAM(part), LPARAM(&wide[0]));
    Utf8Into(default_buf, sizeof default_buf, wide.c_str());
    return default_buf;
}
