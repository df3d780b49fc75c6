// Window objects: an object bound to a window handle through a window
// property, whose one virtual handler receives the window's messages.
#pragma once
#include <windows.h>
#include "lib/base/sclasslist.h"

// Holds a window handle; the message-box and title operations work on it.
class Window {
public:
    explicit Window(HWND window = nullptr) : hwnd(window) {}
    HWND Handle() const { return hwnd; }
    operator HWND() const { return hwnd; }

    // A message box captioned "Zavirev" over this window; returns the button.
    int Message(UINT type, const char* format, ...);
    // Sets the window text; returns the length formatted.
    int SetTitle(const char* format, ...);

protected:
    HWND hwnd;
};

// A registered window class: its name (null when registration failed) and atom.
struct WindowClass {
    const char* name;
    ATOM atom;
};

// Registers a class whose procedure is WindowObject::WindowProc. icon,
// cursor or background -1 take the application icon, the arrow, a new
// COLOR_WINDOW brush; 0 none. Returns the class atom, 0 on failure.
ATOM RegisterWindowClass(WindowClass& holder, const char* name, UINT classStyle, HICON icon, HCURSOR cursor,
                         HBRUSH background);
#define DEFAULT_ICON ((HICON)(LONG_PTR)-1)

// Gives a window its caption and task-bar icons from the icon resource
// iconName, each image picked for the size the system asks for at the
// window's pixels per inch (0: its own screen's), and frees the icons this
// call gave it before. ReleaseWindowIcons takes them back and frees them.
void SetWindowIcons(HWND window, const char* iconName, int pixelsPerInch = 0);
void ReleaseWindowIcons(HWND window);
#define DEFAULT_CURSOR ((HCURSOR)(LONG_PTR)-1)
#define DEFAULT_BACKGROUND ((HBRUSH)(LONG_PTR)-1)

class WindowObject : public Window, public SClassList<WindowObject> {
public:
    WindowObject();
    virtual ~WindowObject();

    // Creates a window with this object as the creation parameter; the
    // object is bound at WM_NCCREATE. Returns the window or null.
    HWND Create(HWND parent, const char* className, const char* title, DWORD style, DWORD exStyle = 0,
                HMENU menu = nullptr, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int width = CW_USEDEFAULT,
                int height = CW_USEDEFAULT);
    HWND CreateChild(HWND parent, const char* className, const char* title, DWORD style, DWORD exStyle,
                     int id, int x, int y, int width, int height);

    // Binds the object to an existing window, subclassing it unless another
    // object is already bound (which then gets the messages this one passes on).
    void Attach(HWND window);
    // Undoes Attach.
    void Detach();

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The object bound before this one, the subclassed procedure, or
    // DefWindowProcW.
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

    // When set, the object deletes itself when its window is destroyed.
    void SetAutoDelete(int on) { autoDelete = on; }
    int AutoDelete() const { return autoDelete; }

    static WindowObject* FromWindow(HWND window);
    static bool IsObjectWindow(HWND window) { return FromWindow(window) != nullptr; }
    static bool IsLive(const WindowObject* object);

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Unbind();
    void LeaveChain();

    WNDPROC winproc;
    WindowObject* winobj;
    int autoDelete;
};
