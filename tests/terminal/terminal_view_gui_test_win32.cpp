// The terminal's window under Wine: painting in the palette's colours,
// scroll bars over a long history, fonts, mouse and word selection, the
// clipboard, keys through the message loop, the history menu and dialog,
// and pictures of real programs' screens in both emulations.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>
#include "app/terminal/terminal_colors.h"
#include "app/terminal/terminal_font_choice.h"
#include "app/terminal/terminal_ids.h"
#include "app/terminal/terminal_view_win32.h"
#include "lib/base/sfile.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/settings/settings.h"
#include "lib/win/message_loop.h"
#include "tests/support/own_window_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/test_window_win32.h"
#include "tests/terminal/terminal_test_util.h"

namespace {

const int ViewId = 42;

void Pump() { PumpMessages(); }

// The session window stand-in: a layout window holding the view; it counts
// the selection notices the view sends.
class Host : public WindowObjectGroup {
public:
    int selectionNotices = 0;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == ViewId && HIWORD(wParam) == 0) selectionNotices++;
        return WindowObjectGroup::HandleMessage(message, wParam, lParam);
    }
};

// A view that notes the history menu it owns and picks an item from it.
class MenuWatchingView : public WinTerminalView {
public:
    MenuWatchingView() : WinTerminalView(ViewId) {}
    std::vector<std::string> menuTexts;
    std::vector<UINT> menuIds;
    RECT menuRect = {0, 0, 0, 0};
    int downPresses = 1;  // which entry to choose
    bool keysSent = false;
    int paints = 0;
    std::vector<RECT> painted;  // each WM_PAINT's update rectangle
    const char* picture = nullptr;  // screenshot of the open menu, if wanted
    std::string pictureCheck = "not taken";
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            paints++;
            RECT r;
            if (GetUpdateRect(hwnd, &r, FALSE)) painted.push_back(r);
        }
        if (message == WM_INITMENUPOPUP) {
            HMENU menu = HMENU(wParam);
            for (int i = 0; i < GetMenuItemCount(menu); i++) {
                char text[600] = "";
                GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
                menuTexts.push_back(text);
                menuIds.push_back(GetMenuItemID(menu, i));
            }
        }
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && !keysSent) {
            keysSent = true;
            HWND menuWindow = HWND(lParam);
            GetWindowRect(menuWindow, &menuRect);
            if (picture)
                pictureCheck = SaveScreenshot(menuWindow, picture) ? CheckScreenshot(picture, menuWindow) : "not saved";
            for (int i = 0; i < downPresses; i++) PostMessageA(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageA(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
        }
        return WinTerminalView::HandleMessage(message, wParam, lParam);
    }
};

