// Small operations on list boxes and list views.
#include "lib/win/dialog_object.h"
#include "lib/win/bitmap_object.h"
#include "lib/base/heap.h"
#include "lib/win/win_framework.h"
#include "lib/win/wide_text.h"
#include <vector>
#include <commctrl.h>
#include <string.h>

const char* ListBoxText(HWND list, int index) {
    default_buf[0] = 0;
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return default_buf;
    // Read whole and keep what fits the shared buffer.
    std::vector<wchar_t> text(size_t(length) + 1);
    LRESULT got = SendMessageW(list, LB_GETTEXT, index, (LPARAM)text.data());
    if (got != LB_ERR) Utf8Into(default_buf, sizeof default_buf, text.data(), size_t(got));
    return default_buf;
}

void ListBoxRedrawItem(HWND list, int index) {
    RECT r;
    if (SendMessageW(list, LB_GETITEMRECT, index, (LPARAM)&r) != LB_ERR) InvalidateRect(list, &r, TRUE);
}

int InsertColumn(HWND listView, int index, const char* text, int width, int format) {
    LVCOLUMNW column = {};
    WideArg wide(text);
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = format;
    column.cx = width;
    column.pszText = wide.Writable();
    return (int)SendMessageW(listView, LVM_INSERTCOLUMNW, index, (LPARAM)&column);
}

int InsertItem(HWND listView, int index, const char* text, int image, LPARAM param) {
    LVITEMW item = {};
    WideArg wide(text);
    item.mask = LVIF_TEXT | LVIF_IMAGE | (param ? LVIF_PARAM : 0);
    item.iItem = index;
    item.pszText = wide.Writable();
    item.iImage = image;
    item.lParam = param;
    return (int)SendMessageW(listView, LVM_INSERTITEMW, 0, (LPARAM)&item);
}

BOOL SetSubItemText(HWND listView, int item, int subItem, const char* text) {
    LVITEMW it = {};
    WideArg wide(text);
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.iSubItem = subItem;
    it.pszText = wide.Writable();
    return (BOOL)SendMessageW(listView, LVM_SETITEMW, 0, (LPARAM)&it);
}

BOOL SetItemState(HWND listView, int item, UINT state, UINT mask) {
    LVITEMW it = {};
    it.stateMask = mask;
    it.state = state;
    return (BOOL)SendMessageW(listView, LVM_SETITEMSTATE, item, (LPARAM)&it);
}

int FocusItem(HWND listView, int item) {
    BOOL set = SetItemState(listView, item, LVIS_FOCUSED, LVIS_FOCUSED);
    BOOL shown = (BOOL)SendMessageW(listView, LVM_ENSUREVISIBLE, item, FALSE);
    return set && shown ? 1 : 0;
}

int SelectItem(HWND listView, int item) {
    UINT state = LVIS_FOCUSED | LVIS_SELECTED;
    BOOL set = SetItemState(listView, item, state, state);
    BOOL shown = (BOOL)SendMessageW(listView, LVM_ENSUREVISIBLE, item, FALSE);
    return set && shown ? 1 : 0;
}

int SmallIconSize(int pixelsPerInch) {
    // The system's small-icon size is that of the screen the program
    // started on; on a screen of other pixels per inch it scales along.
    int system = GetSystemMetrics(SM_CXSMICON);
    int size = system > 0 ? MulDiv(system, pixelsPerInch, ScreenDpi) : 0;
    int scaled = ScaleToDpi(16, pixelsPerInch);
    return size > scaled ? size : scaled;
}

void LoadSmallImages(HWND listView, const char* bitmapName, int pixelsPerInch) {
    if (pixelsPerInch <= 0) pixelsPerInch = WindowDpi(listView);
    int size = SmallIconSize(pixelsPerInch);
    HBITMAP bitmap = LoadPictureStrip(bitmapName, 16, size);
    if (!bitmap) return;
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR4 | ILC_MASK, 4, 4);
    ImageList_AddMasked(images, bitmap, RGB(128, 0, 128));
    DeleteObject(bitmap);
    // The list keeps the old list unless told otherwise: it is ours to free.
    HIMAGELIST old = (HIMAGELIST)SendMessageW(listView, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)images);
    if (old && old != images) ImageList_Destroy(old);
}

int ItemFromPoint(HWND listView, int x, int y, UINT* flags) {
    LVHITTESTINFO hit = {};
    hit.pt.x = x;
    hit.pt.y = y;
    int item = (int)SendMessageW(listView, LVM_HITTEST, 0, (LPARAM)&hit);
    if (flags) *flags = hit.flags;
    return item;
}
