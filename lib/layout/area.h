// Area: a rectangle in a window's layout tree that measures itself, is placed
// by its parent, paints itself and receives pointer events. Group: an area
// that holds other areas. The geometry here is portable; the device context
// is passed through untouched to the leaves.
#pragma once
#include <stdint.h>
#include "lib/layout/area_dc.h"

class Group;
class Menu;

// Size modes for Area::Size.
enum { SizeMinimum = 0, SizeMaximum = 1, SizePreferred = 2 };

// Layout request levels (the flags store the level plus one).
enum {
    LayoutNone = -1,      // nothing pending
    LayoutChildren = 0,   // something below wants attention
    LayoutPlace = 1,      // this area's size may have changed
    LayoutWindow = 2,     // the hosting window should take its preferred size
    LayoutWindowForce = 3 // as 2, even in a dimension with a scroll bar
};

class Area {
public:
    enum : uint8_t { FlagVisible = 1, FlagEnabled = 2, LevelShift = 2, LevelMask = 7 << 2 };

    Area();
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    virtual void Paint(AreaDC dc, const Rect& update) = 0;
    virtual void ClipOpaque(AreaDC dc);
    virtual Extent Size(AreaDC dc, int mode) = 0;
    virtual void Place(AreaDC dc, const Rect& rect);
    virtual void Move(int dx, int dy);
    virtual int HitTest(int x, int y);
    virtual int MouseMove(int x, int y);
    virtual int ButtonDown(int x, int y);
    virtual int ButtonUp(int x, int y);
    virtual int DoubleClick(int x, int y);
    virtual const char* TipText(int x, int y);
    virtual const char* PopupMenu(int x, int y);
    virtual void EnableCommand(int commandId, int enable);
    virtual void PrepareMenu(Menu* menu);
    virtual bool Create(AreaWindow window);
    virtual void Destroy();
    virtual void Show(int visible);
    virtual void Enable(int enabled);
    virtual void Invalidate(const Rect& rect);
    virtual void Update(const Rect& rect);
    virtual void Arrange(AreaDC dc);
    virtual int BackgroundColor(Area* child);
    virtual AreaWindow WindowHandle();
    // The hosting window and a device context for it, both null without one.
    // Give the context back with DcGiveBack(window, dc).
    virtual AreaDC AcquireDC(AreaWindow* window);
    virtual void RequestLayout(int level);
    virtual void ClearLayoutRequest();
    virtual ~Area();

    // Attaches or detaches; detaching an area owned by its parent destroys it.
    void SetParent(Group* group);

    Group* Parent() const { return parent; }
    const Rect& Bounds() const { return rect; }
    bool IsVisible() const { return (flags & FlagVisible) != 0; }
    bool IsEnabled() const { return (flags & FlagEnabled) != 0; }
    // The pending level plus one as stored: 0 nothing, 1 children, 2 place...
    int StoredLevel() const { return (flags & LevelMask) >> LevelShift; }
    bool LayoutPending() const { return StoredLevel() != 0; }

protected:
    void SetStoredLevel(int stored) {
        flags = uint8_t((flags & ~LevelMask) | ((stored & 7) << LevelShift));
    }

    Group* parent;
    Rect rect;

public:
    int16_t horzWeight;
    int16_t vertWeight;

protected:
    uint8_t flags;

public:
    int ownedByParent;  // destroyed when the parent lets go of it
};

class Group : public Area {
public:
    virtual void Remove(Area* child) = 0;
    virtual Area* ChildAt(int index) = 0;
    virtual void RemoveAll() = 0;
    virtual int Count() = 0;

    void Paint(AreaDC dc, const Rect& update) override;
    void ClipOpaque(AreaDC dc) override;
    void Move(int dx, int dy) override;
    int HitTest(int x, int y) override;
    int MouseMove(int x, int y) override;
    int ButtonDown(int x, int y) override;
    int ButtonUp(int x, int y) override;
    int DoubleClick(int x, int y) override;
    const char* TipText(int x, int y) override;
    const char* PopupMenu(int x, int y) override;
    void EnableCommand(int commandId, int enable) override;
    void PrepareMenu(Menu* menu) override;
    bool Create(AreaWindow window) override;
    void Destroy() override;
    void Show(int visible) override;
    void Enable(int enabled) override;

private:
    // The child that contains the point and qualifies, in index order, for
    // which call gives a non-zero answer; 0 when none does.
    template <class F>
    int Dispatch(int x, int y, bool visibleOnly, F call);
};

// Bevelled edges with the system-colour pens.
void DrawBevel(AreaDC dc, const Rect& rect, AreaPen topLeft, AreaPen bottomRight);
// Style 1 raised, 2 or more raised with a frame, -1 sunken, -2 or less sunken
// with a frame; the magnitude is also the width in pixels.
void DrawFrame(AreaDC dc, const Rect& rect, int style);
