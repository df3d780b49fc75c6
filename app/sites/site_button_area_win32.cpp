#include "app/sites/site_button_area_win32.h"
#include "lib/win/wide_text.h"
#include <windowsx.h>
#include <algorithm>
#include "app/sites/site_sessions_win32.h"
#include "app/sites/sites_ids.h"
#include "app/sites/sites_window_win32.h"
#include "app/terminal/terminal_colors.h"
#include "lib/layout/display_areas_win32.h"
#include "lib/win/bitmap_object.h"
#include "lib/win/font_object.h"
#include "lib/win/gdi_object.h"
#include "lib/win/menu_object.h"
#include "lib/win/win_framework.h"

namespace {

BitmapObject ProfileBitmap("Profile");

// The mask keeps the index in 0 to 15, so 17 reads entry 1.
COLORREF PaletteColour(int index) {
    const TerminalRGB& c = TerminalPalette[index & 15];
    return RGB(c.red, c.green, c.blue);
}

}  // namespace

SiteButtonArea::SiteButtonArea(const char* siteName) {
    Site s;
    s.Load(siteName);
    state.SetSite(s);
}

SiteButtonArea::SiteButtonArea(const Site& site) { state.SetSite(site); }

// Null when the window is not a SitesWindow, so callers test the result first.
SitesWindow* SiteButtonArea::Owner() {
    return dynamic_cast<SitesWindow*>(WindowObject::FromWindow(WindowHandle()));
}

Rect SiteButtonArea::PartRect(int part) const {
    int width = DpiScaled(SitePartWidth);
    int left = rect.left + (part - 1) * width;
    if (part == SitePartName) return Rect{left, rect.top, rect.right, rect.bottom};
    return Rect{left, rect.top, left + width, rect.bottom};
}

static int MeasureText(void* context, const char* text, int n) {
    // A prefix is measured up to its last whole character.
    return int(TextExtentUtf8(static_cast<HDC>(context), text, Utf8Prefix(text, n)).cx);
}

std::vector<SString> SiteButtonArea::NameLines(AreaDC dc, int* lineHeight) {
    HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    *lineHeight = int(tm.tmHeight);
    // A long name wraps, and past a few lines is cut with "..." (the
    // tooltip then shows it whole), so that no name makes the window wide.
    bool cut = false;
    std::vector<SString> lines = WrapSiteName(state.site.name, ScreenWidth / 4, SiteNameLines, MeasureText, dc, &cut);
    SelectObject(dc, old);
    nameCut = cut;
    if (cut) cutTip = SiteCutNameTip(state.site);
    return lines;
}

Extent SiteButtonArea::Size(AreaDC dc, int) {
    int lineHeight = 0;
    std::vector<SString> lines = NameLines(dc, &lineHeight);
    HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
    int widest = 0;
    for (const SString& l : lines) widest = std::max(widest, MeasureText(dc, l, l.Length()));
    SelectObject(dc, old);
    int textHeight = int(lines.size()) * lineHeight - 2;
    int picture = DpiScaled(16);
    return Extent{widest + 2 * DpiScaled(SitePartWidth) + picture, (textHeight > picture ? textHeight : picture) + 6};
}

// Paint fills the name part completely, so it is cut out of the clip region and later drawing
// through this dc leaves it alone.
void SiteButtonArea::ClipOpaque(AreaDC dc) {
    Rect name = PartRect(SitePartName);
    ExcludeClipRect(dc, name.left, name.top, name.right, name.bottom);
}

