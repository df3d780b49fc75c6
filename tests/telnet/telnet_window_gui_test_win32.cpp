// The Telnet window against the real telnetd behind inetd, with the test
// account: lamps, the automatic login, typing, copy and paste through the
// clipboard, logging, saving, the server's and the user's close, reuse of
// an idle window, the preferences checks and the bar options.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "app/telnet/telnet_links_win32.h"
#include "lib/settings/program_options.h"
#include "lib/settings/settings.h"
#include "lib/win/win_framework.h"
#include "tests/net/net_test_support.h"
#include "tests/support/own_window_win32.h"
#include "tests/support/screenshot_win32.h"
#include "tests/support/test_window_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/telnet/telnet_gui_support_win32.h"

namespace {

// These match the values of LampColour for resolving, connecting, connected and idle. They are
// compared exactly, with no tolerance.
const COLORREF Red = RGB(255, 0, 0), Yellow = RGB(255, 255, 0), Green = RGB(0, 255, 0), Grey = RGB(92, 92, 92);

// Returns an empty string when the clipboard cannot be opened or holds no text. The handle stays
// the clipboard's property, so it is unlocked but not freed, and the text is copied before
// CloseClipboard.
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

// An empty text leaves the clipboard without any format, which is what disables Paste, rather than
// with an empty string in it. The ASSERT returns from this helper only, so the calling test runs
// on after a failure.
void SetClipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (!text.empty()) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
        GlobalUnlock(h);
        // From here the system owns the memory, so it is not freed. It must have been allocated as
        // moveable and already be unlocked.
        SetClipboardData(CF_OEMTEXT, h);
    }
    CloseClipboard();
}

// Both conditions are needed: the session is Online as soon as its last login answer is sent,
// while the shell's prompt arrives only later.
bool LoggedIn(Telnet& t) {
    return t.Session().State() == TelnetSession::Online && PromptShown(t.Session().terminal);
}

