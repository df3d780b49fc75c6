// Areas that host child windows, popup menus, and the text routines on a
// real device context.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include "lib/layout/display_areas_win32.h"
#include "lib/layout/info_window_win32.h"
#include "lib/layout/space_area.h"
#include "lib/layout/window_areas_win32.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/win/font_object.h"
#include "lib/win/menu_object.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_framework.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/test_window_win32.h"

namespace {

const char* HostClass() { return TestWindowClass("ZvLayoutHost"); }
const char* ChildClass() { return TestWindowClass("ZvLayoutChild"); }
void Pump() { PumpMessages(); }

// GetWindowRect answers in screen coordinates. MapWindowPoints with a null source window reads its
// input as screen points, and the count of 2 converts both corners of the RECT. The result is in
// the parent's client coordinates, so it can be compared directly with an area's Bounds().
Rect ChildRectIn(HWND child, HWND parent) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return Rect{r.left, r.top, r.right, r.bottom};
}

// A framework child window hosted by an area; it notes its messages.
class ChildView : public WindowObjectArea {
public:
    // The 77 becomes the child window's control id, which the test reads back with GetDlgCtrlID.
    // The 120 x 60 set here fixes the first column's width, from which the list's left edge
    // follows.
    ChildView() : WindowObjectArea(ChildClass(), 0, 0, 77) {
        width = 120;
        height = 60;
    }
    int paints = 0;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) paints++;
        return WindowObjectArea::HandleMessage(message, wParam, lParam);
    }
};

class TippedStatus : public ControlArea<StatusLine> {
public:
    TippedStatus() : ControlArea<StatusLine>(STATUSCLASSNAMEA, 0, 0, 78) {
        width = 100;
        height = 20;
    }
    // Answers the same for any position, so the probe has only to reach this area; where inside it
    // the point lies does not matter.
    const char* TipText(int, int) override { return "Status tip"; }
};