void SiteButtonArea::Paint(AreaDC dc, const Rect&) {
    // The two session parts: raised, sunken while held, flat while a
    // session of that kind is open.
    for (int part = SitePartTelnet; part <= SitePartFtp; part++) {
        Rect r = PartRect(part);
        RECT face{r.left, r.top, r.right, r.bottom};
        FillRect(dc, &face, FaceBrush.Handle());
        if (!state.OpenCount(part == SitePartFtp)) DrawButtonFrame(dc, r, state.pressed == part);
        if (!state.Offers(part)) continue;
        int shift = state.pressed == part ? 1 : 0;
        int x = r.left + 3 + shift, y = r.top + 2 + shift;
        bool available = part == SitePartTelnet ? SiteSessions.telnet != nullptr : SiteSessions.ftp != nullptr;
        int size = DpiScaled(16);
        if (available) ProfileBitmap.DrawTransparentAt(dc, x, y, size, size, (part - 1) * 16, 0, 16, 16);
        else ProfileBitmap.DrawDisabledAt(dc, x, y, size, size, (part - 1) * 16, 0, 16, 16);
    }
    // The name in the site's own colours, opaque.
    Rect n = PartRect(SitePartName);
    RECT area{n.left, n.top, n.right, n.bottom};
    COLORREF oldBack = SetBkColor(dc, PaletteColour(state.site.normalColor >> 4));
    COLORREF oldText = SetTextColor(dc, PaletteColour(state.site.normalColor & 15));
    ExtTextOutUtf8(dc, 0, 0, ETO_OPAQUE, &area, "", 0);
    int lineHeight = 0;
    std::vector<SString> lines = NameLines(dc, &lineHeight);
    HGDIOBJ oldFont = SelectObject(dc, DefaultFont.Handle());
    int height = int(lines.size()) * lineHeight;
    int top = n.top + (n.Height() - height) / 2;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    HRGN clip = CreateRectRgn(area.left, area.top, area.right, area.bottom);
    SaveDC(dc);
    ExtSelectClipRgn(dc, clip, RGN_AND);
    for (size_t i = 0; i < lines.size(); i++)
        ExtTextOutUtf8(dc, n.left + 4, top + int(i) * lineHeight, 0, nullptr, lines[i], UINT(lines[i].Length()));
    RestoreDC(dc, -1);
    DeleteObject(clip);
    // The keyboard's button, while the window has the focus.
    SitesWindow* owner = Owner();
    if (owner && owner->FocusedButton() == this && GetFocus() == WindowHandle()) {
        RECT mark{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &mark);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

int SiteButtonArea::ButtonDown(int x, int) {
    HWND w = WindowHandle();
    if (!w) return 0;
    int part = SitePartAt(x - rect.left, DpiScaled(SitePartWidth));
    SetCapture(w);
    state.pressed = part;
    Repaint();
    // The press follows the pointer until the button is released; the part
    // under the pointer is pressed, nothing outside the button.
    MSG m;
    for (;;) {
        BOOL got = GetMessageW(&m, w, WM_MOUSEFIRST, WM_MOUSELAST);
        if (got == 0) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (got < 0) break;
        int px = GET_X_LPARAM(m.lParam), py = GET_Y_LPARAM(m.lParam);
        int now = rect.Contains(px, py) ? SitePartAt(px - rect.left, DpiScaled(SitePartWidth)) : SitePartNone;
        if (now != state.pressed) {
            state.pressed = now;
            Repaint();
        }
        if (m.message == WM_LBUTTONUP) break;
    }
    int chosen = state.pressed;
    if (chosen) {
        state.pressed = 0;
        Repaint();
    }
    ReleaseCapture();
    if (chosen) Perform(chosen);
    return 1;
}

const char* SiteButtonArea::PopupMenu(int, int) {
    if (SitesWindow* w = Owner()) w->current = this;
    return "Site_Menu";
}

void SiteButtonArea::PrepareMenu(Menu* menu) {
    // Every area is asked; only the button the menu is for answers.
    SitesWindow* w = Owner();
    if (!w || w->current != this) return;
    SiteMenuGrays g = SiteMenuGraysFor(state);
    HMENU m = menu->Handle();
    EnableMenuItem(m, CMD_SITE_OPEN_TELNET, MF_BYCOMMAND | (g.openTelnet || !SiteSessions.telnet ? MF_GRAYED : 0));
    EnableMenuItem(m, CMD_SITE_OPEN_FTP, MF_BYCOMMAND | (g.openFtp || !SiteSessions.ftp ? MF_GRAYED : 0));
    EnableMenuItem(m, CMD_SITE_DELETE, MF_BYCOMMAND | (g.remove ? MF_GRAYED : 0));
    EnableMenuItem(m, CMD_SITE_EDIT, MF_BYCOMMAND | (g.edit ? MF_GRAYED : 0));
}

void SiteButtonArea::Perform(int action) {
    if (SitesWindow* w = Owner()) w->Perform(this, action);
}
