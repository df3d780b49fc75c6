// Reordering list box entries by dragging.
#include "app/unixbar/drag_list_win32.h"
#include "lib/base/sstring.h"

namespace draglist {

// Replaces a list box's window procedure and keeps the drag's state in a DragListInfo attached to
// the window as a property. MakeDragList installs both, DragListProc finds the state again for
// each message, and mouse moves with the left button down go to MoveDragged, which reorders the
// entries and tells the parent. The state lives until WM_NCDESTROY.
static const char DragListProperty[] = "ZvDragList";

void MakeDragList(HWND list) {
    if (!list || GetPropA(list, DragListProperty)) return;
    DragListInfo* info = new DragListInfo;
    info->dragged = -1;
    info->previous = (WNDPROC)GetWindowLongPtrA(list, GWLP_WNDPROC);
    SetPropA(list, DragListProperty, (HANDLE)info);
    // The property must be in place first: DragListProc sends a window without it to
    // DefWindowProcA, bypassing the list box's own procedure.
    SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)&DragListProc);
}

// Moves the dragged entry (text and item data) to the caret's place.
static void MoveDragged(HWND list, DragListInfo* info) {
    int caret = (int)SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    if (caret < 0 || caret == info->dragged) return;
    int length = (int)SendMessageA(list, LB_GETTEXTLEN, info->dragged, 0);
    if (length == LB_ERR) {
        info->dragged = -1;
        return;
    }
    SString text;
    text.Spaces(length);
    SendMessageA(list, LB_GETTEXT, info->dragged, (LPARAM)text.Writable());
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, info->dragged, 0);
    SendMessageA(list, LB_DELETESTRING, info->dragged, 0);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // The entry takes the caret's index in the shortened list: moving A from 0 to 2 in A B C D
    // leaves B C D, then gives B C A D. With the caret at 3, count is 3 too, so -1 appends.
    int place = (int)SendMessageA(list, LB_INSERTSTRING, caret >= count ? -1 : caret, (LPARAM)text.Text());
    if (place < 0) {
        info->dragged = -1;
        return;
    }
    SendMessageA(list, LB_SETITEMDATA, place, data);
    SendMessageA(list, LB_SETCURSEL, place, 0);
    info->dragged = place;
    HWND parent = GetParent(list);
    int id = GetDlgCtrlID(list);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, 0), MAKELPARAM(LOWORD((DWORD_PTR)list), DragListMoved));
}

LRESULT CALLBACK DragListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    DragListInfo* info = (DragListInfo*)GetPropA(list, DragListProperty);
    if (!info) return DefWindowProcA(list, message, wParam, lParam);
    // The list box handles the message first, so the caret index read below already reflects this
    // click or move.
    LRESULT result = CallWindowProcA(info->previous, list, message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
        info->dragged = (int)SendMessageA(list, LB_GETCARETINDEX, 0, 0);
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
        RemovePropA(list, DragListProperty);
        delete info;
        break;
    }
    return result;
}

}  // namespace draglist
