// zavirev.exe opening FTP windows as a user starts it, each run its own
// process under Wine against the real vsftpd of tests/ftp: a stored site by
// name, an ftp URL with a login, password and port, the sites window's FTP
// submenu, the new-connection dialog's FTP page, the program ending with its
// last window, and a site's desktop shortcut showing the program's FTP icon.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <algorithm>
#include <string>
#include <vector>
#include "app/site/site.h"
#include "app/sites/sites_ids.h"
#include "lib/settings/settings.h"
#include "lib/win/dialog_object.h"
#include "lib/win/shell_links_win32.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/support/program_process_win32.h"
#include "tests/support/screenshot_win32.h"

namespace {

// Child ids of the FTP window: the remote panel and its path box.
enum { RemotePanelId = 101, RemotePathId = 111 };

const FtpTestServer* Vsftpd() {
    std::string message;
    const FtpTestServer* s = FindFtpServer("vsftpd", &message);
    return s && s->present ? s : nullptr;
}

// A site sorted before any other the tests keep: the first button (cell 1).
const char* const SiteName = "!!zv program ftp";

void StoreSite(const FtpTestServer* s) {
    Site site;
    site.Init();
    site.name = SiteName;
    site.ftp = 1;
    site.telnet = 0;
    site.ftpHost = ("127.0.0.1:" + std::to_string(s->port)).c_str();
    site.login = FtpLogin().user.c_str();
    site.password = FtpLogin().password.c_str();
    site.remoteDir = "/";
    site.Save();
    Site::AddToList(SiteName);
}

// The title of a window once it is connected (to these plain servers, in
// clear after the question: the title says so).
std::string Title(const std::string& site) { return site + " (not encrypted) - Zavirev"; }

bool Contains(const std::vector<std::string>& rows, const char* name) {
    return std::find(rows.begin(), rows.end(), name) != rows.end();
}

// The remote panel's rows once they hold every name, or what it held last.
std::vector<std::string> RemoteRows(ProgramProcess& p, HWND window, std::vector<const char*> names) {
    HWND list = ChildById(window, RemotePanelId);
    std::vector<std::string> rows;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(100)) {
        rows = p.ListTexts(list);
        bool all = true;
        for (const char* n : names) all = all && Contains(rows, n);
        if (all) break;
    }
    return rows;
}

std::string ControlText(HWND control) {
    char text[1024] = "";
    // WM_GETTEXT is carried across processes by the system.
    SendMessageA(control, WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
}

// A new site asks for TLS first; these servers refuse AUTH, so the window
// asks before the password goes out in clear. Checks the question and
// answers Yes, ticking "don't ask again for this site" when told.
enum { PlainQuestionId = 101, PlainDontAskId = 102 };
void AnswerPlainLogin(ProgramProcess& p, bool dontAskAgain) {
    HWND d = nullptr;
    for (DWORD start = GetTickCount(); !d && GetTickCount() - start < 20000; Sleep(50))
        for (HWND h : p.Windows("#32770", "Zavirev"))
            if (ChildById(h, PlainDontAskId)) d = h;
    ASSERT_TRUE(d) << "no clear-login question";
    EXPECT_EQ("This server does not support encryption: the password would be sent in clear. Continue?",
              ControlText(ChildById(d, PlainQuestionId)));
    EXPECT_EQ("don't ask again for this site", ControlText(ChildById(d, PlainDontAskId)));
    if (dontAskAgain) SendMessageA(ChildById(d, PlainDontAskId), BM_SETCHECK, BST_CHECKED, 0);
    PostMessageA(d, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(WaitWindowGone(d));
}

// Every value name and value below the product key that holds the text.
void FindInKey(HKEY key, const std::string& path, const std::string& text, std::vector<std::string>& found) {
    char name[1024];
    BYTE data[8192];
    for (DWORD i = 0;; i++) {
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        std::string value(reinterpret_cast<char*>(data), dataSize);
        if (std::string(name).find(text) != std::string::npos || value.find(text) != std::string::npos)
            found.push_back(path + "\\" + name);
    }
    for (DWORD i = 0;; i++) {
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        FindInKey(sub, path + "\\" + name, text, found);
        RegCloseKey(sub);
    }
}

std::vector<std::string> StoredWith(const std::string& text) {
    std::vector<std::string> found;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsProductKey(), 0, KEY_READ, &key) != ERROR_SUCCESS) return found;
    FindInKey(key, SettingsProductKey().Text(), text, found);
    RegCloseKey(key);
    return found;
}

