// Windows whose whole client area is one table of areas: they size
// themselves from the table, place it on every size change, scroll it when
// the window is smaller than its minimum, paint and erase it, route pointer,
// tooltip and popup-menu requests into it and run the one coalesced layout
// pass that its areas ask for.
#pragma once
#include <windows.h>
#include "lib/base/sstring.h"
#include "lib/layout/table_group.h"
#include "lib/win/window_object.h"

// The registered messages of area windows (numbers given by the platform at
// start-up): a tooltip request at a screen point, the pending layout pass,
// and the question for an application window's name.
extern UINT WM_INFO;
extern UINT WM_ARRANGE;
extern UINT WM_APPLICATION;

class WindowObjectGroup : public WindowObject, public TableGroup {
public:
    WindowObjectGroup();
    ~WindowObjectGroup() override;

    using WindowObject::Create;
    using TableGroup::Create;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int BackgroundColor(Area* child) override;
    Extent Size(AreaDC dc, int mode) override;
    void Paint(AreaDC dc, const Rect& update) override;
    AreaWindow WindowHandle() override;
    AreaDC AcquireDC(AreaWindow* window) override;
    void Invalidate(const Rect& rect) override;
    void Update(const Rect& rect) override;
    // Paints the whole client area at once.
    virtual void Redraw();
    void Show(int visible) override;
    void Enable(int enabled) override;
    void RequestLayout(int level) override;
    void Arrange(AreaDC dc) override;

    // Lays the table out for a client of the given size, scrolling it when
    // the client is smaller than the table's minimum.
    void Resize(int width, int height);
    // The outer window size that holds the table measured in a mode.
    Extent WindowSize(int mode);

    int ContentWidth() const { return contentWidth; }
    int ContentHeight() const { return contentHeight; }
    int ScrollX() const { return scrollX; }
    int ScrollY() const { return scrollY; }

protected:
    // The program moved to another number of pixels per inch (the fonts
    // are remade already): a window makes again what it drew at the old
    // scale itself (pictures, icons, a font of its own). It is laid out
    // again afterwards.
    virtual void DpiChanged(int fromDpi, int toDpi) {}

    int contentWidth, contentHeight;
    int scrollX, scrollY;
    int lineStepX, lineStepY;

private:
    void Scroll(int bar, WPARAM request);
    void UpdateScrollBars();
    // Remakes the window's own things and lays it out again at the present
    // scale.
    void FollowDpi(int fromDpi, int toDpi);
    void PostArrange();
};

// A top-level area window that keeps its position and size in the settings
// section "Windows" under its name.
class ApplicationWindow : public WindowObjectGroup {
public:
    explicit ApplicationWindow(const char* name = nullptr) : name(name) {}
    // A window destroyed with its object never shows WM_DESTROY to this
    // class, so the placement is saved here first.
    ~ApplicationWindow() override { SavePlacement(); }

    using WindowObjectGroup::Create;
    // Creates the window at its stored placement, or at its preferred size
    // with the default position when none is stored.
    HWND Create(const char* className, const char* title, DWORD style, DWORD exStyle, HMENU menu, HWND parent);
    void SavePlacement();

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    SString name;
    // Cleared by a window that keeps no placement (a session of a site that
    // is not stored): it opens at its preferred size, and closing it
    // forgets any placement an earlier version stored under its name, so
    // the section "Windows" does not gain one value per one-off address.
    int keepPlacement = 1;
};
