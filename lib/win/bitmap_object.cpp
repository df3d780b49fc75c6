#include "lib/win/bitmap_object.h"
#include "lib/base/utf16_win32.h"
#include "lib/win/win_framework.h"
#include <stdlib.h>

BitmapObject::BitmapObject(const char* resourceName)
    : resourceName(resourceName), image(nullptr), transparencyMask(nullptr), darkMask(nullptr) {
    if (!resourceName) return;
    if (resourceName[0] == '$')
        image = LoadBitmapW(nullptr, MAKEINTRESOURCEW(atoi(resourceName + 1)));
    else
        image = LoadBitmapW(ModuleInstance ? ModuleInstance : GetModuleHandleW(nullptr), WideArg(resourceName));
}

BitmapObject::~BitmapObject() {
    if (image) DeleteObject(image);
    if (transparencyMask) DeleteObject(transparencyMask);
    if (darkMask) DeleteObject(darkMask);
}

SIZE BitmapObject::Size() const {
    SIZE size = {0, 0};
    BITMAP b;
    if (image && GetObjectW(image, sizeof b, &b)) {
        size.cx = b.bmWidth;
        size.cy = b.bmHeight;
    }
    return size;
}

void BitmapObject::Measure(HDC dc) {
    if (!image || transparencyMask || darkMask) return;
    SIZE size = Size();
    HBITMAP transparency = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    HBITMAP dark = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    if (!transparency || !dark) {
        if (transparency) DeleteObject(transparency);
        if (dark) DeleteObject(dark);
        return;
    }
    HDC source = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    HGDIOBJ oldSource = SelectObject(source, image);
    // A colour-to-monochrome copy gives 1 where the source shows its
    // background colour.
    HGDIOBJ oldMask = SelectObject(mask, dark);
    SetBkColor(source, RGB(0, 0, 0));
    BitBlt(mask, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
    SetBkColor(source, RGB(0, 0, 128));
    BitBlt(mask, 0, 0, size.cx, size.cy, source, 0, 0, SRCPAINT);
    SetBkColor(source, RGB(128, 128, 128));
    BitBlt(mask, 0, 0, size.cx, size.cy, source, 0, 0, SRCPAINT);
    SelectObject(mask, transparency);
    SetBkColor(source, KeyColor);
    BitBlt(mask, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
    // Key-colour pixels of the image become black, so that painting the
    // image over a masked background leaves the background there.
    BitBlt(source, 0, 0, size.cx, size.cy, mask, 0, 0, 0x220326);
    SelectObject(mask, oldMask);
    SelectObject(source, oldSource);
    DeleteDC(mask);
    DeleteDC(source);
    transparencyMask = transparency;
    darkMask = dark;
}

namespace {

// Copies a part of a picture to a rectangle of another size (or the same).
void Copy(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, DWORD operation) {
    if (w == sw && h == sh) {
        BitBlt(dc, x, y, w, h, source, sx, sy, operation);
        return;
    }
    // Whole source pixels, no blending: the masks and the picture stay in
    // step with each other.
    int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, w, h, source, sx, sy, sw, sh, operation);
    SetStretchBltMode(dc, oldMode);
}

}  // namespace

void BitmapObject::DrawTransparent(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) const {
    DrawTransparentAt(dc, x, y, width, height, sourceX, sourceY, width, height);
}

void BitmapObject::DrawTransparentAt(HDC dc, int x, int y, int toWidth, int toHeight, int sourceX, int sourceY,
                                     int width, int height) const {
    if (!image || !transparencyMask) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, transparencyMask);
    COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    Copy(dc, x, y, toWidth, toHeight, source, sourceX, sourceY, width, height, SRCAND);
    SelectObject(source, image);
    Copy(dc, x, y, toWidth, toHeight, source, sourceX, sourceY, width, height, SRCPAINT);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SelectObject(source, old);
    DeleteDC(source);
}

void BitmapObject::DrawDisabled(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) const {
    DrawDisabledAt(dc, x, y, width, height, sourceX, sourceY, width, height);
}

void BitmapObject::DrawDisabledAt(HDC dc, int x, int y, int toWidth, int toHeight, int sourceX, int sourceY,
                                  int width, int height) const {
    if (!darkMask) return;
    // The highlight copy lies one picture pixel down and right.
    int dx = width > 0 ? (toWidth + width - 1) / width : 1, dy = height > 0 ? (toHeight + height - 1) / height : 1;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, darkMask);
    COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
    Copy(dc, x + dx, y + dy, toWidth, toHeight, source, sourceX, sourceY, width, height, SRCCOPY);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    Copy(dc, x, y, toWidth, toHeight, source, sourceX, sourceY, width, height, SRCAND);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_BTNSHADOW));
    Copy(dc, x, y, toWidth, toHeight, source, sourceX, sourceY, width, height, SRCPAINT);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SelectObject(source, old);
    DeleteDC(source);
}
