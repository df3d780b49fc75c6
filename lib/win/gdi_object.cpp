#include "lib/win/gdi_object.h"

void GDIObject::MeasureAll() {
    HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    for (GDIObject* g = First(); g; g = g->SClassList<GDIObject>::next) g->Measure(dc);
    if (dc) DeleteDC(dc);
}

PenObject::PenObject(int sysColor) : pen(CreatePen(PS_SOLID, 1, GetSysColor(sysColor))) {}
PenObject::PenObject(RGBTag, COLORREF color) : pen(CreatePen(PS_SOLID, 1, color)) {}
PenObject::~PenObject() {
    if (pen) DeleteObject(pen);
}

BrushObject::BrushObject(int sysColor) : brush(CreateSolidBrush(GetSysColor(sysColor))) {}
BrushObject::BrushObject(RGBTag, COLORREF color) : brush(CreateSolidBrush(color)) {}
BrushObject::~BrushObject() {
    if (brush) DeleteObject(brush);
}
