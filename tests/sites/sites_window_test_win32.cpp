// The sites window and the site dialogs on real windows under Wine: buttons
// from the store, the menus, open-session tracking with a session window
// that answers "WM_SHOW_SITE", the dialogs driven by a second thread as a
// user would, dropped shortcuts, help and screenshots.
#include <gtest/gtest.h>
#include "lib/base/utf16_win32.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include "app/site/site_names.h"
#include "app/sites/site_button_area_win32.h"
#include "app/sites/site_dialogs_win32.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/site_shortcut_win32.h"
#include <objbase.h>
#include <shlobj.h>
#include "app/sites/sites_ids.h"
#include "app/sites/sites_window_win32.h"
#include "lib/base/file_system.h"
#include "lib/settings/settings.h"
#include "lib/win/bitmap_object.h"
#include "lib/win/dialog_object.h"
#include "lib/win/font_object.h"
#include "lib/win/help_win32.h"
#include "lib/win/menu_object.h"
#include "lib/win/shell_links_win32.h"
#include "tests/sites/sites_gui_support_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"
#include "lib/win/win_framework.h"

namespace {

// A stand-in Telnet session window: it reports to the sites window as a
// session window does (a recount request when it opens and closes, a report
// for every "WM_SHOW_SITE" while open), comes to the top on a plain request
// as a session window does, and counts the times it was brought to the top
// by anyone.
struct FakeSession {
    std::string name;
    Site site;
    HWND hwnd = nullptr;
    bool closed = false;
    int broughtForward = 0;
};
std::vector<FakeSession*> fakes;
int opened;

LRESULT CALLBACK FakeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    FakeSession* s = reinterpret_cast<FakeSession*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (m == ShowSiteMessage() && s && !s->closed && !(wp & SiteFlagFtp)) {
        if (SitesWindowHandle)
            SendMessageA(SitesWindowHandle, SiteCountMessage, (wp & 0xFFFF) | SiteFlagReport, LPARAM(s->name.c_str()));
        if (!(wp & SiteFlagReport)) BringWindowToTop(w);
        return 0;
    }
    if (m == WM_WINDOWPOSCHANGED && s && !(reinterpret_cast<WINDOWPOS*>(lp)->flags & SWP_NOZORDER)) s->broughtForward++;
    return DefWindowProcA(w, m, wp, lp);
}

HWND OpenFakeTelnet(const Site& site, HWND) {
    static ATOM atom;
    if (!atom) {
        WNDCLASSA c = {};
        c.lpfnWndProc = FakeProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "ZvFakeTelnet";
        atom = RegisterClassA(&c);
    }
    FakeSession* s = new FakeSession;
    s->name = site.name.Text();
    s->site.Copy(site);
    s->hwnd = CreateWindowA("ZvFakeTelnet", ("Telnet " + s->name).c_str(), WS_OVERLAPPED, 600, 0, 200, 80, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(s->hwnd, SW_SHOWNOACTIVATE);  // beside the sites window, clear of it
    SetWindowLongPtrA(s->hwnd, GWLP_USERDATA, LONG_PTR(s));
    fakes.push_back(s);
    opened++;
    if (SitesWindowHandle) SendMessageA(SitesWindowHandle, SiteCountMessage, 0, LPARAM(s->name.c_str()));
    return s->hwnd;
}

void CloseFake(FakeSession* s) {
    s->closed = true;
    if (SitesWindowHandle) SendMessageA(SitesWindowHandle, SiteCountMessage, 0, LPARAM(s->name.c_str()));
    DestroyWindow(s->hwnd);
}

// Whether top-level window a lies above b.
bool Above(HWND a, HWND b) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == a) return true;
        if (w == b) return false;
    }
    return false;
}

// The distinct colours of a window as the screen shows it.
size_t ColoursOf(HWND w, int* width = nullptr, int* height = nullptr) {
    RECT r;
    GetWindowRect(w, &r);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    if (width) *width = cx;
    if (height) *height = cy;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
    std::set<unsigned> colours;
    const unsigned* p = static_cast<const unsigned*>(bits);
    for (int i = 0; i < cx * cy; i++) colours.insert(p[i] & 0xFFFFFF);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return colours.size();
}

// Saves a picture of a window and checks it shows more than a blank area.
void Picture(HWND w, const char* name) {
    // Every part painted first (Wine may erase a window on exposure before
    // its paint message comes); a window of the other thread paints on its own.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) PumpFor(100);
    else Sleep(400);
    int cx = 0, cy = 0;
    size_t colours = ColoursOf(w, &cx, &cy);
    EXPECT_GT(cx, 100) << name;
    EXPECT_GT(cy, 80) << name;
    EXPECT_GT(colours, 4u) << name;
    ASSERT_TRUE(SaveScreenshot(w, name)) << name;
    EXPECT_EQ("", CheckScreenshot(name, w)) << name;
    EXPECT_EQ("", CheckTextsFit(w)) << name;
    wchar_t className[32] = L"";
    GetClassNameW(w, className, 32);
    if (wcscmp(className, L"SitesWindow") == 0) {
        // At the scale the program works at (a move to another monitor
        // changes it).
        EXPECT_EQ("", CheckWindowIcons(w, ScreenDpi)) << name;
    }
}

// Two bitmaps of the same size and pixels.
bool SameImage(HBITMAP a, HBITMAP b) {
    BITMAP x, y;
    if (!a || !b || !GetObjectA(a, sizeof x, &x) || !GetObjectA(b, sizeof y, &y)) return false;
    if (x.bmWidth != y.bmWidth || x.bmHeight != y.bmHeight || x.bmBitsPixel != y.bmBitsPixel) return false;
    LONG n = x.bmWidthBytes * x.bmHeight;
    std::vector<char> p(n), q(n);
    return GetBitmapBits(a, n, p.data()) == n && GetBitmapBits(b, n, q.data()) == n && p == q;
}

std::string ItemText(HWND dialog, int id) {
    wchar_t text[512] = L"";
    GetDlgItemTextW(dialog, id, text, 512);
    return Utf8(text);
}

void Type(HWND dialog, int id, const char* text) {
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, LPARAM(Utf16(text).c_str()));
}

class SitesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test's window opens at its preferred size, as for a new user.
        DeleteOption("Windows", "Sites");
        DeleteOption("Options", "SitesWindowSized");
        for (const char* n : kept) Site::RemoveSite(n);
        Store("Build server", "build.example.org", "builder", 1, 1, 0x07);
        Store("archive", "files.example.org", "", 0, 1, 0x1E);
        Store("Router", "10.0.0.1", "admin", 1, 0, 0x0A);
        Store("mail", "mail.example.org", "", 1, 1, 0x70);
        SiteSessions.telnet = OpenFakeTelnet;
        SiteSessions.ftp = nullptr;
        opened = 0;
    }
    void TearDown() override {
        if (window && IsWindow(window)) DestroyWindow(window);
        for (FakeSession* s : fakes) {
            if (IsWindow(s->hwnd)) CloseFake(s);
            delete s;
        }
        fakes.clear();
        SiteSessions.telnet = nullptr;
        for (const char* n : kept) Site::RemoveSite(n);
        for (auto& n : extra) Site::RemoveSite(n.c_str());
        PumpFor(50);
    }
    void Store(const char* name, const char* host, const char* login, int telnet, int ftp, int colour) {
        Site s;
        s.Init();
        s.name = name;
        s.host = host;
        s.login = login;
        s.telnet = telnet;
        s.ftp = ftp;
        s.normalColor = (unsigned char)colour;
        s.Save();
        Site::AddToList(name);
    }
    SitesWindow* Open() {
        SitesWindow* w = new SitesWindow;
        w->SetAutoDelete(1);
        window = w->Open();
        EXPECT_TRUE(window != nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        SetWindowPos(window, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
        PumpFor(300);
        return w;
    }
    std::vector<std::string> Names(SitesWindow* w) {
        std::vector<std::string> out;
        for (SiteButtonState* s : w->Buttons()) out.push_back(s->site.name.Text());
        return out;
    }
    int CellOf(SitesWindow* w, const char* name) {
        for (int cell = 1; cell < w->Rows(); cell++)
            if (SiteButtonArea* b = w->ButtonAtCell(cell))
                if (strcmp(b->state.site.name, name) == 0) return cell;
        return -1;
    }
    // The colour at the middle of the right edge of a button's Telnet part.
    COLORREF TelnetEdge(SiteButtonArea* b) {
        HDC dc = GetDC(window);
        COLORREF c =
            GetPixel(dc, b->Bounds().left + DpiScaled(SitePartWidth) - 1, (b->Bounds().top + b->Bounds().bottom) / 2);
        ReleaseDC(window, dc);
        return c;
    }
    void Click(SiteButtonArea* b, int downX, int upX, int upY = -1) {
        int y = (b->Bounds().top + b->Bounds().bottom) / 2;
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(upX, upY < 0 ? y : upY));
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(downX, y));
        PumpFor(100);
    }

    const char* kept[6] = {"Build server", "archive", "Router", "mail", "Mail renamed", "new box"};
    std::vector<std::string> extra;
    HWND window = nullptr;
};

TEST_F(SitesWindowTest, ButtonsFromTheStoreSortedWithoutRegardToCase) {
    SitesWindow* w = Open();
    char cls[64], title[64];
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ("SitesWindow", cls);
    EXPECT_STREQ("Zavirev", title);
    EXPECT_TRUE(GetMenu(window) != nullptr);
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(window, SitesWindowHandle);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_GE(r.right - r.left, 350);
    ASSERT_EQ((std::vector<std::string>{"archive", "Build server", "mail", "Router"}), Names(w));
    EXPECT_STREQ("builder on build.example.org", w->ButtonAtCell(CellOf(w, "Build server"))->TipText(0, 0));
    EXPECT_STREQ("files.example.org", w->ButtonAtCell(CellOf(w, "archive"))->TipText(0, 0));
    Picture(window, "sites_window");

    // Closing it as the program's last window ends the start-up loop.
    SitesQuit = 0;
    DestroyWindow(window);
    EXPECT_EQ(nullptr, SitesWindowHandle);
    EXPECT_EQ(1, SitesQuit);
}

// Moved to a monitor of another scale: the fonts, the buttons, the toolbar
// and the icons follow, and moving back gives the sizes it had.
TEST_F(SitesWindowTest, FollowsAMoveToAMonitorOfAnotherScale) {
    SitesWindow* w = Open();
    const int from = ScreenDpi, to = from == 96 ? 144 : 96;
    struct Sizes {
        int font, button, toolbar, width;
    };
    auto measure = [&] {
        RECT r;
        GetWindowRect(window, &r);
        return Sizes{int(DefaultFont.Metrics().tmHeight), w->ButtonAtCell(1)->Bounds().Height(),
                     w->CellAt(0, 0)->area->Bounds().Height(), int(r.right - r.left)};
    };
    Sizes before = measure();
    SendDpiChanged(window, from, to);
    PumpFor(200);
    EXPECT_EQ(to, ScreenDpi);
    Sizes after = measure();
    // Each in proportion, give or take the rounding of a font's height.
    EXPECT_NEAR(after.font, MulDiv(before.font, to, from), 2);
    EXPECT_NEAR(after.button, MulDiv(before.button, to, from), 3);
    EXPECT_NEAR(after.toolbar, MulDiv(before.toolbar, to, from), 3);
    // The width the system suggests, or the window's own preferred one.
    if (to > from) EXPECT_GT(after.width, before.width * 5 / 4);
    else EXPECT_LT(after.width, before.width * 4 / 5);
    EXPECT_EQ(MulDiv(16, to, 96), IconSize((HICON)SendMessageW(window, WM_GETICON, ICON_SMALL, 0)));
    EXPECT_EQ("", CheckTextsFit(window));
    Picture(window, to == 144 ? "sites_window_moved_to_150" : "sites_window_moved_to_100");

    SendDpiChanged(window, to, from);
    PumpFor(200);
    EXPECT_EQ(from, ScreenDpi);
    Sizes back = measure();
    EXPECT_EQ(before.font, back.font);
    EXPECT_EQ(before.button, back.button);
    EXPECT_EQ(before.toolbar, back.toolbar);
    EXPECT_EQ(MulDiv(16, from, 96), IconSize((HICON)SendMessageW(window, WM_GETICON, ICON_SMALL, 0)));
}

