/*
 * Runs the tree of areas behind a window. Pointer events, painting and commands travel down from a
 * Group to its children, while repaint requests, layout requests and questions about the window,
 * its context or its background travel up through parent. Each area keeps its rectangle in the
 * window's coordinates and its visible, enabled and pending-layout state packed in flags. A layout
 * request marks an area and tells its ancestors, and Arrange later acts on the mark and clears it.
 */
#include "lib/layout/area.h"

Rect Rect::Intersect(const Rect& o) const {
    if (!Meets(o)) return Rect{0, 0, 0, 0};
    return Rect{left > o.left ? left : o.left, top > o.top ? top : o.top,
                right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
}

// A new area starts visible and enabled with stored level 2, a pending LayoutPlace, so its first
// Arrange places it.
Area::Area()
    : parent(nullptr), rect{0, 0, 0, 0}, horzWeight(0), vertWeight(0),
      flags(FlagVisible | FlagEnabled | (2 << LevelShift)), ownedByParent(0) {}

Area::~Area() {
    // The parent lets go of us; we are being destroyed already, so the
    // owned flag must not make the release destroy us a second time.
    ownedByParent = 0;
    if (parent) parent->Remove(this);
}

// With a null group an owned area deletes itself, so the caller must not touch it after this
// returns.
void Area::SetParent(Group* group) {
    parent = group;
    if (!group && ownedByParent) delete this;
}

void Area::ClipOpaque(AreaDC) {}

void Area::Place(AreaDC, const Rect& r) {
    rect = r;
    ClearLayoutRequest();
}

// Shifts the rectangle only; it neither repaints nor changes the pending layout level.
void Area::Move(int dx, int dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

int Area::HitTest(int, int) { return 0; }
int Area::MouseMove(int, int) { return 0; }
int Area::ButtonDown(int, int) { return 0; }
int Area::ButtonUp(int, int) { return 0; }
int Area::DoubleClick(int, int) { return 0; }
const char* Area::TipText(int, int) { return nullptr; }
const char* Area::PopupMenu(int, int) { return nullptr; }
void Area::EnableCommand(int, int) {}
void Area::PrepareMenu(Menu*) {}
bool Area::Create(AreaWindow) { return true; }
void Area::Destroy() {}

void Area::Show(int visible) {
    if (visible) flags |= FlagVisible; else flags &= uint8_t(~FlagVisible);
    // Needed when hiding too, so that whatever lies behind gets painted.
    Invalidate(rect);
}

void Area::Enable(int enabled) {
    if (enabled) flags |= FlagEnabled; else flags &= uint8_t(~FlagEnabled);
    Invalidate(rect);
}

// Clips to this area before passing the request on, and areas that inherit this clip again on the
// way up. Without a parent the request ends here.
void Area::Invalidate(const Rect& r) {
    if (parent) parent->Invalidate(r.Intersect(rect));
}

void Area::Update(const Rect& r) {
    if (parent) parent->Update(r.Intersect(rect));
}

void Area::Arrange(AreaDC dc) {
    int stored = StoredLevel();
    if (stored == 0) return;
    // Level 1 concerns only children, which a plain area lacks, so clearing the mark is enough.
    // Anything higher places the area again in its present rectangle.
    if (stored > 1) Place(dc, rect); else ClearLayoutRequest();
    Invalidate(rect);
}

int Area::BackgroundColor(Area*) { return parent ? parent->BackgroundColor(this) : -1; }

AreaWindow Area::WindowHandle() { return parent ? parent->WindowHandle() : nullptr; }

AreaDC Area::AcquireDC(AreaWindow* window) {
    if (parent) return parent->AcquireDC(window);
    *window = nullptr;
    return nullptr;
}

void Area::RequestLayout(int level) {
    // A pending request is never lowered by a weaker one: the weaker need is
    // part of the stronger, and lowering it would lose a re-placement.
    int stored = level + 1;
    // The flags hold the level in three bits, so 7 is the largest value that fits.
    if (stored > 7) stored = 7;
    if (stored > StoredLevel()) SetStoredLevel(stored);
    // Ancestors learn just that something below is waiting. For a LayoutPlace request this area
    // stores 2, and a parent with nothing pending that inherits this method stores 1. The call
    // goes up even when the stored level here did not change.
    if (parent) parent->RequestLayout(LayoutChildren);
}

void Area::ClearLayoutRequest() { SetStoredLevel(0); }

// Group

template <class F>
int Group::Dispatch(int x, int y, bool visibleOnly, F call) {
    // A point outside the group reaches no child, even one that extends past the group's edge.
    if (!rect.Contains(x, y)) return 0;
    int n = Count();
    for (int i = 0; i < n; i++) {
        Area* a = ChildAt(i);
        if (!a || (visibleOnly && !a->IsVisible()) || !a->Bounds().Contains(x, y)) continue;
        // The first non-zero answer ends the search, so where children overlap the lower index
        // wins; a zero answer passes the point on to the next child.
        if (int r = call(a)) return r;
    }
    return 0;
}

void Group::Paint(AreaDC dc, const Rect& update) {
    if (!rect.Meets(update)) return;
    int n = Count();
    for (int i = 0; i < n; i++) {
        Area* a = ChildAt(i);
        // Children are painted in index order, so a later one covers an earlier one where they
        // overlap.
        if (a && a->IsVisible() && a->Bounds().Meets(update)) a->Paint(dc, update);
    }
}

void Group::ClipOpaque(AreaDC dc) {
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) if (a->IsVisible()) a->ClipOpaque(dc);
}

void Group::Move(int dx, int dy) {
    // Children hold window coordinates rather than offsets from the group, so each must be shifted
    // along with it.
    Area::Move(dx, dy);
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) a->Move(dx, dy);
}

