// Area windows, drawn areas, buttons and the tooltip on real windows.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "lib/layout/display_areas_win32.h"
#include "lib/layout/info_window_win32.h"
#include "lib/layout/space_area.h"
#include "lib/layout/toolbar_group.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/settings/settings.h"
#include "lib/win/bitmap_object.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_framework.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/test_window_win32.h"

namespace {

// Measured with every other GDI object before the tests run.
BitmapObject ToolsBitmap("LAYOUT_TOOLS");

const char* WindowClassName() { return TestWindowClass("ZvLayoutTest"); }

void Pump() { PumpMessages(); }

// Pumps messages until the thread ends (and a little after).
void PumpUntil(HANDLE thread) {
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_ALLINPUT);
        Pump();
        if (r != WAIT_OBJECT_0 + 1) break;
    }
    Sleep(50);
    Pump();
}

class TestWindow : public ApplicationWindow {
public:
    explicit TestWindow(const char* name = "") : ApplicationWindow(name) {}
    std::vector<int> commands;
    std::vector<std::string> commandTexts;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            commands.push_back(int(wParam));
            commandTexts.push_back(reinterpret_cast<const char*>(lParam));
            return 0;
        }
        return ApplicationWindow::HandleMessage(message, wParam, lParam);
    }
    Rect ClientRect() {
        RECT r;
        GetClientRect(Handle(), &r);
        return Rect{r.left, r.top, r.right, r.bottom};
    }
    Rect WindowRect() {
        RECT r;
        GetWindowRect(Handle(), &r);
        return Rect{r.left, r.top, r.right, r.bottom};
    }
    POINT ScreenPoint(int x, int y) {
        POINT p{x, y};
        ClientToScreen(Handle(), &p);
        return p;
    }
};

// A button that notes whether it looked pressed each time it was painted.
class LoggingButton : public ButtonArea {
public:
    using ButtonArea::ButtonArea;
    std::vector<bool> looks;
    void Paint(AreaDC dc, const Rect& update) override {
        if (looks.empty() || looks.back() != IsPressed()) looks.push_back(IsPressed());
        ButtonArea::Paint(dc, update);
    }
};

template <class T>
T* Owned(T* a) {
    a->ownedByParent = 1;
    return a;
}

COLORREF PixelAt(HWND w, int x, int y) {
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
}

// Saves the given windows in one picture and checks it: the size of the
// area they cover, and more than one colour.
void Screenshot(const char* name, std::vector<HWND> windows) {
    for (int i = 0; i < 5; i++) {
        Sleep(40);
        Pump();
    }
    RECT all;
    GetWindowRect(windows[0], &all);
    for (HWND w : windows) {
        RECT r;
        GetWindowRect(w, &r);
        UnionRect(&all, &all, &r);
    }
    ASSERT_TRUE(SaveScreenshot(windows, name)) << name;
    EXPECT_EQ("", CheckScreenshot(name, all.right - all.left, all.bottom - all.top)) << name;
}

// Mouse input as the user makes it, from another thread while this one
// runs the loop: each step is sent on its own and given time to arrive.
struct MouseStep {
    int x, y;       // screen point
    DWORD buttons;  // MOUSEEVENTF_LEFTDOWN / LEFTUP or 0
};