// A terminal in its window, as a session window holds one.
struct Session {
    explicit Session(int w = 80, int h = 25, bool vt100 = false, const char* font = "-12 Terminal", bool xterm = false)
        : term(&sent, ViewId, w, h, &view) {
        term.vt100 = vt100;
        term.noWrap = vt100;
        // xterm over UTF-8: the Unicode grid.
        term.xterm = xterm;
        if (xterm) term.SetCharset("UTF-8");
        term.ResetTerminal();
        view.SetTerminal(&term);
        view.SetFont(font);
        host.SetSize(1, 1);
        host.SetCell(0, 0, &view);
        EXPECT_TRUE(host.Create(nullptr, TestWindowClass("ZvTerminalHost"), "Terminal view test",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0,
                                nullptr, 20, 20, 200, 100));
        FitHost(0);
        ShowWindow(host.Handle(), SW_SHOW);
        SetForegroundWindow(host.Handle());
        UpdateWindow(host.Handle());
        Pump();
    }
    // The host's client just holds the view's preferred size (plus extra
    // pixels across).
    void FitHost(int extraWidth) {
        Extent e = view.GridWindowSize();
        RECT r = {0, 0, e.width + extraWidth, e.height};
        AdjustWindowRectEx(&r, DWORD(GetWindowLongA(host.Handle(), GWL_STYLE)), FALSE, 0);
        SetWindowPos(host.Handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
    }
    ~Session() {
        DestroyWindow(host.Handle());
        view.SetTerminal(nullptr);
    }
    void Feed(const std::string& s) {
        term.Write(s.data(), int(s.size()));
        Settle();
    }
    // Until everything the view holds back (it paints in batches) is on
    // the screen.
    void Settle() {
        Pump();
        for (int i = 0; i < 200 && view.PaintPending(); i++) {
            Sleep(2);
            Pump();
        }
        EXPECT_FALSE(view.PaintPending());
    }
    // The pixel at the middle of a screen cell (in the view's client).
    POINT CellMiddle(int column, int row) const {
        return POINT{(column - term.firstVisibleColumn) * term.cellWidth + term.cellWidth / 2,
                     (row - term.firstVisibleRow) * term.cellHeight + term.cellHeight / 2};
    }
    COLORREF Pixel(int x, int y) {
        HDC dc = GetDC(view.Handle());
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(view.Handle(), dc);
        return c;
    }
    // The client area's pixels as the view drew them (0x00RRGGBB), row by row.
    // fromScreen: as the screen shows it (what a screenshot saves), once
    // the window's drawing has reached the display.
    std::vector<unsigned> Capture(bool fromScreen = false) {
        RECT c;
        GetClientRect(view.Handle(), &c);
        POINT origin = {0, 0};
        if (fromScreen) {
            for (int i = 0; i < 4; i++) {
                Sleep(30);
                Pump();
            }
            ClientToScreen(view.Handle(), &origin);
        }
        captureWidth = c.right;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = c.right;
        info.bmiHeader.biHeight = -c.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HWND source = fromScreen ? nullptr : view.Handle();
        HDC dc = GetDC(source);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, c.right, c.bottom, dc, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        std::vector<unsigned> pixels(static_cast<unsigned*>(bits), static_cast<unsigned*>(bits) + c.right * c.bottom);
        for (unsigned& p : pixels) p &= 0xFFFFFF;
        SelectObject(mem, old);
        DeleteObject(dib);
        DeleteDC(mem);
        ReleaseDC(source, dc);
        return pixels;
    }
    // Every colour in a cell (as COLORREF), counted by pixel.
    std::vector<std::pair<COLORREF, int>> CellColours(int column, int row, const std::vector<unsigned>* shot = nullptr) {
        std::vector<unsigned> own;
        if (!shot) {
            own = Capture();
            shot = &own;
        }
        std::vector<std::pair<COLORREF, int>> seen;
        int x0 = (column - term.firstVisibleColumn) * term.cellWidth;
        int y0 = (row - term.firstVisibleRow) * term.cellHeight;
        for (int y = y0; y < y0 + term.cellHeight; y++)
            for (int x = x0; x < x0 + term.cellWidth; x++) {
                unsigned p = (*shot)[size_t(y) * size_t(captureWidth) + size_t(x)];
                COLORREF c = RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF);
                bool found = false;
                for (auto& s : seen)
                    if (s.first == c) {
                        s.second++;
                        found = true;
                    }
                if (!found) seen.push_back({c, 1});
            }
        return seen;
    }
    int captureWidth = 0;
    void Mouse(UINT message, int x, int y) {
        SendMessageA(view.Handle(), message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    }

    CaptureStream sent;
    MenuWatchingView view;
    Terminal term;
    Host host;
};

bool Has(const std::vector<std::pair<COLORREF, int>>& colours, COLORREF c) {
    for (auto& s : colours)
        if (s.first == c) return true;
    return false;
}

std::string DataPath(const std::string& name) {
    const char* root = getenv("ZV_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/tests/terminal/recordings/" + name;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::string s;
    SFile f;
    if (!f.Open(path.c_str(), SFile::OpenRead)) return s;
    char buf[8192];
    int n;
    while ((n = f.Read(buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    f.Close();
    return s;
}

std::string ClipboardText(UINT format) {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(clipboard busy)";
    HANDLE data = GetClipboardData(format);
    if (data) {
        const char* p = static_cast<const char*>(GlobalLock(data));
        if (p) text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST(TerminalView, WindowClassAndStyle) {
    Session s;
    HWND w = s.view.Handle();
    ASSERT_NE(w, nullptr);
    char name[64];
    GetClassNameA(w, name, sizeof name);
    EXPECT_STREQ(name, "TerminalWindow");
    EXPECT_NE(GetClassLongA(w, GCL_STYLE) & CS_DBLCLKS, 0u);
    LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_NE(style & WS_VSCROLL, 0);
    EXPECT_NE(style & WS_HSCROLL, 0);
    EXPECT_EQ(GetDlgCtrlID(w), ViewId);
    // The window shows the whole grid at its preferred size.
    EXPECT_EQ(s.term.visibleColumns, 80);
    EXPECT_EQ(s.term.visibleRows, 25);
    EXPECT_GT(s.term.cellWidth, 3);
    EXPECT_GT(s.term.cellHeight, 6);
}

TEST(TerminalView, TheTerminalMayGoBeforeItsWindow) {
    // As a session window's members go: the terminal first, then the view
    // and its window.
    CaptureStream out;
    WinTerminalView view(ViewId);
    Host host;
    Terminal* term = new Terminal(&out, ViewId, 80, 25, &view);
    view.SetTerminal(term);
    view.SetFont("-12 Terminal");
    host.SetSize(1, 1);
    host.SetCell(0, 0, &view);
    ASSERT_TRUE(host.Create(nullptr, TestWindowClass("ZvTerminalHost"), "Terminal view test",
                            WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | WS_VISIBLE, 0, nullptr, 20, 20, 300, 200));
    SetFocus(view.Handle());
    ASSERT_TRUE(term->caretCreated);
    delete term;
    EXPECT_EQ(view.GetTerminal(), nullptr);
    InvalidateRect(view.Handle(), nullptr, FALSE);
    SendMessageA(view.Handle(), WM_LBUTTONDOWN, 0, 0);
    SendMessageA(view.Handle(), WM_KEYDOWN, VK_F1, 0);
    Pump();
    DestroyWindow(host.Handle());
    EXPECT_EQ(view.Handle(), nullptr);
}

TEST(TerminalView, BytesAppearInThePalettesColours) {
    Session s;
    // Bright yellow on blue, then red on the default black, then plain.
    s.Feed("\x1b[1;33;44mHI \x1b[0;31mred\x1b[0m plain \x1b[7mrev\x1b[0m");
    const COLORREF blue = RGB(0, 0, 128), yellow = RGB(255, 255, 0), red = RGB(128, 0, 0);
    const COLORREF black = RGB(0, 0, 0), grey = RGB(192, 192, 192);
    auto h = s.CellColours(0, 0);
    EXPECT_TRUE(Has(h, blue));
    EXPECT_TRUE(Has(h, yellow));
    POINT space = s.CellMiddle(2, 0);  // the space keeps the blue background
    EXPECT_EQ(s.Pixel(space.x, space.y), blue);
    auto r = s.CellColours(3, 0);
    EXPECT_TRUE(Has(r, red));
    EXPECT_TRUE(Has(r, black));
    auto p = s.CellColours(7, 0);
    EXPECT_TRUE(Has(p, grey));
    EXPECT_TRUE(Has(p, black));
    auto rev = s.CellColours(13, 0);  // black on light grey
    EXPECT_TRUE(Has(rev, black));
    EXPECT_TRUE(Has(rev, grey));
    EXPECT_EQ(s.CellColours(20, 0).size(), 1u);  // blank cells are flat
    EXPECT_EQ(s.CellColours(20, 0)[0].first, black);

    // Past the grid (a client wider than 80 columns) is the blank background.
    RECT c;
    GetClientRect(s.view.Handle(), &c);
    s.FitHost(40);
    SetWindowPos(s.view.Handle(), nullptr, 0, 0, c.right + 40 + GetSystemMetrics(SM_CXVSCROLL),
                 c.bottom + GetSystemMetrics(SM_CYHSCROLL), SWP_NOMOVE | SWP_NOZORDER);
    RedrawWindow(s.view.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(s.Pixel(c.right + 20, 5), black);
}

TEST(TerminalView, GlyphsAreWhatTheSystemDrawsForTheOemBytes) {
    // Every printable byte, OEM letters and box drawing included, looks as
    // the system draws it when the byte is converted OEM to ANSI and given
    // to ExtTextOutA in the same font and colours.
    Session s(96, 25);
    ASSERT_NE(s.term.fontCharSet, OEM_CHARSET);
    std::string low, high;
    for (int b = 0x20; b < 0x80; b++) low += char(b);
    for (int b = 0x80; b < 0x100; b++) high += char(b);
    s.term.PutText(0, 0, low.data(), int(low.size()), 7);
    s.term.PutText(0, 1, high.data(), 80, 7);
    s.term.PutText(0, 2, high.data() + 80, 48, 7);
    s.Settle();
    std::vector<unsigned> shown = s.Capture();
    int width = s.captureWidth, cw = s.term.cellWidth, ch = s.term.cellHeight;

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -3 * ch;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(mem, dib);
    HGDIOBJ oldFont = SelectObject(mem, HFONT(s.term.font));
    SetTextColor(mem, RGB(192, 192, 192));
    SetBkColor(mem, RGB(0, 0, 0));
    for (int row = 0; row < 3; row++) {
        char ansi[96];
        const char* oem = reinterpret_cast<const char*>(s.term.CharRow(row));
        OemToCharBuffA(oem, ansi, 96);
        RECT r = {0, row * ch, 96 * cw, (row + 1) * ch};
        ExtTextOutA(mem, 0, r.top, ETO_OPAQUE, &r, ansi, 96, nullptr);
    }
    GdiFlush();
    int differing = 0;
    const unsigned* drawn = static_cast<const unsigned*>(bits);
    for (int y = 0; y < 3 * ch; y++)
        for (int x = 0; x < 96 * cw; x++)
            if ((drawn[y * width + x] & 0xFFFFFF) != shown[size_t(y) * size_t(width) + size_t(x)]) differing++;
    EXPECT_EQ(differing, 0);
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBitmap);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// An off-screen picture of a view's client, drawn as the system draws text.
struct Picture {
    Picture(int width, int height) : width(width) {
        HDC screen = GetDC(nullptr);
        mem = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(mem, dib);
        ReleaseDC(nullptr, screen);
        SetBkMode(mem, TRANSPARENT);
    }
    ~Picture() {
        SelectObject(mem, old);
        DeleteObject(dib);
        DeleteDC(mem);
    }
    unsigned At(int x, int y) const {
        GdiFlush();
        return static_cast<const unsigned*>(bits)[y * width + x] & 0xFFFFFF;
    }
    int width;
    HDC mem;
    HBITMAP dib;
    HGDIOBJ old;
    void* bits = nullptr;
};

// The glyph of a supplementary-plane character in the font, from its
// character map, as the view draws such characters.
WORD SupplementaryGlyph(HDC dc, HFONT font, char32_t c) {
    HGDIOBJ old = SelectObject(dc, font);
    DWORD size = GetFontData(dc, 0x70616D63, 0, nullptr, 0);
    std::vector<unsigned char> table(size == GDI_ERROR ? 0 : size);
    if (!table.empty()) GetFontData(dc, 0x70616D63, 0, table.data(), size);
    SelectObject(dc, old);
    return WORD(CmapGlyph(table.data(), unsigned(table.size()), c));
}

TEST(TerminalView, RowsOfManyColoursAreWhatTheSystemDraws) {
    // Words in four foregrounds over two backgrounds on each row, in both
    // grids: every pixel as the system draws each cell's character in its
    // colours (the view draws a row's text a call per colour).
    for (int mode = 0; mode < 3; mode++) {
        // ANSI over OEM bytes; xterm composed; xterm drawn on the window.
        bool xterm = mode > 0;
        SCOPED_TRACE(mode == 0 ? "ansi" : mode == 1 ? "xterm" : "xterm on the window");
        Session s(60, 3, false, "-12 Terminal", xterm);
        s.view.composing = mode != 2;
        // Bright blue (bold in ANSI; xterm would draw bold in the bold face).
        const char* const colours[] = {"\x1b[0m", xterm ? "\x1b[0;94m" : "\x1b[1;34m", "\x1b[0;32m", "\x1b[36;41m"};
        static const char* const words[] = {"drwxr-xr-x", "bin", "README.md", "x", "src", "a.out"};
        std::string screen = "\x1b[H";
        for (int row = 0; row < 3; row++) {
            for (int i = 0; i < 9; i++) screen += std::string(colours[(row + i) % 4]) + words[(row * 3 + i) % 6] + " ";
            screen += "\x1b[0m\r\n";
        }
        s.Feed(screen.substr(0, screen.size() - 2));
        std::vector<unsigned> shown = s.Capture();
        int cw = s.term.cellWidth, ch = s.term.cellHeight;
        Picture expected(s.captureWidth, 3 * ch);
        SelectObject(expected.mem, HFONT(s.term.font));
        SetBkMode(expected.mem, OPAQUE);
        for (int row = 0; row < 3; row++)
            for (int x = 0; x < s.term.width; x++) {
                unsigned char a = s.term.AttributeRow(row)[x];
                const TerminalRGB& fg = TerminalPalette[a & 15];
                const TerminalRGB& bg = TerminalPalette[a >> 4];
                SetTextColor(expected.mem, RGB(fg.red, fg.green, fg.blue));
                SetBkColor(expected.mem, RGB(bg.red, bg.green, bg.blue));
                WCHAR c = xterm ? WCHAR(s.term.CellRow(row)[x].code) : WCHAR(s.term.CharRow(row)[x]);
                RECT r = {x * cw, row * ch, (x + 1) * cw, (row + 1) * ch};
                ExtTextOutW(expected.mem, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, &c, 1, nullptr);
            }
        int differing = 0;
        for (int y = 0; y < 3 * ch; y++)
            for (int x = 0; x < s.term.width * cw; x++)
                if (expected.At(x, y) != shown[size_t(y) * size_t(s.captureWidth) + size_t(x)]) differing++;
        EXPECT_EQ(differing, 0);
    }
}

TEST(TerminalView, UnicodeCellsAreWhatTheSystemDrawsInTheChosenFonts) {
    // Accented names, box drawing, CJK (the chosen font reaching a linked
    // one) and emoji (a fallback font by its character map) in an xterm
    // UTF-8 session: every pixel as the system draws each character in the
    // font the view chose, at its cell, in the same colours.
    for (bool composing : {true, false}) {
        SCOPED_TRACE(composing ? "composed" : "on the window");
        Session s(40, 4, false, "-12 Terminal", true);
        ASSERT_TRUE(s.term.HasCells());
        s.view.composing = composing;
        s.Feed("caf\xc3\xa9 na\xc3\xafve \xc3\x85ngstr\xc3\xb6m e\xcc\x81\r\n"
               "\xe4\xb8\xad\xe6\x96\x87 \xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90 \xe6\x97\xa5\xe6\x9c\xac\r\n"
               "\xf0\x9f\x98\x80 smile \xf0\x9f\x98\x81\r\n");
        std::vector<unsigned> shown = s.Capture();
        int cw = s.term.cellWidth, ch = s.term.cellHeight;
        Picture expected(s.captureWidth, 3 * ch);
        SetDCBrushColor(expected.mem, RGB(0, 0, 0));
        SelectObject(expected.mem, GetStockObject(DC_BRUSH));
        PatBlt(expected.mem, 0, 0, s.captureWidth, 3 * ch, PATCOPY);
        SetTextColor(expected.mem, RGB(192, 192, 192));
        HFONT mainFont = HFONT(s.term.font);
        HFONT emojiFont = s.view.FontOfCharacter(U'\U0001F600');
        EXPECT_NE(emojiFont, mainFont) << "no fallback font holds U+1F600";
        for (int row = 0; row < 3; row++) {
            const TermCell* cells = s.term.CellRow(row);
            RECT rowRect = {0, row * ch, s.captureWidth, (row + 1) * ch};
            for (int x = 0; x < s.term.width; x++) {
                const TermCell& c = cells[x];
                if (c.IsContinuation() || c.code == ' ') continue;
                HFONT f = s.view.FontOfCharacter(c.code);
                SelectObject(expected.mem, f);
                if (c.code >= 0x10000) {
                    WORD glyph = SupplementaryGlyph(expected.mem, f, c.code);
                    EXPECT_NE(glyph, 0) << std::hex << unsigned(c.code);
                    ExtTextOutW(expected.mem, x * cw, row * ch, ETO_CLIPPED | ETO_GLYPH_INDEX, &rowRect,
                                reinterpret_cast<LPCWSTR>(&glyph), 1, nullptr);
                } else {
                    WCHAR text[3] = {WCHAR(c.code), WCHAR(c.marks[0]), 0};
                    INT dx[2] = {0, cw};
                    ExtTextOutW(expected.mem, x * cw, row * ch, ETO_CLIPPED, &rowRect, text, c.marks[0] ? 2 : 1,
                                c.marks[0] ? dx : nullptr);
                }
            }
        }
        int differing = 0;
        for (int y = 0; y < 3 * ch; y++)
            for (int x = 0; x < s.term.width * cw; x++)
                if (expected.At(x, y) != shown[size_t(y) * size_t(s.captureWidth) + size_t(x)]) differing++;
        EXPECT_EQ(differing, 0);

        // Neither the CJK nor the emoji cells are the fonts' empty boxes: each
        // differs from what its font draws for a character it lacks.
        auto cellsDiffer = [&](int column, int row, int cells, HFONT f, bool glyphIndex) {
            Picture box(cells * cw, ch);
            PatBlt(box.mem, 0, 0, cells * cw, ch, BLACKNESS);
            SetTextColor(box.mem, RGB(192, 192, 192));
            SelectObject(box.mem, f);
            WCHAR missing = glyphIndex ? 0 : 0x0378;  // glyph 0, or an unassigned character
            ExtTextOutW(box.mem, 0, 0, glyphIndex ? ETO_GLYPH_INDEX : 0, nullptr, &missing, 1, nullptr);
            int ink = 0, other = 0;
            for (int y = 0; y < ch; y++)
                for (int x = 0; x < cells * cw; x++) {
                    unsigned p = shown[size_t(row * ch + y) * size_t(s.captureWidth) + size_t(column * cw + x)];
                    if (p != 0) ink++;
                    if (p != box.At(x, y)) other++;
                }
            return ink > 0 && other > 0;
        };
        EXPECT_TRUE(cellsDiffer(0, 1, 2, s.view.FontOfCharacter(0x4E2D), false));
        EXPECT_TRUE(cellsDiffer(0, 2, 2, emojiFont, true));
        EXPECT_TRUE(cellsDiffer(9, 2, 2, emojiFont, true));
        if (composing) ASSERT_TRUE(SaveScreenshot(s.host.Handle(), "terminal_unicode_cells"));
    }
}

TEST(TerminalView, HostsDefaultColoursAndPaletteReachTheScreen) {
    Session s(40, 4, false, "-12 Terminal", true);
    s.Feed("A\x1b[31mB\x1b[0m");
    const COLORREF grey = RGB(192, 192, 192), black = RGB(0, 0, 0), red = RGB(128, 0, 0);
    EXPECT_TRUE(Has(s.CellColours(0, 0), grey) && Has(s.CellColours(0, 0), black));
    EXPECT_TRUE(Has(s.CellColours(1, 0), red));
    // Default colours (OSC 10/11) and red made green (OSC 4): the cells,
    // the blank rest and what lies past the grid follow.
    s.Feed("\x1b]10;#102030\x07\x1b]11;rgb:ff/ff/ff\x1b\\\x1b]4;1;#00ff00\x07");
    const COLORREF ink = RGB(0x10, 0x20, 0x30), white = RGB(255, 255, 255), green = RGB(0, 255, 0);
    auto a = s.CellColours(0, 0);
    EXPECT_TRUE(Has(a, ink) && Has(a, white) && !Has(a, black)) << a.size();
    EXPECT_TRUE(Has(s.CellColours(1, 0), green));
    EXPECT_FALSE(Has(s.CellColours(1, 0), red));
    EXPECT_EQ(s.CellColours(20, 2).size(), 1u);
    EXPECT_EQ(s.CellColours(20, 2)[0].first, white);
    RECT c;
    GetClientRect(s.view.Handle(), &c);
    s.FitHost(40);
    SetWindowPos(s.view.Handle(), nullptr, 0, 0, c.right + 40 + GetSystemMetrics(SM_CXVSCROLL),
                 c.bottom + GetSystemMetrics(SM_CYHSCROLL), SWP_NOMOVE | SWP_NOZORDER);
    RedrawWindow(s.view.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(s.Pixel(c.right + 20, 5), white);
    // Inverse video swaps the host's colours too.
    s.Feed("\x1b[7mR\x1b[0m");
    auto r = s.CellColours(2, 0);
    EXPECT_TRUE(Has(r, ink) && Has(r, white));
    POINT middle = s.CellMiddle(2, 0);
    EXPECT_EQ(s.Pixel(middle.x, 2 + (middle.y - s.term.cellHeight / 2)), ink);  // the cell's top: background
    // OSC 110/111 give the session's colours back; OSC 104 the palette.
    s.Feed("\x1b]110\x07\x1b]111\x07\x1b]104\x07");
    auto back = s.CellColours(0, 0);
    EXPECT_TRUE(Has(back, grey) && Has(back, black) && !Has(back, white));
    EXPECT_TRUE(Has(s.CellColours(1, 0), red));
    EXPECT_EQ(s.Pixel(c.right + 20, 5), black);
}

TEST(TerminalView, BlockCaretShowsTheCellInTheHostsColoursReversed) {
    // The block caret over a cell turns its background into the default
    // foreground and its ink into the background, whatever the host set.
    Session s(20, 3, false, "-12 Terminal", true);
    s.Feed("\x1b]10;#102030\x07\x1b]11;#ffffff\x07X\x1b[D");
    SetFocus(s.view.Handle());
    s.Settle();
    ASSERT_TRUE(s.term.caretCreated);
    // The caret blinks: look at the screen until it is seen.
    POINT corner = {1, 1};  // a pixel of the cell's background
    bool reversed = false;
    for (int i = 0; i < 60 && !reversed; i++) {
        Sleep(25);
        Pump();
        std::vector<unsigned> screen = s.Capture(true);
        reversed = screen[size_t(corner.y) * size_t(s.captureWidth) + size_t(corner.x)] == 0x102030;
    }
    EXPECT_TRUE(reversed) << "the caret's block never showed the default foreground";
}

TEST(TerminalView, BlinkingCellsAlternateAndOnlyTheirRowsArePainted) {
    Session s(30, 4, false, "-12 Terminal", true);
    s.Feed("plain only\r\n");
    EXPECT_FALSE(s.view.BlinkRunning());  // no blinking cell, no timer
    s.Feed("\x1b[5mBLINK\x1b[0m steady\r\nbelow");
    EXPECT_TRUE(s.view.BlinkRunning());
    s.view.painted.clear();
    auto inkIn = [&](int column, int row, const std::vector<unsigned>& shot) {
        auto colours = s.CellColours(column, row, &shot);
        return colours.size() > 1;
    };
    bool shownSeen = false, hiddenSeen = false, steadyAlways = true;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 2200 && !(shownSeen && hiddenSeen)) {
        Sleep(20);
        Pump();
        std::vector<unsigned> shot = s.Capture();
        bool shown = inkIn(0, 1, shot);
        shownSeen |= shown;
        hiddenSeen |= !shown;
        steadyAlways &= inkIn(6, 1, shot) && inkIn(0, 2, shot);
    }
    EXPECT_TRUE(shownSeen && hiddenSeen);
    EXPECT_TRUE(steadyAlways);
    ASSERT_FALSE(s.view.painted.empty());
    for (const RECT& r : s.view.painted) {
        EXPECT_GE(r.top, s.term.cellHeight);
        EXPECT_LE(r.bottom, 2 * s.term.cellHeight);
    }
    // Without focus it goes on; once the blinking text is gone the timer stops.
    SetFocus(nullptr);
    EXPECT_TRUE(s.view.BlinkRunning());
    s.Feed("\x1b[2;1H\x1b[2K");
    start = GetTickCount();
    while (GetTickCount() - start < 1500 && s.view.BlinkRunning()) {
        Sleep(20);
        Pump();
    }
    EXPECT_FALSE(s.view.BlinkRunning());
}

TEST(TerminalView, ScrollBarsOverALongHistory) {
    Session s;
    for (int i = 0; i < 30000; i++) s.term.SaveRowToHistory(0);
    s.Settle();
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(s.view.Handle(), SB_VERT, &info));
    EXPECT_EQ(info.nMin, -20479);
    EXPECT_EQ(info.nMax, 24);
    EXPECT_EQ(info.nPage, 25u);
    EXPECT_EQ(info.nPos, 0);
    ASSERT_TRUE(GetScrollInfo(s.view.Handle(), SB_HORZ, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 79);
    EXPECT_EQ(info.nPage, 80u);

    HWND w = s.view.Handle();
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, WORD(short(-20479))), 0);
    EXPECT_EQ(s.term.firstVisibleRow, -20479);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    EXPECT_EQ(s.term.firstVisibleRow, -20480);  // beyond what the bar shows
    for (int i = 0; i < 1000 && s.term.firstVisibleRow > -30000; i++)
        SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    EXPECT_EQ(s.term.firstVisibleRow, -30000);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    EXPECT_EQ(s.term.firstVisibleRow, -30000);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(s.term.firstVisibleRow, 0);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(s.term.firstVisibleRow, -30000);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(s.term.firstVisibleRow, -30000);
    // Output while the history is shown: the cursor is off the view, so the
    // view jumps just far enough to show it: row 0 becomes the last row shown.
    s.Feed("x");
    EXPECT_EQ(s.term.firstVisibleRow, -24);
}

TEST(TerminalView, StreamingOutputIsPaintedInBatches) {
    Session s(80, 25);
    s.view.paints = 0;
    // 2000 lines in 40 pieces, the messages handled after each piece as a
    // session's receive loop does: paints keep their pace (one per paint
    // interval at the most), not one a piece. On a loaded machine the loop
    // takes longer and may earn more turns, so the bound follows the clock.
    DWORD started = GetTickCount();
    for (int piece = 0; piece < 40; piece++) {
        std::string text;
        for (int line = 0; line < 50; line++) text += "line " + std::to_string(piece * 50 + line) + "\r\n";
        s.term.Write(text.data(), int(text.size()));
        Pump();
    }
    s.Feed("last");
    DWORD elapsed = GetTickCount() - started;
    EXPECT_LE(s.view.paints, 8 + int(elapsed / WinTerminalView::PaintInterval)) << elapsed << " ms";
    EXPECT_GE(s.view.paints, 1);
    // What shows is the end of the output, and the bars know the history.
    EXPECT_TRUE(Has(s.CellColours(0, 24), RGB(192, 192, 192)));
    EXPECT_TRUE(Has(s.CellColours(5, 23), RGB(192, 192, 192)));   // "line 1999": its digits
    EXPECT_FALSE(Has(s.CellColours(9, 23), RGB(192, 192, 192)));  // and nothing after them
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(s.view.Handle(), SB_VERT, &info));
    EXPECT_EQ(info.nMin, -s.term.HistoryLength());
    EXPECT_EQ(s.term.HistoryLength(), 2000 - 24);
}

TEST(TerminalView, HistoryRowsArePaintedWhenScrolledBack) {
    Session s(80, 5);
    s.Feed("\x1b[32mgreen line\x1b[0m\r\n2\r\n3\r\n4\r\n5\r\n6");
    ASSERT_EQ(s.term.HistoryLength(), 1);
    SendMessageA(s.view.Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    ASSERT_EQ(s.term.firstVisibleRow, -1);
    s.Settle();
    EXPECT_TRUE(Has(s.CellColours(0, -1), RGB(0, 128, 0)));
    // Output with the cursor still in view keeps the view where it is.
    s.Feed("\x1b[2;1Hx");
    EXPECT_EQ(s.term.firstVisibleRow, -1);

    // A drag above the window scrolls into the history and selects there.
    SendMessageA(s.view.Handle(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    ASSERT_EQ(s.term.firstVisibleRow, 0);
    int ch = s.term.cellHeight;
    s.Mouse(WM_LBUTTONDOWN, 3 * s.term.cellWidth, ch / 2);  // row 0: "2"
    s.Mouse(WM_MOUSEMOVE, 0, -3);
    EXPECT_EQ(s.term.firstVisibleRow, -1);
    EXPECT_EQ(s.term.endRow, -1);
    s.Mouse(WM_LBUTTONUP, 0, -3);
    EXPECT_EQ(std::string(s.term.GetSelectionText()), "green line\r\n2");
}

TEST(TerminalView, FontChangeKeepsTheGrid) {
    Session s(80, 25, false, "-12 Terminal");
    int w1 = s.term.cellWidth, h1 = s.term.cellHeight;
    RECT client;
    GetClientRect(s.view.Handle(), &client);
    s.view.SetFont("-20 Terminal");
    int w2 = s.term.cellWidth, h2 = s.term.cellHeight;
    printf("cells %dx%d -> %dx%d\n", w1, h1, w2, h2);
    EXPECT_GT(w2, w1);
    EXPECT_GT(h2, h1);
    EXPECT_EQ(s.term.width, 80);
    EXPECT_EQ(s.term.height, 25);
    EXPECT_EQ(s.term.visibleColumns, client.right / w2);
    EXPECT_EQ(s.term.visibleRows, client.bottom / h2);
    EXPECT_LT(s.term.visibleRows, 25);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(s.view.Handle(), SB_VERT, &info));
    EXPECT_EQ(info.nPage, UINT(s.term.visibleRows));
    // The caret follows the new cell size.
    SetFocus(s.view.Handle());
    EXPECT_TRUE(s.term.caretCreated);
}

TEST(TerminalView, CaretOnlyWhileFocused) {
    Session s;
    s.Feed("abc");
    SetFocus(s.view.Handle());
    EXPECT_TRUE(s.term.caretCreated);
    EXPECT_TRUE(s.term.caretShown);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 3 * s.term.cellWidth);
    EXPECT_EQ(p.y, 0);
    SetFocus(s.host.Handle());
    EXPECT_FALSE(s.term.caretCreated);
    EXPECT_FALSE(s.term.caretShown);
}

// The focus coming back leaves the view where the user scrolled it: the
// caret is placed again (hidden while the cursor is off the view), but the
// view does not jump to the cursor, so that a click into the history (which
// takes the focus first) selects what was clicked.
TEST(TerminalView, FocusBackKeepsAViewScrolledIntoTheHistory) {
    Session s;
    for (int i = 0; i < 100; i++) s.term.SaveRowToHistory(0);
    s.Feed("prompt$ ");
    HWND w = s.view.Handle();
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    ASSERT_EQ(-50, s.term.firstVisibleRow);
    SetFocus(s.host.Handle());
    SetFocus(w);
    Pump();
    EXPECT_EQ(-50, s.term.firstVisibleRow);
    EXPECT_TRUE(s.term.caretCreated);
    EXPECT_FALSE(s.term.caretShown);  // the cursor's row 0 is below the view

    // A click on the view's third row, with the focus elsewhere: the focus
    // comes with the click and the selection starts at history row -48.
    SetFocus(s.host.Handle());
    int y = 2 * s.term.cellHeight + 1;
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, y));
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(1, y));
    EXPECT_EQ(w, GetFocus());
    EXPECT_EQ(-50, s.term.firstVisibleRow);
    EXPECT_EQ(-48, s.term.anchorRow);
}

// Both bars stay on the window when nothing can scroll (shown disabled), so
// the client area, and with it the grid shown, does not change size as the
// history grows or the window is widened.
TEST(TerminalView, BarsStayVisibleWhenNothingScrolls) {
    Session s;
    s.FitHost(40);  // wider than 80 columns
    s.Settle();
    HWND w = s.view.Handle();
    EXPECT_EQ(80, s.term.visibleColumns);
    EXPECT_EQ(0, s.term.HistoryLength());
    LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    for (LONG bar : {LONG(OBJID_HSCROLL), LONG(OBJID_VSCROLL)}) {
        SCROLLBARINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetScrollBarInfo(w, bar, &info)) << bar;
        EXPECT_FALSE(info.rgstate[0] & STATE_SYSTEM_INVISIBLE) << bar;
        EXPECT_TRUE(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) << bar;
    }
}

TEST(TerminalView, MouseSelectionInvertsAndNotifies) {
    Session s;
    s.Feed("first line\r\nsecond line\r\nthird line");
    int notices = s.host.selectionNotices;
    int cw = s.term.cellWidth, ch = s.term.cellHeight;
    // Press at the boundary before column 5 of row 2, drag up to column 3 of row 1.
    s.Mouse(WM_LBUTTONDOWN, 5 * cw, 2 * ch + 2);
    s.Mouse(WM_MOUSEMOVE, 3 * cw + cw / 2 - 1, 1 * ch + 2);  // left half: still column 3
    s.Mouse(WM_LBUTTONUP, 3 * cw + 1, 1 * ch + 2);
    Pump();
    EXPECT_EQ(s.term.anchorColumn, 5);
    EXPECT_EQ(s.term.anchorRow, 2);
    EXPECT_EQ(s.term.endColumn, 3);
    EXPECT_EQ(s.term.endRow, 1);
    EXPECT_EQ(s.term.selectionDirection, -1);
    EXPECT_FALSE(s.term.tracking);
    EXPECT_GT(s.host.selectionNotices, notices);
    s.Settle();
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    POINT p;
    p = s.CellMiddle(40, 1);  // row 1 from column 3 to the end: inverted
    EXPECT_EQ(s.Pixel(p.x, p.y), white);
    p = s.CellMiddle(2, 1);
    EXPECT_EQ(s.Pixel(p.x, p.y), black);
    p = s.CellMiddle(40, 2);  // row 2 up to column 5 only
    EXPECT_EQ(s.Pixel(p.x, p.y), black);
    EXPECT_TRUE(Has(s.CellColours(0, 2), white));  // "t" of third, inverted
    EXPECT_EQ(std::string(s.term.GetSelectionText()), "ond line\r\nthird");

    // A drag to the right edge takes a full row's last character.
    s.Feed("\x1b[5;1H" + std::string(80, 'z'));
    s.Mouse(WM_LBUTTONDOWN, 0, 4 * ch + 2);
    s.Mouse(WM_MOUSEMOVE, 80 * cw - 1, 4 * ch + 2);
    s.Mouse(WM_LBUTTONUP, 80 * cw - 1, 4 * ch + 2);
    EXPECT_EQ(std::string(s.term.GetSelectionText()), std::string(80, 'z'));
}

TEST(TerminalView, DoubleClickSelectsTheWordAndCopyGivesOemText) {
    Session s;
    s.Feed("vi ~/src/main.c:12 caf\x82");  // 0x82 is e-acute in code page 437
    int cw = s.term.cellWidth, ch = s.term.cellHeight;
    auto doubleClick = [&](int x, int y) {
        s.Mouse(WM_LBUTTONDOWN, x, y);
        s.Mouse(WM_LBUTTONUP, x, y);
        s.Mouse(WM_LBUTTONDBLCLK, x, y);
        s.Mouse(WM_LBUTTONUP, x, y);
    };
    doubleClick(8 * cw + 1, ch / 2);  // on the "m"
    EXPECT_EQ(std::string(s.term.GetSelectionText()), "~/src/main.c");
    doubleClick(15 * cw - 1, ch / 2);  // right half of the "c" before ":"
    EXPECT_EQ(std::string(s.term.GetSelectionText()), "~/src/main.c");
    ASSERT_TRUE(s.view.CopySelection());
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), "~/src/main.c");

