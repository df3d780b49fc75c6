// Owners of the platform's drawing objects. Each owns its handle from
// construction to destruction, so objects can be static or members and be
// shared by reference. Every live GDI object stands in one list so that the
// entry point can let each measure itself on a screen device context before
// any window exists. Destructors are not virtual: GDI objects are always
// destroyed through their own type.
#pragma once
#include <windows.h>
#include "lib/base/sclasslist.h"

class GDIObject : public SClassList<GDIObject> {
public:
    GDIObject() : SClassList<GDIObject>(this) {}
    // Takes whatever the object needs from a device context.
    virtual void Measure(HDC dc) {}
    // Makes the object again for another number of pixels per inch (a font
    // keeps its size in points). Returns the handle it replaced, which
    // stays valid until the object is destroyed (windows may still hold
    // it), or null when nothing changed.
    virtual HGDIOBJ Rescale(int fromDpi, int toDpi) { return nullptr; }
    // The handle the object draws with, or null.
    virtual HGDIOBJ Current() const { return nullptr; }

    // Lets every live GDI object measure itself on a "DISPLAY" context.
    static void MeasureAll();

protected:
    ~GDIObject() = default;
};

// A one-pixel solid pen.
class PenObject : public GDIObject {
public:
    // From a system colour index (COLOR_...).
    explicit PenObject(int sysColor);
    // From an RGB colour; the tag tells it from the index form.
    enum RGBTag { FromRGB };
    PenObject(RGBTag, COLORREF color);
    ~PenObject();
    HPEN Handle() const { return pen; }

private:
    HPEN pen;
};

// A solid brush.
class BrushObject : public GDIObject {
public:
    explicit BrushObject(int sysColor);
    enum RGBTag { FromRGB };
    BrushObject(RGBTag, COLORREF color);
    ~BrushObject();
    HBRUSH Handle() const { return brush; }

private:
    HBRUSH brush;
};
