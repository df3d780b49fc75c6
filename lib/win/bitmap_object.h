// A bitmap of the resources (or a system bitmap named "$" and its number)
// with the masks for drawing it transparently and in the disabled look.
// Where the resources also hold the picture drawn for 150 % and 200 %
// (NAME_150, NAME_200: the same layout at 1.5 and 2 times the pixels), a
// picture drawn larger than its size takes the nearest drawn size at least
// as large, else the largest, and stretches only what is left.
#pragma once
#include <windows.h>
#include "lib/win/gdi_object.h"

class BitmapObject : public GDIObject {
public:
    // Key colour of transparent pixels.
    static const COLORREF KeyColor = RGB(128, 0, 128);

    explicit BitmapObject(const char* resourceName);
    ~BitmapObject();

    // The size of the 100 % picture; source rectangles are given in it.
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

    HBITMAP Handle() const { return sizes[0].image; }
    // The picture drawn for a screen of this many pixels per inch (the
    // nearest drawn size at least as large, else the largest).
    HBITMAP HandleFor(int pixelsPerInch) const { return sizes[Pick(ScaleFor(pixelsPerInch))].image; }
    HBITMAP TransparencyMask() const { return sizes[0].transparencyMask; }
    HBITMAP DarkMask() const { return sizes[0].darkMask; }
    const char* ResourceName() const { return resourceName; }
    // The percentage of the drawn size a picture at this scale (in
    // percent of its 100 % size) is taken from: 100, 150 or 200.
    int DrawnScale(int percent) const { return sizes[Pick(percent)].percent; }

    enum { SizeCount = 3 };

private:
    struct Drawn {
        int percent;
        HBITMAP image;
        HBITMAP transparencyMask;  // 1 where the image shows the key colour
        HBITMAP darkMask;          // 1 where it is black, navy or grey
    };
    static int ScaleFor(int pixelsPerInch) { return pixelsPerInch * 100 / 96; }
    int Pick(int percent) const;
    static void MakeMasks(HDC dc, Drawn& d);

    const char* resourceName;
    Drawn sizes[SizeCount];
};

// A strip of square pictures (cells of baseCell pixels at 100 %) from the
// resources, with cells of cell pixels: the drawn size nearest at least as
// large, stretched (whole pixels, no blending) when no drawn size matches.
// The caller owns the bitmap; null when there is no such resource.
HBITMAP LoadPictureStrip(const char* resourceName, int baseCell, int cell);
