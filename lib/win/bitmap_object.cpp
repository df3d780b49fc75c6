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

void BitmapObject::DrawTransparent(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) const {
    if (!image || !transparencyMask) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, transparencyMask);
    COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCAND);
    SelectObject(source, image);
    BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCPAINT);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SelectObject(source, old);
    DeleteDC(source);
}

void BitmapObject::DrawDisabled(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) const {
    if (!darkMask) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, darkMask);
    COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
    BitBlt(dc, x + 1, y + 1, width, height, source, sourceX, sourceY, SRCCOPY);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCAND);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_BTNSHADOW));
    BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCPAINT);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SelectObject(source, old);
    DeleteDC(source);
}