// Keeps window handles rather than Telnet pointers, because a handle can still be asked with
// IsWindow after a test has closed the window itself.
class TelnetWindowTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running. TearDown still runs, with an empty window
    // list.
    void SetUp() override {
        if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    }
    void TearDown() override {
        for (HWND w : windows)
            if (IsWindow(w)) DestroyWindow(w);
        // Lets messages left over from the destroyed windows be handled before the next test opens
        // its own.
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

// One session goes through all the steps, and later ones build on earlier output: zv42 must have
// scrolled into the history by the time the session is saved. Moving or dropping a step can break
// a check further down.
TEST_F(TelnetWindowTest, SessionFromLoginToClose) {
    Telnet* t = Open(AccountSite("localhost"));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    Terminal& term = t->Session().terminal;

    // Red while the name is looked up, yellow while connecting, green once
    // connected; the login needs no keystroke.
    std::vector<COLORREF> lamps{t->Lamp().Color()};
    // The condition also samples the lamp at each poll and keeps only changes, so a colour that
    // lasts for many polls is listed once.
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
    // The echoed command holds the unevaluated $((6*7)), so a row that is exactly zv42 can only be
    // the shell's answer.
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "zv42") && PromptShown(term); }));

    // Copy through the clipboard.
    SetClipboard("");
    EXPECT_FALSE(TelnetCommandState(IDM_PASTE, t->CommandInputs()).enabled);
    EXPECT_FALSE(TelnetCommandState(IDM_COPY, t->CommandInputs()).enabled);
    // The selection takes in the history and the screen, so the copy below still has the login
    // prompt from the start of the session.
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
    // The pasted command stands at the prompt but has not run, since no line end was sent. The
    // result appears only after the typed carriage return.
    EXPECT_FALSE(ScreenHasRow(term, "pasted5"));
    Type(*t, "\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "pasted5") && PromptShown(term); }));

    // The log holds exactly what the host sent while it was open, and
    // others may read it but not write it meanwhile.
    std::string log = dir.File("session.log");
    DialogDriver logDialog;
    // The driver has to be waiting before the command is given: the command opens a dialog, and
    // the test cannot go on until that is answered.
    logDialog.Then("Log Output to file", [&](HWND d) { AnswerFileDialog(d, log); }).Start();
    t->Command(IDM_START_LOGGING);
    ASSERT_TRUE(logDialog.Finish());
    ASSERT_TRUE(t->Session().IsLogging());
    EXPECT_FALSE(TelnetCommandState(IDM_START_LOGGING, t->CommandInputs()).enabled);
    // This open shares both reading and writing, so a refusal can only come from the way the log
    // itself was opened. The reader below must share writing too, or it would clash with the
    // handle that is still writing.
    HANDLE writer = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    HANDLE reader = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    // The shell's printf repeats its format for each argument, which gives the two lines
    // zv-log-one and zv-log-two.
    const std::string command = "printf 'zv-log-%s\\n' one two";
    Type(*t, command + "\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "zv-log-two") && PromptShown(term); }));
    t->Command(IDM_STOP_LOGGING);
    EXPECT_FALSE(t->Session().IsLogging());
    // The prompt before the command was on screen before logging began, so the log starts with the
    // echo. Waiting for the next prompt before stopping is what puts the final "$ " in the file.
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
    // Each step needs a CR LF from the current position, so text left over after the last line end
    // fails as well.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "a line without CR LF at the end";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // Blank rows at the bottom of the screen are written too, so the count is the history plus the
    // full height, not just the rows with text.
    EXPECT_EQ(size_t(term.HistoryLength() + term.height), lines.size());
    for (const std::string& l : lines) {
        EXPECT_EQ(std::string::npos, l.find('\n')) << l;
        EXPECT_TRUE(l.empty() || l.back() != ' ') << "trailing space: " << l;
    }
    // Positions count from 1, which leaves 0 to mean not found.
    size_t login = 0, zv42 = 0, row29 = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        // Takes the first match only, because the shell's "Last login: " greeting holds the same
        // text further down.
        if (lines[i].find("login: ") != std::string::npos && !login) login = i + 1;
        if (lines[i] == "zv42") zv42 = i + 1;
        // Only the end of the line is compared, since with typed-ahead commands the output can
        // follow a prompt on the same row.
        if (lines[i].size() >= 5 && lines[i].compare(lines[i].size() - 5, 5, "row29") == 0) row29 = i + 1;
    }
    EXPECT_TRUE(login && zv42 && row29 && login < zv42 && zv42 < row29) << login << " " << zv42 << " " << row29;
    // zv42 counts from 1, so a value below the history length puts the line inside the history:
    // with 20 history rows, position 19 is the last but one of them.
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
    // Longer than a second, so a clock still counting in whole seconds would have moved on.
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
    // Alt+D as the keyboard gives it to the focused terminal: the window's
    // accelerator, before the terminal's own key handling.
    SetForegroundWindow(window);
    // Keyboard input goes to the focused window of the foreground thread, so both must be set, and
    // the activation messages handled, before the keys are sent.
    SetFocus(t->View().Handle());
    PumpFor(100);
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_MENU, 'D', 'D', VK_MENU};
    // The order is Alt down, D down, D up, Alt up. The last two entries carry the key-up flag, so
    // Alt is not left held for what follows.
    for (int i = 0; i < 4; i++) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(4u, SendInput(4, keys, sizeof keys[0]));
    PumpFor(300);
    EXPECT_EQ(TelnetSession::Idle, t->Session().State());
    EXPECT_FALSE(ScreenHas(term, "Connection closed"));
    EXPECT_EQ(Grey, t->Lamp().Color());

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

// Over IPv6: the site's host is the literal in brackets, the telnetd listens
// on ::1 only; the window logs in by itself and runs a command, and the
// trace names the address reached.
TEST_F(TelnetWindowTest, LogsInOverIPv6) {
    const char* p6 = getenv("ZV_TELNET_PORT6");
    int port6 = p6 ? atoi(p6) : 0;
    if (!port6) GTEST_SKIP() << "no telnetd on ::1 here";
    std::string trace = dir.File("trace.log");
    Winsock.OpenLog(trace.c_str());
    Site site = AccountSite("[::1]");
    site.port = port6;
    Telnet* t = Open(site);
    ASSERT_TRUE(t);
    Terminal& term = t->Session().terminal;
    ASSERT_TRUE(PumpUntil([&] { return LoggedIn(*t); }, 30000)) << ScreenText(term);
    Type(*t, "echo six$((3+3))\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "six6") && PromptShown(term); })) << ScreenText(term);
    EXPECT_EQ(t->peer.Text(), "::1");
    Winsock.CloseLog();
    std::string log = ReadWholeFile(trace);
    EXPECT_NE(std::string::npos, log.find("connected to [::1]:" + std::to_string(port6))) << log;
    t->Command(IDM_DISCONNECT);
    EXPECT_TRUE(PumpUntil([&] { return t->Session().State() == TelnetSession::Idle; }));
}

TEST_F(TelnetWindowTest, UnknownHostIsReported) {
    // Started before the window opens, because the message box can appear at any time once the
    // lookup begins and blocks until it is answered. The .invalid domain is reserved and does not
    // resolve.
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

namespace {

// An idle window: a site without a host connects to nothing.
Site IdleSite(const char* name) {
    Site s;
    s.Init();
    s.name = name;
    s.width = 80;
    s.height = 25;
    s.normalColor = 0x07;
    s.reverseColor = 0x70;
    s.emulation = SiteEmulationXterm;
    s.charset = "UTF-8";
    return s;
}

void SetField(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }

}  // namespace

TEST(TelnetPreferences, ChecksTheSizeAndAppliesEverything) {
    Telnet* t = Telnet::OpenSession(IdleSite("zvprefs"));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    Terminal& term = t->Session().terminal;
    for (int i = 0; i < 40; i++) t->Session().Play("some output\r\n", 13);
    ASSERT_GT(term.HistoryLength(), 0);

    int normalItems = 0, reverseItems = 0, shownNormal = -1;
    std::string shownTerminal;
    bool shot = false;
    DialogDriver driver;
    driver
        .Then("Preferences", [&](HWND d) {
            normalItems = int(SendDlgItemMessageA(d, IDC_OPT_NORMAL, CB_GETCOUNT, 0, 0));
            reverseItems = int(SendDlgItemMessageA(d, IDC_OPT_REVERSE, CB_GETCOUNT, 0, 0));
            shownNormal = int(SendDlgItemMessageA(d, IDC_OPT_NORMAL, CB_GETCURSEL, 0, 0));
            char terminalText[128] = "";
            GetDlgItemTextA(d, IDC_OPT_TERMINAL, terminalText, sizeof terminalText);
            shownTerminal = terminalText;
            shot = SaveScreenshot(d, "telnet_preferences");
            SetField(d, IDC_OPT_WIDTH, "0");
            Press(d, IDOK);
        })
        .Then("Zavirev", [](HWND b) { Press(b, IDOK); })
        .Then("Preferences", [](HWND d) {
            SetField(d, IDC_OPT_WIDTH, "-5");
            Press(d, IDOK);
        }, true)
        .Then("Zavirev", [](HWND b) { Press(b, IDOK); })
        .Then("Preferences", [](HWND d) {
            SetField(d, IDC_OPT_WIDTH, "132");
            SetField(d, IDC_OPT_HEIGHT, "257");
            Press(d, IDOK);
        }, true)
        .Then("Zavirev", [](HWND b) { Press(b, IDOK); })
        .Then("Preferences", [](HWND d) {
            SetField(d, IDC_OPT_HEIGHT, "30");
            CheckDlgButton(d, IDC_OPT_LOCAL_ECHO, BST_CHECKED);
            SendDlgItemMessageA(d, IDC_OPT_NORMAL, CB_SETCURSEL, 0x1E, 0);
            Press(d, IDOK);
        }, true);
    driver.Start();
    // The checks leave the terminal as it was until the fields are right.
    t->Command(IDM_PREFERENCES);
    ASSERT_TRUE(driver.Finish());
    ASSERT_EQ(7u, driver.seen.size());
    EXPECT_EQ("Zavirev: Incorrect screen width", driver.seen[1]);
    EXPECT_EQ("Zavirev: Incorrect screen width", driver.seen[3]);
    EXPECT_EQ("Zavirev: Incorrect screen height", driver.seen[5]);
    EXPECT_EQ(256, normalItems);
    EXPECT_EQ(256, reverseItems);
    EXPECT_EQ(0x07, shownNormal);
    // The emulation and character set in use.
    EXPECT_EQ("Terminal: xterm, UTF-8", shownTerminal);
    ASSERT_TRUE(shot);
    ScreenshotFacts facts;
    ASSERT_TRUE(ReadScreenshot("telnet_preferences", facts));
    EXPECT_GT(facts.width, 250);
    EXPECT_GT(facts.height, 150);
    EXPECT_GT(facts.colours, 3);
    // The normal colour's item shows "Text" on black, the reverse one on
    // light grey; the dialog face is the button colour.
    EXPECT_GT(facts.Count(0x000000), 500);
    EXPECT_GT(facts.Count(0xC0C0C0), 500);

    EXPECT_EQ(132, term.width);
    EXPECT_EQ(30, term.height);
    // The new size keeps the screen and the history (41 rows, 25 shown).
    EXPECT_EQ(16, term.HistoryLength());
    EXPECT_EQ("some output", Row(term, 0));
    EXPECT_EQ("some output", Row(term, 23));
    EXPECT_TRUE(term.localEcho);
    EXPECT_EQ(0x1E, term.normalColour);
    EXPECT_EQ(0x1E, term.CurrentAttribute());
    const Site& site = t->Session().CurrentSite();
    EXPECT_EQ(132, site.width);
    EXPECT_EQ(30, site.height);
    EXPECT_EQ(1, site.localEcho);
    EXPECT_EQ(0x1E, site.normalColor);
    // "Use for current session" stores nothing.
    EXPECT_EQ("", std::string(GetOption(SiteSection("zvprefs"), "width", "")));
    DestroyWindow(window);
    PumpFor(50);
}

TEST(TelnetBars, PositionsAndToolbarAreKeptInTheOptions) {
    Telnet* t = Telnet::OpenSession(IdleSite("zvbars"));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    // Position 2 puts the bar on top in a row of its own: the toolbar, the bar and the terminal
    // make three rows. On the right it takes a second column instead, and at 0 it is hidden.
    t->Layout(true, 2, true);
    EXPECT_EQ(3, t->Rows());
    EXPECT_EQ(1, t->Columns());

    t->Command(IDM_UNIXBAR_RIGHT);
    EXPECT_EQ(1, t->UnixbarPosition());
    EXPECT_EQ(2, t->Columns());
    // The default of -1 is not a position, so an option that was never written fails the check.
    EXPECT_EQ(1, GetIntOption("Options", "Unixbar", -1));
    // Giving the command for the position the bar already has hides it.
    t->Command(IDM_UNIXBAR_RIGHT);
    EXPECT_EQ(0, t->UnixbarPosition());
    EXPECT_EQ(1, t->Columns());
    EXPECT_EQ(2, t->Rows());
    EXPECT_EQ(0, GetIntOption("Options", "Unixbar", -1));

    // The menu shows the states.
    HMENU view = GetSubMenu(GetMenu(window), 2);
    // The check marks are brought up to date when the menu is about to open. Sending the message
    // does that without showing the menu.
    SendMessageA(window, WM_INITMENUPOPUP, WPARAM(view), 2);
    EXPECT_TRUE(GetMenuState(view, IDM_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(view, IDM_UNIXBAR_RIGHT, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(view, IDM_UNIXBAR_TOP, MF_BYCOMMAND) & MF_CHECKED);

    t->Command(IDM_TOOLBAR);
    EXPECT_FALSE(t->ToolbarShown());
    EXPECT_EQ(1, t->Rows());
    EXPECT_EQ(0, GetIntOption("Options", "Toolbar", -1));

    // A new window opens as the options say.
    Telnet* second = Telnet::OpenSession(IdleSite("zvbars2"));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->ToolbarShown());
    EXPECT_EQ(0, second->UnixbarPosition());
    EXPECT_EQ(1, second->Rows());
    second->Command(IDM_UNIXBAR_TOP);
    second->Command(IDM_TOOLBAR);
    EXPECT_EQ(3, second->Rows());
    EXPECT_EQ(2, GetIntOption("Options", "Unixbar", -1));
    EXPECT_EQ(1, GetIntOption("Options", "Toolbar", -1));
    // Moves the bar from top to right and leaves the stored options at 1 and 1 for windows opened
    // after this test.
    second->Command(IDM_UNIXBAR_RIGHT);
    DestroyWindow(second->Handle());
    DestroyWindow(window);
    PumpFor(50);
}

// Moved to a monitor of another scale: the terminal's font, the toolbar and
// the icons follow, the grid keeps about its columns and rows in the
// rectangle the system suggests, and moving back gives the sizes it had.
TEST(TelnetDpi, FollowsAMoveToAMonitorOfAnotherScale) {
    Telnet* t = Telnet::OpenSession(IdleSite("zvdpi"));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    t->Layout(true, 1, true);
    // Small enough that the window at 150 % is on the test screen too.
    SetWindowPos(window, nullptr, 0, 0, 640, 420, SWP_NOZORDER);
    PumpFor(100);
    Terminal& term = t->Session().terminal;
    const int from = ScreenDpi, to = from == 96 ? 144 : 96;
    struct Sizes {
        int cellHeight, columns, rows, toolbar;
    };
    auto measure = [&] {
        return Sizes{term.cellHeight, term.width, term.height, t->CellAt(0, 0)->area->Bounds().Height()};
    };
    // A second window, left where it is: the program draws at one scale,
    // so it follows too.
    Telnet* other = Telnet::OpenSession(IdleSite("zvdpi2"));
    ASSERT_TRUE(other);
    PumpFor(100);
    const int otherCell = other->Session().terminal.cellHeight;
    Sizes before = measure();
    SendDpiChanged(window, from, to);
    PumpFor(200);
    EXPECT_EQ(to, ScreenDpi);
    Sizes after = measure();
    EXPECT_NEAR(after.cellHeight, MulDiv(before.cellHeight, to, from), 2);
    EXPECT_EQ(after.cellHeight, other->Session().terminal.cellHeight);
    EXPECT_NE(otherCell, other->Session().terminal.cellHeight);
    // The toolbar's edges and margins are fixed pixels, its font and
    // pictures not.
    if (to > from) EXPECT_GT(after.toolbar, before.toolbar * 5 / 4);
    else EXPECT_LT(after.toolbar, before.toolbar * 4 / 5);
    // The scroll bars and frame keep the system's size: some columns more
    // or fewer, not a grid of another scale.
    EXPECT_NEAR(after.columns, before.columns, before.columns / 8) << before.columns;
    EXPECT_NEAR(after.rows, before.rows, before.rows / 8 + 1) << before.rows;
    EXPECT_EQ("", CheckWindowIcons(window, to));
    EXPECT_EQ("", CheckTextsFit(window));
    ASSERT_TRUE(SaveScreenshot(window, to == 144 ? "telnet_window_moved_to_150" : "telnet_window_moved_to_100"));

    SendDpiChanged(window, to, from);
    PumpFor(200);
    EXPECT_EQ(from, ScreenDpi);
    Sizes back = measure();
    EXPECT_EQ(before.cellHeight, back.cellHeight);
    EXPECT_EQ(before.toolbar, back.toolbar);
    EXPECT_NEAR(before.columns, back.columns, 1);
    EXPECT_EQ("", CheckWindowIcons(window, from));
    EXPECT_EQ(otherCell, other->Session().terminal.cellHeight);
    DestroyWindow(other->Handle());
    t->Layout(true, 0, true);
    DestroyWindow(window);
    PumpFor(50);
}

namespace {

// The sizes of an icon resource's images as its group lists them (256 is
// stored as 0), and whether the 256-pixel image is a PNG file.
std::vector<int> IconSizes(const wchar_t* name, bool* png256) {
    std::vector<int> sizes;
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(module, name, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    const BYTE* dir = group ? static_cast<const BYTE*>(LockResource(LoadResource(module, group))) : nullptr;
    if (!dir) return sizes;
    int count = dir[4] | dir[5] << 8;
    for (int i = 0; i < count; i++) {
        const BYTE* entry = dir + 6 + 14 * i;  // width, height, colours, 0, planes, bits, bytes, id
        int size = entry[0] ? entry[0] : 256;
        sizes.push_back(size);
        if (size == 256 && png256) {
            HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entry[12] | entry[13] << 8), MAKEINTRESOURCEW(3));
            const BYTE* data = image ? static_cast<const BYTE*>(LockResource(LoadResource(module, image))) : nullptr;
            *png256 = data && memcmp(data, "\x89PNG", 4) == 0;
        }
    }
    return sizes;
}

}  // namespace

// The program's icon and the FTP window's have an image drawn for each size
// Windows asks for from 100 % to 200 %; the program's also the 256-pixel
// one of Explorer's largest views, kept as PNG as Windows expects.
TEST(TelnetDpi, IconsHaveEveryDrawnSize) {
    bool png = false;
    EXPECT_EQ((std::vector<int>{256, 64, 48, 32, 24, 20, 16}), IconSizes(L"AN_ICON", &png));
    EXPECT_TRUE(png);
    EXPECT_EQ((std::vector<int>{64, 48, 32, 24, 20, 16}), IconSizes(L"FTP", nullptr));
}

namespace {

// Stands in for the sites window: keeps the WM_SITE_COUNT it is sent.
class SitesStandIn : public WindowObject {
public:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SITE_COUNT) {
            // The text pointer is read while the message is being handled and copied at once,
            // since the sender need not keep it afterwards. An entry reads as the number in
            // decimal, a space and the name.
            counts.push_back(std::to_string(wParam) + " " + reinterpret_cast<const char*>(lParam));
            return 0;
        }
        return DefaultHandler(message, wParam, lParam);
    }
    std::vector<std::string> counts;
};

// A global, because StandInWindow takes no arguments and has no other way to find the object.
SitesStandIn* standIn = nullptr;
HWND StandInWindow() { return standIn ? standIn->Handle() : nullptr; }

}  // namespace

