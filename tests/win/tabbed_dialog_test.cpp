// Tabbed dialogs made from a plain template by the identifier conventions.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <vector>
#include "lib/win/dialog_object.h"
#include "lib/win/win_framework.h"
#include "tests/support/screenshot_win32.h"
#include "tests/win/win_test_support.h"

namespace {

// Answering 0 to WM_SELECT_PAGE still lets the page change, as the tests below show, so the
// handler can count the message without taking over. WM_FIRST_PAGE brings the page given to Create
// in wParam.
struct TabsDialog : DialogObject {
    // Zero lets the framework show the page it asked about. The test that sets 1 finds every page
    // hidden after Create instead.
    LRESULT firstPageAnswer = 0;
    // Page 0 is a valid value, so -1 stands for a question that did not come.
    int firstPageAsked = -1;
    int pageMessages = 0;
    explicit TabsDialog(const char* name = "TABS_DLG") : DialogObject(name) {}
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_FIRST_PAGE) {
            firstPageAsked = (int)wParam;
            return firstPageAnswer;
        }
        if (message == WM_SELECT_PAGE) pageMessages++;
        if (message == WM_INITDIALOG) return 1;
        return 0;
    }
};

// The static text with identifier -1 that follows a marker.
HWND LabelAfter(HWND dialog, int marker) {
    // The labels share the identifier -1, so GetDlgItem cannot tell them apart. The search walks
    // the sibling order from the marker, which for dialog controls starts out as the template
    // order. The cast to short makes a 16-bit 65535 compare equal to -1. With a missing marker
    // GetWindow gets a null handle, the loop does not run and the answer is null.
    HWND m = GetDlgItem(dialog, marker);
    for (HWND w = GetWindow(m, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if ((short)GetDlgCtrlID(w) == -1) return w;
    return nullptr;
}

RECT ClientRectOf(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // The null source means screen coordinates, and the count 2 converts the rectangle as two
    // points, its top left and bottom right corners.
    MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
    return r;
}

bool Visible(HWND dialog, int id) {
    // IsWindowVisible also needs every parent to be visible, so this is true only while the dialog
    // itself is shown. A control that does not exist reads as hidden.
    return IsWindowVisible(GetDlgItem(dialog, id)) != 0;
}

// Which of the page controls show: page 0 (101, 102), 1 (111, its label), 2 (121, its label).
std::vector<bool> PageControls(HWND dialog) {
    return {Visible(dialog, 101), Visible(dialog, 102), Visible(dialog, 111),
            IsWindowVisible(LabelAfter(dialog, 501)) != 0, Visible(dialog, 121),
            IsWindowVisible(LabelAfter(dialog, 502)) != 0};
}

// Two flags per page, in the order PageControls returns them. Comparing the whole vector catches
// both a page that failed to appear and an old one left showing.
const std::vector<bool> Page0 = {true, true, false, false, false, false};
const std::vector<bool> Page1 = {false, false, true, true, false, false};
const std::vector<bool> Page2 = {false, false, false, false, true, true};
const std::vector<bool> NoPage = {false, false, false, false, false, false};

struct Tabs : testing::Test {
    // WindowsVersion is global and some tests set it to 3. Restoring it in TearDown also works
    // when a failed ASSERT leaves the test body early.
    int savedVersion = WindowsVersion;
    void TearDown() override { WindowsVersion = savedVersion; }
};

TEST_F(Tabs, TheFrameworkMakesATabControlAndMovesThePages) {
    TabsDialog d;
    ASSERT_TRUE(d.Create(nullptr, 1));
    HWND h = d.Handle();
    EXPECT_EQ(d.firstPageAsked, 1);
    EXPECT_EQ(d.Page(), 1);
    EXPECT_EQ((INT_PTR)GetPropA(h, "Page"), 1);
    EXPECT_EQ(PageControls(h), Page1);
    // Controls before the first marker and after the frame stay.
    EXPECT_TRUE(Visible(h, IDOK));
    EXPECT_TRUE(Visible(h, IDCANCEL));
    EXPECT_TRUE(Visible(h, 3));
    // The tab control draws the pages' frame: the frame's group box, which
    // would paint over the tabs, is hidden.
    EXPECT_FALSE(Visible(h, 600));
    // The tab control lies over the frame and carries the page titles.
    HWND tab = GetDlgItem(h, 700);
    ASSERT_NE(tab, nullptr);
    RECT tr = ClientRectOf(h, tab), fr = ClientRectOf(h, GetDlgItem(h, 600));
    EXPECT_TRUE(EqualRect(&tr, &fr));
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
    char title[32];
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof title;
    SendMessageA(tab, TCM_GETITEMA, 2, (LPARAM)&item);
    EXPECT_STREQ(title, "Third");
    EXPECT_FALSE(Visible(h, 400));
    EXPECT_FALSE(Visible(h, 500));
    // Every page lies where page 0 lies: 111 and 121 sit where 101 sits.
    RECT r101 = ClientRectOf(h, d.Item(101)), r111 = ClientRectOf(h, d.Item(111)),
         r121 = ClientRectOf(h, d.Item(121));
    EXPECT_TRUE(EqualRect(&r101, &r111));
    EXPECT_TRUE(EqualRect(&r101, &r121));
    RECT label = ClientRectOf(h, LabelAfter(h, 501));
    EXPECT_EQ(label.left, r101.left);  // the -1 text moved with its page
    EXPECT_EQ(d.pageMessages, 0);      // the first page was chosen without a message

    // A page change by message, also the one already shown.
    SendMessageA(h, WM_SELECT_PAGE, 2, 0);
    EXPECT_EQ(d.Page(), 2);
    EXPECT_EQ(PageControls(h), Page2);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    ShowWindow(d.Item(121), SW_HIDE);
    SendMessageA(h, WM_SELECT_PAGE, 2, 0);  // nothing changes
    EXPECT_FALSE(Visible(h, 121));
    ShowWindow(d.Item(121), SW_SHOW);

    // A click on a tab changes the page through the posted selection.
    RECT itemRect;
    ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMRECT, 0, (LPARAM)&itemRect));
    LPARAM at = MAKELPARAM((itemRect.left + itemRect.right) / 2, (itemRect.top + itemRect.bottom) / 2);
    SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tab, WM_LBUTTONUP, 0, at);
    PumpMessages();
    EXPECT_EQ(d.Page(), 0);
    EXPECT_EQ(PageControls(h), Page0);
    d.End(0);
}

