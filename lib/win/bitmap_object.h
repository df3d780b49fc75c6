// A bitmap of the resources (or a system bitmap named "$" and its number)
// with the masks for drawing it transparently and in the disabled look.
#pragma once
#include <windows.h>
#include "lib/win/gdi_object.h"

class BitmapObject : public GDIObject {
public:
    // Key colour of transparent pixels.
    static const COLORREF KeyColor = RGB(128, 0, 128);

    explicit BitmapObject(const char* resourceName);
    ~BitmapObject();

    SIZE Size() const;
    // Builds the transparency and dark-pixel masks once.
    void Measure(HDC dc) override;
    // Draws part of the image leaving key-colour pixels untouched.
    void DrawTransparent(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) const;
    // Draws the embossed, greyed-out form of the image.
    void DrawDisabled(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) const;
    // The same, the part (width x height at sourceX, sourceY) stretched to
    // toWidth x toHeight in whole pixels: pictures drawn at 100 % on a
    // screen of more pixels per inch.
    void DrawTransparentAt(HDC dc, int x, int y, int toWidth, int toHeight, int sourceX, int sourceY, int width,
                           int height) const;
    void DrawDisabledAt(HDC dc, int x, int y, int toWidth, int toHeight, int sourceX, int sourceY, int width,
                        int height) const;

    HBITMAP Handle() const { return image; }
    HBITMAP TransparencyMask() const { return transparencyMask; }
    HBITMAP DarkMask() const { return darkMask; }
    const char* ResourceName() const { return resourceName; }

private:
    const char* resourceName;
    HBITMAP image;
    HBITMAP transparencyMask;  // 1 where the image shows the key colour
    HBITMAP darkMask;          // 1 where it is black, navy or grey
};