class ProgramFtp : public ::testing::Test {
protected:
    void SetUp() override {
        server = Vsftpd();
        if (!server) GTEST_SKIP() << "vsftpd is not running (the ftp_servers fixture starts it)";
        DeleteOption("Windows", "Sites");
        DeleteOption("Windows", (std::string("FTP ") + SiteName).c_str());
        StoreSite(server);
    }
    void TearDown() override { Site::RemoveSite(SiteName); }
    const FtpTestServer* server = nullptr;
};

}  // namespace

TEST_F(ProgramFtp, StoredSiteByNameListsTheServerAndEndsWithItsLastWindow) {
    // As a desktop shortcut starts it.
    ProgramProcess p(std::string("/f \"") + SiteName + "\"");
    ASSERT_TRUE(p.started);
    // A new site against a server without TLS: the question comes once;
    // "don't ask again" is stored with the site.
    EXPECT_EQ(0, GetIntOption(SiteSection(SiteName), "plain login ok", 0));
    AnswerPlainLogin(p, true);
    HWND w = p.Window("FTPWindow", Title(SiteName).c_str());
    ASSERT_TRUE(w);
    // The tree ftp_servers.sh serves.
    std::vector<std::string> rows = RemoteRows(p, w, {"readme.txt", "docs", "name with spaces.txt"});
    EXPECT_TRUE(Contains(rows, "readme.txt") && Contains(rows, "docs") && Contains(rows, "name with spaces.txt"))
        << rows.size() << " rows";
    EXPECT_EQ("/", ControlText(ChildById(w, RemotePathId)));
    EXPECT_TRUE(p.Windows("SitesWindow").empty());
    SetForegroundWindow(w);
    Sleep(300);
    ASSERT_TRUE(SaveScreenshot(w, "ftp_window_program"));
    EXPECT_EQ("", CheckScreenshot("ftp_window_program", w));

    EXPECT_EQ(1, GetIntOption(SiteSection(SiteName), "plain login ok", 0));

    // A second window of the site (Duplicate Session), asking nothing now:
    // the program goes on until the last one closes.
    PostMessageA(w, WM_COMMAND, 213, 0);
    HWND second = nullptr;
    for (DWORD start = GetTickCount(); !second && GetTickCount() - start < 15000; Sleep(50))
        for (HWND h : p.Windows("FTPWindow", Title(SiteName).c_str()))
            if (h != w) second = h;
    if (!second) {
        // What the program shows instead: a question, or windows of other titles.
        for (HWND h : p.Windows("#32770")) ADD_FAILURE() << "dialog: " << ControlText(ChildById(h, PlainQuestionId));
        for (HWND h : p.Windows("FTPWindow")) ADD_FAILURE() << "window: " << ControlText(h);
    }
    ASSERT_TRUE(second);
    EXPECT_TRUE(Contains(RemoteRows(p, second, {"readme.txt"}), "readme.txt"));
    for (HWND h : p.Windows("#32770", "Zavirev")) ADD_FAILURE() << "asked again: " << ControlText(h);
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitWindowGone(w));
    Sleep(300);
    EXPECT_FALSE(p.Ended());
    PostMessageA(second, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
}