    doubleClick(20 * cw + 1, ch / 2);  // the OEM letter counts as a letter
    EXPECT_EQ(std::string(s.term.GetSelectionText()), "caf\x82");
    ASSERT_TRUE(s.view.CopySelection());
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), "caf\x82");
    EXPECT_EQ(ClipboardText(CF_TEXT), "caf\xE9");  // the system's own conversion to ANSI

    doubleClick(2 * cw + 1, ch / 2);  // a space: nothing
    EXPECT_EQ(s.term.selectionDirection, 0);
    EXPECT_FALSE(s.view.CopySelection());

    s.view.SelectAll();
    ASSERT_TRUE(s.view.CopySelection());
    std::string all = ClipboardText(CF_OEMTEXT);
    EXPECT_EQ(all.substr(0, 23), "vi ~/src/main.c:12 caf\x82");
    EXPECT_EQ(all.size(), 23u + 24 * 2);  // 24 empty rows after CR LF each
}

TEST(TerminalView, KeysReachTheTerminalBeforeTranslation) {
    Session s;
    SetFocus(s.view.Handle());
    Pump();
    s.sent.text.clear();
    // F1 is the terminal's key (ESC [ M in the ANSI emulation); "A" is not
    // and comes through as the character.
    PostMessageA(s.view.Handle(), WM_KEYDOWN, VK_F1, 1 | (MapVirtualKeyA(VK_F1, 0) << 16));
    PostMessageA(s.view.Handle(), WM_KEYDOWN, 'A', 1 | (MapVirtualKeyA('A', 0) << 16));
    Pump();
    EXPECT_EQ(s.sent.text, "\x1b[Ma");
}

