#include "lib/win/bitmap_object.h"
#include "lib/base/utf16_win32.h"
#include "lib/win/win_framework.h"
#include <stdio.h>
#include <stdlib.h>

namespace {

const int DrawnPercents[BitmapObject::SizeCount] = {100, 150, 200};

HBITMAP LoadNamed(const char* resourceName, int percent) {
    HINSTANCE module = ModuleInstance ? ModuleInstance : GetModuleHandleW(nullptr);
    if (percent == 100) return LoadBitmapW(module, WideArg(resourceName));
    char name[128];
    snprintf(name, sizeof name, "%.100s_%d", resourceName, percent);
    return LoadBitmapW(module, WideArg(name));
}

SIZE BitmapSize(HBITMAP image) {
    SIZE size = {0, 0};
    BITMAP b;
    if (image && GetObjectW(image, sizeof b, &b)) {
        size.cx = b.bmWidth;
        size.cy = b.bmHeight;
    }
    return size;
}

}  // namespace

BitmapObject::BitmapObject(const char* resourceName) : resourceName(resourceName), sizes() {
    for (int i = 0; i < SizeCount; i++) sizes[i].percent = DrawnPercents[i];
    if (!resourceName) return;
    if (resourceName[0] == '$') {
        sizes[0].image = LoadBitmapW(nullptr, MAKEINTRESOURCEW(atoi(resourceName + 1)));
        return;
    }
    for (int i = 0; i < SizeCount; i++) sizes[i].image = LoadNamed(resourceName, DrawnPercents[i]);
}

BitmapObject::~BitmapObject() {
    for (Drawn& d : sizes) {
        if (d.image) DeleteObject(d.image);
        if (d.transparencyMask) DeleteObject(d.transparencyMask);
        if (d.darkMask) DeleteObject(d.darkMask);
    }
}

SIZE BitmapObject::Size() const { return BitmapSize(sizes[0].image); }

int BitmapObject::Pick(int percent) const {
    int largest = 0;
    for (int i = 0; i < SizeCount; i++) {
        if (!sizes[i].image) continue;
        if (sizes[i].percent >= percent) return i;
        largest = i;
    }
    return largest;
}

void BitmapObject::Measure(HDC dc) {
    for (Drawn& d : sizes) MakeMasks(dc, d);
}

void BitmapObject::MakeMasks(HDC dc, Drawn& d) {
    HBITMAP image = d.image;
    if (!image || d.transparencyMask || d.darkMask) return;
    SIZE size = BitmapSize(image);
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
    d.transparencyMask = transparency;
    d.darkMask = dark;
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
    const Drawn& d = sizes[Pick(width > 0 ? toWidth * 100 / width : 100)];
    HBITMAP image = d.image, transparencyMask = d.transparencyMask;
    if (!image || !transparencyMask) return;
    // The source rectangle in the drawn size's pixels.
    sourceX = sourceX * d.percent / 100;
    sourceY = sourceY * d.percent / 100;
    width = width * d.percent / 100;
    height = height * d.percent / 100;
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
    // The highlight copy lies one 100 % pixel down and right.
    int dx = width > 0 ? (toWidth + width - 1) / width : 1, dy = height > 0 ? (toHeight + height - 1) / height : 1;
    const Drawn& d = sizes[Pick(width > 0 ? toWidth * 100 / width : 100)];
    HBITMAP darkMask = d.darkMask;
    if (!darkMask) return;
    sourceX = sourceX * d.percent / 100;
    sourceY = sourceY * d.percent / 100;
    width = width * d.percent / 100;
    height = height * d.percent / 100;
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

HBITMAP LoadPictureStrip(const char* resourceName, int baseCell, int cell) {
    HBITMAP best = nullptr;
    int bestPercent = 0;
    for (int percent : DrawnPercents) {
        HBITMAP image = LoadNamed(resourceName, percent);
        if (!image) continue;
        if (best) DeleteObject(best);
        best = image;
        bestPercent = percent;
        if (baseCell * percent / 100 >= cell) break;
    }
    if (!best) return nullptr;
    int drawnCell = baseCell * bestPercent / 100;
    if (drawnCell == cell || drawnCell <= 0) return best;
    SIZE size = BitmapSize(best);
    int count = size.cx / drawnCell;
    HDC screen = GetDC(nullptr);
    HBITMAP made = CreateCompatibleBitmap(screen, count * cell, cell);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, best), oldTo = SelectObject(to, made);
    // Whole source pixels: the key colour stays the key colour.
    SetStretchBltMode(to, COLORONCOLOR);
    for (int i = 0; i < count; i++)
        StretchBlt(to, i * cell, 0, cell, cell, from, i * drawnCell, 0, drawnCell, drawnCell, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    DeleteObject(best);
    return made;
}