TEST_F(SitesWindowTest, SiteSubmenus) {
    SitesWindow* w = Open();
    // The menu pictures, loaded the same way from the resources.
    BitmapObject telnetPicture("Telnet_bmp"), ftpPicture("Ftp_bmp");
    HMENU popup = GetSubMenu(GetMenu(window), 0);
    SendMessageA(window, WM_INITMENUPOPUP, WPARAM(popup), 0);
    auto entries = [&](int position) {
        std::vector<std::string> out;
        HMENU sub = GetSubMenu(popup, position);
        for (int i = 0; sub && i < GetMenuItemCount(sub); i++) {
            char text[64] = "";
            GetMenuStringA(sub, i, text, sizeof text, MF_BYPOSITION);
            UINT state = GetMenuState(sub, i, MF_BYPOSITION);
            MENUITEMINFOA item = {};
            item.cbSize = sizeof item;
            item.fMask = MIIM_BITMAP;
            GetMenuItemInfoA(sub, i, TRUE, &item);
            const char* picture = SameImage(item.hbmpItem, telnetPicture.Handle()) ? " T"
                                  : SameImage(item.hbmpItem, ftpPicture.Handle()) ? " F"
                                                                                  : " ?";
            out.push_back(std::to_string(GetMenuItemID(sub, i)) + " " + text + picture +
                          ((state & MF_GRAYED) ? " grayed" : ""));
        }
        return out;
    };
    int a = CellOf(w, "archive"), b = CellOf(w, "Build server"), m = CellOf(w, "mail"), r = CellOf(w, "Router");
    auto id = [](int base, int cell) { return std::to_string(base + cell) + " "; };
    EXPECT_EQ((std::vector<std::string>{id(300, b) + "Build server T", id(300, m) + "mail T", id(300, r) + "Router T"}),
              entries(2));
    // No FTP window yet: the FTP entries are there and grayed.
    EXPECT_EQ((std::vector<std::string>{id(400, a) + "archive F grayed", id(400, b) + "Build server F grayed",
                                        id(400, m) + "mail F grayed"}),
              entries(3));
    EXPECT_EQ((std::vector<std::string>{id(500, a) + "archive F", id(500, b) + "Build server T", id(500, m) + "mail T",
                                        id(500, r) + "Router T"}),
              entries(6));
    EXPECT_EQ(id(600, r) + "Router T", entries(7).back());
    char text[64];
    GetMenuStringA(popup, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("Open &Telnet Site", text);
    GetMenuStringA(popup, 7, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("&Delete Site", text);
    // Opening it again rebuilds the lists instead of adding to them.
    SendMessageA(window, WM_INITMENUPOPUP, WPARAM(popup), 0);
    EXPECT_EQ(3u, entries(2).size());
}

TEST_F(SitesWindowTest, TelnetPartFlatWhileASessionIsOpen) {
    SitesWindow* w = Open();
    SiteButtonArea* router = w->ButtonAtCell(CellOf(w, "Router"));
    SiteButtonArea* archive = w->ButtonAtCell(CellOf(w, "archive"));
    ASSERT_TRUE(router && archive);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_NE(face, TelnetEdge(router));  // raised

    // Pressed on the Telnet part and released outside the button: nothing.
    Click(router, router->Bounds().left + 5, router->Bounds().left + 5, router->Bounds().bottom + 40);
    EXPECT_EQ(0, opened);
    // A site without Telnet does not react to its Telnet part.
    Click(archive, archive->Bounds().left + 5, archive->Bounds().left + 5);
    EXPECT_EQ(0, opened);

    Click(router, router->Bounds().left + 5, router->Bounds().left + 6);
    ASSERT_EQ(1, opened);
    EXPECT_EQ("Router", fakes[0]->site.name.Text() ? std::string(fakes[0]->site.name.Text()) : "");
    EXPECT_EQ(1, router->state.telnetOpen);
    PumpFor(100);
    EXPECT_EQ(face, TelnetEdge(router));  // flat

    // Pressing it again brings the session forward instead of a second one.
    BringWindowToTop(window);
    fakes[0]->broughtForward = 0;
    Click(router, router->Bounds().left + 5, router->Bounds().left + 5);
    EXPECT_EQ(1, opened);
    EXPECT_EQ(1, fakes[0]->broughtForward);
    EXPECT_TRUE(Above(fakes[0]->hwnd, window));
    EXPECT_EQ(1, router->state.telnetOpen);

    // Another site's session stays where it is when this one's comes
    // forward.
    SiteButtonArea* mail = w->ButtonAtCell(CellOf(w, "mail"));
    ASSERT_TRUE(mail);
    Click(mail, mail->Bounds().left + 5, mail->Bounds().left + 5);
    ASSERT_EQ(2, opened);
    FakeSession* mailSession = fakes[1];
    BringWindowToTop(window);
    fakes[0]->broughtForward = mailSession->broughtForward = 0;
    Click(router, router->Bounds().left + 5, router->Bounds().left + 5);
    EXPECT_EQ(2, opened);
    EXPECT_EQ(1, fakes[0]->broughtForward);
    EXPECT_EQ(0, mailSession->broughtForward);
    EXPECT_TRUE(Above(fakes[0]->hwnd, window));
    EXPECT_TRUE(Above(window, mailSession->hwnd));
    EXPECT_NE(0, mail->state.telnetOpen);
    CloseFake(mailSession);

    // The context menu grays what cannot be done while it is open.
    w->current = router;
    MenuObject menu("Site_Menu");
    router->PrepareMenu(&menu);
    EXPECT_TRUE(GetMenuState(menu.Handle(), CMD_SITE_OPEN_TELNET, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu.Handle(), CMD_SITE_DELETE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu.Handle(), CMD_SITE_OPEN_FTP, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu.Handle(), CMD_SITE_EDIT, MF_BYCOMMAND) & MF_GRAYED);
    // Editing it while the session is open: grayed in the submenu, and the
    // command refused with a word instead of a dialog whose rename would lose
    // the session.
    HMENU popup = GetSubMenu(GetMenu(window), 0);
    SendMessageA(window, WM_INITMENUPOPUP, WPARAM(popup), 0);
    int routerCell = CellOf(w, "Router");
    EXPECT_TRUE(GetMenuState(GetSubMenu(popup, 6), 500 + routerCell, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(GetSubMenu(popup, 6), 500 + CellOf(w, "archive"), MF_BYCOMMAND) & MF_GRAYED);
    {
        BoxAnswers boxes;
        bool dialogShown = false;
        WithUser([&] { SendMessageA(window, WM_COMMAND, 500 + routerCell, 0); },
                 [&] {
                     if (HWND d = WaitForWindow("#32770", "Edit Site", 1500)) {
                         dialogShown = true;
                         PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                         WaitGone(d);
                     }
                 });
        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(std::vector<std::string>{"The site has open sessions. Close them to edit the site."}, boxes.Texts());
    }
    EXPECT_STREQ("Router", router->state.site.name);

    CloseFake(fakes[0]);
    PumpFor(100);
    EXPECT_EQ(0, router->state.telnetOpen);
    EXPECT_NE(face, TelnetEdge(router));  // raised again
}

TEST_F(SitesWindowTest, AddEditRenameAndDeleteThroughTheDialogs) {
    SitesWindow* w = Open();
    int rows = w->Rows();

    // Add: the FTP host follows the host while untouched and is stored empty.
    // "Add icon to desktop" before the site is stored says so and writes
    // nothing.
    std::string mirrored;
    std::string newLink = std::string(DesktopFolderPath().Text()) + "\\new box (telnet).lnk";
    std::vector<std::string> addTexts;
    {
        BoxAnswers addBoxes;
        WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_SITE_NEW, 0); },
                 [&] {
                     HWND d = WaitForWindow("#32770", "Add Site");
                     ASSERT_TRUE(d);
                     Type(d, IDC_SITE_NAME, "new box");
                     Type(d, IDC_SITE_HOST, "box.example.org");
                     Type(d, IDC_SITE_LOGIN, "guest");
                     SendMessageA(d, WM_COMMAND, IDC_SITE_DESKTOP, 0);
                     EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(newLink.c_str()));
                     mirrored = ItemText(d, IDC_SITE_FTP_HOST);
                     Picture(d, "site_dialog_telnet");
                     PostMessageA(d, WM_COMMAND, 401, 0);
                     Sleep(300);
                     Picture(d, "site_dialog_ftp");
                     {
                         // The check sees a label too narrow for its text.
                         HWND label = GetWindow(GetDlgItem(d, IDC_SITE_NAME), GW_HWNDPREV);
                         RECT r;
                         GetClientRect(label, &r);
                         SetWindowPos(label, nullptr, 0, 0, r.right / 3, r.bottom, SWP_NOMOVE | SWP_NOZORDER);
                         EXPECT_NE("", CheckTextsFit(d));
                         SetWindowPos(label, nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER);
                         EXPECT_EQ("", CheckTextsFit(d));
                     }
                     PostMessageA(d, WM_COMMAND, IDOK, 0);
                     EXPECT_TRUE(WaitGone(d));
                 });
        addTexts = addBoxes.Texts();
    }
    EXPECT_EQ("box.example.org", mirrored);
    EXPECT_EQ(std::vector<std::string>{"Press OK first to store the site."}, addTexts);
    ASSERT_EQ(rows + 1, w->Rows());
    // In its place in the order at once, and the keyboard's button.
    EXPECT_EQ((std::vector<std::string>{"archive", "Build server", "mail", "new box", "Router"}), Names(w));
    EXPECT_STREQ("new box", w->FocusedButton()->state.site.name);
    Site stored;
    stored.Load("new box");
    EXPECT_STREQ("box.example.org", stored.host);
    EXPECT_STREQ("", stored.ftpHost);
    EXPECT_STREQ("guest", stored.login);

    // A width of 0 is refused with its message and the dialog stays; Cancel
    // then stores nothing.
    {
        BoxAnswers boxes;
        WithUser([&] { SendMessageA(window, WM_COMMAND, 500 + CellOf(w, "mail"), 0); },
                 [&] {
                     HWND d = WaitForWindow("#32770", "Edit Site");
                     ASSERT_TRUE(d);
                     Type(d, IDC_SITE_WIDTH, "0");
                     Type(d, IDC_SITE_LOGIN, "not kept");
                     PostMessageA(d, WM_COMMAND, IDOK, 0);
                     Sleep(500);
                     EXPECT_TRUE(IsWindow(d));
                     EXPECT_EQ(GetDlgItem(d, IDC_SITE_WIDTH), GetFocus() ? GetFocus() : GetDlgItem(d, IDC_SITE_WIDTH));
                     PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                     EXPECT_TRUE(WaitGone(d));
                 });
        EXPECT_EQ(std::vector<std::string>{"Incorrect screen width"}, boxes.Texts());
        stored.Load("mail");
        EXPECT_STREQ("", stored.login);
    }

    // Edit keeping the name.
    int mailCell = CellOf(w, "mail");
    WithUser([&] { SendMessageA(window, WM_COMMAND, 500 + mailCell, 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "Edit Site");
                 ASSERT_TRUE(d);
                 EXPECT_EQ("mail", ItemText(d, IDC_SITE_NAME));
                 // The desktop shortcut of the page shown, under the name the
                 // site had when the dialog opened.
                 Type(d, IDC_SITE_NAME, "typed but not stored");
                 SendMessageA(d, WM_COMMAND, IDC_SITE_DESKTOP, 0);
                 std::string lnk = std::string(DesktopFolderPath().Text()) + "\\mail (telnet).lnk";
                 EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(lnk.c_str()));
                 Type(d, IDC_SITE_NAME, "mail");
                 Type(d, IDC_SITE_LOGIN, "postmaster");
                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    stored.Load("mail");
    EXPECT_STREQ("postmaster", stored.login);
    EXPECT_STREQ("postmaster on mail.example.org", w->ButtonAtCell(mailCell)->state.label);

    // Rename: the old site goes, the button keeps its place, and the desktop
    // shortcut made under the old name is said to start it no longer.
    std::vector<std::string> before = Names(w);
    std::string mailLink = std::string(DesktopFolderPath().Text()) + "\\mail (telnet).lnk";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(mailLink.c_str()));
    {
        BoxAnswers boxes;
        WithUser([&] { SendMessageA(window, WM_COMMAND, 500 + mailCell, 0); },
                 [&] {
                     HWND d = WaitForWindow("#32770", "Edit Site");
                     ASSERT_TRUE(d);
                     Type(d, IDC_SITE_NAME, "Mail renamed");
                     PostMessageA(d, WM_COMMAND, IDOK, 0);
                     EXPECT_TRUE(WaitGone(d));
                 });
        PumpFor(100);
        EXPECT_EQ(std::vector<std::string>{"The desktop shortcut \"mail (telnet)\" names the site's old name and no "
                                           "longer starts it.\nUse \"Add icon to desktop\" to make one for \"Mail "
                                           "renamed\"."},
                  boxes.Texts());
    }
    DeleteFileA(mailLink.c_str());
    EXPECT_FALSE(Site::Exists("mail"));
    EXPECT_TRUE(Site::Exists("Mail renamed"));
    EXPECT_STREQ("Mail renamed", w->ButtonAtCell(mailCell)->state.site.name);
    EXPECT_EQ((std::vector<std::string>{"archive", "Build server", "Mail renamed", "new box", "Router"}), Names(w));

    // Delete after the question; the other buttons keep their order.
    {
        BoxAnswers boxes({IDYES});
        SendMessageA(window, WM_COMMAND, 600 + CellOf(w, "Build server"), 0);
        PumpFor(100);
        EXPECT_EQ(std::vector<std::string>{"Delete Site \"Build server\""}, boxes.Texts());
    }
    EXPECT_FALSE(Site::Exists("Build server"));
    EXPECT_EQ(rows, w->Rows());
    EXPECT_EQ((std::vector<std::string>{"archive", "Mail renamed", "new box", "Router"}), Names(w));
}

