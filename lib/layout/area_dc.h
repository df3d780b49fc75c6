// The small drawing vocabulary the layout engine needs, over an opaque device
// context. On Windows the context is an HDC and the calls are GDI's; in the
// host build the context points at an AreaDCRecord, which does nothing by
// itself and lets tests watch what would be drawn.
#pragma once

#ifdef _WIN32
struct HDC__;
struct HWND__;
typedef HDC__* AreaDC;         // the same type as HDC
typedef HWND__* AreaWindow;    // the same type as HWND
#else
struct AreaDCRecord;
typedef AreaDCRecord* AreaDC;
typedef void* AreaWindow;
#endif

// A rectangle in client coordinates; right and bottom are exclusive.
struct Rect {
    int left, top, right, bottom;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    // Two rectangles meet when they overlap by at least one pixel.
    bool Meets(const Rect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // The overlap of two rectangles, or all zeros when they do not meet.
    Rect Intersect(const Rect& o) const;
    Rect Grown(int d) const { return Rect{left - d, top - d, right + d, bottom + d}; }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// A measured width and height.
struct Extent {
    int width, height;
    bool operator==(const Extent& o) const { return width == o.width && height == o.height; }
};

// The four system-colour pens of three-dimensional edges.
enum AreaPen { PenHighlight, PenShadow, PenFrame, PenFace };

// Colours are RGB values as the platform packs them (red in the low byte);
// -1 means none.
inline int MakeRGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Draws a line with one of the edge pens from (x0, y0) to (x1, y1), the end
// point excluded as with LineTo; the previous pen stays selected afterwards.
void DcPolyline(AreaDC dc, AreaPen pen, const int* points, int pointCount);
// Sets the background colour and returns the previous one.
int DcSetBackColor(AreaDC dc, int colour);
// Fills a rectangle with the background colour (opaque empty text output).
void DcFillOpaque(AreaDC dc, const Rect& rect);
// Takes a rectangle out of the clip region.
void DcExcludeClip(AreaDC dc, const Rect& rect);
// Gives back a context that AcquireDC handed out: ReleaseDC when it belongs to
// a window, DeleteDC otherwise.
void DcGiveBack(AreaWindow window, AreaDC dc);

#ifndef _WIN32
// The host build's device context. The engine never looks inside; a test
// derives from it to see the drawing calls.
struct AreaDCRecord {
    int backColour = 0xFFFFFF;
    virtual ~AreaDCRecord() {}
    virtual void Line(AreaPen pen, int x0, int y0, int x1, int y1) {}
    virtual void FillOpaque(const Rect& rect, int colour) {}
    virtual void ExcludeClip(const Rect& rect) {}
};
#endif