// The table has the view (120 x 60) and the list (200 x 80) in its first row and the status line,
// 20 high, across both columns below. With 3 pixels of spacing the content is 120 + 3 + 200 = 323
// wide and 80 + 20 = 100 high. The scroll positions and rectangles checked below follow from these
// two sums.
TEST(HostedWindowsTest, ChildWindowsFollowTheirCells) {
    WindowObjectGroup w;
    ChildView* view = new ChildView;
    // The group is a local and the areas come from new; this flag hands them to the group, so the
    // test must not delete them.
    view->ownedByParent = 1;
    ControlArea<ListView>* list =
        new ControlArea<ListView>(WC_LISTVIEWA, LVS_REPORT, WS_EX_CLIENTEDGE, 79);
    list->width = 200;
    list->height = 80;
    list->ownedByParent = 1;
    TippedStatus* status = new TippedStatus;
    status->ownedByParent = 1;
    w.SetCell(0, 0, view);
    w.SetCell(1, 0, list);
    w.SetCell(0, 1, status, 2, 1);
    w.columnSpacing = 3;
    // The scroll bar sizes are added so that, with both bars showing, a client area of 250 x 60 is
    // left. That is smaller than the 323 x 100 content in both directions, which gives the
    // scrolling steps below something to scroll.
    ASSERT_TRUE(w.Create(nullptr, HostClass(), "Hosted", WS_POPUP | WS_HSCROLL | WS_VSCROLL, 0, nullptr, 300, 200,
                         250 + GetSystemMetrics(SM_CXVSCROLL), 60 + GetSystemMetrics(SM_CYHSCROLL)));
    ShowWindow(w.Handle(), SW_SHOW);
    UpdateWindow(w.Handle());
    Pump();

    // Created at WM_CREATE, bound, and placed where the table put them.
    ASSERT_TRUE(view->Handle() != nullptr);
    EXPECT_EQ(WindowObject::FromWindow(view->Handle()), view);
    EXPECT_EQ(GetDlgCtrlID(view->Handle()), 77);
    ASSERT_TRUE(list->Handle() != nullptr);
    EXPECT_EQ(list->ListHandle(), list->Handle());
    EXPECT_EQ(status->StatusHandle(), status->Handle());
    EXPECT_EQ(GetParent(list->Handle()), w.Handle());
    EXPECT_TRUE(ChildRectIn(view->Handle(), w.Handle()) == view->Bounds());
    EXPECT_TRUE(ChildRectIn(list->Handle(), w.Handle()) == list->Bounds());
    // The left edge is the view's 120 plus the spacing of 3; 200 more gives 323. The status line
    // spans both columns and so is 323 wide as well.
    EXPECT_TRUE(list->Bounds() == (Rect{123, 0, 323, 80}));
    EXPECT_EQ(status->Bounds().Width(), 323);

    // The holders talk to their controls.
    EXPECT_EQ(list->InsertColumn(0, "Name", 80), 0);
    EXPECT_EQ(list->InsertItem(0, "first"), 0);
    EXPECT_EQ(list->InsertItem(1, "second"), 1);
    EXPECT_EQ(list->ItemCount(), 2);
    EXPECT_TRUE(status->SetText(0, "Ready"));
    EXPECT_STREQ(status->GetText(0), "Ready");

    // Scrolling moves the child windows with their areas.
    SendMessageA(w.Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30), 0);
    EXPECT_EQ(list->Bounds().left, 93);
    EXPECT_TRUE(ChildRectIn(list->Handle(), w.Handle()) == list->Bounds());
    EXPECT_TRUE(ChildRectIn(view->Handle(), w.Handle()) == view->Bounds());

    // The tooltip walks up from a plain control to its framework window.
    SendMessageA(w.Handle(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    // The furthest scroll is content less client height, 100 - 60 = 40. The status line, at 80 in
    // the content, therefore shows at 40.
    EXPECT_EQ(w.ScrollY(), 40);
    Rect sb = status->Bounds();
    EXPECT_EQ(sb.top, 40);
    // The horizontal scroll of 30 still holds, so the status line runs from -30 to 293. Its centre
    // is 131, the added 40 gives x = 171, and y is 50, a point within the 250 x 60 client area.
    POINT p{(sb.left + sb.right) / 2 + 40, (sb.top + sb.bottom) / 2};
    ClientToScreen(w.Handle(), &p);
    // These two checks secure the premise: the point hits the status control itself, and that
    // control is not a framework window. The tip text must then have been found by way of its
    // parent.
    ASSERT_EQ(WindowFromPoint(p), status->Handle());
    ASSERT_FALSE(WindowObject::IsObjectWindow(status->Handle()));
    ProbeTip(p.x, p.y);
    EXPECT_STREQ(TipWindow.Text(), "Status tip");
    HideTip();

    // Hiding a control hides its window; recreating makes a new one under
    // the same parent at the same place, and the holder follows.
    status->Show(0);
    EXPECT_FALSE(IsWindowVisible(status->Handle()));
    status->Show(1);
    // Kept because Recreate replaces the handle in the holder; without the copy there would be no
    // way to ask whether the old window is gone.
    HWND oldList = list->Handle();
    list->Recreate(WC_LISTVIEWA, 80, LVS_LIST, 0);
    EXPECT_NE(list->Handle(), oldList);
    EXPECT_FALSE(IsWindow(oldList));
    EXPECT_EQ(list->ListHandle(), list->Handle());
    EXPECT_EQ(GetDlgCtrlID(list->Handle()), 80);
    EXPECT_TRUE(ChildRectIn(list->Handle(), w.Handle()) == list->Bounds());

    // WM_DESTROY destroys the child windows; the holders forget them.
    HWND viewWindow = view->Handle();
    DestroyWindow(w.Handle());
    EXPECT_FALSE(IsWindow(viewWindow));
    EXPECT_EQ(list->ListHandle(), nullptr);
    EXPECT_EQ(view->Handle(), nullptr);
}

// An area that names a popup menu and notes the menu it is asked to prepare.
class MenuArea : public SpaceArea {
public:
    MenuArea() : SpaceArea(50, 50) {}
    const char* menuName = "LAYOUT_POPUP_MENU";
    HMENU prepared = nullptr;
    const char* PopupMenu(int, int) override { return menuName; }
    void PrepareMenu(Menu* menu) override { prepared = menu->Handle(); }
};

// An open popup menu runs its own message loop, and that loop still delivers timer messages.
// EndMenu closes the menu from inside it, and KillTimer first makes the timer fire just once.
void CALLBACK CloseMenu(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    EndMenu();
}

class CountingGroup : public WindowObjectGroup {
public:
    int contextMenus = 0;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CONTEXTMENU) contextMenus++;
        return WindowObjectGroup::HandleMessage(message, wParam, lParam);
    }
};

TEST(HostedWindowsTest, RightClickPopsUpTheMenuAnAreaNames) {
    CountingGroup w;
    MenuArea* area = new MenuArea;
    area->ownedByParent = 1;
    w.SetCell(0, 0, area);
    ASSERT_TRUE(w.Create(nullptr, HostClass(), "Menu", WS_POPUP, 0, nullptr, 100, 100, 50, 50));
    ShowWindow(w.Handle(), SW_SHOW);
    Pump();
    // Must be set before the press is sent: SendMessageA does not return while the menu is open,
    // so nothing after it could close the menu.
    SetTimer(w.Handle(), 9, 200, CloseMenu);
    EXPECT_EQ(SendMessageA(w.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10)), 0);
    EXPECT_TRUE(area->prepared != nullptr);

    // No menu named: nothing happens, and the default handling never sees it.
    area->prepared = nullptr;
    area->menuName = nullptr;
    EXPECT_EQ(SendMessageA(w.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10)), 0);
    EXPECT_EQ(SendMessageA(w.Handle(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10)), 0);
    Pump();
    EXPECT_EQ(area->prepared, nullptr);
}

