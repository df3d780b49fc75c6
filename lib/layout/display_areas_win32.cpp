#include "lib/layout/display_areas_win32.h"
#include "lib/win/wide_text.h"
#include <string.h>
#include "lib/base/fatal.h"
#include "lib/base/sformat.h"
#include "lib/layout/space_area.h"
#include "lib/layout/toolbar_group.h"
#include "lib/win/bitmap_object.h"
#include "lib/win/font_object.h"
#include "lib/win/gdi_object.h"
#include "lib/win/win_framework.h"

// The edge is two nested bevels, the inner one drawn a pixel further in. Pressing swaps the two
// pens of both bevels, which turns the light round.
void DrawButtonFrame(HDC dc, const Rect& r, int pressed) {
    if (!pressed) {
        DrawBevel(dc, r, PenHighlight, PenFrame);
        DrawBevel(dc, r.Grown(-1), PenFace, PenShadow);
    } else {
        DrawBevel(dc, r, PenFrame, PenHighlight);
        DrawBevel(dc, r.Grown(-1), PenShadow, PenFace);
    }
}

void DrawThinBevel(HDC dc, const Rect& r, int sunken) {
    if (sunken) DrawBevel(dc, r, PenShadow, PenHighlight);
    else DrawBevel(dc, r, PenHighlight, PenShadow);
}

static int MeasurePrefix(void* dc, const char* text, int n) {
    // A prefix is measured up to its last whole character.
    return TextExtentUtf8(HDC(dc), text, Utf8Prefix(text, n)).cx;
}

void DrawTextEllipsis(HDC dc, const char* text, int length, int maxWidth) {
    if (maxWidth < 0 || MeasurePrefix(dc, text, length) <= maxWidth) {
        TextOutUtf8(dc, 0, 0, text, length);
        return;
    }
    int room = maxWidth - MeasurePrefix(dc, "...", 3);
    if (room <= 0) return;
    int n = Utf8Prefix(text, EllipsisPrefix(text, length, room, MeasurePrefix, dc));
    if (n > 0) TextOutUtf8(dc, 0, 0, text, n);
    TextOutUtf8(dc, 0, 0, "...", 3);
}

// TextArea

TextArea::TextArea()
    : color(GetSysColor(COLOR_WINDOWTEXT)), font(nullptr), format(DT_CENTER),
      wrapWidth(ScreenWidth / 3) {}

void TextArea::SetText(const char* t) {
    // Null counts as empty text. Unchanged text stops here, so a caller may set it repeatedly
    // without causing a layout.
    if (strcmp(text, t ? t : "") == 0) return;
    text = t;
    RequestLayout(LayoutPlace);
}

void TextArea::SetTextF(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = FormatText(default_buf, DefaultBufSize, fmt, args);
    va_end(args);
    if (n > DefaultBufSize - 1) Fatal("Format string too long (TextArea)");
    SetText(default_buf);
}

