#include "lib/layout/area_dc.h"
#include <windows.h>
#include "lib/win/gdi_object.h"
#include "lib/win/win_framework.h"

static HPEN PenFor(AreaPen pen) {
    switch (pen) {
    case PenHighlight: return HighlightPen.Handle();
    case PenShadow: return ShadowPen.Handle();
    case PenFrame: return FramePen.Handle();
    default: return FacePen.Handle();
    }
}

void DcPolyline(AreaDC dc, AreaPen pen, const int* points, int pointCount) {
    if (!dc || pointCount < 2) return;
    HGDIOBJ old = SelectObject(dc, PenFor(pen));
    MoveToEx(dc, points[0], points[1], nullptr);
    for (int i = 1; i < pointCount; i++) LineTo(dc, points[2 * i], points[2 * i + 1]);
    SelectObject(dc, old);
}

int DcSetBackColor(AreaDC dc, int colour) {
    return int(SetBkColor(dc, COLORREF(colour)));
}

void DcFillOpaque(AreaDC dc, const Rect& r) {
    RECT rc{r.left, r.top, r.right, r.bottom};
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, L"", 0, nullptr);
}

void DcExcludeClip(AreaDC dc, const Rect& r) {
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
}

// A context got from a window must be released to it, while one created without a window must be
// deleted.
void DcGiveBack(AreaWindow window, AreaDC dc) {
    if (!dc) return;
    if (window) ReleaseDC(window, dc); else DeleteDC(dc);
}