// The sums show 6 pixels of edges in each direction. Text adds its width plus 4 and its height
// less 2; an image adds its own size, and 1 pixel more in width when text stands beside it. For
// text measuring 20 x 13, the plain button is 30 x 17 and the one with the 16 x 15 image is 47 x
// 21.
TEST(DisplayAreasTest, ButtonSizesAddImageAndEdges) {
    HDC dc = GetDC(nullptr);
    ButtonArea text(1, "Bar", "");
    ButtonArea image(1, "Bar", "", nullptr, 0, 0, 16, 15);
    ButtonArea imageOnly(1, "", "", nullptr, 0, 0, 16, 15);
    ButtonArea empty(1, "", "");
    // DT_CALCRECT draws nothing and only shrinks or grows r to the text, wrapped at a third of the
    // screen width. The font has to be selected first, as the measurement depends on it.
    RECT r{0, 0, ScreenWidth / 3, 0};
    HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
    DrawTextA(dc, "Bar", -1, &r, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    Extent t = text.Size(dc, 0), i = image.Size(dc, 0);
    EXPECT_EQ(t.width, r.right + 10);
    EXPECT_EQ(t.height, r.bottom + 4);
    EXPECT_EQ(i.width, t.width + 17);
    EXPECT_EQ(i.height, (r.bottom - 2 > 15 ? r.bottom - 2 : 15) + 6);
    EXPECT_TRUE(imageOnly.Size(dc, 0) == (Extent{22, 21}));
    EXPECT_TRUE(empty.Size(dc, 0) == (Extent{6, 6}));
    EXPECT_STREQ(empty.TipText(0, 0), "");
    EXPECT_EQ(empty.HitTest(0, 0), HTCLIENT);
    TextArea label;
    EXPECT_TRUE(label.Size(dc, 0) == (Extent{0, 0}));
    ReleaseDC(nullptr, dc);
}

TEST(DisplayAreasTest, FormattedTextTooLongIsFatal) {
    TextArea label;
    label.SetTextF("%d items in %s", 3, "here");
    EXPECT_STREQ(label.Text(), "3 items in here");
    std::string big(5000, 'x');
    EXPECT_EQ(FatalMessageOf([&] { label.SetTextF("%s", big.c_str()); }), "Format string too long (TextArea)");
}

TEST(DisplayAreasTest, DrawTextEllipsisDrawsTheLongestPrefixAndDots) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 400, 40);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    HGDIOBJ oldFont = SelectObject(dc, DefaultFont.Handle());
    // With TA_UPDATECP text is drawn from the current position, which then moves to the end of it.
    // Without this mode the position would stay at 0 and drawn() could measure nothing.
    SetTextAlign(dc, TA_UPDATECP);
    auto width = [&](const char* s, int n) {
        SIZE z;
        GetTextExtentPoint32A(dc, s, n, &z);
        return int(z.cx);
    };
    // Starts from x = 0, so the position left behind is the width in pixels of what was drawn,
    // dots included.
    auto drawn = [&](const char* s, int max) {
        MoveToEx(dc, 0, 0, nullptr);
        DrawTextEllipsis(dc, s, int(strlen(s)), max);
        POINT p;
        GetCurrentPositionEx(dc, &p);
        return int(p.x);
    };
    const char* text = "Transferring remote_directory/file.txt";
    int whole = width(text, int(strlen(text))), dots = width("...", 3);
    // A negative limit means no limit, and a text exactly as wide as its limit is drawn whole,
    // without dots.
    EXPECT_EQ(drawn(text, -1), whole);
    EXPECT_EQ(drawn(text, whole), whole);
    EXPECT_EQ(drawn(text, dots - 1), 0);  // no room even for the dots
    // The limits are one pixel beside the dots, half the text, and one pixel short of the whole.
    // If the dots took 9 pixels, a limit of 100 would leave 91 for the prefix.
    for (int max : {dots + 1, whole / 2, whole - 1}) {
        // Independently: the longest prefix that fits beside the dots.
        int n = 0;
        while (n < int(strlen(text)) && width(text, n + 1) <= max - dots) n++;
        EXPECT_EQ(drawn(text, max), width(text, n) + dots) << max;
    }
    // The old objects go back first, because GDI does not delete a bitmap properly while it is
    // selected into a device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace
