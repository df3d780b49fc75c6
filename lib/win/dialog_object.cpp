#include "lib/win/dialog_object.h"
#include "lib/win/edit_keys_win32.h"
#include "lib/base/text.h"
#include "lib/base/list_walk.h"
#include "lib/win/tabbed_dialog.h"
#include "lib/win/win_framework.h"
#include "lib/win/wide_text.h"
#include <stdarg.h>

const char* Dialog::GetItemText(int id) {
    default_buf[0] = 0;
    GetDlgItemTextUtf8(hwnd, id, default_buf, sizeof default_buf);
    CompressSpaces(default_buf);
    return default_buf;
}

int Dialog::SetItemText(int id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatDefaultBuf(format, args);
    va_end(args);
    SetDlgItemTextUtf8(hwnd, id, default_buf);
    return n;
}

int Dialog::Message(UINT type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int button = FormattedMessageBox(hwnd, type, format, args);
    va_end(args);
    return button;
}

int Dialog::SetTitle(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = SetFormattedText(hwnd, format, args);
    va_end(args);
    return n;
}

void Dialog::EnableItems(BOOL enable, ...) {
    va_list args;
    va_start(args, enable);
    while (int id = va_arg(args, int)) EnableWindow(GetDlgItem(hwnd, id), enable);
    va_end(args);
}

void Dialog::LimitItems(int limit, ...) {
    va_list args;
    va_start(args, limit);
    while (int id = va_arg(args, int)) SendDlgItemMessageW(hwnd, id, EM_LIMITTEXT, limit, 0);
    va_end(args);
}

void Dialog::ShowItems(BOOL show, ...) {
    va_list args;
    va_start(args, show);
    while (int id = va_arg(args, int)) ShowWindow(GetDlgItem(hwnd, id), show ? SW_SHOW : SW_HIDE);
    va_end(args);
}

int Dialog::RequireItems(int id, ...) {
    va_list args;
    va_start(args, id);
    int empty = 0;
    for (; id; id = va_arg(args, int)) {
        HWND item = GetDlgItem(hwnd, id);
        if (SendMessageW(item, WM_GETTEXTLENGTH, 0, 0) == 0) {
            SetFocus(item);
            MessageBeep((UINT)-1);
            empty = 1;
            break;
        }
    }
    va_end(args);
    return empty;
}

// With first 400, last 403 and button 402 checked the result is 2. A button in the indeterminate
// state counts as checked too.
int Dialog::CheckedButton(int first, int last) {
    for (int id = first; id <= last; id++)
        if (IsDlgButtonChecked(hwnd, id)) return id - first;
    return -1;
}

void Dialog::MoveItem(int id, int dx, int dy, int dw, int dh) {
    HWND item = GetDlgItem(hwnd, id);
    RECT r;
    if (!item || !GetWindowRect(item, &r)) return;
    // GetWindowRect answers in screen coordinates but MoveWindow places a child in its parent's
    // client area, so both corners are converted. An item spanning 10 to 60 with dx 5 and dw 20
    // ends at left 15, width 70.
    MapWindowPoints(nullptr, hwnd, (POINT*)&r, 2);
    MoveWindow(item, r.left + dx, r.top + dy, r.right - r.left + dw, r.bottom - r.top + dh, FALSE);
}

DialogObject::DialogObject(const char* templateName)
    : SClassList<DialogObject>(this), templateName(templateName), modal(0), autoDelete(0) {}

DialogObject::~DialogObject() {
    ListWalk<DialogObject>::Leaving(this);
    if (hwnd) {
        HWND dialog = hwnd;
        autoDelete = 0;
        End(0);
        // A modal dialog is destroyed later by its loop; its last messages
        // must not reach this object any more.
        if (IsWindow(dialog) && FromWindow(dialog) == this) RemovePropW(dialog, WindowObjectAtom.Name());
        hwnd = nullptr;
    }
}

