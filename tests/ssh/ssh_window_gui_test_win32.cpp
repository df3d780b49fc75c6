// The program over SSH under Wine, as a user starts it: "zavirev
// ssh://USER@127.0.0.1:PORT" against Debian's sshd (with_sshd.sh). The
// terminal window asks about the unknown host key (screenshot checked,
// fingerprint as ssh-keygen gives it), the answer is "Accept and remember",
// the password is asked in its dialog, and a command typed into the
// terminal writes a file the test reads. The known_hosts entry is written
// in OpenSSH's form (the script checks it again with ssh-keygen -F).
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string>
#include "app/site/site.h"
#include "app/telnet/telnet_ids.h"
#include "lib/base/file_system.h"
#include "lib/settings/settings.h"
#include "tests/support/program_process_win32.h"
#include "tests/support/screenshot_win32.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

std::string ReadText(const std::string& path) {
    std::string text;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(path), zfile::kRead);
    if (h == zfile::kNoHandle) return text;
    char b[4096];
    int64_t n;
    while ((n = zfile::Read(h, b, sizeof b)) > 0) text.append(b, size_t(n));
    zfile::Close(h);
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    zfile::Handle h = zfile::Open(zfile::Utf8Path(path), zfile::kCreateAlways);
    if (h == zfile::kNoHandle) return;
    zfile::Write(h, text.data(), text.size());
    zfile::Close(h);
}

std::string ItemText(HWND dialog, int id) {
    char text[2048] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

bool WaitFor(bool (*ready)(const std::string&), const std::string& path, int ms) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (ready(path)) return true;
        Sleep(100);
    }
    return ready(path);
}

// The sessions these tests close go without the question a user gets
// before a live session closes.
class NoCloseQuestion : public testing::Environment {
public:
    void SetUp() override {
        ask = GetIntOption("Options", "Ask Before Closing", 1);
        SetIntOption("Options", "Ask Before Closing", 0);
    }
    void TearDown() override { SetIntOption("Options", "Ask Before Closing", ask); }

private:
    int ask = 1;
};
testing::Environment* const noCloseQuestion = testing::AddGlobalTestEnvironment(new NoCloseQuestion);

}  // namespace

TEST(SshWindow, AsksTheHostKeyLogsInAndRuns) {
    int port = atoi(Env("ZV_SSH_PORT").c_str());
    if (port == 0) GTEST_SKIP() << "run through with_sshd.sh";
    const std::string keys = "Z:" + Env("ZV_SSH_DIR");
    const std::string knownHosts = Env("USERPROFILE") + "\\.ssh\\known_hosts";
    zfile::Remove(zfile::Utf8Path(knownHosts));

    ProgramProcess p("ssh://" + Env("ZV_SSH_USER") + "@127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(p.started);
    HWND window = p.Window("TelnetWindow");
    ASSERT_TRUE(window);
    HWND question = p.Window("#32770", "SSH host key");
    ASSERT_TRUE(question) << "no host key question";
    std::string text = ItemText(question, IDC_SSH_KEY_TEXT);
    EXPECT_NE(text.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << text;
    EXPECT_NE(text.find("ecdsa-sha2-nistp256"), std::string::npos) << text;
    EXPECT_NE(text.find(ReadText(keys + "/host_ecdsa.fp")), std::string::npos) << text;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(question, IDC_SSH_ACCEPT)));
    ASSERT_TRUE(SaveScreenshot(question, "ssh_host_key"));
    EXPECT_EQ(CheckScreenshot("ssh_host_key", question), "");
    // Nothing is stored before the answer.
    EXPECT_EQ(ReadText(knownHosts), "");
    PostMessageA(question, WM_COMMAND, IDC_SSH_ACCEPT, 0);

    HWND prompt = p.Window("#32770", "SSH login");
    ASSERT_TRUE(prompt) << "no password prompt";
    EXPECT_EQ(ItemText(prompt, IDC_SSH_PROMPT_LABEL), "Password: ");
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(prompt, IDC_SSH_PROMPT_EDIT), GWL_STYLE) & ES_PASSWORD ||
                SendMessageA(GetDlgItem(prompt, IDC_SSH_PROMPT_EDIT), EM_GETPASSWORDCHAR, 0, 0) != 0);
    SetDlgItemTextA(prompt, IDC_SSH_PROMPT_EDIT, Env("ZV_SSH_PASSWORD").c_str());
    PostMessageA(prompt, WM_COMMAND, IDOK, 0);

    // Typed into the terminal as keys: the shell writes the file.
    const std::string written = keys + "/shared/typed";
    HWND terminal = GetDlgItem(window, IDC_TERMINAL);
    ASSERT_TRUE(terminal);
    Sleep(1500);
    std::string command = "echo typed-$((6*7)) $TERM > " + Env("ZV_SSH_DIR") + "/shared/typed\r";
    for (char c : command) PostMessageA(terminal, WM_CHAR, WPARAM((unsigned char)c), 1);
    EXPECT_TRUE(WaitFor([](const std::string& f) { return ReadText(f) == "typed-42 xterm-256color\n"; }, written, 10000))
        << ReadText(written);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_EQ(std::string(title), "SSH ssh://" + Env("ZV_SSH_USER") + "@127.0.0.1:" + std::to_string(port));

    // The entry as OpenSSH writes it, for the host's ECDSA key.
    std::string pub = ReadText(keys + "/host_ecdsa.pub");
    EXPECT_EQ(ReadText(knownHosts),
              "[127.0.0.1]:" + std::to_string(port) + " " + pub.substr(0, pub.find(' ', pub.find(' ') + 1)) + "\n");
    WriteText(keys + "/known_hosts_written", ReadText(knownHosts));

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.Exit(), 0);
}