TEST_F(Tabs, ADialogWithoutFrameHasNoPages) {
    TabsDialog d("NOPAGES_DLG");
    ASSERT_TRUE(d.Create(nullptr, 0));
    HWND h = d.Handle();
    // Without a frame, -1 means that there are no pages, and control 400 is left visible as an
    // ordinary control.
    EXPECT_EQ(d.Page(), -1);
    EXPECT_EQ(d.firstPageAsked, -1);  // not even asked
    EXPECT_EQ(GetDlgItem(h, 700), nullptr);
    EXPECT_TRUE(Visible(h, 101));
    EXPECT_TRUE(Visible(h, 400));
    // Drawn page buttons get this extended style, as the test with WindowsVersion 3 checks. Its
    // absence shows that 400 was not turned into one.
    EXPECT_EQ(GetWindowLongA(d.Item(400), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    d.End(0);
}

TEST_F(Tabs, AHandlerThatChoosesItsFirstPageItselfKeepsAllHidden) {
    TabsDialog d;
    d.firstPageAnswer = 1;
    ASSERT_TRUE(d.Create(nullptr, 2));
    HWND h = d.Handle();
    EXPECT_EQ(d.firstPageAsked, 2);
    // The page stays -1 until a WM_SELECT_PAGE is dispatched, while controls outside the pages,
    // such as IDOK, show from the start.
    EXPECT_EQ(d.Page(), -1);
    EXPECT_EQ(PageControls(h), NoPage);
    EXPECT_TRUE(Visible(h, IDOK));
    PostMessageA(h, WM_SELECT_PAGE, 1, 0);
    PumpMessages();
    EXPECT_EQ(d.Page(), 1);
    EXPECT_EQ(PageControls(h), Page1);
    d.End(0);
}

// The mask keeps the 24 colour bits, to compare with GetSysColor and RGB.
COLORREF Pixel(HDC dc, int x, int y) {
    return GetPixel(dc, x, y) & 0xffffff;
}

TEST_F(Tabs, BelowWindows4PageButtonsAreDrawnAsTabs) {
    // Must be set before Create, because the choice between a tab control and drawn buttons shows
    // as soon as the dialog exists.
    WindowsVersion = 3;
    TabsDialog d;
    ASSERT_TRUE(d.Create(nullptr, 0));
    HWND h = d.Handle();
    EXPECT_EQ(GetDlgItem(h, 700), nullptr);
    EXPECT_EQ(d.Page(), 0);
    EXPECT_EQ(PageControls(h), Page0);
    for (int id = 400; id <= 402; id++) {
        EXPECT_TRUE(Visible(h, id));
        EXPECT_NE(GetWindowLongA(d.Item(id), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    }
    // Clicking a page button switches the page.
    SendMessageA(d.Item(401), BM_CLICK, 0, 0);
    PumpMessages();
    EXPECT_EQ(d.Page(), 1);
    EXPECT_EQ(PageControls(h), Page1);

    // The drawing: the shown page's tab is open at the bottom, the others closed.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context, since a new memory context holds a monochrome
    // bitmap and a compatible one would have no colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, 60, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = dc;
    // The right and bottom bounds are exclusive: pixels run from 0 to 59 across and 0 to 19 down,
    // so the edges are probed at x = 59 and y = 19.
    item.rcItem = {0, 0, 60, 20};
    COLORREF face = GetSysColor(COLOR_BTNFACE), highlight = GetSysColor(COLOR_BTNHIGHLIGHT),
             frame = GetSysColor(COLOR_WINDOWFRAME), shadow = GetSysColor(COLOR_BTNSHADOW);
    // Page 1 is still shown from the click above, so 401 must come out as the selected tab and 402
    // as an unselected one.
    for (int id : {401, 402}) {
        item.CtlID = id;
        item.hwndItem = d.Item(id);
        // Drawn and reported as handled to the dialog manager.
        EXPECT_EQ(DialogObject::DialogProc(h, WM_DRAWITEM, id, (LPARAM)&item), 1);
        bool selected = id == 401;
        SCOPED_TRACE(selected ? "selected" : "not selected");
        EXPECT_EQ(Pixel(dc, 30, 0), frame);   // top edge
        EXPECT_EQ(Pixel(dc, 0, 10), frame);   // left edge
        EXPECT_EQ(Pixel(dc, 59, 10), frame);  // right edge
        EXPECT_EQ(Pixel(dc, 30, 1), highlight);
        EXPECT_EQ(Pixel(dc, 58, 10), shadow);
        EXPECT_EQ(Pixel(dc, 30, 19), selected ? face : highlight);  // open or closed bottom
        EXPECT_EQ(Pixel(dc, 3, 3), face);
    }
    // Only a whole redraw paints.
    item.itemAction = ODA_FOCUS;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all = {0, 0, 60, 20};
    // Red serves as a marker: if the focus action painted the button, the pixel at (30, 0) would
    // turn to the frame colour.
    FillRect(dc, &all, red);
    DialogObject::DialogProc(h, WM_DRAWITEM, 402, (LPARAM)&item);
    EXPECT_EQ(Pixel(dc, 30, 0), RGB(255, 0, 0));
    DeleteObject(red);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    d.End(0);
}

TEST_F(Tabs, ScreenshotsOfEachPage) {
    TabsDialog d;
    ASSERT_TRUE(d.Create(nullptr, 0));
    for (int page = 0; page < 3; page++) {
        // Page 0 is already shown after Create, so the first round changes nothing and the next
        // two switch pages.
        SendMessageA(d.Handle(), WM_SELECT_PAGE, page, 0);
        // Paints what is pending at once, without waiting for the message loop, so the picture
        // shows the new page.
        UpdateWindow(d.Handle());
        char name[32];
        wsprintfA(name, "tabs_page%d", page);
        EXPECT_TRUE(SaveScreenshot(d.Handle(), name)) << name;
        EXPECT_EQ("", CheckScreenshot(name, d.Handle())) << name;
    }
    // d already exists with its tab control, so the change matters for the dialog created next.
    WindowsVersion = 3;
    TabsDialog old;
    ASSERT_TRUE(old.Create(nullptr, 1));
    UpdateWindow(old.Handle());
    EXPECT_TRUE(SaveScreenshot(old.Handle(), "tabs_drawn_page1"));
    EXPECT_EQ("", CheckScreenshot("tabs_drawn_page1", old.Handle()));
    old.End(0);
    d.End(0);
}

}  // namespace