DWORD WINAPI PlayMouse(void* arg) {
    auto* steps = static_cast<std::vector<MouseStep>*>(arg);
    for (const MouseStep& s : *steps) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = (s.x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
        in.mi.dy = (s.y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | s.buttons;
        SendInput(1, &in, sizeof in);
        Sleep(80);
    }
    return 0;
}

void Play(std::vector<MouseStep> steps) {
    HANDLE t = CreateThread(nullptr, 0, PlayMouse, &steps, 0, nullptr);
    ASSERT_TRUE(t != nullptr);
    PumpUntil(t);
    CloseHandle(t);
}

const ButtonDescriptor toolButtons[] = {
    {101, 0, "", "Square"},
    {102, 1, "Bar", "Bar and text"},
    {0, -1, nullptr, nullptr},
    {103, -1, "Text only", "Only text"},
    {104, 2, "", "Cross"},
    {-1, -1, nullptr, nullptr},
    {105, -1, "never", "never"},
};

// The test window: a toolbar over a label, a lamp and a stretching cell.
struct Layout {
    TestWindow window;
    ToolBarGroup* bar;
    TextArea* label;
    LampArea* lamp;
    SpaceArea* stretch;

    explicit Layout(const char* name) : window(name) {
        bar = Owned(new ToolBarGroup);
        AddToolBarButtons(bar, toolButtons, 7, &ToolsBitmap, 16);
        label = Owned(new TextArea);
        label->SetText("Label text");
        lamp = Owned(new LampArea);
        lamp->SetColor(RGB(0, 200, 0));
        stretch = Owned(new SpaceArea(-30, -30));
        window.horzMargin = window.vertMargin = 4;
        window.columnSpacing = window.rowSpacing = 2;
        window.SetCell(0, 0, bar, 3, 1);
        window.SetCell(0, 1, label);
        window.SetCell(1, 1, lamp);
        window.SetCell(2, 1, stretch);
    }
    ButtonArea* Button(int i) { return static_cast<ButtonArea*>(bar->ChildAt(i)); }
};

TEST(AreaWindowTest, ToolbarLabelsLampAndStretchArePlacedAsMeasured) {
    DeleteOption("Windows", "ZvLayoutA");
    Layout l("ZvLayoutA");
    ASSERT_TRUE(l.window.Create(WindowClassName(), "Layout", WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr));
    ShowWindow(l.window.Handle(), SW_SHOW);
    UpdateWindow(l.window.Handle());
    Pump();

    // The toolbar took five cells: four buttons and a separator; the list
    // ended at -1.
    ASSERT_EQ(l.bar->Count(), 5);
    HDC dc = GetDC(l.window.Handle());
    // Opened at its preferred size, with no stored placement: the window
    // size that holds the table measured for mode 2.
    Extent pref = l.window.WindowSize(SizePreferred);
    EXPECT_EQ(l.window.WindowRect().Width(), pref.width);
    EXPECT_EQ(l.window.WindowRect().Height(), pref.height);

    // Buttons side by side at their measured widths, the separator 4 wide.
    int x = 4;
    for (int i = 0; i < 5; i++) {
        Area* a = l.bar->ChildAt(i);
        Extent e = a->Size(dc, SizeMinimum);
        EXPECT_EQ(a->Bounds().left, x) << i;
        EXPECT_EQ(a->Bounds().Width(), e.width) << i;
        x += e.width;
    }
    EXPECT_EQ(l.bar->ChildAt(2)->Bounds().Width(), 4);
    // Image buttons measure image + 6; text buttons text + 10.
    EXPECT_EQ(l.Button(0)->Size(dc, 0).width, 22);
    EXPECT_EQ(l.Button(0)->Size(dc, 0).height, 21);

    Extent labelSize = l.label->Size(dc, 0);
    ReleaseDC(l.window.Handle(), dc);
    EXPECT_GT(labelSize.width, 20);
    // The label's column holds it; the stretching cell reaches the margin.
    EXPECT_GE(l.label->Bounds().Width(), labelSize.width);
    EXPECT_EQ(l.window.ContentWidth(), l.window.ClientRect().right);
    EXPECT_EQ(l.stretch->Bounds().right, l.window.ContentWidth() - 4);
    EXPECT_EQ(l.stretch->Bounds().bottom, l.window.ContentHeight() - 4);
    EXPECT_EQ(l.lamp->Bounds().left, l.label->Bounds().right + 2);

    // Pixels: the lamp's block in its colour, the square image in black,
    // the key colour showing the button face.
    Rect lb = l.lamp->Bounds();
    int cx = (lb.left + lb.right) / 2, cy = (lb.top + lb.bottom) / 2;
    EXPECT_EQ(PixelAt(l.window.Handle(), cx, cy), RGB(0, 200, 0));
    EXPECT_EQ(PixelAt(l.window.Handle(), cx - 3, cy - 2), RGB(0, 200, 0));
    EXPECT_NE(PixelAt(l.window.Handle(), cx + 4, cy), RGB(0, 200, 0));
    Rect b0 = l.Button(0)->Bounds();
    int imageTop = (b0.top + 2 + b0.bottom - 2 - 15) / 2;
    EXPECT_EQ(PixelAt(l.window.Handle(), b0.left + 3 + 5, imageTop + 5), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(l.window.Handle(), b0.left + 3 + 1, imageTop + 1), GetSysColor(COLOR_BTNFACE));

    // Disabled: the cross loses its red corner (not a dark pixel) and its
    // grey becomes the shadow colour.
    ButtonArea* cross = l.Button(4);
    Rect b4 = cross->Bounds();
    int top4 = (b4.top + 2 + b4.bottom - 2 - 15) / 2;
    EXPECT_EQ(PixelAt(l.window.Handle(), b4.left + 3 + 11, top4 + 11), RGB(255, 0, 0));
    l.window.EnableCommand(104, 0);
    EXPECT_FALSE(cross->IsButtonEnabled());
    UpdateWindow(l.window.Handle());
    EXPECT_EQ(PixelAt(l.window.Handle(), b4.left + 3 + 11, top4 + 11), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(l.window.Handle(), b4.left + 3 + 7, top4 + 3), GetSysColor(COLOR_BTNSHADOW));

    // A tooltip over the text button, for the picture.
    ButtonArea* text = l.Button(3);
    POINT p = l.window.ScreenPoint((text->Bounds().left + text->Bounds().right) / 2, text->Bounds().bottom - 3);
    SetCursorPos(p.x, p.y);
    ProbeTip(p.x, p.y);
    Pump();
    ASSERT_TRUE(TipWindow.Handle() != nullptr);
    EXPECT_STREQ(TipWindow.Text(), "Only text");
    RECT tip;
    GetWindowRect(TipWindow.Handle(), &tip);
    Screenshot("layout_toolbar_tooltip", {l.window.Handle(), TipWindow.Handle()});
    HideTip();
}

TEST(AreaWindowTest, GrowsAndShrinksAtTheEdgeNearerTheScreenBorder) {
    struct Case {
        const char* what;
        int x, y;          // stored window position
        bool keepsRight;   // grows at the left edge
        bool keepsBottom;  // grows at the top edge
    } cases[] = {
        {"near the right and bottom", ScreenWidth - 300, ScreenHeight - 250, true, true},
        {"near the left and top", 20, 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char stored[64];
        snprintf(stored, sizeof stored, "%d %d 200 150", c.x, c.y);
        SetOption("Windows", "ZvLayoutB", stored);
        Layout l("ZvLayoutB");
        l.label->wrapWidth = 300;
        ASSERT_TRUE(l.window.Create(WindowClassName(), "Grow", WS_POPUP | WS_BORDER, 0, nullptr, nullptr));
        ShowWindow(l.window.Handle(), SW_SHOW);
        Pump();
        Rect stored200 = l.window.WindowRect();
        EXPECT_TRUE(stored200 == (Rect{c.x, c.y, c.x + 200, c.y + 150}));
        // The first layout pass fits the stored 200 x 150 to the content,
        // which has no room to stretch (its maximum is its minimum).
        l.label->SetText("Short");
        Pump();
        Rect before = l.window.WindowRect();
        EXPECT_LT(before.Width(), 200);
        EXPECT_LT(before.Height(), 150);
        if (c.keepsRight) EXPECT_EQ(before.right, stored200.right); else EXPECT_EQ(before.left, stored200.left);
        if (c.keepsBottom) EXPECT_EQ(before.bottom, stored200.bottom); else EXPECT_EQ(before.top, stored200.top);

        // A longer label wraps into more lines and widens its column: the
        // layout pass fits the window to its content.
        l.label->SetText("A much longer label that needs more room than the toolbar gives it, and wraps onto "
                         "three lines or more within its wrap width of three hundred pixels");
        Pump();
        Rect grown = l.window.WindowRect();
        EXPECT_GT(grown.Width(), before.Width());
        EXPECT_GT(grown.Height(), before.Height());
        HDC dc = GetDC(l.window.Handle());
        Extent min = l.window.Size(dc, SizeMinimum);
        ReleaseDC(l.window.Handle(), dc);
        EXPECT_TRUE(l.window.ClientRect() == (Rect{0, 0, min.width, min.height}))
            << l.window.ClientRect().right << "x" << l.window.ClientRect().bottom << " for " << min.width << "x"
            << min.height;
        if (c.keepsRight) EXPECT_EQ(grown.right, before.right); else EXPECT_EQ(grown.left, before.left);
        if (c.keepsBottom) EXPECT_EQ(grown.bottom, before.bottom); else EXPECT_EQ(grown.top, before.top);

        l.label->SetText("Short");
        Pump();
        Rect shrunk = l.window.WindowRect();
        EXPECT_TRUE(shrunk == before);
        if (c.keepsRight) EXPECT_EQ(shrunk.right, before.right); else EXPECT_EQ(shrunk.left, before.left);
        if (c.keepsBottom) EXPECT_EQ(shrunk.bottom, before.bottom); else EXPECT_EQ(shrunk.top, before.top);
    }
    DeleteOption("Windows", "ZvLayoutB");
}

TEST(AreaWindowTest, ScrollsWhenSmallerThanItsMinimum) {
    SetOption("Windows", "ZvLayoutC", "");
    TestWindow w("ZvLayoutC");
    SpaceArea* content = Owned(new SpaceArea(300, 200));
    w.SetCell(0, 0, content);
    int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    char stored[64];
    snprintf(stored, sizeof stored, "50 50 %d %d", 200 + sx, 100 + sy);
    SetOption("Windows", "ZvLayoutC", stored);
    ASSERT_TRUE(w.Create(WindowClassName(), "Scroll", WS_POPUP | WS_HSCROLL | WS_VSCROLL, 0, nullptr, nullptr));
    ShowWindow(w.Handle(), SW_SHOW);
    UpdateWindow(w.Handle());
    Pump();
    ASSERT_TRUE(w.ClientRect() == (Rect{0, 0, 200, 100}));
    EXPECT_EQ(w.ContentWidth(), 300);
    EXPECT_EQ(w.ContentHeight(), 200);
    EXPECT_TRUE(content->Bounds() == (Rect{0, 0, 300, 200}));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(w.Handle(), SB_HORZ, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 299);
    EXPECT_EQ(si.nPage, 200u);

    // Vertical requests: a line is 4 pixels, a page one client height, the
    // bottom content - client; never below 0.
    struct Step {
        int request, want;
    } steps[] = {{SB_LINEDOWN, 4}, {SB_PAGEDOWN, 100}, {SB_LINEDOWN, 100}, {SB_TOP, 0},
                 {SB_LINEUP, 0},   {SB_BOTTOM, 100},   {SB_PAGEUP, 0}};
    for (const Step& s : steps) {
        SendMessageA(w.Handle(), WM_VSCROLL, MAKEWPARAM(s.request, 0), 0);
        EXPECT_EQ(w.ScrollY(), s.want) << s.request;
        EXPECT_EQ(content->Bounds().top, -s.want) << s.request;
    }
    si.fMask = SIF_POS;
    GetScrollInfo(w.Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nPos, 0);

    // Horizontal at 100, then the client widened to 250: the content stays
    // 300 wide and moves right by 50, with no full repaint.
    SendMessageA(w.Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 0);
    EXPECT_EQ(w.ScrollX(), 100);
    UpdateWindow(w.Handle());
    SetWindowPos(w.Handle(), nullptr, 0, 0, 250 + sx, 100 + sy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(w.ContentWidth(), 300);
    EXPECT_EQ(w.ScrollX(), 50);
    EXPECT_EQ(content->Bounds().left, -50);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w.Handle(), update, FALSE);
    // The old pixels were scrolled, not repainted: only the strip uncovered
    // on the left and the new one on the right wait for paint.
    EXPECT_TRUE(PtInRegion(update, 10, 10));
    EXPECT_FALSE(PtInRegion(update, 120, 50));
    EXPECT_TRUE(PtInRegion(update, 220, 50));
    DeleteObject(update);

    // Ordinary requests never resize a dimension with a scroll bar.
    Rect before = w.WindowRect();
    content->SetSpace(500, 400);
    content->RequestLayout(LayoutPlace);
    Pump();
    EXPECT_TRUE(w.WindowRect() == before);
    EXPECT_EQ(w.ContentWidth(), 500);
    EXPECT_EQ(w.ContentHeight(), 400);
    DeleteOption("Windows", "ZvLayoutC");
}

TEST(AreaWindowTest, LayoutRequestsCoalesceIntoOnePass) {
    Layout l("");
    ASSERT_TRUE(l.window.Create(WindowClassName(), "Arrange", WS_POPUP, 0, nullptr, nullptr));
    Pump();
    l.label->RequestLayout(LayoutPlace);
    l.lamp->RequestLayout(LayoutPlace);
    l.window.RequestLayout(LayoutPlace);
    MSG m;
    int queued = 0;
    while (PeekMessageA(&m, l.window.Handle(), WM_ARRANGE, WM_ARRANGE, PM_REMOVE)) queued++;
    EXPECT_EQ(queued, 1);
    // With the message gone nothing ran yet; one message runs the pass.
    EXPECT_TRUE(l.window.LayoutPending());
    SendMessageA(l.window.Handle(), WM_ARRANGE, 0, 0);
    EXPECT_FALSE(l.window.LayoutPending());
    EXPECT_FALSE(l.label->LayoutPending());
}

TEST(ButtonAreaTest, ClicksOnlyWhenReleasedInsideAndFollowsThePointer) {
    TestWindow w("");
    ToolBarGroup* bar = Owned(new ToolBarGroup);
    LoggingButton* a = Owned(new LoggingButton(201, "Press me", "tip a"));
    LoggingButton* b = Owned(new LoggingButton(202, "Disabled", "tip b"));
    bar->AddArea(a);
    bar->AddArea(b);
    w.horzMargin = w.vertMargin = 10;
    w.SetCell(0, 0, bar);
    SetOption("Windows", "ZvLayoutD", "100 100 300 80");
    w.name = "ZvLayoutD";
    ASSERT_TRUE(w.Create(WindowClassName(), "Buttons", WS_POPUP, 0, nullptr, nullptr));
    ShowWindow(w.Handle(), SW_SHOW);
    UpdateWindow(w.Handle());
    Pump();
    Rect ra = a->Bounds();
    POINT in = w.ScreenPoint((ra.left + ra.right) / 2, (ra.top + ra.bottom) / 2);
    POINT out = w.ScreenPoint(ra.left + 5, ra.bottom + 5);

    Play({{in.x, in.y, 0}, {in.x, in.y, MOUSEEVENTF_LEFTDOWN}, {in.x, in.y, MOUSEEVENTF_LEFTUP}});
    EXPECT_EQ(w.commands, std::vector<int>({201}));
    ASSERT_EQ(w.commandTexts.size(), 1u);
    EXPECT_EQ(w.commandTexts[0], "Press me");
    EXPECT_FALSE(a->IsPressed());

    // Out and back in toggles the look each time; released outside: no click.
    a->looks.clear();
    Play({{in.x, in.y, MOUSEEVENTF_LEFTDOWN}, {out.x, out.y, 0}, {in.x, in.y, 0}, {out.x, out.y, 0},
          {out.x, out.y, MOUSEEVENTF_LEFTUP}});
    EXPECT_EQ(w.commands.size(), 1u);
    EXPECT_EQ(a->looks, std::vector<bool>({true, false, true, false}));
    EXPECT_EQ(GetCapture(), nullptr);

    // Released inside after a detour: a click.
    Play({{in.x, in.y, MOUSEEVENTF_LEFTDOWN}, {out.x, out.y, 0}, {in.x, in.y, MOUSEEVENTF_LEFTUP}});
    EXPECT_EQ(w.commands, std::vector<int>({201, 201}));

    // A disabled button ignores the press entirely.
    b->Enable(0);
    Rect rb = b->Bounds();
    POINT inb = w.ScreenPoint((rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2);
    b->looks.clear();
    Play({{inb.x, inb.y, 0}, {inb.x, inb.y, MOUSEEVENTF_LEFTDOWN}, {inb.x, inb.y, MOUSEEVENTF_LEFTUP}});
    EXPECT_EQ(w.commands.size(), 2u);
    for (bool pressed : b->looks) EXPECT_FALSE(pressed);
    UpdateWindow(w.Handle());
    Screenshot("layout_buttons_enabled_disabled", {w.Handle()});
    DeleteOption("Windows", "ZvLayoutD");
}

// Samples of the tooltip's state taken while the message loop runs.
struct LoopSample {
    DWORD elapsed;
    bool shown;
};
std::vector<LoopSample> loopSamples;
DWORD loopStart;
HWND loopWindow;

void CALLBACK SampleTip(HWND, UINT, UINT_PTR id, DWORD) {
    DWORD elapsed = GetTickCount() - loopStart;
    loopSamples.push_back({elapsed, TipWindow.Handle() != nullptr && strcmp(TipWindow.Text(), "Loop tip") == 0});
    if (elapsed > 2600) {
        KillTimer(nullptr, id);
        DestroyWindow(loopWindow);  // the last window: the loop ends
    }
}

TEST(TooltipTest, TheMessageLoopShowsTheTipAfterASecondAtRest) {
    TestWindow* w = new TestWindow("");
    w->SetAutoDelete(1);
    ButtonArea* button = Owned(new ButtonArea(401, "Rest here", "Loop tip"));
    w->SetCell(0, 0, button);
    ASSERT_TRUE(w->Create(WindowClassName(), "Loop", WS_POPUP, 0, nullptr, nullptr));
    ShowWindow(w->Handle(), SW_SHOW);
    UpdateWindow(w->Handle());
    Pump();
    HideTip();
    Rect r = button->Bounds();
    POINT p = w->ScreenPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SetCursorPos(p.x, p.y);
    loopWindow = w->Handle();
    loopSamples.clear();
    loopStart = GetTickCount();
    SetTimer(nullptr, 0, 200, SampleTip);
    RunMessageLoop(500);
    ASSERT_FALSE(loopSamples.empty());
    bool shownLate = false;
    for (const LoopSample& s : loopSamples) {
        if (s.elapsed < 900) {
            EXPECT_FALSE(s.shown) << s.elapsed;  // still within the rest
        }
        if (s.elapsed >= 2000 && s.shown) shownLate = true;
    }
    EXPECT_TRUE(shownLate);
    EXPECT_TRUE(TipWindow.Handle() == nullptr);  // went with its owner
}

TEST(TooltipTest, AppearsAfterRestFollowsPointerAndHides) {
    TestWindow w("");
    ToolBarGroup* bar = Owned(new ToolBarGroup);
    ButtonArea* a = Owned(new ButtonArea(301, "First", "Same tip"));
    ButtonArea* b = Owned(new ButtonArea(302, "Second", "Same tip"));
    ButtonArea* c = Owned(new ButtonArea(303, "Third", "Other tip"));
    ButtonArea* d = Owned(new ButtonArea(304, "Fourth", ""));
    bar->AddArea(a);
    bar->AddArea(b);
    bar->AddArea(c);
    bar->AddArea(d);
    w.SetCell(0, 0, bar);
    w.SetCell(0, 1, Owned(new SpaceArea(40, 40)));
    w.name = "ZvLayoutE";
    SetOption("Windows", "ZvLayoutE", "200 300 400 100");
    ASSERT_TRUE(w.Create(WindowClassName(), "Tips", WS_POPUP, 0, nullptr, nullptr));
    ShowWindow(w.Handle(), SW_SHOW);
    UpdateWindow(w.Handle());
    Pump();
    HideTip();
    auto centre = [&](Area* area) {
        Rect r = area->Bounds();
        return w.ScreenPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };

    // Input restarts the rest; timer beats do not.
    MSG m{};
    m.hwnd = w.Handle();
    m.message = WM_MOUSEMOVE;
    m.time = 5000;
    EXPECT_EQ(TipWindow.Translate(m), 0);
    EXPECT_EQ(TipWindow.LastActivity(), 5000u);
    m.message = WM_TIMER;
    m.time = 9000;
    TipWindow.Translate(m);
    m.message = WM_USER + 5;
    TipWindow.Translate(m);
    EXPECT_EQ(TipWindow.LastActivity(), 5000u);

    POINT pa = centre(a);
    SetCursorPos(pa.x, pa.y);
    TipWindow.Tick(6000);  // exactly one second: not yet
    EXPECT_TRUE(TipWindow.Handle() == nullptr);
    TipWindow.Tick(6001);
    ASSERT_TRUE(TipWindow.Handle() != nullptr);
    EXPECT_TRUE(IsWindowVisible(TipWindow.Handle()));
    EXPECT_STREQ(TipWindow.Text(), "Same tip");
    EXPECT_EQ(TipWindow.Owner(), w.Handle());
    RECT tip;
    GetWindowRect(TipWindow.Handle(), &tip);
    EXPECT_EQ(tip.left, pa.x);
    EXPECT_EQ(tip.top, pa.y + GetSystemMetrics(SM_CYCURSOR) / 2);
    Pump();
    EXPECT_EQ(PixelAt(TipWindow.Handle(), 1, 1), RGB(255, 255, 0));

    // Moving onto another area with the same text keeps the tip in place;
    // a shown tip re-probes on every beat.
    POINT pb = centre(b);
    SetCursorPos(pb.x, pb.y);
    HWND same = TipWindow.Handle();
    TipWindow.Tick(TipWindow.LastActivity() + 10);
    RECT kept;
    GetWindowRect(TipWindow.Handle(), &kept);
    EXPECT_EQ(TipWindow.Handle(), same);
    EXPECT_EQ(kept.left, tip.left);

    // Another text follows the pointer.
    POINT pc = centre(c);
    SetCursorPos(pc.x, pc.y);
    TipWindow.Tick(TipWindow.LastActivity() + 10);
    EXPECT_STREQ(TipWindow.Text(), "Other tip");
    RECT moved;
    GetWindowRect(TipWindow.Handle(), &moved);
    EXPECT_EQ(moved.left, pc.x);

    // An empty tip hides; so does a place with no tip.
    POINT pd = centre(d);
    SetCursorPos(pd.x, pd.y);
    TipWindow.Tick(TipWindow.LastActivity() + 10);
    EXPECT_TRUE(TipWindow.Handle() == nullptr);
    EXPECT_TRUE(TipWindow.Text().IsEmpty());
    ProbeTip(pa.x, pa.y);
    ASSERT_TRUE(TipWindow.Handle() != nullptr);
    Area* space = w.ChildAt(1);
    POINT empty = centre(space);
    SetCursorPos(empty.x, empty.y);
    ProbeTip(empty.x, empty.y);
    EXPECT_TRUE(TipWindow.Handle() == nullptr);

    // Pushed inside the screen: left from the right edge, above the
    // pointer at the bottom.
    EXPECT_EQ(ShowTip(w.Handle(), "Near the corner", ScreenWidth - 5, ScreenHeight - 5), 1);
    ASSERT_TRUE(TipWindow.Handle() != nullptr);
    GetWindowRect(TipWindow.Handle(), &tip);
    EXPECT_EQ(tip.right, ScreenWidth);
    EXPECT_EQ(tip.bottom, ScreenHeight - 5 - GetSystemMetrics(SM_CYCURSOR) / 2);

    // Activation, focus and menu changes hide it.
    for (UINT msg : {WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_INITMENUPOPUP}) {
        ShowTip(w.Handle(), "Shown", 100, 100);
        ASSERT_TRUE(TipWindow.Handle() != nullptr);
        SendMessageA(w.Handle(), msg, msg == WM_ACTIVATE ? WA_INACTIVE : 0, 0);
        EXPECT_TRUE(TipWindow.Handle() == nullptr) << msg;
    }
    // The pointer coming onto the tip itself hides it.
    ShowTip(w.Handle(), "Shown", 100, 100);
    SendMessageA(TipWindow.Handle(), WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(TipWindow.Handle() == nullptr);
    DeleteOption("Windows", "ZvLayoutE");
}

// A leaf from 50 x 50 up to 1000 x 800, so that the window can be sized.
class RoomyArea : public SpaceArea {
public:
    RoomyArea() : SpaceArea(50, 50) {}
    Extent Size(AreaDC, int mode) override { return mode == SizeMaximum ? Extent{1000, 800} : Extent{50, 50}; }
};

TEST(ApplicationWindowTest, StoredPlacementsAndFallbacks) {
    RECT def;
    {
        // What the platform gives a window created at the defaults.
        HWND probe = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        GetWindowRect(probe, &def);
        DestroyWindow(probe);
    }
    struct Case {
        const char* stored;
        int x, y, w, h;  // -1: the platform's default
    } cases[] = {
        {"10 20 300 200", 10, 20, 300, 200},
        {"10 20 300", 10, 20, -1, -1},
        {"5000 10 300 200", 0, 10, 300, 200},
        {"40 -5000 320 210", 40, 0, 320, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetOption("Windows", "ZvLayoutF", c.stored);
        TestWindow w("ZvLayoutF");
        w.SetCell(0, 0, Owned(new SpaceArea(50, 50)));
        ASSERT_TRUE(w.Create(WindowClassName(), "Placement", WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr));
        Rect r = w.WindowRect();
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        if (c.w >= 0) {
            EXPECT_EQ(r.Width(), c.w);
            EXPECT_EQ(r.Height(), c.h);
        } else {
            // The platform's default size (it cascades, so only roughly).
            EXPECT_GT(r.Width(), (def.right - def.left) / 2);
            EXPECT_GT(r.Height(), (def.bottom - def.top) / 2);
        }
    }
    // Saved when the window is destroyed, as "left top width height".
    SetOption("Windows", "ZvLayoutF", "10 20 300 200");
    {
        TestWindow w("ZvLayoutF");
        w.SetCell(0, 0, Owned(new RoomyArea));
        ASSERT_TRUE(w.Create(WindowClassName(), "Placement", WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr));
        SetWindowPos(w.Handle(), nullptr, 33, 44, 280, 190, SWP_NOZORDER | SWP_NOACTIVATE);
        char* name = reinterpret_cast<char*>(SendMessageA(w.Handle(), WM_APPLICATION, 0, 0));
        EXPECT_STREQ(name, "ZvLayoutF");
        DestroyWindow(w.Handle());
    }
    EXPECT_STREQ(GetOption("Windows", "ZvLayoutF", ""), "33 44 280 190");
    // Also when the object goes first and takes its window with it.
    {
        TestWindow w("ZvLayoutF");
        w.SetCell(0, 0, Owned(new RoomyArea));
        ASSERT_TRUE(w.Create(WindowClassName(), "Placement", WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr));
        SetWindowPos(w.Handle(), nullptr, 55, 66, 290, 180, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EXPECT_STREQ(GetOption("Windows", "ZvLayoutF", ""), "55 66 290 180");
    // A window that keeps no placement (a one-off session) ignores the one
    // stored under its name, stores none and forgets the old one.
    for (bool objectFirst : {false, true}) {
        SetOption("Windows", "ZvLayoutF", "10 20 300 200");
        {
            TestWindow w("ZvLayoutF");
            w.keepPlacement = 0;
            w.SetCell(0, 0, Owned(new RoomyArea));
            ASSERT_TRUE(w.Create(WindowClassName(), "Placement", WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr));
            Rect r = w.WindowRect();
            EXPECT_FALSE(r.left == 10 && r.top == 20 && r.Width() == 300);
            SetWindowPos(w.Handle(), nullptr, 33, 44, 280, 190, SWP_NOZORDER | SWP_NOACTIVATE);
            if (!objectFirst) DestroyWindow(w.Handle());
        }
        EXPECT_STREQ(GetOption("Windows", "ZvLayoutF", "none"), "none") << objectFirst;
    }
    DeleteOption("Windows", "ZvLayoutF");
}

}  // namespace
