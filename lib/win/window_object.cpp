#include "lib/win/window_object.h"
#include "lib/base/fatal.h"
#include "lib/win/win_framework.h"
#include "lib/win/wide_text.h"
#include <algorithm>

int Window::Message(UINT type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int button = FormattedMessageBox(hwnd, type, format, args);
    va_end(args);
    return button;
}

int Window::SetTitle(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = SetFormattedText(hwnd, format, args);
    va_end(args);
    return n;
}

ATOM RegisterWindowClass(WindowClass& holder, const char* name, UINT classStyle, HICON icon, HCURSOR cursor,
                         HBRUSH background) {
    WNDCLASSW c = {};
    c.style = classStyle;
    c.lpfnWndProc = &WindowObject::WindowProc;
    c.hInstance = ModuleInstance ? ModuleInstance : GetModuleHandleW(nullptr);
    c.hIcon = icon == DEFAULT_ICON ? LoadIconW(nullptr, IDI_APPLICATION) : icon;
    c.hCursor = cursor == DEFAULT_CURSOR ? LoadCursorW(nullptr, IDC_ARROW) : cursor;
    c.hbrBackground = background == DEFAULT_BACKGROUND ? CreateSolidBrush(GetSysColor(COLOR_WINDOW)) : background;
    WideArg wideName(name);
    c.lpszClassName = wideName;
    holder.atom = RegisterClassW(&c);
    holder.name = holder.atom ? name : nullptr;
    if (!holder.atom && background == DEFAULT_BACKGROUND && c.hbrBackground) DeleteObject(c.hbrBackground);
    return holder.atom;
}

namespace {

void ReplaceIcon(HWND window, WPARAM which, HICON icon) {
    HICON old = (HICON)SendMessageW(window, WM_SETICON, which, (LPARAM)icon);
    if (old && old != icon) DestroyIcon(old);
}

}  // namespace

void SetWindowIcons(HWND window, const char* iconName, int pixelsPerInch) {
    if (!window || !iconName) return;
    if (pixelsPerInch <= 0) pixelsPerInch = WindowDpi(window);
    // The system's sizes are those of the screen the program started on.
    int small = std::max(MulDiv(GetSystemMetrics(SM_CXSMICON), pixelsPerInch, ScreenDpi),
                         ScaleToDpi(16, pixelsPerInch));
    int large = std::max(MulDiv(GetSystemMetrics(SM_CXICON), pixelsPerInch, ScreenDpi),
                         ScaleToDpi(32, pixelsPerInch));
    HINSTANCE module = ModuleInstance ? ModuleInstance : GetModuleHandleW(nullptr);
    WideArg name(iconName);
    // LoadImage picks the icon's image nearest the size and scales only
    // when the icon has no image of that size.
    HICON smallIcon = (HICON)LoadImageW(module, name, IMAGE_ICON, small, small, LR_DEFAULTCOLOR);
    HICON largeIcon = (HICON)LoadImageW(module, name, IMAGE_ICON, large, large, LR_DEFAULTCOLOR);
    if (smallIcon) ReplaceIcon(window, ICON_SMALL, smallIcon);
    if (largeIcon) ReplaceIcon(window, ICON_BIG, largeIcon);
}

void ReleaseWindowIcons(HWND window) {
    if (!window) return;
    ReplaceIcon(window, ICON_SMALL, nullptr);
    ReplaceIcon(window, ICON_BIG, nullptr);
}

// Joins the list that IsLive walks.
WindowObject::WindowObject()
    : SClassList<WindowObject>(this), winproc(nullptr), winobj(nullptr), autoDelete(0) {}

// An object bound later than this one still passes messages on to it:
// it takes over what this one passed on to.
void WindowObject::LeaveChain() {
    // Goes from the newest object to older ones. A link is followed only after IsLive has found
    // its target.
    for (WindowObject* o = FromWindow(hwnd); o && o != this; o = IsLive(o->winobj) ? o->winobj : nullptr) {
        if (o->winobj == this) {
            o->winobj = winobj;
            // This object was the oldest, so its neighbour becomes the end of the chain. With A
            // attached first and B second, removing A leaves B holding A's saved procedure.
            if (!winobj) o->winproc = winproc;
            return;
        }
    }
}