Extent TextArea::Size(AreaDC dc, int) {
    if (text.IsEmpty()) return Extent{0, 0};
    RECT r{0, 0, wrapWidth, 0};
    HGDIOBJ old = SelectObject(dc, font ? font : DefaultFont.Handle());
    DrawTextUtf8(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    return Extent{int(r.right), int(r.bottom)};
}

void TextArea::Paint(AreaDC dc, const Rect&) {
    if (text.IsEmpty()) return;
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    HGDIOBJ oldFont = SelectObject(dc, font ? font : DefaultFont.Handle());
    COLORREF oldColour = SetTextColor(dc, color);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextUtf8(dc, text, -1, &r, format | DT_WORDBREAK);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    SelectObject(dc, oldFont);
}

// LampArea

void LampArea::SetColor(COLORREF c) {
    if (c == color) return;
    color = c;
    Invalidate(rect);
}

void LampArea::Paint(AreaDC dc, const Rect&) {
    int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    RECT r{cx - 3, cy - 2, cx + 4, cy + 3};
    COLORREF old = SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
    SetBkColor(dc, old);
}

// ButtonArea

ButtonArea::ButtonArea(int id, const char* t, const char* tip)
    : ButtonArea(id, t, tip, nullptr, 0, 0, 0, 0) {}

// The low twelve bits of bits hold the wrap width and the flags sit above them; the mask keeps a
// large width from spilling into the flags. A screen 1920 wide gives 640. The button starts
// enabled, raised and not flat. The shorter constructor passes a zero image size, which switches
// the image off in Size and Paint.
ButtonArea::ButtonArea(int id, const char* t, const char* tip, BitmapObject* bmp, int sx, int sy, int w, int h)
    : bitmap(bmp), sourceX(sx), sourceY(sy), imageWidth(w), imageHeight(h), text(t), tooltip(tip), commandId(id),
      bits(uint16_t((ScreenWidth / 3) & WrapMask) | EnabledBit) {}

void ButtonArea::SetFlat(int flat) {
    if (flat) bits |= FlatBit; else bits &= uint16_t(~FlatBit);
    RequestLayout(LayoutPlace);
}

void ButtonArea::SetContents(int id, const char* t, const char* tip) {
    commandId = id;
    text = t;
    tooltip = tip;
    RequestLayout(LayoutPlace);
}

// Changes the state only; ButtonDown follows it with Update to show the new look.
void ButtonArea::SetPressed(bool on) {
    if (on) bits |= PressedBit; else bits &= uint16_t(~PressedBit);
}

void ButtonArea::Enable(int enabled) {
    // Converting to bool first makes different nonzero values count as the same state, so they
    // cause no repaint.
    if (bool(enabled) == IsButtonEnabled()) return;
    if (enabled) bits |= EnabledBit; else bits &= uint16_t(~EnabledBit);
    Invalidate(rect);
}

void ButtonArea::EnableCommand(int id, int enabled) {
    if (id == commandId) Enable(enabled);
}

int ButtonArea::HitTest(int, int) { return HTCLIENT; }

// The second press of a quick pair arrives as a double click; treating it as a press lets fast
// clicking count each time.
int ButtonArea::DoubleClick(int x, int y) { return ButtonDown(x, y); }

const char* ButtonArea::TipText(int, int) { return tooltip.Text(); }

void ButtonArea::ClipOpaque(AreaDC dc) {
    // The button paints its own face during erase.
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    // The fill must come before the exclusion, which would otherwise clip it away.
    FillRect(dc, &r, FaceBrush.Handle());
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void ButtonArea::Clicked() {
    HWND w = WindowHandle();
    if (w) SendMessageW(w, WM_COMMAND, WPARAM(commandId), LPARAM(text.Text()));
}

Extent ButtonArea::Size(AreaDC dc, int) {
    Extent e{0, 0};
    if (!text.IsEmpty()) {
        RECT r{0, 0, WrapWidth(), 0};
        HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
        DrawTextUtf8(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        e.width = int(r.right) + 4;
        e.height = int(r.bottom) - 2;
    }
    if (imageWidth && imageHeight) {
        // The picture at the screen's scale.
        if (!text.IsEmpty()) e.width += 1;
        e.width += DpiScaled(imageWidth);
        if (DpiScaled(imageHeight) > e.height) e.height = DpiScaled(imageHeight);
    }
    e.width += 6;
    e.height += 6;
    return e;
}

void ButtonArea::Paint(AreaDC dc, const Rect&) {
    if (IsFlat()) DrawThinBevel(dc, rect, IsPressed());
    else DrawButtonFrame(dc, rect, IsPressed());
    RECT content{rect.left + 3, rect.top + 2, rect.right - 3, rect.bottom - 2};
    UINT align = DT_WORDBREAK | DT_CENTER;
    if (imageWidth && imageHeight) {
        int width = DpiScaled(imageWidth), height = DpiScaled(imageHeight);
        int top = (content.top + content.bottom - height) / 2;
        if (bitmap) {
            if (IsButtonEnabled())
                bitmap->DrawTransparentAt(dc, content.left, top, width, height, sourceX, sourceY, imageWidth,
                                          imageHeight);
            else
                bitmap->DrawDisabledAt(dc, content.left, top, width, height, sourceX, sourceY, imageWidth,
                                       imageHeight);
        }
        content.left += width + 3;
        align = DT_WORDBREAK;
    }
    if (text.IsEmpty()) return;
    HGDIOBJ oldFont = SelectObject(dc, DefaultFont.Handle());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour;
    if (IsButtonEnabled()) {
        oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextUtf8(dc, text, -1, &content, align);
    } else {
        // Embossed: a highlight copy one pixel down and right under the
        // shadow-coloured text.
        oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT shifted{content.left + 1, content.top + 1, content.right + 1, content.bottom + 1};
        DrawTextUtf8(dc, text, -1, &shifted, align);
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        DrawTextUtf8(dc, text, -1, &content, align);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

int ButtonArea::ButtonDown(int, int) {
    HWND w = WindowHandle();
    if (!IsButtonEnabled() || !w) return 0;
    SetCapture(w);
    SetPressed(true);
    Update(rect);
    // The press loop: the pressed look follows the pointer until the button
    // is released; the mouse messages are consumed here.
    MSG m;
    for (;;) {
        BOOL got = GetMessageW(&m, w, WM_MOUSEFIRST, WM_MBUTTONDBLCLK);
        if (got == 0) {
            PostQuitMessage(int(m.wParam));  // keep the quit for the main loop
            break;
        }
        if (got < 0) break;
        POINT p = m.pt;
        ScreenToClient(w, &p);
        bool inside = rect.Contains(p.x, p.y);
        if (inside && !IsPressed()) {
            SetPressed(true);
            Update(rect);
        } else if (!inside && IsPressed()) {
            SetPressed(false);
            Update(rect);
        }
        if (m.message == WM_LBUTTONUP) break;
    }
    bool click = IsPressed();
    if (click) {
        SetPressed(false);
        Update(rect);
    }
    ReleaseCapture();
    if (click) Clicked();
    return 1;
}

// ToolBarGroup's buttons

void AddToolBarButtons(ToolBarGroup* bar, const ButtonDescriptor* d, int count, BitmapObject* bitmap, int imageWidth) {
    int imageHeight = 0;
    if (bitmap) imageHeight = bitmap->Size().cy;
    // An identifier of -1 ends the list early and 0 stands for a separator. An image index of -1,
    // or no bitmap, gives a button with text only; index 3 with images 16 wide is cut from x = 48.
    for (int i = 0; i < count && d[i].commandId != -1; i++) {
        Area* a;
        if (d[i].commandId == 0) {
            a = new SpaceArea(4, 4);
        } else {
            ButtonArea* b;
            if (bitmap && d[i].imageIndex != -1)
                b = new ButtonArea(d[i].commandId, d[i].text, d[i].tooltip, bitmap, imageWidth * d[i].imageIndex, 0,
                                   imageWidth, imageHeight);
            else
                b = new ButtonArea(d[i].commandId, d[i].text, d[i].tooltip);
            b->SetFlat(1);
            a = b;
        }
        a->ownedByParent = 1;
        bar->AddArea(a);
    }
}