TEST_F(ProgramFtp, FtpUrlWithLoginPasswordAndPort) {
    const std::string& password = FtpLogin().password;
    std::string hostPort = "127.0.0.1:" + std::to_string(server->port);
    std::string url = "ftp://" + FtpLogin().user + ":" + password + "@" + hostPort + "/docs";
    std::string name = "ftp://" + FtpLogin().user + "@" + hostPort + "/docs";
    ProgramProcess p(url);
    ASSERT_TRUE(p.started);
    AnswerPlainLogin(p, false);
    // The title names the site without its password.
    HWND w = p.Window("FTPWindow", Title(name).c_str());
    ASSERT_TRUE(w) << "no window titled " << Title(name);
    std::vector<std::string> rows = RemoteRows(p, w, {"a.txt"});
    EXPECT_TRUE(Contains(rows, "a.txt")) << rows.size() << " rows";
    EXPECT_EQ("/docs", ControlText(ChildById(w, RemotePathId)));
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
    // A one-off site: nothing of it is stored but its window's placement,
    // and the password nowhere.
    EXPECT_FALSE(Site::Exists(name.c_str()));
    EXPECT_EQ(std::vector<std::string>(), StoredWith(password));
    DeleteOption("Windows", ("FTP " + name).c_str());
}

// An FTP window to a server that listens on ::1 only, given as a URL with
// the address in brackets: both panels list.
TEST_F(ProgramFtp, FtpUrlWithAnIPv6Address) {
    std::string message;
    const FtpTestServer* six = FindFtpServer("vsftpd6", &message);
    if (!six || !six->present) GTEST_SKIP() << "vsftpd is not running on ::1 here";
    std::string hostPort = "[::1]:" + std::to_string(six->port);
    std::string url = "ftp://" + FtpLogin().user + ":" + FtpLogin().password + "@" + hostPort + "/";
    std::string name = "ftp://" + FtpLogin().user + "@" + hostPort + "/";
    ProgramProcess p(url);
    ASSERT_TRUE(p.started);
    AnswerPlainLogin(p, false);
    // The title keeps the brackets.
    HWND w = p.Window("FTPWindow", Title(name).c_str());
    ASSERT_TRUE(w) << "no window titled " << Title(name);
    std::vector<std::string> rows = RemoteRows(p, w, {"readme.txt", "docs"});
    EXPECT_TRUE(Contains(rows, "readme.txt") && Contains(rows, "docs")) << rows.size() << " rows";
    HWND local = ChildById(w, 102);
    std::vector<std::string> localRows;
    for (DWORD start = GetTickCount(); localRows.empty() && GetTickCount() - start < 15000; Sleep(100))
        localRows = p.ListTexts(local);
    EXPECT_FALSE(localRows.empty());
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
    DeleteOption("Windows", ("FTP " + name).c_str());
}

TEST_F(ProgramFtp, SitesWindowOpensFtpAndReturnsWhenItCloses) {
    ProgramProcess p("");
    ASSERT_TRUE(p.started);
    HWND sites = p.Window("SitesWindow", "Zavirev");
    ASSERT_TRUE(sites);
    PostMessageA(sites, WM_COMMAND, 400 + 1, 0);  // "Open FTP Site", first button
    AnswerPlainLogin(p, false);
    HWND w = p.Window("FTPWindow", Title(SiteName).c_str());
    ASSERT_TRUE(w);
    RemoteRows(p, w, {"readme.txt"});

    // Closing the sites window leaves the FTP window and the program running;
    // when the FTP window closes the sites window comes back.
    PostMessageA(sites, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitWindowGone(sites));
    Sleep(300);
    EXPECT_FALSE(p.Ended());
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitWindowGone(w));
    HWND again = p.Window("SitesWindow", "Zavirev");
    ASSERT_TRUE(again);
    PostMessageA(again, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
}