TEST(TerminalView, HistoryMenuShowsAmpersandsAndSendsTheChoice) {
    Session s;
    s.view.ShowHistoryMenu();  // an empty history shows nothing
    EXPECT_TRUE(s.view.menuTexts.empty());
    for (const char* line : {"make && make install\r", "ls -l\r"})
        for (const char* c = line; *c; c++) s.term.OnChar(*c, 1);
    ASSERT_EQ(s.term.CommandHistory().Count(), 2);
    s.sent.text.clear();
    s.view.downPresses = 2;  // the second entry
    s.view.picture = "terminal_history_menu";
    s.view.ShowHistoryMenu();
    Pump();
    ASSERT_EQ(s.view.menuTexts.size(), 2u);
    EXPECT_EQ(s.view.menuTexts[0], "ls -l");
    EXPECT_EQ(s.view.menuTexts[1], "make &&&& make install");  // shows "make && make install"
    EXPECT_EQ(s.view.pictureCheck, "");
    EXPECT_EQ(s.view.menuIds[0], 1000u);
    EXPECT_EQ(s.view.menuIds[1], 1001u);
    POINT corner = {0, 0};
    ClientToScreen(s.view.Handle(), &corner);
    EXPECT_EQ(s.view.menuRect.left, corner.x);
    EXPECT_EQ(s.view.menuRect.top, corner.y);
    EXPECT_EQ(s.sent.text, "make && make install\r\n");
}

