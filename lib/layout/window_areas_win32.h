// Leaves of the layout tree that host a child window: one of the program's
// own framework windows (WindowObjectArea) or a standard control
// (WinControlArea, and ControlArea<T> which joins a control to a holder of
// its operations such as ListView or StatusLine).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "lib/base/sstring.h"
#include "lib/layout/area.h"
#include "lib/win/window_object.h"

class WindowObjectArea : public Area, public WindowObject {
public:
    WindowObjectArea(const char* className = nullptr, DWORD style = 0, DWORD exStyle = 0, int id = 0)
        : className(className), style(style), exStyle(exStyle), id(id), width(0), height(0) {}

    using WindowObject::Create;
    void Paint(AreaDC dc, const Rect& update) override {}
    Extent Size(AreaDC dc, int mode) override { return Extent{width, height}; }
    void Place(AreaDC dc, const Rect& rect) override;
    void Move(int dx, int dy) override;
    bool Create(AreaWindow window) override;
    void Destroy() override;
    void Invalidate(const Rect& rect) override;
    void Update(const Rect& rect) override;

    SString className;
    DWORD style;
    DWORD exStyle;
    int id;
    int width, height;  // the size reported for every mode
};

class WinControlArea : public Area, public Window {
public:
    WinControlArea(const char* className = nullptr, DWORD style = 0, DWORD exStyle = 0, int id = 0)
        : className(className), style(style), exStyle(exStyle), id(id), width(0), height(0) {}
    ~WinControlArea() override;

    void Paint(AreaDC dc, const Rect& update) override {}
    void ClipOpaque(AreaDC dc) override;
    Extent Size(AreaDC dc, int mode) override { return Extent{width, height}; }
    void Place(AreaDC dc, const Rect& rect) override;
    void Move(int dx, int dy) override;
    bool Create(AreaWindow window) override;
    void Destroy() override;
    void Show(int visible) override;
    void Enable(int enabled) override;
    void Invalidate(const Rect& rect) override;
    void Update(const Rect& rect) override;
    // Changes the control's kind; a live control is made again under the
    // same parent.
    virtual void Recreate(const char* className, int id, DWORD style, DWORD exStyle);

    SString className;
    DWORD style;
    DWORD exStyle;
    int id;
    int width, height;
};

// Holder of a list-view control's handle with the list-view operations.
class ListView {
public:
    ListView() : listView(nullptr) {}
    HWND ListHandle() const { return listView; }
    void SetListHandle(HWND h) { listView = h; }

    int InsertColumn(int index, const char* text, int width, int format = LVCFMT_LEFT);
    int InsertItem(int index, const char* text, int image = 0, LPARAM param = 0);
    BOOL SetSubItemText(int item, int subItem, const char* text);
    BOOL SetItemState(int item, UINT state, UINT mask);
    int FocusItem(int item);
    int SelectItem(int item);
    void LoadSmallImages(const char* bitmapName, int pixelsPerInch = 0);
    int ItemFromPoint(int x, int y, UINT* flags = nullptr);
    int ItemCount() const;
    BOOL DeleteAllItems();

protected:
    HWND listView;
};

// Holder of a status bar's handle.
class StatusLine {
public:
    StatusLine() : statusBar(nullptr) {}
    HWND StatusHandle() const { return statusBar; }
    void SetStatusHandle(HWND h) { statusBar = h; }

    // Divides the bar into parts ending at the given right edges (-1: the
    // window's edge).
    BOOL SetParts(int count, const int* rightEdges);
    BOOL SetText(int part, const char* text);
    const char* GetText(int part);

protected:
    HWND statusBar;
};

template <class T>
class ControlArea : public WinControlArea, public T {
public:
    ControlArea(const char* className = nullptr, DWORD style = 0, DWORD exStyle = 0, int id = 0)
        : WinControlArea(className, style, exStyle, id) {}

    bool Create(AreaWindow window) override {
        bool made = WinControlArea::Create(window);
        SetHolder(this, Handle());
        return made;
    }
    void Destroy() override {
        SetHolder(this, nullptr);
        WinControlArea::Destroy();
    }
    void Recreate(const char* name, int newId, DWORD newStyle, DWORD newExStyle) override {
        WinControlArea::Recreate(name, newId, newStyle, newExStyle);
        SetHolder(this, Handle());
    }

private:
    static void SetHolder(ListView* v, HWND h) { v->SetListHandle(h); }
    static void SetHolder(StatusLine* s, HWND h) { s->SetStatusHandle(h); }
};
