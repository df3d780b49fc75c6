// Reordering list box entries by dragging.
#include "app/unixbar/drag_list_win32.h"
#include "lib/win/wide_text.h"
#include "lib/base/sstring.h"

namespace draglist {

// Lets the user drag the entries of a list box. MakeDragList keeps the state of the drag in a
// window property and puts DragListProc in front of the box's own procedure. A press records the
// entry at the caret, mouse moves with the button down go to MoveDragged, and release, loss of
// focus or cancellation ends the drag. The property and its memory last until the window is
// destroyed.
static const wchar_t DragListProperty[] = L"ZvDragList";

void MakeDragList(HWND list) {
    if (!list || GetPropW(list, DragListProperty)) return;
    DragListInfo* info = new DragListInfo;
    info->dragged = -1;
    info->previous = (WNDPROC)GetWindowLongPtrW(list, GWLP_WNDPROC);
    // The property goes in first: DragListProc finds the previous procedure through it and falls
    // back to DefWindowProcW without it.
    SetPropW(list, DragListProperty, (HANDLE)info);
    SetWindowLongPtrW(list, GWLP_WNDPROC, (LONG_PTR)&DragListProc);
}

// Moves the dragged entry (text and item data) to the caret's place.
static void MoveDragged(HWND list, DragListInfo* info) {
    int caret = (int)SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    if (caret < 0 || caret == info->dragged) return;
    int length = (int)SendMessageW(list, LB_GETTEXTLEN, info->dragged, 0);
    if (length == LB_ERR) {
        info->dragged = -1;
        return;
    }
    SString text = ListBoxItemText(list, info->dragged);
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, info->dragged, 0);
    SendMessageW(list, LB_DELETESTRING, info->dragged, 0);
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    // Deletion has shifted the later entries up, so the caret index still fits: with five entries,
    // moving 1 to 3 inserts at 3 among the remaining four, while caret 4 equals the count and
    // appends with -1.
    int place = (int)SendTextMessage(list, LB_INSERTSTRING, caret >= count ? -1 : caret, text);
    if (place < 0) {
        info->dragged = -1;
        return;
    }
    SendMessageW(list, LB_SETITEMDATA, place, data);
    SendMessageW(list, LB_SETCURSEL, place, 0);
    info->dragged = place;
    HWND parent = GetParent(list);
    int id = GetDlgCtrlID(list);
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, 0), MAKELPARAM(LOWORD((DWORD_PTR)list), DragListMoved));
}

LRESULT CALLBACK DragListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    DragListInfo* info = (DragListInfo*)GetPropW(list, DragListProperty);
    if (!info) return DefWindowProcW(list, message, wParam, lParam);
    // The list box handles the message first, so the caret index read below is already the new
    // one.
    LRESULT result = CallWindowProcW(info->previous, list, message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
        info->dragged = (int)SendMessageW(list, LB_GETCARETINDEX, 0, 0);
        break;
    case WM_MOUSEMOVE:
        if (info->dragged >= 0 && (wParam & MK_LBUTTON)) MoveDragged(list, info);
        break;
    case WM_LBUTTONUP:
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
        info->dragged = -1;
        break;
    case WM_NCDESTROY:
        RemovePropW(list, DragListProperty);
        delete info;
        break;
    }
    return result;
}

}  // namespace draglist
