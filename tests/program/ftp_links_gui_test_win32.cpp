// The program's links to real FTP windows, in this process against the real
// vsftpd (and telnetd) of the tests: a site button's FTP part opens an FTP
// window and is flat while it is open, raised again after it closes; the
// Telnet window's FTP command opens an FTP window for its session's site,
// whose Telnet and site-list commands reach back.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "app/sites/site_button_area_win32.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/sites_ftp_links_win32.h"
#include "app/sites/sites_telnet_links_win32.h"
#include "app/sites/sites_window_win32.h"
#include "app/telnet/telnet_ids.h"
#include "app/telnet/telnet_window_win32.h"
#include "lib/settings/settings.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/sites/sites_gui_support_win32.h"
#include "tests/support/own_window_win32.h"
#include "tests/support/screenshot_win32.h"
#include "lib/win/win_framework.h"

namespace {

const FtpTestServer* Vsftpd() {
    std::string message;
    const FtpTestServer* s = FindFtpServer("vsftpd", &message);
    return s && s->present ? s : nullptr;
}

int TelnetPort() {
    const char* p = getenv("ZV_TELNET_PORT");
    return p ? atoi(p) : 0;
}

Site FtpSite(const char* name, const FtpTestServer* s) {
    Site site;
    site.Init();
    site.name = name;
    site.ftp = 1;
    site.telnet = 0;
    site.ftpHost = ("127.0.0.1:" + std::to_string(s->port)).c_str();
    site.login = FtpLogin().user.c_str();
    site.password = FtpLogin().password.c_str();
    site.remoteDir = "/";
    // These tests are about the links between windows, not encryption: plain
    // FTP, as a site stored by an earlier version has it, asks nothing.
    site.encryption = kSiteEncryptionPlain;
    return site;
}

HWND WaitOwnWindow(const char* className, const std::string& title, int ms = 15000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (HWND w = FindOwnWindow(className, title.c_str())) return w;
        PumpFor(50);
    }
    return nullptr;
}

struct Count {
    const char* className;
    int n;
};

BOOL CALLBACK CountOwn(HWND w, LPARAM l) {
    Count* c = reinterpret_cast<Count*>(l);
    char cls[64];
    GetClassNameA(w, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && strcmp(cls, c->className) == 0 && IsWindowVisible(w)) c->n++;
    return TRUE;
}

// The visible top-level windows of the class in this process.
int OwnWindows(const char* className) {
    Count c{className, 0};
    EnumWindows(CountOwn, LPARAM(&c));
    return c.n;
}

void CloseAndWait(HWND w) {
    PostMessageA(w, WM_CLOSE, 0, 0);
    for (int i = 0; i < 200 && IsWindow(w); i++) PumpFor(50);
}

class FtpLinks : public ::testing::Test {
protected:
    void SetUp() override {
        server = Vsftpd();
        if (!server) GTEST_SKIP() << "vsftpd is not running (the ftp_servers fixture starts it)";
        LinkSitesWithTelnet();
        LinkSitesWithFtp();
    }
    const FtpTestServer* server = nullptr;
};

}  // namespace

TEST_F(FtpLinks, SiteButtonFtpPartFlatWhileItsWindowIsOpen) {
    const char* name = "zv links ftp site";
    Site site = FtpSite(name, server);
    site.Save();
    Site::AddToList(name);
    DeleteOption("Windows", "Sites");

    SitesWindow* sites = new SitesWindow;
    sites->SetAutoDelete(1);
    HWND window = sites->Open();
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOWNORMAL);
    PumpFor(300);
    SiteButtonArea* b = nullptr;
    for (int cell = 1; cell < sites->Rows(); cell++)
        if (SiteButtonArea* c = sites->ButtonAtCell(cell))
            if (strcmp(c->state.site.name, name) == 0) b = c;
    ASSERT_TRUE(b);
    // The right edge of the FTP part: the raised frame's shadow, or the face
    // colour while the part is flat.
    auto edge = [&] {
        HDC dc = GetDC(window);
        COLORREF c =
            GetPixel(dc, b->Bounds().left + 2 * DpiScaled(SitePartWidth) - 1, (b->Bounds().top + b->Bounds().bottom) / 2);
        ReleaseDC(window, dc);
        return c;
    };
    auto press = [&] {
        int x = b->Bounds().left + DpiScaled(SitePartWidth) + 5, y = (b->Bounds().top + b->Bounds().bottom) / 2;
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    };
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_NE(face, edge());

    press();
    HWND ftp = WaitOwnWindow("FTPWindow", std::string(name) + " - Zavirev");
    ASSERT_TRUE(ftp);
    PumpFor(300);
    EXPECT_EQ(1, b->state.ftpOpen);
    SetForegroundWindow(window);
    PumpFor(200);
    EXPECT_EQ(face, edge());
    EXPECT_TRUE(SaveScreenshot(window, "sites_window_ftp_open"));

    // A second press brings the open window forward instead of another.
    press();
    PumpFor(500);
    EXPECT_EQ(1, b->state.ftpOpen);
    EXPECT_EQ(1, OwnWindows("FTPWindow"));

    CloseAndWait(ftp);
    EXPECT_FALSE(IsWindow(ftp));
    PumpFor(300);
    EXPECT_EQ(0, b->state.ftpOpen);
    EXPECT_NE(face, edge());

    DestroyWindow(window);
    Site::RemoveSite(name);
}

TEST_F(FtpLinks, TelnetWindowFtpCommandOpensAWindowForItsSite) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    Site site = FtpSite("zv links telnet site", server);
    site.telnet = 1;
    site.host = "127.0.0.1";
    site.port = TelnetPort();
    Telnet* t = Telnet::OpenSession(site, nullptr);
    ASSERT_TRUE(t);
    HWND telnet = t->Handle();
    PumpFor(500);
    SendMessageA(telnet, WM_COMMAND, IDM_FTP_SESSION, 0);
    HWND ftp = WaitOwnWindow("FTPWindow", "zv links telnet site - Zavirev");
    ASSERT_TRUE(ftp);
    PumpFor(500);

    // And back: the FTP window's Telnet Session opens another Telnet window
    // for the site, Show Site List the sites window.
    EXPECT_EQ(1, OwnWindows("TelnetWindow"));
    SendMessageA(ftp, WM_COMMAND, 224, 0);
    PumpFor(300);
    EXPECT_EQ(2, OwnWindows("TelnetWindow"));
    ASSERT_FALSE(SitesWindowHandle);
    SendMessageA(ftp, WM_COMMAND, 225, 0);
    PumpFor(300);
    EXPECT_TRUE(SitesWindowHandle && IsWindowVisible(SitesWindowHandle));
    if (SitesWindowHandle) DestroyWindow(SitesWindowHandle);

    CloseAndWait(ftp);
    EXPECT_FALSE(IsWindow(ftp));
    for (HWND w = FindOwnWindow("TelnetWindow", "Telnet zv links telnet site"); w;
         w = FindOwnWindow("TelnetWindow", "Telnet zv links telnet site"))
        CloseAndWait(w);
    EXPECT_EQ(0, OwnWindows("TelnetWindow"));
}
