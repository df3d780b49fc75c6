// The sites window with real Telnet windows against the real telnetd: the
// site's Telnet part is flat while its session is open, a second press
// brings that session forward instead of opening another, and the part is
// raised again when the session closes.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "app/sites/site_button_area_win32.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/sites_telnet_links_win32.h"
#include "app/sites/sites_window_win32.h"
#include "lib/settings/settings.h"
#include "tests/sites/sites_gui_support_win32.h"
#include "tests/support/own_window_win32.h"
#include "tests/support/screenshot_win32.h"
#include "lib/win/win_framework.h"

namespace {

// Unset or not a number gives 0, which the session test takes as the sign to skip.
int TelnetPort() {
    const char* p = getenv("ZV_TELNET_PORT");
    return p ? atoi(p) : 0;
}

// EnumWindows lists the top-level windows of other processes too, so the process id keeps their
// Telnet windows out of the count that l points to.
BOOL CALLBACK CountTelnet(HWND w, LPARAM l) {
    char cls[64];
    GetClassNameA(w, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && strcmp(cls, "TelnetWindow") == 0) ++*reinterpret_cast<int*>(l);
    return TRUE;
}

int TelnetWindows() {
    int n = 0;
    EnumWindows(CountTelnet, LPARAM(&n));
    return n;
}

const char* const SiteName = "zv sites telnetd";

}  // namespace

TEST(SitesWithTelnet, TelnetPartFlatWhileARealSessionIsOpen) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    LinkSitesWithTelnet();
    Site s;
    s.Init();
    s.name = SiteName;
    s.host = "127.0.0.1";
    s.port = TelnetPort();
    const char* user = getenv("ZV_TELNET_USER");
    const char* password = getenv("ZV_TELNET_PASSWORD");
    s.login = user ? user : "";
    s.password = password ? password : "";
    s.Save();
    Site::AddToList(SiteName);
    DeleteOption("Windows", "Sites");

    SitesWindow* w = new SitesWindow;
    w->SetAutoDelete(1);
    HWND window = w->Open();
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWNORMAL);
    PumpFor(300);
    SiteButtonArea* b = nullptr;
    // The search starts at cell 1 and passes over cells without a button; b stays null if the site
    // has none.
    for (int cell = 1; cell < w->Rows(); cell++)
        if (SiteButtonArea* c = w->ButtonAtCell(cell))
            if (strcmp(c->state.site.name, SiteName) == 0) b = c;
    ASSERT_TRUE(b);
    // Reads the last pixel column of the Telnet part at half height: with left at 10 and a scaled
    // width of 60 that is x = 69. The button face colour there means flat, another colour raised.
    auto edge = [&] {
        HDC dc = GetDC(window);
        COLORREF c = GetPixel(dc, b->Bounds().left + DpiScaled(SitePartWidth) - 1, (b->Bounds().top + b->Bounds().bottom) / 2);
        ReleaseDC(window, dc);
        return c;
    };
    auto press = [&] {
        int x = b->Bounds().left + 5, y = (b->Bounds().top + b->Bounds().bottom) / 2;
        // The release is queued first and the press then sent straight to the window procedure, so
        // a handler that waits for the button to come up finds the release already there. In the
        // other order such a handler would keep SendMessage from returning.
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    };
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_NE(face, edge());

    press();
    PumpFor(2000);  // connects and logs in
    ASSERT_EQ(1, TelnetWindows());
    EXPECT_EQ(1, b->state.telnetOpen);
    // GetPixel cannot read a pixel that another window covers, so the sites window comes to the
    // front before its edge is read.
    SetForegroundWindow(window);
    PumpFor(200);
    EXPECT_EQ(face, edge());
    std::vector<HWND> both = {window};
    EXPECT_TRUE(SaveScreenshot(window, "sites_window_session_open"));

    // The same point is pressed with the session open: a count of 2 would mean a second session
    // was started.
    press();
    PumpFor(500);
    EXPECT_EQ(1, TelnetWindows());
    EXPECT_EQ(1, b->state.telnetOpen);

    HWND telnet = FindOwnWindow("TelnetWindow", (std::string("Telnet ") + SiteName).c_str());
    ASSERT_TRUE(telnet);
    PostMessageA(telnet, WM_CLOSE, 0, 0);
    // Waits up to 100 rounds of 50 ms, about 5 seconds. WaitGone would only sleep, leaving the
    // posted close unhandled if the window belongs to this thread.
    for (int i = 0; i < 100 && IsWindow(telnet); i++) PumpFor(50);
    EXPECT_FALSE(IsWindow(telnet));
    PumpFor(200);
    EXPECT_EQ(0, b->state.telnetOpen);
    EXPECT_NE(face, edge());

    DestroyWindow(window);
    Site::RemoveSite(SiteName);
}

TEST(SitesWithTelnet, StoredPortOutOfRangeIsToldNotDialled) {
    LinkSitesWithTelnet();
    const char* const name = "zv sites bad port";
    Site s;
    s.Init();
    s.name = name;
    s.host = "127.0.0.1";
    s.port = 2147483647;  // as an older version or a hand-edited store may hold
    s.Save();
    Site::AddToList(name);
    DeleteOption("Windows", "Sites");
    SitesWindow* w = new SitesWindow;
    w->SetAutoDelete(1);
    HWND window = w->Open();
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWNORMAL);
    PumpFor(300);
    // 0 stands for not found, as the search starts at 1.
    int cell = 0;
    for (int c = 1; c < w->Rows(); c++)
        if (SiteButtonArea* b = w->ButtonAtCell(c))
            if (strcmp(b->state.site.name, name) == 0) cell = c;
    ASSERT_GT(cell, 0);
    {
        // Must exist before the command is sent: SendMessage returns only when the handler is
        // done, so a box shown there needs another thread to answer it. With no answers listed
        // that is IDOK.
        BoxAnswers boxes;
        SendMessageA(window, WM_COMMAND, 300 + cell, 0);  // "Open Telnet Site"
        PumpFor(300);
        // Comparing the whole list also fails when no box or a second one appeared.
        EXPECT_EQ(std::vector<std::string>{std::string("The site \"") + name +
                                           "\" has the Telnet port 2147483647. The port must be a number from 1 to "
                                           "65535.\nEdit the site to correct it."},
                  boxes.Texts());
    }
    EXPECT_EQ(0, TelnetWindows());
    DestroyWindow(window);
    Site::RemoveSite(name);
}