int Group::HitTest(int x, int y) {
    return Dispatch(x, y, true, [&](Area* a) { return a->HitTest(x, y); });
}
int Group::MouseMove(int x, int y) {
    return Dispatch(x, y, true, [&](Area* a) { return a->MouseMove(x, y); });
}
int Group::ButtonDown(int x, int y) {
    return Dispatch(x, y, true, [&](Area* a) { return a->ButtonDown(x, y); });
}
int Group::ButtonUp(int x, int y) {
    return Dispatch(x, y, true, [&](Area* a) { return a->ButtonUp(x, y); });
}
int Group::DoubleClick(int x, int y) {
    return Dispatch(x, y, true, [&](Area* a) { return a->DoubleClick(x, y); });
}

// Hidden children are asked as well, unlike for pointer events. The lambda keeps the text and
// returns 1 merely to stop the search.
const char* Group::TipText(int x, int y) {
    const char* text = nullptr;
    Dispatch(x, y, false, [&](Area* a) { text = a->TipText(x, y); return text ? 1 : 0; });
    return text;
}

const char* Group::PopupMenu(int x, int y) {
    const char* name = nullptr;
    Dispatch(x, y, false, [&](Area* a) { name = a->PopupMenu(x, y); return name ? 1 : 0; });
    return name;
}

void Group::EnableCommand(int commandId, int enable) {
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) a->EnableCommand(commandId, enable);
}

void Group::PrepareMenu(Menu* menu) {
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) a->PrepareMenu(menu);
}

// Stops at the first child that fails; the children before it stay created.
bool Group::Create(AreaWindow window) {
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) if (!a->Create(window)) return false;
    return true;
}

void Group::Destroy() {
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) a->Destroy();
}

// Sets every child to the same state, replacing any visibility a child was given on its own.
// Enable does the same with its flag.
void Group::Show(int visible) {
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) a->Show(visible);
    Area::Show(visible);
}

void Group::Enable(int enabled) {
    int n = Count();
    for (int i = 0; i < n; i++)
        if (Area* a = ChildAt(i)) a->Enable(enabled);
    Area::Enable(enabled);
}

// Edges

void DrawBevel(AreaDC dc, const Rect& r, AreaPen topLeft, AreaPen bottomRight) {
    // Line ends are excluded, so the two strokes never share a pixel. For a rectangle from 0,0 to
    // 10,10 the first covers column 0 from row 8 up and row 0 up to column 8; the second takes
    // column 9 and row 9, including the top-right and bottom-left corners.
    int first[] = {r.left, r.bottom - 2, r.left, r.top, r.right - 1, r.top};
    int second[] = {r.right - 1, r.top, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1};
    DcPolyline(dc, topLeft, first, 3);
    DcPolyline(dc, bottomRight, second, 3);
}

// Style 0 draws nothing. The two-pixel styles draw an outer ring and then a second one a pixel
// further in; sunken styles swap the light and dark pens.
void DrawFrame(AreaDC dc, const Rect& r, int style) {
    if (style == 1) {
        DrawBevel(dc, r, PenHighlight, PenShadow);
    } else if (style >= 2) {
        DrawBevel(dc, r, PenFace, PenFrame);
        DrawBevel(dc, r.Grown(-1), PenHighlight, PenShadow);
    } else if (style == -1) {
        DrawBevel(dc, r, PenShadow, PenHighlight);
    } else if (style <= -2) {
        DrawBevel(dc, r, PenShadow, PenHighlight);
        DrawBevel(dc, r.Grown(-1), PenFrame, PenFace);
    }
}
