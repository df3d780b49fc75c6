// Pens, brushes, fonts and bitmaps with their masks.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <string.h>
#include "lib/win/bitmap_object.h"
#include "lib/win/font_object.h"
#include "lib/win/gdi_object.h"
#include "lib/win/win_framework.h"
#include "lib/settings/settings.h"
#include <string>

namespace {

// Reads the colour back from the pen itself. The record starts as zeros, so a handle that
// GetObject can't read comes out as black.
COLORREF PenColor(HPEN pen) {
    LOGPEN p = {};
    GetObjectA(pen, sizeof p, &p);
    return p.lopnColor;
}

COLORREF BrushColor(HBRUSH brush) {
    LOGBRUSH b = {};
    GetObjectA(brush, sizeof b, &b);
    return b.lbColor;
}

TEST(GDIObject, SharedPensAndBrushesUseTheSystemColours) {
    // The expected colours are asked from the system at run time, so the test holds under any
    // colour scheme.
    EXPECT_EQ(BrushColor(FaceBrush.Handle()), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(BrushColor(ActiveCaptionBrush.Handle()), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(BrushColor(InactiveCaptionBrush.Handle()), GetSysColor(COLOR_INACTIVECAPTION));
    EXPECT_EQ(PenColor(HighlightPen.Handle()), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(PenColor(ShadowPen.Handle()), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(PenColor(FramePen.Handle()), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(PenColor(FacePen.Handle()), GetSysColor(COLOR_BTNFACE));
    // The FromRGB tag tells the constructor that the number is a colour. Without it the number is
    // an index of a system colour, as in the next test.
    PenObject red(PenObject::FromRGB, RGB(255, 0, 0));
    BrushObject blue(BrushObject::FromRGB, RGB(0, 0, 255));
    EXPECT_EQ(PenColor(red.Handle()), RGB(255, 0, 0));
    EXPECT_EQ(BrushColor(blue.Handle()), RGB(0, 0, 255));
    LOGPEN p;
    GetObjectA(red.Handle(), sizeof p, &p);
    EXPECT_EQ(p.lopnStyle, (UINT)PS_SOLID);
    EXPECT_EQ(p.lopnWidth.x, 1);
}

TEST(GDIObject, EveryLiveObjectIsListedNewestFirst) {
    PenObject a(COLOR_WINDOW);
    BrushObject b(COLOR_WINDOW);
    // The order follows construction: b was made last and stands first, with a right behind it.
    // Another GDI object constructed between these lines would break both checks.
    EXPECT_EQ(GDIObject::First(), static_cast<GDIObject*>(&b));
    EXPECT_EQ(b.SClassList<GDIObject>::next, static_cast<GDIObject*>(&a));
    bool foundDefault = false;
    // Walks the list to its null end. The default font was made outside this test, so finding it
    // shows that the list spans the whole program.
    for (GDIObject* g = GDIObject::First(); g; g = g->SClassList<GDIObject>::next)
        foundDefault |= g == static_cast<GDIObject*>(&DefaultFont);
    EXPECT_TRUE(foundDefault);
}

// With nothing stored, the default font is the system's message font (Wine's
// Tahoma, Segoe UI on current Windows) at its size.
TEST(FontObject, TheDefaultFontIsTheSystemsMessageFont) {
    NONCLIENTMETRICSW system = {};
    // Windows reads the size of the record from this field, so it must be set before the call.
    system.cbSize = sizeof system;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0));
    // One UTF-16 unit takes at most three bytes in UTF-8, so the whole face name fits with its
    // terminating null, which the length -1 includes in the conversion.
    char face[LF_FACESIZE * 3] = "";
    WideCharToMultiByte(CP_UTF8, 0, system.lfMessageFont.lfFaceName, -1, face, sizeof face, nullptr, nullptr);
    ASSERT_STRNE(face, "MS Sans Serif");
    const LOGFONTA& f = DefaultFont.LogFont();
    EXPECT_STREQ(f.lfFaceName, face);
    // In whole points: within a pixel of the system's height (Wine's is
    // 8.25 points).
    EXPECT_LE(abs(f.lfHeight - system.lfMessageFont.lfHeight), 1) << f.lfHeight;
    EXPECT_EQ(f.lfOutPrecision, OUT_RASTER_PRECIS);
    EXPECT_EQ(f.lfQuality, PROOF_QUALITY);
    EXPECT_NE(DefaultFont.Handle(), nullptr);
    EXPECT_GT(DefaultFont.Metrics().tmHeight, 0);
    EXPECT_GT(DefaultFont.Metrics().tmAveCharWidth, 0);
    EXPECT_STREQ(DefaultFont.Description(), MessageFontDescription());
    // The description names the same font again.
    LOGFONTA again;
    // Parsing the font's own description must lead back to the same height, or a font saved and
    // read again would change its size.
    LogFontFromDescription(DefaultFont.Description(), again);
    EXPECT_EQ(again.lfHeight, f.lfHeight);
}

TEST(FontObject, ANewDescriptionMakesANewFont) {
    FontObject font("Test Font", "-10BI Arial");
    // A size of -10 means 10 points: at 96 dpi 10 * 96 / 72 = 13.33, so 13 pixels. The minus sign
    // stays, which in a LOGFONT means the height of the characters without the internal leading.
    EXPECT_EQ(font.LogFont().lfHeight, -13);
    EXPECT_EQ(font.LogFont().lfWeight, FW_BOLD);
    EXPECT_EQ(font.LogFont().lfItalic, 1);
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    font.Measure(dc);
    int small = font.Metrics().tmHeight;
    EXPECT_GT(small, 0);
    font.SetDescription("-24 Arial");
    // The description is given back in its full form, with "(1)" before the face, not as it was
    // passed in.
    EXPECT_STREQ(font.Description(), "-24 (1)Arial");
    // Measured again because the first measurement belonged to the 10 point font.
    font.Measure(dc);
    EXPECT_GT(font.Metrics().tmHeight, small);
    DeleteDC(dc);
}

// A font name of the section "Fonts" that only this test program uses.
struct StoredFont : testing::Test {
    // The process id keeps test programs that run at the same time from sharing an entry. TearDown
    // removes the entry, so each test starts with nothing stored.
    std::string name = "ZvTest Font " + std::to_string(GetCurrentProcessId());
    void TearDown() override { DeleteOption("Fonts", name.c_str()); }
};

TEST_F(StoredFont, ReadsItsDescriptionFromTheSettingsAndSavesItBack) {
    {
        // The block ends this font before the option is written; the second font reads the stored
        // text when it is constructed. Here 8 points are 10.67 pixels at 96 dpi, rounded to 11.
        FontObject font(name.c_str(), "-8 MS Sans Serif");
        EXPECT_EQ(font.LogFont().lfHeight, -11);  // nothing stored: the default
        // The fallback "none" comes back only if there is no entry, so it proves that constructing
        // a font stores nothing.
        EXPECT_STREQ(GetOption("Fonts", name.c_str(), "none").Text(), "none");  // and nothing written
    }
    SetOption("Fonts", name.c_str(), "-12B Arial");
    FontObject font(name.c_str(), "-8 MS Sans Serif");
    // The stored description wins over the default passed in: 12 points are exactly 16 pixels at
    // 96 dpi, not the 11 of the default.
    EXPECT_EQ(font.LogFont().lfHeight, -16);
    EXPECT_EQ(font.LogFont().lfWeight, FW_BOLD);
    EXPECT_STREQ(font.LogFont().lfFaceName, "Arial");
    font.SetDescription("-9I Tahoma");  // I without B belongs to the face
    font.Save();
    EXPECT_STREQ(GetOption("Fonts", name.c_str(), "").Text(), "-9 (1)I Tahoma");
}

// Answers the font dialog from inside its own modal loop.
UINT fontDialogButton;
bool fontDialogSeen;
BOOL CALLBACK PressFontDialog(HWND window, LPARAM) {
    char cls[16];
    GetClassNameA(window, cls, sizeof cls);
    // "#32770" is the window class of Windows dialogs. A dialog not yet visible is passed over and
    // tried again at the next tick.
    if (strcmp(cls, "#32770") == 0 && IsWindowVisible(window)) {
        fontDialogSeen = true;
        // Posts what a click on the button would send. The dialog's own loop handles it after this
        // callback and the timer procedure have returned. FALSE then stops the enumeration.
        PostMessageA(window, WM_COMMAND, fontDialogButton, 0);
        return FALSE;
    }
    return TRUE;
}
// Runs every 50 ms while Choose is blocked, because the modal loop of the dialog dispatches timer
// messages too. It stops itself after the first dialog found, so the button is pressed once.
void CALLBACK FontDialogTimer(HWND, UINT, UINT_PTR id, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &PressFontDialog, 0);
    if (fontDialogSeen) KillTimer(nullptr, id);
}

TEST_F(StoredFont, ChooseRunsTheFontDialog) {
    FontObject font(name.c_str(), "-10 Arial");
    LOGFONTA before = font.LogFont();
    fontDialogSeen = false;
    fontDialogButton = IDCANCEL;
    // Without a window, SetTimer ignores the id passed in and returns a new one, which is needed
    // to stop the timer.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &FontDialogTimer);
    EXPECT_FALSE(font.Choose(nullptr, CF_SCREENFONTS));
    // Ends the timer if no dialog was ever seen; otherwise it has stopped itself already.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(fontDialogSeen);
    // LogFont gives a reference, so the earlier state was copied. Cancel must leave every byte of
    // it as it was.
    EXPECT_EQ(memcmp(&before, &font.LogFont(), sizeof before), 0);
    EXPECT_STREQ(GetOption("Fonts", name.c_str(), "none").Text(), "none");

    // Must be cleared before the second run: if it were still true, the first tick would stop the
    // timer even with no dialog on the screen, and Choose would wait for an answer that never
    // comes.
    fontDialogSeen = false;
    fontDialogButton = IDOK;
    timer = SetTimer(nullptr, 0, 50, &FontDialogTimer);
    EXPECT_TRUE(font.Choose(nullptr, CF_SCREENFONTS));
    KillTimer(nullptr, timer);
    EXPECT_TRUE(fontDialogSeen);
    EXPECT_NE(font.Handle(), nullptr);
    EXPECT_GT(font.Metrics().tmHeight, 0);  // measured at once
    // OK stores the new description by itself; the test never calls Save.
    EXPECT_STREQ(GetOption("Fonts", name.c_str(), "").Text(), font.Description());
}

// A 24-bit memory canvas compatible with the screen.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    // The bitmap is made from the screen's DC, not from the new memory DC: that one starts with a
    // monochrome bitmap, and a bitmap compatible with it would have no colours.
    Canvas(int w, int h, COLORREF fill) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r = {0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        // A bitmap can't be deleted while it is selected into a DC, so the old one goes back in
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Keeps the three colour bytes only. A point outside the canvas makes GetPixel fail with all
    // bits set, which reads as White here.
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y) & 0xffffff; }
};

// Key marks the transparent pixels of the test image. Back is none of the other colours, so a
// pixel that still has it was not drawn on.
const COLORREF Key = RGB(128, 0, 128), Red = RGB(255, 0, 0), Black = RGB(0, 0, 0), Navy = RGB(0, 0, 128),
               Grey = RGB(128, 128, 128), Green = RGB(0, 255, 0), White = RGB(255, 255, 255),
               Blue = RGB(0, 0, 255), Back = RGB(10, 200, 30);

// keyed.bmp (see make_test_bitmaps.py): key, red, key, black / navy, grey, green, white.
TEST(BitmapObject, DrawTransparentLeavesKeyColourPixels) {
    BitmapObject bitmap("KEYED_BMP");
    SIZE size = bitmap.Size();
    EXPECT_EQ(size.cx, 4);
    EXPECT_EQ(size.cy, 2);
    Canvas before(6, 4, Back);
    bitmap.DrawTransparent(before.dc, 1, 1, 4, 2, 0, 0);  // no masks yet: nothing
    EXPECT_EQ(before.At(2, 1), Back);

    HDC screen = GetDC(nullptr);
    // Builds the two masks that both ways of drawing need; until then they draw nothing.
    bitmap.Measure(screen);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap.TransparencyMask(), nullptr);
    ASSERT_NE(bitmap.DarkMask(), nullptr);
    Canvas c(6, 4, Back);
    // The arguments are the target position and size, then the source position. The image lands at
    // (1, 1), which leaves a border to check for stray pixels.
    bitmap.DrawTransparent(c.dc, 1, 1, 4, 2, 0, 0);
    COLORREF expected[2][4] = {{Back, Red, Back, Black}, {Navy, Grey, Green, White}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(c.At(1 + x, 1 + y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(c.At(0, 0), Back);  // nothing outside
    EXPECT_EQ(c.At(5, 3), Back);
    // Black text on white is what a new DC starts with. Drawing through masks depends on these two
    // colours, so a change left behind would tint the caller's later output.
    EXPECT_EQ(GetTextColor(c.dc), Black);  // the target's colours come back
    EXPECT_EQ(GetBkColor(c.dc), White);

    // A part of the image: the right half of the top row.
    Canvas part(2, 1, Back);
    // Starts at column 2 of the source, so the two pixels are a key pixel, which keeps the
    // background, and the black one.
    bitmap.DrawTransparent(part.dc, 0, 0, 2, 1, 2, 0);
    EXPECT_EQ(part.At(0, 0), Back);
    EXPECT_EQ(part.At(1, 0), Black);
}

TEST(BitmapObject, AnImageWithoutKeyColourDrawsOpaque) {
    BitmapObject bitmap("PLAIN_BMP");
    HDC screen = GetDC(nullptr);
    bitmap.Measure(screen);
    ReleaseDC(nullptr, screen);
    Canvas c(2, 1, Back);
    // No pixel has the key colour, so both must cover the background.
    bitmap.DrawTransparent(c.dc, 0, 0, 2, 1, 0, 0);
    EXPECT_EQ(c.At(0, 0), Red);
    EXPECT_EQ(c.At(1, 0), Blue);
}

TEST(BitmapObject, DrawDisabledEmbossesTheDarkPixels) {
    BitmapObject bitmap("KEYED_BMP");
    Canvas none(6, 4, Back);
    bitmap.DrawDisabled(none.dc, 0, 0, 4, 2, 0, 0);  // no mask yet: nothing
    EXPECT_EQ(none.At(1, 1), Back);
    HDC screen = GetDC(nullptr);
    bitmap.Measure(screen);
    ReleaseDC(nullptr, screen);
    Canvas c(6, 4, Back);
    bitmap.DrawDisabled(c.dc, 0, 0, 4, 2, 0, 0);
    COLORREF face = GetSysColor(COLOR_BTNFACE), highlight = GetSysColor(COLOR_BTNHIGHLIGHT),
             shadow = GetSysColor(COLOR_BTNSHADOW);
    // Dark: black (3,0), navy (0,1), grey (1,1). Each is the shadow colour in
    // place; the copy one pixel right and down gives the highlight colour
    // under each dark pixel and the face colour under each bright one; the
    // top row and left column keep the background except at dark pixels.
    COLORREF expected[3][5] = {
        {Back, Back, Back, shadow, Back},
        {shadow, shadow, face, face, highlight},
        {Back, highlight, highlight, face, face},
    };
    // One row and one column more than the image, for the shifted copy. Black at (3,0) gives the
    // highlight at (4,1), and red at (1,0) gives the face colour at (2,1). A key pixel counts as
    // bright here: the one at (2,0) gives the face colour at (3,1). Where both fall together, as
    // at (1,1), the shadow wins.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(c.At(x, y), expected[y][x]) << x << "," << y;
}

TEST(BitmapObject, SystemAndMissingBitmaps) {
    // The leading $ makes the number a bitmap of the system; the same digits without it are looked
    // up as a resource name.
    BitmapObject system("$32754");  // OBM_CLOSE
    SIZE size = system.Size();
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    BitmapObject notOurs("32754");  // a resource name of the program: none
    EXPECT_EQ(notOurs.Handle(), nullptr);
    BitmapObject missing("NO_SUCH_BMP");
    size = missing.Size();
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    HDC screen = GetDC(nullptr);
    // A bitmap that wasn't found can still be measured and drawn: it has size 0 by 0, gets no
    // masks, and both ways of drawing leave the canvas alone.
    missing.Measure(screen);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(missing.TransparencyMask(), nullptr);
    Canvas c(4, 4, Back);
    missing.DrawTransparent(c.dc, 0, 0, 4, 4, 0, 0);
    missing.DrawDisabled(c.dc, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(c.At(1, 1), Back);
}

}  // namespace