TEST_F(ProgramFtp, NewConnectionFtpPageOpensAWindow) {
    ProgramProcess p("-i");
    ASSERT_TRUE(p.started);
    HWND d = p.Window("#32770", "New Connection");
    ASSERT_TRUE(d);
    PostMessageA(d, WM_SELECT_PAGE, 2, 0);
    Sleep(200);
    std::string host = "127.0.0.1:" + std::to_string(server->port);
    SendMessageA(GetDlgItem(d, IDC_NEW_FTP_HOST), WM_SETTEXT, 0, LPARAM(host.c_str()));
    SendMessageA(GetDlgItem(d, IDC_NEW_REMOTE_DIR), WM_SETTEXT, 0, LPARAM("/docs"));
    SendMessageA(GetDlgItem(d, IDC_NEW_FTP_LOGIN), WM_SETTEXT, 0, LPARAM(FtpLogin().user.c_str()));
    SendMessageA(GetDlgItem(d, IDC_NEW_FTP_PASSWORD), WM_SETTEXT, 0, LPARAM(FtpLogin().password.c_str()));
    PostMessageA(d, WM_COMMAND, IDOK, 0);
    AnswerPlainLogin(p, false);
    HWND w = p.Window("FTPWindow", Title(host).c_str());
    ASSERT_TRUE(w);
    std::vector<std::string> rows = RemoteRows(p, w, {"a.txt"});
    EXPECT_TRUE(Contains(rows, "a.txt")) << rows.size() << " rows";
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());
    DeleteOption("Windows", ("FTP " + host).c_str());
}

namespace {

struct LinkIcon {
    bool loaded = false;
    std::string arguments, iconFile;
    int iconIndex = -1;
};

LinkIcon ReadLinkIcon(const std::string& file) {
    LinkIcon c;
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link)) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&persist))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(persist->Load(wide, STGM_READ))) {
            c.loaded = true;
            char text[1024];
            if (SUCCEEDED(link->GetArguments(text, sizeof text))) c.arguments = text;
            if (SUCCEEDED(link->GetIconLocation(text, sizeof text, &c.iconIndex))) c.iconFile = text;
        }
    }
    if (persist) persist->Release();
    if (link) link->Release();
    CoUninitialize();
    return c;
}

BOOL CALLBACK CollectIconName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(param);
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(uintptr_t(name)) : std::string(name));
    return TRUE;
}

// The icon groups of a program in the order the shell numbers them.
std::vector<std::string> IconOrder(const std::string& program) {
    std::vector<std::string> names;
    HMODULE m = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!m) return names;
    EnumResourceNamesA(m, MAKEINTRESOURCEA(14), CollectIconName, LONG_PTR(&names));  // RT_GROUP_ICON
    FreeLibrary(m);
    return names;
}

}  // namespace

TEST_F(ProgramFtp, DesktopShortcutOfAnFtpSiteShowsTheFtpIcon) {
    // The shell numbers a program's icons in the order of its icon groups:
    // the program's own icon first, then the FTP window's.
    std::vector<std::string> order = IconOrder(ZavirevPath());
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ("AN_ICON", order[0]);
    EXPECT_EQ("FTP", order[1]);

    std::string desktop = DesktopFolderPath().Text();
    ASSERT_FALSE(desktop.empty());
    std::string file = desktop + "\\" + SiteName + " (ftp).lnk";
    DeleteFileA(file.c_str());
    ProgramProcess p("");
    HWND sites = p.Window("SitesWindow", "Zavirev");
    ASSERT_TRUE(sites);
    PostMessageA(sites, WM_COMMAND, 500 + 1, 0);  // "Edit Site", first button
    HWND d = p.Window("#32770", "Edit Site");
    ASSERT_TRUE(d);
    // An FTP-only site opens on its FTP page; the button makes the shortcut.
    PostMessageA(d, WM_SELECT_PAGE, 1, 0);
    Sleep(200);
    PostMessageA(d, WM_COMMAND, IDC_SITE_DESKTOP, 0);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50))
        if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitWindowGone(d));
    PostMessageA(sites, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, p.Exit());

    LinkIcon link = ReadLinkIcon(file);
    ASSERT_TRUE(link.loaded) << file;
    EXPECT_EQ(std::string(" /f \"") + SiteName + "\"", link.arguments);
    EXPECT_EQ(0, lstrcmpiA(ZavirevPath().c_str(), link.iconFile.c_str())) << link.iconFile;
    EXPECT_EQ(1, link.iconIndex);
    DeleteFileA(file.c_str());
}