TEST(TerminalView, HistoryMenuHoldsTwentyEntries) {
    Session s;
    for (int i = 0; i < 25; i++) {
        std::string line = "echo " + std::to_string(i) + "\r";
        for (char c : line) s.term.OnChar(c, 1);
    }
    s.view.downPresses = 0;
    s.view.ShowHistoryMenu();
    Pump();
    ASSERT_EQ(s.view.menuTexts.size(), 20u);
    EXPECT_EQ(s.view.menuTexts[0], "echo 24");
    EXPECT_EQ(s.view.menuTexts[19], "echo 5");
    EXPECT_EQ(s.view.menuIds[19], 1019u);
}

// Drives the history dialog from a thread timer inside its modal loop.
struct DialogDriver {
    static DialogDriver* current;
    std::vector<std::string> items;
    bool dropped = false;
    bool found = false;
    const char* typed = nullptr;  // text to leave in the box, null to cancel
    const char* picture = nullptr;  // screenshot name, if one is wanted
    std::string pictureCheck = "not taken";
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        DialogDriver* d = current;
        HWND dialog = FindOwnWindow("#32770", "Command History");
        if (!dialog || d->found) return;
        d->found = true;
        KillTimer(nullptr, id);
        HWND combo = GetDlgItem(dialog, IDC_HISTORY_TEXT);
        int n = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; i++) {
            char text[300] = "";
            SendMessageA(combo, CB_GETLBTEXT, i, LPARAM(text));
            d->items.push_back(text);
        }
        d->dropped = SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
        if (d->picture) {
            d->pictureCheck = SaveScreenshot(dialog, d->picture) ? CheckScreenshot(d->picture, dialog) : "not saved";
        }
        if (d->typed) {
            SetWindowTextA(combo, d->typed);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        } else {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }
};
DialogDriver* DialogDriver::current = nullptr;