WindowObject::~WindowObject() {
    if (hwnd) {
        if (!winobj && !winproc) {
            // The window is this object's own. Its last messages reach this
            // base's handler: the derived part is already gone.
            autoDelete = 0;
            DestroyWindow(hwnd);
            // A window of another thread cannot be destroyed from here; it
            // must not find this object any more.
            if (hwnd && IsWindow(hwnd) && FromWindow(hwnd) == this) RemovePropW(hwnd, WindowObjectAtom.Name());
        } else if (FromWindow(hwnd) != this) {
            LeaveChain();
        } else if (winobj) {
            SetPropW(hwnd, WindowObjectAtom.Name(), (HANDLE)winobj);
        } else {
            Unbind();
        }
        hwnd = nullptr;
    }
}

HWND WindowObject::Create(HWND parent, const char* className, const char* title, DWORD style, DWORD exStyle,
                          HMENU menu, int x, int y, int width, int height) {
    winproc = nullptr;
    return CreateWindowExW(exStyle, WideArg(className), WideArg(title), style, x, y, width, height, parent, menu,
                           ModuleInstance ? ModuleInstance : GetModuleHandleW(nullptr), this);
}

HWND WindowObject::CreateChild(HWND parent, const char* className, const char* title, DWORD style,
                               DWORD exStyle, int id, int x, int y, int width, int height) {
    // For a child window the menu argument carries the control id.
    return Create(parent, className, title, style | WS_CHILD, exStyle, (HMENU)(INT_PTR)id, x, y, width, height);
}

void WindowObject::Attach(HWND window) {
    if (!window) return;
    hwnd = window;
    winobj = FromWindow(window);
    SetPropW(window, WindowObjectAtom.Name(), (HANDLE)this);
    if (!winobj) {
        winproc = (WNDPROC)GetWindowLongPtrW(window, GWLP_WNDPROC);
        SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)&WindowProc);
        // The window now runs on the framework's procedure. A window that
        // already had an object was counted when it got its first one.
        LiveWindowCount++;
    }
}

void WindowObject::Unbind() {
    // Restores the subclassed procedure: the window leaves the framework.
    RemovePropW(hwnd, WindowObjectAtom.Name());
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)winproc);
    LiveWindowCount--;
}

void WindowObject::Detach() {
    WINOBJ_ASSERT(winobj != 0 || winproc != 0, 1036, "winobj!=0 || winproc!=0");
    if (hwnd) {
        if (FromWindow(hwnd) != this) {
            LeaveChain();
        } else if (winobj) {
            SetPropW(hwnd, WindowObjectAtom.Name(), (HANDLE)winobj);
        } else {
            Unbind();
        }
    }
    winobj = nullptr;
    winproc = nullptr;
    hwnd = nullptr;
}

LRESULT WindowObject::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultHandler(message, wParam, lParam);
}

LRESULT WindowObject::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    if (winobj) return winobj->HandleMessage(message, wParam, lParam);
    if (winproc) return CallWindowProcW(winproc, hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

WindowObject* WindowObject::FromWindow(HWND window) {
    if (!window) return nullptr;
    return (WindowObject*)GetPropW(window, WindowObjectAtom.Name());
}

// Compares addresses without following the argument, so null or a pointer to a destroyed object
// may be passed.
bool WindowObject::IsLive(const WindowObject* object) {
    for (WindowObject* w = First(); w; w = w->SClassList<WindowObject>::next)
        if (w == object) return true;
    return false;
}

LRESULT CALLBACK WindowObject::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        WindowObject* w = (WindowObject*)((CREATESTRUCTW*)lParam)->lpCreateParams;
        if (w && IsLive(w)) {
            SetPropW(window, WindowObjectAtom.Name(), (HANDLE)w);
            w->hwnd = window;
        }
        LiveWindowCount++;
    }
    WindowObject* w = FromWindow(window);
    LRESULT result = w ? w->HandleMessage(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        RemovePropW(window, WindowObjectAtom.Name());
        LiveWindowCount--;
        // Every object in the chain loses the window.
        for (WindowObject* o = w; o;) {
            WindowObject* older = IsLive(o->winobj) ? o->winobj : nullptr;
            o->hwnd = nullptr;
            o->winproc = nullptr;
            o->winobj = nullptr;
            o = older;
        }
        if (w && w->autoDelete) delete w;
    }
    return result;
}