TEST(TelnetSites, AnswersTheSitesWindowAndComesForward) {
    SitesStandIn sites;
    ASSERT_TRUE(sites.Create(nullptr, TestWindowClass(), "sites", WS_POPUP));
    standIn = &sites;
    // Set before the session is opened, as the window sends its first count while it is being
    // made.
    telnetLinks.sitesWindow = StandInWindow;
    Telnet* t = Telnet::OpenSession(IdleSite("zvsites"));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    // Made: a recount request.
    ASSERT_EQ(1u, sites.counts.size());
    EXPECT_EQ("0 zvsites", sites.counts[0]);
    // An FTP request (bit 0) is not for a Telnet window.
    SendMessageA(window, WM_SHOW_SITE, 1, 0);
    EXPECT_EQ(1u, sites.counts.size());
    // A Telnet request: the answer with bit 15; wParam 0 also restores it.
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    SendMessageA(window, WM_SHOW_SITE, 0, 0);
    EXPECT_FALSE(IsIconic(window));
    SendMessageA(window, WM_SHOW_SITE, 4, 0);
    ASSERT_EQ(3u, sites.counts.size());
    // The answer is the request's wParam with 0x8000 added: 0 comes back as 32768 and 4 as 32772.
    EXPECT_EQ(std::to_string(0x8000) + " zvsites", sites.counts[1]);
    EXPECT_EQ(std::to_string(0x8004) + " zvsites", sites.counts[2]);
    // Destroyed: the recount again.
    DestroyWindow(window);
    ASSERT_EQ(4u, sites.counts.size());
    EXPECT_EQ("0 zvsites", sites.counts[3]);
    telnetLinks.sitesWindow = nullptr;
    standIn = nullptr;
    DestroyWindow(sites.Handle());
    PumpFor(50);
}