TEST(TerminalView, HistoryDialogByAltDownAndAltUp) {
    Session s;
    SetFocus(s.view.Handle());
    // With no history there is no dialog (a driver stands by to close one).
    DialogDriver none;
    DialogDriver::current = &none;
    UINT_PTR standby = SetTimer(nullptr, 0, 50, &DialogDriver::Tick);
    EXPECT_STREQ(s.view.ShowHistoryDialog(true), "");
    PostMessageA(s.view.Handle(), WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
    Pump();
    KillTimer(nullptr, standby);
    EXPECT_FALSE(none.found);

    for (const char* line : {"cat notes\r", "ls -la /tmp\r"})
        for (const char* c = line; *c; c++) s.term.OnChar(*c, 1);
    s.sent.text.clear();

    DialogDriver edit;
    edit.typed = "ls  -la   /tmp/x";  // edited; white space is compressed
    DialogDriver::current = &edit;
    SetTimer(nullptr, 0, 50, &DialogDriver::Tick);
    // Alt+Down through the message loop: the list drops at once.
    PostMessageA(s.view.Handle(), WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
    Pump();
    ASSERT_TRUE(edit.found);
    EXPECT_TRUE(edit.dropped);
    ASSERT_EQ(edit.items.size(), 2u);
    EXPECT_EQ(edit.items[0], "ls -la /tmp");
    EXPECT_EQ(edit.items[1], "cat notes");
    EXPECT_EQ(s.sent.text, "ls -la /tmp/x\r\n");

    s.sent.text.clear();
    DialogDriver cancel;
    cancel.picture = "terminal_history_dialog";
    DialogDriver::current = &cancel;
    SetTimer(nullptr, 0, 50, &DialogDriver::Tick);
    PostMessageA(s.view.Handle(), WM_SYSKEYDOWN, VK_UP, 1 | (1 << 29));
    Pump();
    ASSERT_TRUE(cancel.found);
    EXPECT_FALSE(cancel.dropped);  // Alt+Up leaves the list closed
    EXPECT_EQ(cancel.pictureCheck, "");
    EXPECT_EQ(s.sent.text, "");
    DialogDriver::current = nullptr;
}

// Presses OK in the font dialog once it shows.
void CALLBACK AcceptFontDialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindOwnWindow("#32770", "Font");
    if (!dialog) return;
    KillTimer(nullptr, id);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

TEST(TerminalView, TerminalFontOptionAndTheFontDialog) {
    DeleteOption("Fonts", "Terminal Font");  // a choice stored by an earlier run
    FontObject& font = TerminalFont();
    EXPECT_STREQ(font.SettingsName(), "Terminal Font");
    EXPECT_EQ(font.LogFont().lfHeight, -16);  // 12 points at 96 pixels an inch
    EXPECT_STREQ(font.LogFont().lfFaceName, "Terminal");
    Session s(80, 25, false, font.Description());
    int width = s.term.cellWidth, height = s.term.cellHeight;
    SetTimer(nullptr, 0, 50, &AcceptFontDialog);
    ASSERT_TRUE(s.view.ChooseTerminalFont(s.host.Handle()));
    // The choice is stored and the view uses it.
    EXPECT_STREQ(GetOption("Fonts", "Terminal Font", ""), font.Description());
    EXPECT_STREQ(font.LogFont().lfFaceName, "Terminal");
    EXPECT_EQ(s.term.cellWidth, width);
    EXPECT_EQ(s.term.cellHeight, height);
    DeleteOption("Fonts", "Terminal Font");
}

// Cells with a visible character carry ink (more than one colour); blank
// cells are flat. rows: the text the cells should show.
void ExpectInkWhereText(Session& s, const std::vector<std::string>& rows, const char* name) {
    int mismatches = 0;
    std::vector<unsigned> shot = s.Capture(true);
    std::vector<unsigned> colours(shot);
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 1) << name << ": one colour";
    for (int row = 0; row < int(rows.size()); row++)
        for (int column = 0; column < s.term.width; column++) {
            char c = column < int(rows[row].size()) ? rows[row][column] : ' ';
            bool ink = s.CellColours(column, row, &shot).size() > 1;
            if (ink != (c != ' ') && mismatches++ < 5)
                ADD_FAILURE() << name << ": cell " << column << "," << row << " '" << c << "' ink " << ink;
        }
    EXPECT_EQ(mismatches, 0) << name;
}

std::vector<std::string> TmuxLines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (lines.size() < count) {
        size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

TEST(TerminalView, ScreenshotsOfRecordedPrograms) {
    for (bool vt100 : {true, false})
        for (const char* name : {"top", "vim", "less"}) {
            std::string shot = std::string("terminal_") + name + (vt100 ? "_vt100" : "_ansi");
            SCOPED_TRACE(shot);
            std::string bytes = ReadFile(DataPath(std::string(name) + ".rec"));
            ASSERT_FALSE(bytes.empty());
            Session s(80, 24, vt100);
            s.Feed(bytes);
            std::vector<std::string> expected;
            if (vt100 || std::string(name) != "top") {
                // What tmux showed for the same bytes.
                expected = TmuxLines(ReadFile(DataPath(std::string(name) + ".tmux.txt")), 24);
            } else {
                // The ANSI emulation scrolls top's full rows (see the
                // recordings test): the screen model is the reference.
                for (int row = 0; row < 24; row++)
                    expected.push_back(std::string(reinterpret_cast<const char*>(s.term.CharRow(row)), 80));
            }
            // The picture as the screen shows it: more than one colour, ink
            // exactly where there is text; then saved.
            ExpectInkWhereText(s, expected, shot.c_str());
            ASSERT_TRUE(SaveScreenshot(s.host.Handle(), shot.c_str()));
            EXPECT_EQ(CheckScreenshot(shot.c_str(), s.host.Handle()), "");
            RECT r;
            GetWindowRect(s.host.Handle(), &r);
            EXPECT_GT(r.right - r.left, 80 * s.term.cellWidth);
            EXPECT_GT(r.bottom - r.top, 24 * s.term.cellHeight);
        }
}

}  // namespace
