// The Telnet window against the real telnetd behind inetd, with the test
// account: lamps, the automatic login, typing, copy and paste through the
// clipboard, logging, saving, the server's and the user's close, reuse of
// an idle window, the preferences checks and the bar options.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "app/telnet/telnet_links_win32.h"
#include "lib/settings/program_options.h"
#include "lib/settings/settings.h"
#include "tests/net/net_test_support.h"
#include "tests/support/own_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/telnet/telnet_gui_support.h"

namespace {

const COLORREF Red = RGB(255, 0, 0), Yellow = RGB(255, 255, 0), Green = RGB(0, 255, 0), Grey = RGB(92, 92, 92);

std::string Clipboard() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_OEMTEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

void SetClipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (!text.empty()) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
        GlobalUnlock(h);
        SetClipboardData(CF_OEMTEXT, h);
    }
    CloseClipboard();
}

bool LoggedIn(Telnet& t) {
    return t.Session().State() == TelnetSession::Online && PromptShown(t.Session().terminal);
}

class TelnetWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    }
    void TearDown() override {
        for (HWND w : windows)
            if (IsWindow(w)) DestroyWindow(w);
        PumpFor(50);
    }
    Telnet* Open(const Site& site) {
        Telnet* t = Telnet::OpenSession(site);
        if (t) windows.push_back(t->Handle());
        return t;
    }
    std::vector<HWND> windows;
    TempDir dir;
};

}  // namespace

