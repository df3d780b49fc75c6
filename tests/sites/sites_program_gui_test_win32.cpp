// The program started as a user starts it, each case run as its own process
// under Wine and watched from outside: which window opens, that the sites
// window comes back when the last session closes, and that closing the last
// window ends the program.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "lib/base/utf16_win32.h"
#include "app/site/site.h"
#include "app/sites/sites_ids.h"
#include "lib/settings/settings.h"
#include "lib/win/dialog_object.h"
#include "tests/support/program_process_win32.h"

namespace {

int TelnetPort() {
    const char* p = getenv("ZV_TELNET_PORT");
    return p ? atoi(p) : 0;
}

// A site sorted before any other the tests keep, so that it has the first
// button (table cell 1).
const char* const FirstSite = "!!zv start-up site";

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override { DeleteOption("Windows", "Sites"); }
    void TearDown() override { Site::RemoveSite(FirstSite); }
    void StoreFirstSite() {
        Site s;
        s.Init();
        s.name = FirstSite;
        s.host = "127.0.0.1";
        s.port = TelnetPort();
        s.Save();
        Site::AddToList(FirstSite);
    }
};

}  // namespace

TEST_F(ProgramStart, NoArgumentsOrAnIgnoredOptionShowTheSitesWindow) {
    for (const char* arguments : {"", "-t"}) {
        SCOPED_TRACE(arguments);
        ProgramProcess p(arguments);
        ASSERT_TRUE(p.started);
        HWND w = p.Window("SitesWindow", "Zavirev");
        ASSERT_TRUE(w);
        EXPECT_TRUE(p.Windows("TelnetWindow").empty());
        PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(0, p.Exit());
    }
}

TEST_F(ProgramStart, NewConnectionDialogAndWhatItOpens) {
    {
        ProgramProcess p("-i");
        ASSERT_TRUE(p.started);
        HWND d = p.Window("#32770", "New Connection");
        ASSERT_TRUE(d);
        EXPECT_TRUE(p.Windows("SitesWindow").empty());
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(0, p.Exit());
    }
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh for the session part";
    ProgramProcess p("-i");
    HWND d = p.Window("#32770", "New Connection");
    ASSERT_TRUE(d);
    PostMessageA(d, WM_SELECT_PAGE, 1, 0);
    Sleep(200);
    SendMessageA(GetDlgItem(d, IDC_NEW_TELNET_HOST), WM_SETTEXT, 0, LPARAM("127.0.0.1"));
    std::string port = std::to_string(TelnetPort());
    SendMessageA(GetDlgItem(d, IDC_NEW_PORT), WM_SETTEXT, 0, LPARAM(port.c_str()));
    PostMessageA(d, WM_COMMAND, IDOK, 0);
    HWND t = p.Window("TelnetWindow", "Telnet 127.0.0.1");
    ASSERT_TRUE(t);
    Sleep(1000);
    // A session started from the dialog ends the program with it.
    PostMessageA(t, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
}

TEST_F(ProgramStart, SitesWindowReturnsWhenTheLastSessionCloses) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    StoreFirstSite();
    ProgramProcess p("");
    HWND sites = p.Window("SitesWindow", "Zavirev");
    ASSERT_TRUE(sites);
    PostMessageA(sites, WM_COMMAND, 300 + 1, 0);  // "Open Telnet Site", first button
    std::string title = std::string("Telnet ") + FirstSite;
    HWND t = p.Window("TelnetWindow", title.c_str());
    ASSERT_TRUE(t);
    Sleep(1000);

    // Closing the sites window leaves the session and the program running.
    PostMessageA(sites, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitWindowGone(sites));
    Sleep(300);
    EXPECT_FALSE(p.Ended());
    EXPECT_TRUE(IsWindow(t));

    // The last session closes: the sites window is shown again.
    PostMessageA(t, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitWindowGone(t));
    HWND again = p.Window("SitesWindow", "Zavirev");
    ASSERT_TRUE(again);
    EXPECT_FALSE(p.Ended());
    PostMessageA(again, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
}

TEST_F(ProgramStart, StoredSiteByNameEndsWithItsSession) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    StoreFirstSite();
    ProgramProcess p(std::string("/t \"") + FirstSite + "\"");
    std::string title = std::string("Telnet ") + FirstSite;
    HWND t = p.Window("TelnetWindow", title.c_str());
    ASSERT_TRUE(t);
    Sleep(800);
    PostMessageA(t, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
    EXPECT_TRUE(p.Windows("SitesWindow").empty());
}

// The command line is read in UTF-16: a start for a site named in Cyrillic
// and Japanese (as its desktop shortcut starts it) opens that site's Telnet
// window, titled with the name.
TEST_F(ProgramStart, AStartNamesASiteInAnyScript) {
    const char* name = "\xd0\xa1\xd0\xb5\xd1\x80\xd0\xb2\xd0\xb5\xd1\x80 \xe6\x9d\xb1\xe4\xba\xac";
    Site s;
    s.Init();
    s.name = name;
    s.host = "127.0.0.1";
    s.port = 1;  // nobody answers: the window stays, saying so
    s.Save();
    Site::AddToList(name);
    {
        ProgramProcess p(std::string("/t \"") + name + "\"");
        HWND w = p.Window("TelnetWindow");
        ASSERT_TRUE(w);
        wchar_t title[256] = L"";
        GetWindowTextW(w, title, 256);
        EXPECT_NE(std::wstring::npos, std::wstring(title).find(L"\x0421\x0435\x0440\x0432\x0435\x0440 \x6771\x4eac"))
            << Utf8(title);
    }
    Site::RemoveSite(name);
}

// A site stored by an earlier version with a remote directory of 600 "|"
// (each reads back as CR LF, past the store's limit) ended every start
// before a window appeared. Now the start names the cut setting in a box
// and the sites window opens with the site.
TEST_F(ProgramStart, StoredValueThatReadsBackTooLongIsCutNamedAndTheWindowOpens) {
    StoreFirstSite();
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath(SiteSection(FirstSite)), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &h, nullptr));
    std::string pipes(600, '|');
    RegSetValueExA(h, "remote dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(pipes.c_str()), DWORD(pipes.size() + 1));
    RegCloseKey(h);

    ProgramProcess p("");
    ASSERT_TRUE(p.started);
    HWND box = p.Window("#32770", "Zavirev");
    ASSERT_TRUE(box);
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_EQ(std::string("The setting \"remote dir\" in \"Sites\\") + FirstSite +
                  "\" reads back longer than 1023 characters; it was cut.",
              text);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    HWND w = p.Window("SitesWindow", "Zavirev");
    ASSERT_TRUE(w);
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
}
