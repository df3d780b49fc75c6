/*
 * Forwards drawing to the context object, whose background colour is a plain field; a null context
 * is skipped.
 */
#include "lib/layout/area_dc.h"

void DcPolyline(AreaDC dc, AreaPen pen, const int* points, int pointCount) {
    if (!dc) return;
    // Points are x,y pairs, so three points give two lines and one gives none.
    for (int i = 1; i < pointCount; i++)
        dc->Line(pen, points[2 * i - 2], points[2 * i - 1], points[2 * i], points[2 * i + 1]);
}

int DcSetBackColor(AreaDC dc, int colour) {
    if (!dc) return -1;
    int old = dc->backColour;
    dc->backColour = colour;
    return old;
}

void DcFillOpaque(AreaDC dc, const Rect& rect) {
    if (dc) dc->FillOpaque(rect, dc->backColour);
}

void DcExcludeClip(AreaDC dc, const Rect& rect) {
    if (dc) dc->ExcludeClip(rect);
}

void DcGiveBack(AreaWindow window, AreaDC dc) {}
