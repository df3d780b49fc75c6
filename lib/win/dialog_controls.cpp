// Small operations on list boxes and list views.
#include "lib/win/dialog_object.h"
#include "lib/base/heap.h"
#include "lib/win/win_framework.h"
#include <commctrl.h>
#include <string.h>

// The result lies in a shared buffer that the next call overwrites, so copy it to keep it. A bad
// index gives an empty text.
const char* ListBoxText(HWND list, int index) {
    default_buf[0] = 0;
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return default_buf;
    // The length leaves out the NUL, hence the strict comparison.
    if (length < (LRESULT)sizeof default_buf) {
        SendMessageA(list, LB_GETTEXT, index, (LPARAM)default_buf);
    } else {
        // Longer than the shared buffer: read it whole and keep what fits.
        char* text = (char*)SAlloc(length + 1);
        // If the allocation or the read fails, the text stays empty as set at the top.
        if (text && SendMessageA(list, LB_GETTEXT, index, (LPARAM)text) != LB_ERR) {
            // The text is at least as long as the buffer here, so the copy never reads past its
            // end.
            memcpy(default_buf, text, sizeof default_buf - 1);
            default_buf[sizeof default_buf - 1] = 0;
        }
        SFree(text);
    }
    return default_buf;
}

void ListBoxRedrawItem(HWND list, int index) {
    RECT r;
    if (SendMessageA(list, LB_GETITEMRECT, index, (LPARAM)&r) != LB_ERR) InvalidateRect(list, &r, TRUE);
}

// Returns the index of the new column, or -1 on failure.
int InsertColumn(HWND listView, int index, const char* text, int width, int format) {
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = format;
    column.cx = width;
    column.pszText = (char*)text;
    return (int)SendMessageA(listView, LVM_INSERTCOLUMNA, index, (LPARAM)&column);
}

// Returns the index the item really got, which in a sorted list may differ from the one asked for,
// or -1.
int InsertItem(HWND listView, int index, const char* text, int image, LPARAM param) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | (param ? LVIF_PARAM : 0);
    item.iItem = index;
    item.pszText = (char*)text;
    item.iImage = image;
    item.lParam = param;
    return (int)SendMessageA(listView, LVM_INSERTITEMA, 0, (LPARAM)&item);
}

// subItem 0 is the item's own label and 1 the text in the second column. The item must already
// exist.
BOOL SetSubItemText(HWND listView, int item, int subItem, const char* text) {
    LVITEMA it = {};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.iSubItem = subItem;
    it.pszText = (char*)text;
    return (BOOL)SendMessageA(listView, LVM_SETITEMA, 0, (LPARAM)&it);
}

// Only bits in mask change: state 0 with mask LVIS_SELECTED deselects the item and leaves its
// focus alone. An item of -1 addresses all items.
BOOL SetItemState(HWND listView, int item, UINT state, UINT mask) {
    LVITEMA it = {};
    it.stateMask = mask;
    it.state = state;
    return (BOOL)SendMessageA(listView, LVM_SETITEMSTATE, item, (LPARAM)&it);
}

int FocusItem(HWND listView, int item) {
    BOOL set = SetItemState(listView, item, LVIS_FOCUSED, LVIS_FOCUSED);
    BOOL shown = (BOOL)SendMessageA(listView, LVM_ENSUREVISIBLE, item, FALSE);
    return set && shown ? 1 : 0;
}

// Other items of a multiple-selection list stay selected. Scrolling is tried even when setting the
// state failed; 1 means both worked.
int SelectItem(HWND listView, int item) {
    UINT state = LVIS_FOCUSED | LVIS_SELECTED;
    BOOL set = SetItemState(listView, item, state, state);
    BOOL shown = (BOOL)SendMessageA(listView, LVM_ENSUREVISIBLE, item, FALSE);
    return set && shown ? 1 : 0;
}

void LoadSmallImages(HWND listView, const char* bitmapName) {
    HBITMAP bitmap = LoadBitmapA(ModuleInstance, bitmapName);
    if (!bitmap) return;
    // The bitmap is a strip cut into pieces 16 pixels wide, so one 64 pixels wide gives images 0
    // to 3.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR4 | ILC_MASK, 4, 4);
    ImageList_AddMasked(images, bitmap, RGB(128, 0, 128));
    // The image list holds its own copy of the pixels, so the bitmap can go.
    DeleteObject(bitmap);
    SendMessageA(listView, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)images);
}

// Takes client coordinates and returns -1 when no item is hit; flags, which may be null, then
// tells where the point lies.
int ItemFromPoint(HWND listView, int x, int y, UINT* flags) {
    LVHITTESTINFO hit = {};
    hit.pt.x = x;
    hit.pt.y = y;
    int item = (int)SendMessageA(listView, LVM_HITTEST, 0, (LPARAM)&hit);
    if (flags) *flags = hit.flags;
    return item;
}