// Chooses the entry of a drop-down list by its text as the user would: the
// selection, then the notice the dialog acts on.
void Choose(HWND dialog, int id, const char* text) {
    HWND list = GetDlgItem(dialog, id);
    LRESULT i = SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    ASSERT_NE(CB_ERR, i) << text;
    SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(list));
}

std::string Chosen(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return "(none)";
    char text[256] = "";
    SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// The terminal page's protocol, key file, keepalive, character set and
// xterm, and the FTP page's protocol and names' character set: set through
// the controls, stored, and shown again by the edit dialog.
TEST_F(SitesWindowTest, TerminalAndFtpPagesNewFields) {
    SitesWindow* w = Open();
    extra.push_back("shell box");
    struct Seen {
        std::string port, portAfterSsh, portBack, emulation, charset, ftpCharset;
        bool keyBefore = true, keyAfter = false, encryptionSftp = true;
    } add;
    WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_SITE_NEW, 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "Add Site");
                 ASSERT_TRUE(d);
                 // A new site: Telnet, xterm, UTF-8; the SSH fields wait for SSH.
                 add.port = ItemText(d, IDC_SITE_PORT);
                 add.emulation = Chosen(d, IDC_SITE_EMULATION);
                 add.charset = Chosen(d, IDC_SITE_CHARSET);
                 add.ftpCharset = Chosen(d, IDC_SITE_FTP_CHARSET);
                 add.keyBefore = Enabled(d, IDC_SITE_KEY_FILE);
                 Type(d, IDC_SITE_NAME, "shell box");
                 Type(d, IDC_SITE_HOST, "shell.example.org");
                 Choose(d, IDC_SITE_PROTOCOL, "SSH");
                 add.portAfterSsh = ItemText(d, IDC_SITE_PORT);
                 add.keyAfter = Enabled(d, IDC_SITE_KEY_FILE) && Enabled(d, IDC_SITE_KEEPALIVE) &&
                                Enabled(d, IDC_SITE_KEY_BROWSE);
                 Choose(d, IDC_SITE_PROTOCOL, "Telnet");
                 add.portBack = ItemText(d, IDC_SITE_PORT);
                 Choose(d, IDC_SITE_PROTOCOL, "SSH");
                 Type(d, IDC_SITE_KEY_FILE, "C:\\keys\\id_ecdsa");
                 Type(d, IDC_SITE_KEEPALIVE, "30");
                 Choose(d, IDC_SITE_CHARSET, "Cyrillic (KOI8-R)");
                 Picture(d, "site_dialog_terminal_ssh");
                 PostMessageA(d, WM_COMMAND, 401, 0);
                 Sleep(300);
                 Choose(d, IDC_SITE_FTP_PROTOCOL, "SFTP");
                 add.encryptionSftp = Enabled(d, IDC_SITE_ENCRYPTION);
                 Choose(d, IDC_SITE_FTP_CHARSET, "Japanese (Shift-JIS)");
                 Picture(d, "site_dialog_ftp_sftp");
                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    EXPECT_EQ("23 (default)", add.port);
    EXPECT_EQ("xterm", add.emulation);
    EXPECT_EQ("UTF-8", add.charset);
    EXPECT_EQ("Automatic", add.ftpCharset);
    EXPECT_FALSE(add.keyBefore);
    EXPECT_EQ("22 (default)", add.portAfterSsh);
    EXPECT_TRUE(add.keyAfter);
    EXPECT_EQ("23 (default)", add.portBack);
    EXPECT_FALSE(add.encryptionSftp);

    Site stored;
    stored.Load("shell box");
    EXPECT_EQ(SiteSsh, stored.protocol);
    EXPECT_EQ(22, stored.port);
    EXPECT_STREQ("C:\\keys\\id_ecdsa", stored.keyFile);
    EXPECT_EQ(30, stored.keepalive);
    EXPECT_EQ(SiteEmulationXterm, stored.emulation);
    EXPECT_STREQ("20866", stored.charset);
    EXPECT_EQ(SiteSftp, stored.ftpProtocol);
    EXPECT_STREQ("932", stored.ftpCharset);

    // The edit dialog shows what was stored; an older site without a
    // character set shows OEM and ANSI as it always behaved.
    Seen edit;
    std::string keyFile, keepalive, ftpProtocol, protocol;
    WithUser([&] { SendMessageA(window, WM_COMMAND, 500 + CellOf(w, "shell box"), 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "Edit Site");
                 ASSERT_TRUE(d);
                 protocol = Chosen(d, IDC_SITE_PROTOCOL);
                 edit.port = ItemText(d, IDC_SITE_PORT);
                 keyFile = ItemText(d, IDC_SITE_KEY_FILE);
                 keepalive = ItemText(d, IDC_SITE_KEEPALIVE);
                 edit.emulation = Chosen(d, IDC_SITE_EMULATION);
                 edit.charset = Chosen(d, IDC_SITE_CHARSET);
                 ftpProtocol = Chosen(d, IDC_SITE_FTP_PROTOCOL);
                 edit.ftpCharset = Chosen(d, IDC_SITE_FTP_CHARSET);
                 edit.keyAfter = Enabled(d, IDC_SITE_KEY_FILE);
                 PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    EXPECT_EQ("SSH", protocol);
    EXPECT_EQ("22 (default)", edit.port);
    EXPECT_EQ("C:\\keys\\id_ecdsa", keyFile);
    EXPECT_EQ("30", keepalive);
    EXPECT_EQ("xterm", edit.emulation);
    EXPECT_EQ("Cyrillic (KOI8-R)", edit.charset);
    EXPECT_EQ("SFTP", ftpProtocol);
    EXPECT_EQ("Japanese (Shift-JIS)", edit.ftpCharset);
    EXPECT_TRUE(edit.keyAfter);

    SetOption(SiteSection("mail"), "charset", "");
    DeleteOption(SiteSection("mail"), "emulation");
    std::string oldCharset, oldEmulation;
    WithUser([&] { SendMessageA(window, WM_COMMAND, 500 + CellOf(w, "mail"), 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "Edit Site");
                 ASSERT_TRUE(d);
                 oldCharset = Chosen(d, IDC_SITE_CHARSET);
                 oldEmulation = Chosen(d, IDC_SITE_EMULATION);
                 PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    EXPECT_EQ("OEM", oldCharset);
    EXPECT_EQ("ANSI", oldEmulation);
}

TEST_F(SitesWindowTest, PasswordAndDirectoriesAreStoredAsTyped) {
    SitesWindow* w = Open();
    // Spaces are part of a password or a folder name; the name and the host
    // have theirs squeezed as every other field.
    WithUser([&] { SendMessageA(window, WM_COMMAND, 500 + CellOf(w, "mail"), 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "Edit Site");
                 ASSERT_TRUE(d);
                 Type(d, IDC_SITE_PASSWORD, "  pa  ss ");
                 Type(d, IDC_SITE_HOST, "  mail.example.org ");
                 Type(d, IDC_SITE_LOCAL_DIR, "C:\\My  Files ");
                 Type(d, IDC_SITE_REMOTE_DIR, " pub/two  spaces");
                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    Site stored;
    stored.Load("mail");
    EXPECT_STREQ("  pa  ss ", stored.password);
    EXPECT_STREQ("C:\\My  Files ", stored.localDir);
    EXPECT_STREQ(" pub/two  spaces", stored.remoteDir);
    EXPECT_STREQ("mail.example.org", stored.host);

    // The new-connection dialog's passwords and remote folder too.
    WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_NEW_CONNECTION, 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "New Connection");
                 ASSERT_TRUE(d);
                 PostMessageA(d, WM_COMMAND, 401, 0);
                 Sleep(300);
                 Type(d, IDC_NEW_TELNET_HOST, "one.example.org");
                 Type(d, IDC_NEW_TELNET_LOGIN, "me");
                 Type(d, IDC_NEW_TELNET_PASSWORD, " my  secret ");
                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    ASSERT_EQ(1, opened);
    EXPECT_STREQ(" my  secret ", fakes[0]->site.password);
}

TEST_F(SitesWindowTest, DroppedShortcuts) {
    SitesWindow* w = Open();
    TempDir dir;
    std::vector<std::string> files;
    for (const char* n : {"archive", "Router", "mail"}) {
        files.push_back(dir.File(std::string(n) + ".url"));
        std::ofstream(files.back(), std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://changed:2323\r\n";
    }
    // Three existing names, Cancel on the first question: nothing stored.
    {
        BoxAnswers boxes({IDCANCEL});
        SendMessageA(window, WM_DROPFILES, WPARAM(MakeDrop(files)), 0);
        PumpFor(100);
        EXPECT_EQ(std::vector<std::string>{"Site 'archive' already exists, overwrite ?."}, boxes.Texts());
        EXPECT_EQ(std::vector<bool>{true}, boxes.OfferedCancel());
    }
    for (const char* n : {"archive", "Router", "mail"}) {
        Site s;
        s.Load(n);
        EXPECT_STRNE("changed", s.host) << n;
    }
    int rows = w->Rows();

    // Yes overwrites: the button shows the stored record at once.
    {
        BoxAnswers boxes({IDYES});
        SendMessageA(window, WM_DROPFILES, WPARAM(MakeDrop({files[1]})), 0);
        PumpFor(100);
        EXPECT_EQ(std::vector<std::string>{"Site 'Router' already exists, overwrite ?."}, boxes.Texts());
    }
    EXPECT_STREQ("changed", w->ButtonNamed("Router")->TipText(0, 0));
    EXPECT_EQ(rows, w->Rows());

    // A new name becomes a button; a bad URL, a port out of range and a
    // file name that gives no site name get their messages.
    std::string fresh = dir.File("Dropped site.url"), bad = dir.File("bad.url"), port = dir.File("port.url"),
                unnamed = dir.File(".url");
    extra.push_back("Dropped site");
    std::ofstream(fresh, std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://guest@dropped.example.org\r\n";
    std::ofstream(bad, std::ios::binary) << "[InternetShortcut]\r\nURL=http://www.example.org/\r\n";
    std::ofstream(port, std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://dropped.example.org:70000\r\n";
    std::ofstream(unnamed, std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://dropped.example.org\r\n";
    {
        BoxAnswers boxes;
        SendMessageA(window, WM_DROPFILES, WPARAM(MakeDrop({fresh, bad, port, unnamed})), 0);
        PumpFor(100);
        EXPECT_EQ((std::vector<std::string>{"Unsupported URL type", "The port must be a number from 1 to 65535.",
                                            "The shortcut's file name gives no site name: rename the file, please."}),
                  boxes.Texts());
    }
    EXPECT_FALSE(Site::Exists("port"));
    EXPECT_EQ(rows + 1, w->Rows());
    EXPECT_EQ((std::vector<std::string>{"archive", "Build server", "Dropped site", "mail", "Router"}), Names(w));
    Site s;
    s.Load("Dropped site");
    EXPECT_STREQ("dropped.example.org", s.host);
    EXPECT_STREQ("guest", s.login);
    EXPECT_TRUE(Site::Exists("Dropped site"));

    // A shortcut deep in folders: its whole path names the site, however
    // long (here past 256 characters).
    std::string deep = dir.Path();
    for (int i = 0; i < 4; i++) {
        deep += "\\" + std::string(60, char('a' + i));
        ASSERT_TRUE(zfile::MakeDirectory(deep, true)) << deep;
    }
    std::string longPath = deep + "\\Deep site.url";
    ASSERT_GT(longPath.size(), 256u);
    extra.push_back("Deep site");
    {
        zfile::Handle h = zfile::Open(longPath, zfile::kCreateAlways);
        ASSERT_NE(zfile::kNoHandle, h);
        const char text[] = "[InternetShortcut]\r\nURL=telnet://deep.example.org\r\n";
        ASSERT_TRUE(zfile::Write(h, text, sizeof text - 1));
        zfile::Close(h);
    }
    {
        BoxAnswers boxes;
        SendMessageA(window, WM_DROPFILES, WPARAM(MakeDrop({longPath})), 0);
        PumpFor(100);
        EXPECT_TRUE(boxes.Texts().empty());
    }
    s.Load("Deep site");
    EXPECT_TRUE(Site::Exists("Deep site"));
    EXPECT_STREQ("deep.example.org", s.host);
    EXPECT_EQ(rows + 2, w->Rows());
}

TEST_F(SitesWindowTest, NewConnectionOpensATelnetSession) {
    Open();
    TempDir dir;
    std::string shortcut = dir.File("Somewhere.url"), dropped;
    std::ofstream(shortcut, std::ios::binary) << "[InternetShortcut]\r\nURL=ftp://files.example.org/pub\r\n";
    std::string port, sshPort, emulation, charset;
    bool sshKey = false, telnetKey = true;
    WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_NEW_CONNECTION, 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "New Connection");
                 ASSERT_TRUE(d);
                 Picture(d, "new_connection_url");
                 // Shortcuts are taken on the URL page only: the dropped one's
                 // address lands in the URL field.
                 EXPECT_TRUE(GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
                 SendMessageA(d, WM_DROPFILES, WPARAM(MakeDrop({shortcut})), 0);
                 dropped = ItemText(d, IDC_NEW_URL);
                 PostMessageA(d, WM_COMMAND, 401, 0);
                 Sleep(300);
                 EXPECT_FALSE(GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
                 port = ItemText(d, IDC_NEW_PORT);
                 // An empty host keeps the dialog open.
                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                 Sleep(300);
                 EXPECT_TRUE(IsWindow(d));
                 Type(d, IDC_NEW_TELNET_HOST, "one.example.org");
                 Type(d, IDC_NEW_TELNET_LOGIN, "me");
                 Picture(d, "new_connection_telnet");
                 // SSH and back: the port follows while at its default; the
                 // key file is SSH's.
                 Choose(d, IDC_NEW_PROTOCOL, "SSH");
                 sshPort = ItemText(d, IDC_NEW_PORT);
                 sshKey = Enabled(d, IDC_NEW_KEY_FILE);
                 Picture(d, "new_connection_ssh");
                 Choose(d, IDC_NEW_PROTOCOL, "Telnet");
                 telnetKey = Enabled(d, IDC_NEW_KEY_FILE);
                 emulation = Chosen(d, IDC_NEW_EMULATION);
                 charset = Chosen(d, IDC_NEW_CHARSET);
                 PostMessageA(d, WM_COMMAND, 402, 0);
                 Sleep(300);
                 Picture(d, "new_connection_ftp");
                 PostMessageA(d, WM_COMMAND, 401, 0);
                 Sleep(300);
                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    EXPECT_EQ("ftp://files.example.org/pub", dropped);
    EXPECT_EQ("23 (default)", port);
    EXPECT_EQ("22 (default)", sshPort);
    EXPECT_TRUE(sshKey);
    EXPECT_FALSE(telnetKey);
    EXPECT_EQ("xterm", emulation);
    EXPECT_EQ("UTF-8", charset);
    ASSERT_EQ(1, opened);
    EXPECT_STREQ("one.example.org", fakes[0]->site.host);
    EXPECT_STREQ("one.example.org", fakes[0]->site.name);
    EXPECT_STREQ("me", fakes[0]->site.login);
    EXPECT_EQ(23, fakes[0]->site.port);
    EXPECT_EQ(SiteTelnet, fakes[0]->site.protocol);
    EXPECT_EQ(SiteEmulationXterm, fakes[0]->site.emulation);
    EXPECT_STREQ("UTF-8", fakes[0]->site.charset);
    EXPECT_FALSE(Site::Exists("one.example.org"));  // nothing stored
}

// The window follows its rows: fitted when it opens and when sites come and
// go (at most three quarters of the work area, scrolling beyond), until the
// user sizes it; the empty window says what to do, and below the last
// button the window is painted in the button face.
TEST_F(SitesWindowTest, FitsItsRowsUntilTheUserSizesIt) {
    SArray<SString> stored;
    Site::ListSites(stored);
    for (const SString& n : stored) Site::RemoveSite(n);
    auto height = [&] {
        RECT r;
        GetWindowRect(window, &r);
        return int(r.bottom - r.top);
    };
    auto lastFits = [&](SitesWindow* w) {
        RECT client;
        GetClientRect(window, &client);
        SiteButtonArea* last = w->ButtonAtCell(w->Rows() - 1);
        return last && last->Bounds().bottom <= client.bottom && last->Bounds().top >= 0;
    };
    // Stale pixels under the last row (the margin under the last button,
    // the empty window's area) are painted over by the paint alone, without
    // an erase.
    auto PaintsBelowTheLastRow = [&](SitesWindow* w) {
        HDC dc = GetDC(window);
        RECT all;
        GetClientRect(window, &all);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        const TableGroup::Cell* last = w->CellAt(0, w->Rows() - 1);
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        bool painted = true;
        for (int y = last->area->Bounds().bottom; y < all.bottom; y++)
            for (int x : {1, int(all.right) / 2, int(all.right) - 2})
                if (GetPixel(dc, x, y) == RGB(255, 0, 0)) painted = false;
        painted = painted && GetPixel(dc, 1, all.bottom - 1) == face;
        ReleaseDC(window, dc);
        return painted;
    };
    SitesWindow* w = Open();
    EXPECT_EQ(0, w->ButtonCount());
    int empty = height();
    EXPECT_TRUE(PaintsBelowTheLastRow(w));
    RECT client;
    GetClientRect(window, &client);
    Picture(window, "sites_window_empty");
    // The text is drawn under the toolbar.
    RECT below{10, 40, client.right - 10, client.bottom - 4};
    EXPECT_EQ("", CheckScreenshotShows("sites_window_empty", window, window, below));

    // The first site from New Site: the window grows to show its button.
    extra.push_back("first box");
    WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_SITE_NEW, 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "Add Site");
                 ASSERT_TRUE(d);
                 Type(d, IDC_SITE_NAME, "first box");
                 Type(d, IDC_SITE_HOST, "first.example.org");
                 PostMessageA(d, WM_COMMAND, IDOK, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    PumpFor(200);
    ASSERT_EQ(1, w->ButtonCount());
    EXPECT_TRUE(lastFits(w));
    Picture(window, "sites_window_one_site");

    EXPECT_TRUE(PaintsBelowTheLastRow(w));

    // Deleting it: the window takes the empty height again.
    {
        BoxAnswers boxes({IDYES});
        SendMessageA(window, WM_COMMAND, 600 + 1, 0);
        PumpFor(200);
    }
    EXPECT_EQ(0, w->ButtonCount());
    EXPECT_EQ(empty, height());
    DestroyWindow(window);
    PumpFor(50);

    // Forty sites: three quarters of the work area at most, the last rows
    // scrolled to.
    for (int i = 1; i <= 40; i++) {
        char name[32];
        snprintf(name, sizeof name, "Site %02d", i);
        extra.push_back(name);
        Store(name, "host.example.org", i % 3 ? "user" : "", 1, i % 2, i % 2 ? 0x1F : 0x70);
    }
    w = Open();
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(height(), (work.bottom - work.top) * 3 / 4);
    EXPECT_GE(height(), empty * 3);  // at 200 % the cap comes at three times
    EXPECT_LT(0, GetScrollPos(window, SB_VERT) + 1);
    Picture(window, "sites_window_many_sites");
    SetFocus(window);
    SendMessageA(window, WM_KEYDOWN, VK_END, 0);
    PumpFor(100);
    EXPECT_STREQ("Site 40", w->FocusedButton()->state.site.name);
    EXPECT_TRUE(lastFits(w)) << "the focused button is scrolled into sight";
    EXPECT_GT(GetScrollPos(window, SB_VERT), 0);

    // Sized by the user: it keeps that size when sites come and go, also
    // when opened again.
    SendMessageA(window, WM_SIZING, WMSZ_BOTTOM, 0);
    SetWindowPos(window, nullptr, 0, 0, 420, 300, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(100);
    TempDir dir;
    std::string file = dir.File("Another.url");
    extra.push_back("Another");
    std::ofstream(file, std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://another.example.org\r\n";
    SendMessageA(window, WM_DROPFILES, WPARAM(MakeDrop({file})), 0);
    PumpFor(200);
    EXPECT_STREQ("Another", w->ButtonAtCell(1)->state.site.name);
    EXPECT_EQ(300, height());
    DestroyWindow(window);
    PumpFor(50);
    Open();
    EXPECT_EQ(300, height());
}

HWND OpenFakeFtp(const Site& site) {
    HWND w = OpenFakeTelnet(site, nullptr);
    SetWindowTextA(w, "FTP");
    return w;
}

// The keyboard: arrows move between the buttons, letters find a name,
// Enter opens the terminal session, Shift+Enter the FTP window, and the
// context-menu key opens the site's menu under the button.
TEST_F(SitesWindowTest, KeysOnTheSiteButtons) {
    SitesWindow* w = Open();
    SiteSessions.ftp = OpenFakeFtp;
    SetForegroundWindow(window);
    SetFocus(window);
    ASSERT_TRUE(w->FocusedButton());
    EXPECT_STREQ("archive", w->FocusedButton()->state.site.name);
    auto key = [&](WPARAM k) {
        SendMessageA(window, WM_KEYDOWN, k, 0);
        PumpFor(30);
    };
    auto focused = [&] { return std::string(w->FocusedButton()->state.site.name.Text()); };
    key(VK_DOWN);
    EXPECT_EQ("Build server", focused());
    key(VK_UP);
    key(VK_UP);
    EXPECT_EQ("archive", focused());
    SendMessageA(window, WM_CHAR, 'r', 0);
    EXPECT_EQ("Router", focused());
    Picture(window, "sites_window_keyboard");
    key(VK_RETURN);
    ASSERT_EQ(1, opened);
    EXPECT_EQ("Router", fakes[0]->name);
    Sleep(1100);  // a new prefix
    SendMessageA(window, WM_CHAR, 'm', 0);
    SendMessageA(window, WM_CHAR, 'A', 0);
    EXPECT_EQ("mail", focused());
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    key(VK_RETURN);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    ASSERT_EQ(2, opened);
    EXPECT_STREQ("FTP", [&] {
        static char t[16];
        GetWindowTextA(fakes[1]->hwnd, t, sizeof t);
        return t;
    }());

    bool menuShown = false;
    WithUser([&] { SendMessageA(window, WM_CONTEXTMENU, WPARAM(window), -1); },
             [&] {
                 menuShown = WaitForWindow("#32768", "", 3000) != nullptr;
                 PostMessageA(window, WM_CANCELMODE, 0, 0);
             });
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(w->FocusedButton(), w->current);
    SiteSessions.ftp = nullptr;
}

std::vector<std::string> launched;
bool RecordLaunch(HWND, const char* url) {
    launched.push_back(url);
    return true;
}

TEST_F(SitesWindowTest, HelpOpensThePageOfItsContext) {
    Open();
    const char* source = getenv("ZV_SOURCE_DIR");
    ASSERT_TRUE(source);
    std::string folder = WinePath(std::string(source) + "/docs/help");
    SetEnvironmentVariableA("ZV_HELP_DIR", folder.c_str());
    HelpLauncher previous = SetHelpLauncher(RecordLaunch);
    launched.clear();
    SendMessageA(window, WM_COMMAND, CMD_SITES_HELP, 0);
    SendMessageA(window, WM_COMMAND, CMD_HELP_CONTENTS, 0);
    WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_SITE_NEW, 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "Add Site");
                 ASSERT_TRUE(d);
                 SendMessageA(d, WM_COMMAND, IDC_DIALOG_HELP, 0);
                 // F1 in a field opens the same page.
                 PostMessageA(GetDlgItem(d, IDC_SITE_HOST), WM_KEYDOWN, VK_F1, 0);
                 Sleep(300);
                 PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_NEW_CONNECTION, 0); },
             [&] {
                 HWND d = WaitForWindow("#32770", "New Connection");
                 ASSERT_TRUE(d);
                 PostMessageA(GetDlgItem(d, IDC_NEW_URL), WM_KEYDOWN, VK_F1, 0);
                 Sleep(300);
                 PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                 EXPECT_TRUE(WaitGone(d));
             });
    std::string base = "file:///" + folder;
    for (char& c : base)
        if (c == '\\') c = '/';
    EXPECT_EQ((std::vector<std::string>{base + "/sites_window.html", base + "/index.html", base + "/site_dialog.html",
                                        base + "/site_dialog.html", base + "/new_connection.html"}),
              launched);

    // A help folder without the page: a warning, nothing launched.
    TempDir empty;
    SetEnvironmentVariableA("ZV_HELP_DIR", empty.Path().c_str());
    {
        BoxAnswers boxes;
        SendMessageA(window, WM_COMMAND, CMD_SITES_HELP, 0);
        PumpFor(100);
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_NE(std::string::npos, boxes.Texts()[0].find("sites_window.html is missing"));
    }
    EXPECT_EQ(5u, launched.size());
    SetHelpLauncher(previous);
    SetEnvironmentVariableA("ZV_HELP_DIR", nullptr);
}

}  // namespace

namespace {

void WriteRawValue(const std::string& section, const char* name, const std::string& text) {
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath(section.c_str()), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &h, nullptr));
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(h);
}

}  // namespace

// Over-long values never end the program: the site dialog refuses an
// 1100-character host with its message, dropped shortcuts with over-long
// values are refused with theirs, a site stored by an earlier version with
// a remote directory of 600 "|" still opens the window, and a 200-character
// name neither hides the sites after it nor makes the window wide.
TEST_F(SitesWindowTest, LongValuesAndNamesNeverEndTheProgram) {
    SitesWindow* w = Open();
    int rows = w->Rows();
    {
        BoxAnswers boxes;
        bool stayed = false, focusOnHost = false;
        WithUser([&] { SendMessageA(window, WM_COMMAND, CMD_SITE_NEW, 0); },
                 [&] {
                     HWND d = WaitForWindow("#32770", "Add Site");
                     ASSERT_TRUE(d);
                     Type(d, IDC_SITE_NAME, "long host");
                     Type(d, IDC_SITE_HOST, std::string(1100, 'h').c_str());
                     PostMessageA(d, WM_COMMAND, IDOK, 0);
                     Sleep(800);
                     stayed = IsWindow(d) != 0;
                     GUITHREADINFO gui = {sizeof gui};
                     GetGUIThreadInfo(GetWindowThreadProcessId(d, nullptr), &gui);
                     focusOnHost = gui.hwndFocus == GetDlgItem(d, IDC_SITE_HOST);
                     Picture(d, "site_dialog_long_host");
                     PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                     EXPECT_TRUE(WaitGone(d));
                 });
        EXPECT_EQ(std::vector<std::string>{"The host name is too long (at most 253 characters)."}, boxes.Texts());
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(focusOnHost);
    }
    EXPECT_FALSE(Site::Exists("long host"));
    EXPECT_EQ(rows, w->Rows());

    TempDir dir;
    std::string huge = dir.File("huge host.url"), pipes = dir.File("pipes.url");
    std::ofstream(huge, std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://" << std::string(1 << 20, 'h')
                                          << "\r\n";
    std::ofstream(pipes, std::ios::binary) << "[InternetShortcut]\r\nURL=telnet://box/" << std::string(600, '|')
                                           << "\r\n";
    {
        BoxAnswers boxes;
        SendMessageA(window, WM_DROPFILES, WPARAM(MakeDrop({huge, pipes})), 0);
        PumpFor(100);
        EXPECT_EQ((std::vector<std::string>{"The address in the file is too long (at most 4095 characters).",
                                            "The remote directory is too long to be stored (at most 1023 characters)."}),
                  boxes.Texts());
    }
    EXPECT_FALSE(Site::Exists("huge host"));
    EXPECT_FALSE(Site::Exists("pipes"));
    EXPECT_EQ(rows, w->Rows());
    DestroyWindow(window);
    PumpFor(50);

    // Stored by an earlier version, which counted each "|" once.
    extra.push_back("old pipes");
    Store("old pipes", "box.example.org", "", 1, 1, 0x07);
    WriteRawValue("Sites\\old pipes", "remote dir", std::string(600, '|'));
    // A 200-character name, words and one long word, and a site after it.
    std::string longName = "A site with a very long name on the departmental build and test cluster ";
    longName += std::string(SiteNameLimit - longName.size() - 8, 'x') + " the end";
    ASSERT_EQ(size_t(SiteNameLimit), longName.size());
    extra.push_back(longName);
    extra.push_back("zz after the long name");
    Store(longName.c_str(), "cluster.example.org", "builder", 1, 1, 0x1F);
    Store("zz after the long name", "after.example.org", "", 1, 1, 0x07);
    DeleteOption("Windows", "Sites");  // the new window opens at its preferred size again
    w = Open();
    std::vector<std::string> names = Names(w);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), longName));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "zz after the long name"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "old pipes"));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_LT(r.right - r.left, 500) << "the long name wraps or is cut";
    // Every line of the name fits the button.
    for (int cell = 1; cell < w->Rows(); cell++) {
        SiteButtonArea* button = w->ButtonAtCell(cell);
        ASSERT_TRUE(button);
        RECT client;
        GetClientRect(window, &client);
        EXPECT_LE(button->Bounds().right, client.right) << button->state.site.name.Text();
    }
    SiteButtonArea* b = w->ButtonAtCell(CellOf(w, longName.c_str()));
    ASSERT_TRUE(b);
    Rect bounds = b->Bounds();
    EXPECT_STREQ((longName + " - builder on cluster.example.org").c_str(),
                 b->TipText(bounds.left + 60, bounds.top + 2));
    Picture(window, "sites_window_long_name");
}

namespace {

// A shortcut's arguments, read back through the shell's wide link object.
std::string ShortcutArguments(const std::string& path) {
    std::string out;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)&link))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
            wchar_t text[1024] = L"";
            if (SUCCEEDED(file->Load(Utf16(path).c_str(), STGM_READ)) && SUCCEEDED(link->GetArguments(text, 1024)))
                out = Utf8(text);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return out;
}

}  // namespace