namespace {

// Keys in a modal dialog's loop: the editing keys of one-line fields, and
// F1, which gives the dialog holding the focus WM_HELP and goes no further
// (so no second WM_HELP follows where the system makes one of its own).
LRESULT CALLBACK DialogKeyFilter(int code, WPARAM wParam, LPARAM lParam) {
    MSG* m = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && m && HandleEditKeys(*m)) return 1;
    if (code == MSGF_DIALOGBOX && m && m->message == WM_KEYDOWN && m->wParam == VK_F1) {
        HWND dialog = m->hwnd;
        while (dialog && (GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD)) dialog = GetParent(dialog);
        if (dialog && DialogObject::FromWindow(dialog)) {
            HELPINFO info = {};
            info.cbSize = sizeof info;
            info.iContextType = HELPINFO_WINDOW;
            info.hItemHandle = m->hwnd;
            info.iCtrlId = GetDlgCtrlID(m->hwnd);
            SendMessageW(dialog, WM_HELP, 0, LPARAM(&info));
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int DialogObject::DoModal(HWND parent, LPARAM value) {
    modal = 1;
    InitRecord record = {this, value};
    HHOOK filter = SetWindowsHookExW(WH_MSGFILTER, DialogKeyFilter, nullptr, GetCurrentThreadId());
    int result = (int)DialogBoxParamW(ModuleInstance, WideArg(templateName), parent, &DialogProc, (LPARAM)&record);
    if (filter) UnhookWindowsHookEx(filter);
    return result;
}

bool DialogObject::Create(HWND parent, LPARAM value) {
    modal = 0;
    InitRecord record = {this, value};
    return CreateDialogParamW(ModuleInstance, WideArg(templateName), parent, &DialogProc, (LPARAM)&record) != nullptr;
}

// The result is dropped for a modeless dialog. With autoDelete set the object may be gone when
// DestroyWindow returns, so a caller must not touch it afterwards.
void DialogObject::End(int result) {
    if (!hwnd) return;
    if (modal)
        EndDialog(hwnd, result);
    else
        DestroyWindow(hwnd);
}

LRESULT DialogObject::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return 0;
}

DialogObject* DialogObject::FromWindow(HWND dialog) {
    if (!dialog) return nullptr;
    return (DialogObject*)GetPropW(dialog, WindowObjectAtom.Name());
}

int DialogObject::Page() const {
    return hwnd ? PageShown(hwnd) : -1;
}

INT_PTR CALLBACK DialogObject::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    UINT message = msg & 0xffff;
    int firstPage = 0;
    if (message == WM_INITDIALOG) {
        InitRecord* record = (InitRecord*)lParam;
        if (record) {
            WINOBJ_ASSERT(record->object != 0, 856, "d!=0");
            SetPropW(dialog, WindowObjectAtom.Name(), (HANDLE)record->object);
            record->object->hwnd = dialog;
            firstPage = (int)record->value;
        }
        LiveDialogCount++;
        PreparePages(dialog, firstPage);
    }
    DialogObject* d = FromWindow(dialog);
    LRESULT result = d ? d->HandleMessage(message, wParam, lParam) : 0;
    if (message == WM_NCDESTROY) {
        RemovePropW(dialog, WindowObjectAtom.Name());
        ForgetPages(dialog);
        LiveDialogCount--;
        if (d) {
            d->hwnd = nullptr;
            if (d->autoDelete) delete d;
        }
        return result;
    }
    if ((message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) && !result)
        if (HBRUSH brush = PageControlBrush(dialog, (HDC)wParam, (HWND)lParam)) return (INT_PTR)brush;
    switch (message) {
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return result;
    }
    if (result) return result;
    if (message == WM_HELP) {
        // F1 does what the dialog's Help button does (every dialog's Help
        // button has the same identifier); a dialog without one has no page.
        HWND help = GetDlgItem(dialog, DialogHelpButton);
        if (help && IsWindowEnabled(help)) SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(DialogHelpButton, BN_CLICKED), LPARAM(help));
        return TRUE;
    }
    return HandlePageMessage(dialog, message, wParam, lParam);
}

ResizedDialogObject::ResizedDialogObject(const char* templateName)
    : DialogObject(templateName), lastWidth(0), lastHeight(0), firstWidth(0), firstHeight(0) {}

LRESULT ResizedDialogObject::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The size messages of the dialog's creation come before this one,
        // so the first size is the size the dialog has now.
        RECT r, client;
        GetWindowRect(hwnd, &r);
        GetClientRect(hwnd, &client);
        firstWidth = r.right - r.left;
        firstHeight = r.bottom - r.top;
        lastWidth = client.right;
        lastHeight = client.bottom;
        break;
    }
    case WM_DESTROY:
        firstWidth = firstHeight = 0;
        break;
    case WM_SIZE:
        // Minimizing reports an empty client area, which would otherwise reach Resized as a huge
        // shrink and then a huge growth.
        if (wParam == SIZE_MINIMIZED) break;
        if (firstWidth) {
            int width = LOWORD(lParam), height = HIWORD(lParam);
            // A client area going from 300 by 200 to 340 by 190 gives Resized(40, -10). The last
            // size is stored before the call, so a nested size message measures from the new one.
            int dx = width - lastWidth, dy = height - lastHeight;
            lastWidth = width;
            lastHeight = height;
            Resized(dx, dy);
            // MoveItem does not repaint, so the whole client area is redrawn once after the items
            // have moved.
            InvalidateRect(hwnd, nullptr, TRUE);
        } else {
            RECT r;
            GetWindowRect(hwnd, &r);
            firstWidth = r.right - r.left;
            firstHeight = r.bottom - r.top;
            lastWidth = LOWORD(lParam);
            lastHeight = HIWORD(lParam);
        }
        break;
    case WM_GETMINMAXINFO:
        if (firstWidth) {
            MINMAXINFO* info = (MINMAXINFO*)lParam;
            info->ptMinTrackSize.x = firstWidth;
            info->ptMinTrackSize.y = firstHeight;
        }
        break;
    }
    return 0;
}
