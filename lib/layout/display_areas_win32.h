// The drawn leaves of the layout tree: a wrapped text label, an indicator
// lamp and a push button drawn by the program itself, plus the edge and
// text routines they share with other windows.
#pragma once
#include <windows.h>
#include "lib/base/sstring.h"
#include "lib/layout/area.h"
#include "lib/layout/toolbar_group.h"

class BitmapObject;

// A two-pixel button edge, raised or pressed.
void DrawButtonFrame(HDC dc, const Rect& rect, int pressed);
// A one-pixel edge, raised or sunken.
void DrawThinBevel(HDC dc, const Rect& rect, int sunken);
// Draws at the current position (the caller sets TA_UPDATECP) as much of the
// text as fits in maxWidth, ending in "..." when it had to be cut. A
// negative maxWidth draws it all.
void DrawTextEllipsis(HDC dc, const char* text, int length, int maxWidth);

class TextArea : public Area {
public:
    TextArea();

    void SetText(const char* text);
    // Formats like wsprintf; over 4095 characters is fatal.
    void SetTextF(const char* format, ...);
    const SString& Text() const { return text; }

    Extent Size(AreaDC dc, int mode) override;
    void Paint(AreaDC dc, const Rect& update) override;

    SString text;
    COLORREF color;
    HFONT font;  // null: the default font, at the program's present scale
    UINT format;
    int wrapWidth;
};

class LampArea : public Area {
public:
    LampArea() : color(RGB(128, 128, 128)) {}
    void SetColor(COLORREF colour);
    COLORREF Color() const { return color; }

    Extent Size(AreaDC dc, int mode) override { return Extent{6, 4}; }
    void Paint(AreaDC dc, const Rect& update) override;

private:
    COLORREF color;
};

class ButtonArea : public Area {
public:
    ButtonArea(int commandId, const char* text, const char* tooltip);
    ButtonArea(int commandId, const char* text, const char* tooltip, BitmapObject* bitmap, int sourceX,
               int sourceY, int imageWidth, int imageHeight);

    void SetFlat(int flat);
    void SetContents(int commandId, const char* text, const char* tooltip);

    void Enable(int enabled) override;
    void EnableCommand(int commandId, int enabled) override;
    int HitTest(int x, int y) override;
    int ButtonDown(int x, int y) override;
    int DoubleClick(int x, int y) override;
    const char* TipText(int x, int y) override;
    void ClipOpaque(AreaDC dc) override;
    Extent Size(AreaDC dc, int mode) override;
    void Paint(AreaDC dc, const Rect& update) override;
    // Tells the hosting window with WM_COMMAND: the identifier in wParam,
    // the button's text in lParam.
    virtual void Clicked();

    int CommandId() const { return commandId; }
    const SString& Text() const { return text; }
    bool IsButtonEnabled() const { return (bits & EnabledBit) != 0; }
    bool IsPressed() const { return (bits & PressedBit) != 0; }
    bool IsFlat() const { return (bits & FlatBit) != 0; }
    int WrapWidth() const { return bits & WrapMask; }

protected:
    enum : uint16_t { WrapMask = 0x0FFF, EnabledBit = 1 << 12, PressedBit = 1 << 13, FlatBit = 1 << 14 };
    void SetPressed(bool on);

    BitmapObject* bitmap;
    int sourceX, sourceY, imageWidth, imageHeight;
    SString text;
    SString tooltip;
    int commandId;
    uint16_t bits;
};

// Adds to the toolbar flat buttons (owned by it) and separators for the
// descriptors up to count or the one with identifier -1; images are cut from
// the bitmap strip at imageWidth each.
void AddToolBarButtons(ToolBarGroup* bar, const ButtonDescriptor* descriptors, int count, BitmapObject* bitmap,
                       int imageWidth);