// A key that differs from the one on record: a plainly different warning
// with both fingerprints, no "Accept and remember", Cancel the default; the
// record stays as it was and no login is asked for.
TEST(SshWindow, ChangedHostKeyWarns) {
    int port = atoi(Env("ZV_SSH_PORT").c_str());
    if (port == 0) GTEST_SKIP() << "run through with_sshd.sh";
    const std::string keys = "Z:" + Env("ZV_SSH_DIR");
    const std::string knownHosts = Env("USERPROFILE") + "\\.ssh\\known_hosts";
    std::string other = ReadText(keys + "/other_ecdsa.pub");
    std::string record = "[127.0.0.1]:" + std::to_string(port) + " " + other.substr(0, other.find(' ', other.find(' ') + 1)) + "\n";
    WriteText(knownHosts, record);

    ProgramProcess p("ssh://" + Env("ZV_SSH_USER") + "@127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(p.started);
    HWND window = p.Window("TelnetWindow");
    ASSERT_TRUE(window);
    HWND warning = p.Window("#32770", "WARNING: the host key has changed");
    ASSERT_TRUE(warning);
    std::string text = ItemText(warning, IDC_SSH_KEY_TEXT);
    EXPECT_NE(text.find(ReadText(keys + "/host_ecdsa.fp")), std::string::npos) << text;
    EXPECT_NE(text.find(ReadText(keys + "/other_ecdsa.fp")), std::string::npos) << text;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(warning, IDC_SSH_ACCEPT)));
    EXPECT_EQ(SendMessageA(warning, DM_GETDEFID, 0, 0) & 0xFFFF, IDCANCEL);
    ASSERT_TRUE(SaveScreenshot(warning, "ssh_host_key_changed"));
    EXPECT_EQ(CheckScreenshot("ssh_host_key_changed", warning), "");
    PostMessageA(warning, WM_COMMAND, IDCANCEL, 0);
    Sleep(1000);
    EXPECT_TRUE(p.Windows("#32770", "SSH login").empty());
    EXPECT_EQ(ReadText(knownHosts), record);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.Exit(), 0);
}

// A stored SSH site opens as SSH, as the sites window's terminal part opens
// it (the site by its name, here from the command line's -t): its port, its
// key file (a protected ECDSA key: the passphrase asked, never stored) and
// its xterm emulation reach the host. The host's key is on record as its
// administrator gave it.
TEST(SshWindow, StoredSshSiteLogsInWithItsKey) {
    int port = atoi(Env("ZV_SSH_PORT").c_str());
    if (port == 0) GTEST_SKIP() << "run through with_sshd.sh";
    const std::string keys = "Z:" + Env("ZV_SSH_DIR");
    const std::string knownHosts = Env("USERPROFILE") + "\\.ssh\\known_hosts";
    std::string pub = ReadText(keys + "/host_ecdsa.pub");
    WriteText(knownHosts,
              "[127.0.0.1]:" + std::to_string(port) + " " + pub.substr(0, pub.find(' ', pub.find(' ') + 1)) + "\n");

    Site site;
    site.Init();
    site.name = "zv stored ssh";
    site.host = "127.0.0.1";
    site.port = port;
    site.login = Env("ZV_SSH_USER").c_str();
    site.protocol = SiteSsh;
    site.keyFile = (keys + "/user_key_pp").c_str();
    site.keepalive = 5;
    ASSERT_EQ(SiteSaved, site.Save());
    Site::AddToList(site.name);

    ProgramProcess p("-t \"zv stored ssh\"");
    ASSERT_TRUE(p.started);
    HWND window = p.Window("TelnetWindow");
    ASSERT_TRUE(window);
    HWND prompt = p.Window("#32770", "SSH key");
    ASSERT_TRUE(prompt) << "no passphrase question";
    EXPECT_EQ(ItemText(prompt, IDC_SSH_PROMPT_LABEL), "Passphrase:");
    SetDlgItemTextA(prompt, IDC_SSH_PROMPT_EDIT, Env("ZV_SSH_PASSPHRASE").c_str());
    PostMessageA(prompt, WM_COMMAND, IDOK, 0);

    const std::string written = keys + "/shared/stored";
    HWND terminal = GetDlgItem(window, IDC_TERMINAL);
    ASSERT_TRUE(terminal);
    Sleep(1500);
    EXPECT_TRUE(p.Windows("#32770", "SSH login").empty());  // no password asked: the key did it
    std::string command = "echo stored-$((6*7)) $TERM > " + Env("ZV_SSH_DIR") + "/shared/stored\r";
    for (char c : command) PostMessageA(terminal, WM_CHAR, WPARAM((unsigned char)c), 1);
    EXPECT_TRUE(WaitFor([](const std::string& f) { return ReadText(f) == "stored-42 xterm-256color\n"; }, written,
                        10000))
        << ReadText(written);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_EQ(std::string(title), "SSH zv stored ssh");
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.Exit(), 0);
    Site::RemoveSite("zv stored ssh");
}