TEST(TelnetPopup, RightClickInTheTerminalOpensThePopupMenuWithItsStates) {
    Telnet* t = Telnet::OpenSession(IdleSite("zvpopup"));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    SetClipboard("text to paste");
    SetForegroundWindow(window);
    PumpFor(100);

    // A thread looks at the menu while it is open, then closes it.
    std::atomic<bool> seen{false};
    UINT copyState = 0, pasteState = 0, sendState = 0;
    int items = 0;
    // An open popup menu runs its own message loop, so this thread is held inside PumpUntil
    // meanwhile and cannot look at the menu itself.
    std::thread look([&] {
        // The Sleep is the loop's step, so each continue waits 20 ms too. The unsigned subtraction
        // stays right when the tick count wraps.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && !seen; Sleep(20)) {
            // This is the system's window class for popup menus. It can be found before it is
            // visible or has its menu, hence the two checks that follow.
            HWND popup = FindWindowA("#32768", nullptr);
            if (!popup || !IsWindowVisible(popup)) continue;
            HMENU menu = HMENU(SendMessageA(popup, MN_GETHMENU, 0, 0));
            if (!menu) continue;
            items = GetMenuItemCount(menu);
            sendState = GetMenuState(menu, IDM_SEND, MF_BYCOMMAND);
            copyState = GetMenuState(menu, IDM_COPY, MF_BYCOMMAND);
            pasteState = GetMenuState(menu, IDM_PASTE, MF_BYCOMMAND);
            // Set after the states are stored, so whoever sees it true can read them. Escape then
            // closes the menu and lets the test thread out of its loop.
            seen = true;
            PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    });
    RECT r;
    GetWindowRect(t->View().Handle(), &r);
    // The click carries no position of its own and lands where the cursor is, so the cursor is
    // first put inside the terminal view.
    SetCursorPos(r.left + 100, r.top + 100);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    ASSERT_EQ(2u, SendInput(2, click, sizeof click[0]));
    PumpUntil([&] { return seen.load(); }, 10000);
    // The thread writes to locals of this test, so it has to end before they are read or go out of
    // scope.
    look.join();
    ASSERT_TRUE(seen) << "no popup menu";
    EXPECT_EQ(4, items);  // Send, separator, Copy, Paste
    EXPECT_TRUE(sendState & MF_GRAYED) << "nothing is selected";
    EXPECT_TRUE(copyState & MF_GRAYED);
    EXPECT_FALSE(pasteState & MF_GRAYED) << "the clipboard holds text";
    DestroyWindow(window);
    PumpFor(50);
}