TEST_F(TelnetWindowTest, SessionFromLoginToClose) {
    Telnet* t = Open(AccountSite("localhost"));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    Terminal& term = t->Session().terminal;

    // Red while the name is looked up, yellow while connecting, green once
    // connected; the login needs no keystroke.
    std::vector<COLORREF> lamps{t->Lamp().Color()};
    ASSERT_TRUE(PumpUntil([&] {
        if (t->Lamp().Color() != lamps.back()) lamps.push_back(t->Lamp().Color());
        return LoggedIn(*t);
    }, 30000)) << ScreenText(term);
    EXPECT_EQ((std::vector<COLORREF>{Red, Yellow, Green}), lamps);
    EXPECT_TRUE(ScreenHas(term, "login: "));
    EXPECT_TRUE(t->Clock().Running());
    EXPECT_EQ("Telnet zvtest", [&] { char b[64]; GetWindowTextA(window, b, sizeof b); return std::string(b); }());

    // Typed keys reach the shell; its answer reaches the screen.
    Type(*t, "echo zv$((6*7))\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "zv42") && PromptShown(term); }));

    // Copy through the clipboard.
    SetClipboard("");
    EXPECT_FALSE(TelnetCommandState(IDM_PASTE, t->CommandInputs()).enabled);
    EXPECT_FALSE(TelnetCommandState(IDM_COPY, t->CommandInputs()).enabled);
    t->Command(IDM_SELECT_ALL);
    EXPECT_TRUE(TelnetCommandState(IDM_COPY, t->CommandInputs()).enabled);
    t->Command(IDM_COPY);
    std::string copied = Clipboard();
    EXPECT_NE(std::string::npos, copied.find("\r\nzv42\r\n")) << copied;
    EXPECT_NE(std::string::npos, copied.find("login: ")) << copied;

    // Paste sends the clipboard as typed, without a line end.
    SetClipboard("echo pasted$((2+3))");
    EXPECT_TRUE(TelnetCommandState(IDM_PASTE, t->CommandInputs()).enabled);
    t->Command(IDM_PASTE);
    ASSERT_TRUE(PumpUntil([&] { return ScreenHas(term, "$ echo pasted$((2+3))"); }));
    EXPECT_FALSE(ScreenHasRow(term, "pasted5"));
    Type(*t, "\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "pasted5") && PromptShown(term); }));

    // The log holds exactly what the host sent while it was open, and
    // others may read it but not write it meanwhile.
    std::string log = dir.File("session.log");
    DialogDriver logDialog;
    logDialog.Then("Log Output to file", [&](HWND d) { AnswerFileDialog(d, log); }).Start();
    t->Command(IDM_START_LOGGING);
    ASSERT_TRUE(logDialog.Finish());
    ASSERT_TRUE(t->Session().IsLogging());
    EXPECT_FALSE(TelnetCommandState(IDM_START_LOGGING, t->CommandInputs()).enabled);
    HANDLE writer = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    HANDLE reader = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    const std::string command = "printf 'zv-log-%s\\n' one two";
    Type(*t, command + "\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "zv-log-two") && PromptShown(term); }));
    t->Command(IDM_STOP_LOGGING);
    EXPECT_FALSE(t->Session().IsLogging());
    EXPECT_EQ(command + "\r\nzv-log-one\r\nzv-log-two\r\n$ ", ReadWholeFile(log));

    // Saving writes the history, then the screen, as CR LF lines without
    // trailing spaces.
    for (int i = 0; i < 30; i++) Type(*t, "echo row" + std::to_string(i) + "\r");
    // Typed ahead, the commands' echo and output interleave with prompts.
    ASSERT_TRUE(PumpUntil([&] { return ScreenHas(term, "row29") && PromptShown(term); })) << ScreenText(term);
    ASSERT_GT(term.HistoryLength(), 0);
    std::string saved = dir.File("saved.txt");
    DialogDriver saveDialog;
    saveDialog.Then("Save Telnet Session", [&](HWND d) { AnswerFileDialog(d, saved); }).Start();
    t->Command(IDM_SAVE_SESSION);
    ASSERT_TRUE(saveDialog.Finish());
    std::string text = ReadWholeFile(saved);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "a line without CR LF at the end";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(size_t(term.HistoryLength() + term.height), lines.size());
    for (const std::string& l : lines) {
        EXPECT_EQ(std::string::npos, l.find('\n')) << l;
        EXPECT_TRUE(l.empty() || l.back() != ' ') << "trailing space: " << l;
    }
    size_t login = 0, zv42 = 0, row29 = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].find("login: ") != std::string::npos && !login) login = i + 1;
        if (lines[i] == "zv42") zv42 = i + 1;
        if (lines[i].size() >= 5 && lines[i].compare(lines[i].size() - 5, 5, "row29") == 0) row29 = i + 1;
    }
    EXPECT_TRUE(login && zv42 && row29 && login < zv42 && zv42 < row29) << login << " " << zv42 << " " << row29;
    EXPECT_LT(int(zv42), term.HistoryLength()) << "the early lines come from the history";

    // The server ends the session: the message, the grey lamp, the clock
    // stops and keeps its time.
    Type(*t, "exit\r");
    ASSERT_TRUE(PumpUntil([&] { return t->Session().State() == TelnetSession::Idle; }));
    int closedRow = -1;
    for (int r = 0; r < term.height; r++)
        if (Row(term, r) == " Connection closed") closedRow = r;
    ASSERT_GE(closedRow, 0);
    EXPECT_EQ(0x4E, term.AttributeRow(closedRow)[1]);
    EXPECT_EQ(Grey, t->Lamp().Color());
    EXPECT_FALSE(t->Clock().Running());
    DWORD shown = t->Clock().Elapsed();
    PumpFor(1200);
    EXPECT_EQ(shown, t->Clock().Elapsed());
    EXPECT_FALSE(TelnetCommandState(IDM_DISCONNECT, t->CommandInputs()).enabled);

    // Duplicating an idle session reconnects in the same window; closing
    // with Alt+D's command shows no message.
    t->Command(IDM_DUPLICATE);
    ASSERT_TRUE(PumpUntil([&] { return LoggedIn(*t); }, 30000));
    EXPECT_FALSE(ScreenHas(term, "Connection closed"));
    EXPECT_EQ(window, t->Handle());
    EXPECT_EQ(window, FindOwnWindow("TelnetWindow", nullptr));
    EXPECT_TRUE(TelnetCommandState(IDM_DISCONNECT, t->CommandInputs()).enabled);
    t->Command(IDM_DISCONNECT);
    PumpFor(300);
    EXPECT_EQ(TelnetSession::Idle, t->Session().State());
    EXPECT_FALSE(ScreenHas(term, "Connection closed"));
    EXPECT_EQ(Grey, t->Lamp().Color());

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

TEST_F(TelnetWindowTest, UnknownHostIsReported) {
    DialogDriver box;
    box.Then("Zavirev", [](HWND b) { Press(b, IDOK); }).Start();
    Telnet* t = Open(AccountSite("no-such-host.invalid"));
    ASSERT_TRUE(t);
    EXPECT_TRUE(PumpUntil([&] { return t->Session().State() == TelnetSession::Idle; }, 20000));
    ASSERT_TRUE(box.Finish());
    ASSERT_EQ(1u, box.seen.size());
    EXPECT_EQ("Zavirev: Can't find host", box.seen[0]);
    EXPECT_EQ(Grey, t->Lamp().Color());
}
