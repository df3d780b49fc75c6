// The FTP window over SFTP under Wine, against Debian's OpenSSH server
// (tests/ssh/with_sshd.sh) and the tree of sftp_window_tree.sh: the host
// key asked with the terminal's dialog (the test answers it), browsing,
// the Copy button both ways with Unicode names in the trees, a rename and a tree delete
// whose link to a directory outside goes without what it points to; a
// download stopped with Escape and resumed when the next Copy asks.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include "app/ftp_window/ftp_commands.h"
#include "app/ssh/ssh_ids.h"
#include "lib/win/win_main.h"
#include "tests/ftp_window/ftp_window_gui_support_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

int ApplicationMain(int count, char** pieces) {
    int argc = count;
    testing::InitGoogleTest(&argc, pieces);
    return RUN_ALL_TESTS();
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

// A Unix path of the server's side as Wine shows it.
std::string Local(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

std::wstring WideOf(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    w.resize(wcslen(w.c_str()));
    return w;
}

// Every file below a directory with its bytes, by relative path (UTF-8).
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> files;
    fs::path base(WideOf(root));
    for (auto& e : fs::recursive_directory_iterator(base)) {
        std::string key = fs::relative(e.path(), base).generic_u8string();
        if (e.is_directory()) {
            files[key] = "<dir>";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            files[key] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

Site SftpSite(const std::string& remote, const std::string& local) {
    Site s;
    s.name = "sftp gui";
    s.ftpHost = SString(("127.0.0.1:" + Env("ZV_SSH_PORT")).c_str());
    s.ftpProtocol = SiteSftp;
    s.login = SString(Env("ZV_SSH_USER").c_str());
    s.password = SString(Env("ZV_SSH_PASSWORD").c_str());
    s.remoteDir = SString(remote.c_str());
    s.localDir = SString(local.c_str());
    s.ftp = 1;
    return s;
}

std::string Caption(HWND h) {
    char text[256] = "";
    GetWindowTextA(h, text, sizeof text);
    return text;
}

}  // namespace

TEST(SftpWindowGui, BrowsesCopiesRenamesAndDeletes) {
    if (Env("ZV_SSH_PORT").empty()) GTEST_SKIP() << "run through tests/ssh/with_sshd.sh";
    // The user's known_hosts in this prefix knows no test server yet.
    char profile[MAX_PATH] = "";
    GetEnvironmentVariableA("USERPROFILE", profile, sizeof profile);
    DeleteFileA((std::string(profile) + "\\.ssh\\known_hosts").c_str());
    std::string gui = Env("ZV_SSH_DIR") + "/shared/gui";
    TempDir local;
    fs::create_directories(local.File("up\\inner"));
    WriteWholeFile(local.File("up\\top.bin"), std::string("\0\r\n\x1a\xff binary", 13));
    WriteWholeFile(local.File("up\\inner\\leaf.txt"), std::string(70000, 'x'));
    // The Unicode names go up as they go down, made through the wide calls
    // (the narrow ones would pass them through the ANSI code page).
    fs::path up = fs::path(WideOf(local.File("up")));
    fs::create_directories(up / fs::u8path("папка"));
    for (const char* name : {"café-naïve.txt", "日本語.txt", "папка/файл.txt"}) {
        std::ofstream f(up / fs::u8path(name), std::ios::binary);
        f << name;
    }

    // The host key: asked once with the terminal's dialog, the default
    // button Cancel; the test accepts it.
    std::vector<std::string> captions;
    DialogWatcher key([](HWND h) { return GetDlgItem(h, IDC_SSH_ONCE) != nullptr; },
                      [&](HWND h) {
                          captions.push_back(Caption(h));
                          EXPECT_EQ(SendMessageA(h, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
                          EXPECT_TRUE(SaveScreenshot(h, "sftp_host_key"));
                          PostMessageA(h, WM_COMMAND, IDC_SSH_ACCEPT, 0);
                      });
    OpenedWindow w(SftpSite(gui, local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle(60000));
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0], "SSH host key");
    EXPECT_EQ(WindowText(w.Handle()), "sftp gui (SSH-2) - Zavirev");
    HWND remote = w.List(SIDE_REMOTE), localList = w.List(SIDE_LOCAL);
    EXPECT_NE(RowNamed(remote, "docs"), -1);
    RedrawWindow(w.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 300);
    ASSERT_TRUE(SaveScreenshot(w.Handle(), "sftp_window"));
    EXPECT_EQ(CheckScreenshot("sftp_window", w.Handle()), "");
    EXPECT_EQ(WindowText(w->PathBox(SIDE_REMOTE)), gui);

    // Into docs with Enter: the Unicode names as the server has them.
    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "docs"));
    PressKey(remote, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    for (const char* name : {"café-naïve.txt", "日本語.txt", "папка", "😀.txt"}) EXPECT_NE(RowNamed(remote, name), -1) << name;
    PressKey(remote, VK_BACK);
    ASSERT_TRUE(w.WaitIdle());

    // Download "plain" whole, upload "up" into work, Unicode names in both
    // (compared as they are on the disks).
    ASSERT_TRUE(SelectOnly(remote, "plain"));
    Pump();
    w.Click(CMD_COPY);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(Tree(local.File("plain")), Tree(Local(gui + "/plain")));
    auto down = Tree(local.File("plain"));
    EXPECT_EQ(down.size(), 7u);
    for (const char* name : {"café-naïve.txt", "日本語.txt", "папка/файл.txt"}) EXPECT_EQ(down.count(name), 1u) << name;
    SetWindowTextA(w->PathBox(SIDE_REMOTE), (gui + "/work").c_str());
    SetFocus(w->PathBox(SIDE_REMOTE));
    PressKey(w->PathBox(SIDE_REMOTE), VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    SetFocus(localList);
    ASSERT_TRUE(SelectOnly(localList, "up"));
    Pump();
    w.Click(CMD_COPY);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(Tree(Local(gui + "/work/up")), Tree(local.File("up")));
    EXPECT_EQ(Tree(Local(gui + "/work/up")).count("папка/файл.txt"), 1u);

    // F2 renames a remote file.
    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "before.txt"));
    PressKey(remote, VK_F2);
    HWND edit = ListView_GetEditControl(remote);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "after.txt");
    PressKey(edit, VK_RETURN);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(PathExists(Local(gui + "/work/after.txt")));
    EXPECT_FALSE(PathExists(Local(gui + "/work/before.txt")));

    // Delete a tree holding a link to a directory outside it: the link
    // goes, what it points to stays whole.
    {
        DialogWatcher yes([](HWND h) { return !BoxText(h).empty(); },
                          [&](HWND h) { PostMessageA(h, WM_COMMAND, IDYES, 0); });
        ASSERT_TRUE(SelectOnly(remote, "deltree"));
        Pump();
        w.Click(CMD_DELETE);
        ASSERT_TRUE(w.WaitIdle());
        EXPECT_GE(yes.seen.load(), 1);
    }
    EXPECT_FALSE(PathExists(Local(gui + "/work/deltree")));
    EXPECT_EQ(RowNamed(remote, "deltree"), -1);
    EXPECT_EQ(ReadWholeFile(Local(gui + "/outside/kept.txt")), "keep\n");
    EXPECT_TRUE(w.Close());
}

// Escape during a download keeps what came beside the target, hidden, and
// the old state of the folder otherwise; the next Copy of the same file
// asks whether to resume (picture sftp_resume_question), and Yes fetches
// the rest: the file arrives whole and its partial goes.
TEST(SftpWindowGui, ResumesAStoppedDownload) {
    if (Env("ZV_SSH_PORT").empty()) GTEST_SKIP() << "run through tests/ssh/with_sshd.sh";
    std::string big = Env("ZV_SSH_DIR") + "/shared/gui/big";
    TempDir local;
    DialogWatcher key([](HWND h) { return GetDlgItem(h, IDC_SSH_ONCE) != nullptr; },
                      [](HWND h) { PostMessageA(h, WM_COMMAND, IDC_SSH_ONCE, 0); });
    OpenedWindow w(SftpSite(big, local.Path()));
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WaitIdle(60000));
    HWND remote = w.List(SIDE_REMOTE);
    FTPWindow* front = &*w;
    SetFocus(remote);
    ASSERT_TRUE(SelectOnly(remote, "big.bin"));
    Pump();
    w.Click(CMD_COPY);
    ASSERT_TRUE(PumpUntil([&] { return front->Core().ProgressDone() > (16 << 20); }, 60000));
    PressKey(remote, VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !front->Core().Busy(); }, 10000));
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(fs::path(WideOf(local.Path())))) names.push_back(e.path().filename().u8string());
    EXPECT_EQ(names, std::vector<std::string>{"~big.bin.zvpartial"});
    w.Click(CMD_REFRESH);
    ASSERT_TRUE(w.WaitIdle());

    std::string asked;
    DialogWatcher resume([](HWND h) { return BoxText(h).find("was cut off after") != std::string::npos; },
                         [&](HWND h) {
                             asked = BoxText(h);
                             EXPECT_TRUE(SaveScreenshot(h, "sftp_resume_question"));
                             PostMessageA(h, WM_COMMAND, IDYES, 0);
                         });
    ASSERT_TRUE(SelectOnly(remote, "big.bin"));
    Pump();
    w.Click(CMD_COPY);
    ASSERT_TRUE(w.WaitIdle(120000));
    EXPECT_EQ(resume.seen.load(), 1);
    EXPECT_NE(asked.find("Resume it and fetch only the rest?"), std::string::npos) << asked;
    EXPECT_TRUE(ReadWholeFile(local.File("big.bin")) == ReadWholeFile(Local(big + "/big.bin")));
    EXPECT_FALSE(PathExists(local.File("~big.bin.zvpartial")));
    EXPECT_TRUE(w.Close());
}