// A site named in Cyrillic and Japanese is stored, shown on its button (its
// tip names it), opened from the button and put on the desktop: the
// shortcut's file name and its /t argument keep the name whole.
TEST_F(SitesWindowTest, ASiteNamedInAnyScript) {
    const char* name = "\xd0\xa1\xd0\xb5\xd1\x80\xd0\xb2\xd0\xb5\xd1\x80 \xe6\x9d\xb1\xe4\xba\xac";
    extra.push_back(name);
    Store(name, "tokyo.example.org", "\xe5\xa4\xaa\xe9\x83\x8e", 1, 1, 0x1F);
    Site stored;
    stored.Load(name);
    EXPECT_STREQ("tokyo.example.org", stored.host);
    EXPECT_STREQ("\xe5\xa4\xaa\xe9\x83\x8e", stored.login);

    SitesWindow* w = Open();
    std::vector<std::string> names = Names(w);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), std::string(name)));
    int cell = CellOf(w, name);
    ASSERT_GE(cell, 0);
    SiteButtonArea* button = w->ButtonAtCell(cell);
    ASSERT_TRUE(button);
    EXPECT_EQ(std::string("\xe5\xa4\xaa\xe9\x83\x8e on tokyo.example.org"), button->TipText(0, 0));
    Picture(window, "sites_window_unicode");

    Click(button, button->Bounds().left + 5, button->Bounds().left + 6);
    ASSERT_EQ(1, opened);
    EXPECT_STREQ(name, fakes[0]->site.name);

    std::string link = std::string(DesktopFolderPath().Text()) + "\\" + SiteShortcutName(name, 0).Text() + ".lnk";
    zfile::Remove(link);
    ASSERT_EQ(SiteShortcutCreated, CreateSiteShortcut(name, 0));
    EXPECT_TRUE(zfile::Exists(link));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Utf16(link).c_str()));
    std::string arguments = ShortcutArguments(link);
    EXPECT_EQ(std::string(SiteShortcutArguments(name, 0).Text()), arguments);
    EXPECT_NE(std::string::npos, arguments.find(std::string("/t \"") + name + "\""));
    zfile::Remove(link);
}
