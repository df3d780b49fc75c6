// The Telnet window in the xterm emulation against the real telnetd, as a
// new URL's session is: the terminal type and size the host sees, a resize,
// readline editing and Meta, paste with and without bracketed paste, the
// host's title, and the question before a live session closes.
#include <gtest/gtest.h>
#include <windows.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "app/telnet/telnet_ids.h"
#include "app/terminal/terminal_font_choice.h"
#include "lib/win/win_framework.h"
#include "tests/net/net_test_support.h"
#include "tests/support/screenshot_win32.h"
#include "tests/telnet/telnet_gui_support_win32.h"

namespace {

// Keys through the real keyboard path (SendInput): held in order, let go
// in reverse.
void Keys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        in.push_back(i);
    }
    for (auto k = keys.end(); k != keys.begin();) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--k;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
    PumpFor(50);
}

bool PutOnClipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    WCHAR* p = static_cast<WCHAR*>(GlobalLock(block));
    memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(block);
    bool ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    return ok;
}

// At 150 % and 200 % a window of 80 x 25 cells may fill the screen: one
// that could not grow by (dx, dy) on the screen is made that much smaller
// first.
void MakeRoomToGrow(HWND window, int dx, int dy) {
    RECT r;
    GetWindowRect(window, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (r.right + dx <= GetSystemMetrics(SM_CXSCREEN)) dx = 0;
    if (r.bottom + dy <= GetSystemMetrics(SM_CYSCREEN)) dy = 0;
    if (!dx && !dy) return;
    SetWindowPos(window, nullptr, 0, 0, w - dx, h - dy, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(200);
}

std::string WindowTitle(HWND w) {
    WCHAR text[512] = L"";
    GetWindowTextW(w, text, 512);
    char utf8[1024] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

struct XtermSession {
    XtermSession() {
        t = Telnet::OpenSession(AccountSite("127.0.0.1", SiteEmulationXterm));
        if (!t) return;
        window = t->Handle();
        ok = PumpUntil([&] { return t->Session().State() == TelnetSession::Online && PromptShown(t->Session().terminal); },
                       30000);
    }
    ~XtermSession() {
        if (t && IsWindow(window)) DestroyWindow(window);
        PumpFor(50);
    }
    // Runs a line and waits for the prompt after the row that is wanted.
    bool Run(const std::string& line, const std::string& row, int ms = 10000) {
        Type(*t, line + "\r");
        return PumpUntil([&] { return ScreenHasRow(t->Session().terminal, row) && PromptShown(t->Session().terminal); }, ms);
    }
    Terminal& Term() { return t->Session().terminal; }
    Telnet* t = nullptr;
    HWND window = nullptr;
    bool ok = false;
};

}  // namespace

TEST(TelnetXterm, TerminalTypeAndSizeReachTheHostAndFollowTheWindow) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    XtermSession s;
    ASSERT_TRUE(s.ok) << (s.t ? ScreenText(s.Term()) : "");
    Terminal& term = s.Term();
    // The window opens at the site's 80 x 25 where the screen holds it
    // (the test screen does at 100 %); at 150 % or 200 % the window keeps
    // within the screen and the grid is what fits there, never more.
    if (ScreenDpi == 96) {
        EXPECT_EQ(80, term.width);
        EXPECT_EQ(25, term.height);
    } else {
        EXPECT_LE(term.width, 80);
        EXPECT_LE(term.height, 25);
        EXPECT_GT(term.width, 40);
    }
    MakeRoomToGrow(s.window, 200, 120);
    const int openedWidth = term.width, openedHeight = term.height;
    ASSERT_TRUE(s.Run("echo $TERM $(stty size)",
                      "xterm-256color " + std::to_string(openedHeight) + " " + std::to_string(openedWidth)))
        << ScreenText(s.Term());

    // A larger window: more columns and rows, and the host learns them.
    RECT r;
    GetWindowRect(s.window, &r);
    SetWindowPos(s.window, nullptr, 0, 0, r.right - r.left + 200, r.bottom - r.top + 120, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(200);
    EXPECT_GT(term.width, openedWidth);
    EXPECT_GT(term.height, openedHeight);
    std::string size = "xterm-256color " + std::to_string(term.height) + " " + std::to_string(term.width);
    ASSERT_TRUE(s.Run("echo $TERM $(stty size)", size)) << ScreenText(term);
    // The grid fills the client area of its view.
    RECT client;
    GetClientRect(s.t->View().Handle(), &client);
    EXPECT_EQ(client.right / term.cellWidth, term.width);
    EXPECT_EQ(client.bottom / term.cellHeight, term.height);

    // Fixed size: the grid keeps its size when the window changes.
    s.t->Command(IDM_FIXED_SIZE);
    int w = term.width, h = term.height;
    SetWindowPos(s.window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(200);
    EXPECT_EQ(w, term.width);
    EXPECT_EQ(h, term.height);
    s.t->Command(IDM_FIXED_SIZE);
    PumpFor(200);
    EXPECT_EQ(openedWidth, term.width);
    EXPECT_EQ(openedHeight, term.height);
    EXPECT_EQ(0, FixedSizeOption().value);
}

TEST(TelnetXterm, ReadlineWrapsEditsAndTakesMeta) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    XtermSession s;
    ASSERT_TRUE(s.ok) << (s.t ? ScreenText(s.Term()) : "");
    Terminal& term = s.Term();
    ASSERT_TRUE(s.Run("exec bash --norc --noprofile", "")) << ScreenText(term);
    ASSERT_TRUE(s.Run("PS1='$ '; bind 'set enable-bracketed-paste off'", "")) << ScreenText(term);
    SetForegroundWindow(s.window);
    SetFocus(s.t->View().Handle());
    PumpFor(100);

    // A 200-character command wraps onto the next rows; the cursor goes
    // back over the wrap with the arrow keys and an insertion there
    // overwrites nothing.
    std::string word(190, 'a');
    Type(*s.t, "echo " + word + "Z");
    PumpFor(300);
    for (int i = 0; i < 100; i++) Keys({VK_LEFT});
    Type(*s.t, "X");
    Keys({VK_RETURN});
    std::string expected = std::string(91, 'a') + "X" + std::string(99, 'a') + "Z";
    ASSERT_TRUE(PumpUntil([&] {
        for (int r = 0; r + 2 < term.height; r++)
            if (Row(term, r) + Row(term, r + 1) + Row(term, r + 2) == expected) return PromptShown(term);
        for (int r = 0; r + 1 < term.height; r++)
            if (Row(term, r) + Row(term, r + 1) == expected) return PromptShown(term);
        return false;
    })) << ScreenText(term);

    // Alt+B moves readline a word back: Meta sends ESC b.
    Type(*s.t, "echo abc def");
    PumpFor(200);
    Keys({VK_MENU, 'B'});
    Type(*s.t, "X");
    Keys({VK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "abc Xdef") && PromptShown(term); })) << ScreenText(term);
}

TEST(TelnetXterm, PasteAsksForLinesAndBracketsWhenTheHostAsks) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    XtermSession s;
    ASSERT_TRUE(s.ok) << (s.t ? ScreenText(s.Term()) : "");
    Terminal& term = s.Term();
    SetForegroundWindow(s.window);
    SetFocus(s.t->View().Handle());
    PumpFor(100);

    // Shift+Insert pastes one line without a question.
    ASSERT_TRUE(PutOnClipboard(s.window, L"echo pasted-$((6*7))"));
    Keys({VK_SHIFT, VK_INSERT});
    Keys({VK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "pasted-42") && PromptShown(term); })) << ScreenText(term);

    // Two lines into a host without bracketed paste: asked first; No
    // sends nothing, Yes sends both.
    int ask = AskBeforePasteOption().value;
    AskBeforePasteOption().value = 1;
    ASSERT_TRUE(PutOnClipboard(s.window, L"echo one-$((1+1))\r\necho two-$((2+1))\r\n"));
    std::string question;
    {
        DialogDriver driver;
        driver.Then("Zavirev", [&](HWND d) {
            WCHAR text[256] = L"";
            GetDlgItemTextW(d, IDC_ASK_TEXT, text, 256);
            char utf8[512];
            WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
            question = utf8;
            Press(d, IDNO);
        });
        driver.Start();
        s.t->Command(IDM_PASTE);
        ASSERT_TRUE(driver.Finish());
    }
    EXPECT_EQ("Paste 2 lines into the session?", question);
    PumpFor(500);
    EXPECT_FALSE(ScreenHasRow(term, "one-2"));
    {
        DialogDriver driver;
        driver.Then("Zavirev", [](HWND d) { Press(d, IDYES); });
        driver.Start();
        s.t->Command(IDM_PASTE);
        ASSERT_TRUE(driver.Finish());
    }
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "one-2") && ScreenHas(term, "two-3"); }))
        << ScreenText(term);
    AskBeforePasteOption().value = ask;
    PumpUntil([&] { return PromptShown(term); });

    // Bracketed paste turned on by the host: the markers reach cat -v, and
    // several lines go without a question.
    Type(*s.t, "printf '\\033[?2004h'; cat -v\r");
    PumpFor(500);
    ASSERT_TRUE(PutOnClipboard(s.window, L"in\r\nside"));
    Keys({VK_SHIFT, VK_INSERT});
    Keys({VK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return ScreenHas(term, "^[[200~in") && ScreenHas(term, "side^[[201~"); }))
        << ScreenText(term);
    Keys({VK_CONTROL, 'D'});
    PumpUntil([&] { return PromptShown(term); });
}

TEST(TelnetXterm, TitleFromTheHostAndTheCloseQuestion) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    XtermSession s;
    ASSERT_TRUE(s.ok) << (s.t ? ScreenText(s.Term()) : "");
    Type(*s.t, "printf '\\033]0;hello\\007'\r");
    ASSERT_TRUE(PumpUntil([&] { return WindowTitle(s.window) == "hello - Telnet zvtest"; })) << WindowTitle(s.window);
    // The caret takes the shape the host asks for (DECSCUSR).
    SetForegroundWindow(s.window);
    SetFocus(s.t->View().Handle());
    PumpFor(100);
    Terminal& term = s.Term();
    struct {
        const char* sequence;
        bool thin, low;  // a bar one or two pixels wide; an underline's height
    } shapes[] = {{"6", true, false}, {"4", false, true}, {"2", false, false}};
    for (auto& shape : shapes) {
        SCOPED_TRACE(shape.sequence);
        Type(*s.t, std::string("printf '\\033[") + shape.sequence + " q'\r");
        PumpFor(300);
        PumpUntil([&] { return PromptShown(term) && !s.t->View().PaintPending(); }, 3000);
        GUITHREADINFO gui = {sizeof gui};
        ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gui));
        int w = gui.rcCaret.right - gui.rcCaret.left, h = gui.rcCaret.bottom - gui.rcCaret.top;
        EXPECT_EQ(shape.thin, w <= 2) << w;
        EXPECT_EQ(shape.low, h < term.cellHeight / 2) << h;
        EXPECT_EQ(term.cursorColumn * term.cellWidth, gui.rcCaret.left);
    }
    // The menus name xterm's keys.
    WCHAR item[64] = L"";
    GetMenuStringW(GetMenu(s.window), IDM_CLOSE, item, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"C&lose Session\tCtrl+Shift+X", item);

    AskBeforeCloseOption().value = 1;
    std::string question;
    {
        // No: the session stays.
        DialogDriver driver;
        driver.Then("Zavirev", [&](HWND d) {
            char text[256] = "";
            GetDlgItemTextA(d, IDC_ASK_TEXT, text, sizeof text);
            question = text;
            Press(d, IDNO);
        });
        driver.Start();
        SendMessageW(s.window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(driver.Finish());
    }
    EXPECT_EQ("Close the session to 127.0.0.1?", question);
    EXPECT_TRUE(IsWindow(s.window));
    EXPECT_TRUE(s.t->Session().IsConnected());
    {
        // Ctrl+Shift+X asks the same; Yes with "don't ask again" closes and
        // stores the choice.
        DialogDriver driver;
        driver.Then("Zavirev", [](HWND d) {
            CheckDlgButton(d, IDC_ASK_AGAIN, BST_CHECKED);
            Press(d, IDYES);
        });
        driver.Start();
        SetForegroundWindow(s.window);
        SetFocus(s.t->View().Handle());
        PumpFor(100);
        Keys({VK_CONTROL, VK_SHIFT, 'X'});
        ASSERT_TRUE(driver.Finish());
    }
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(s.window); }));
    EXPECT_EQ(0, AskBeforeCloseOption().value);
    EXPECT_EQ(0, GetIntOption("Options", "Ask Before Closing", 1));
}

// How many pixels of a screen row (cells in the default colours) differ
// from what the system draws for the same characters, each at its cell in
// the font the view chose for it: ExtTextOutW of the character, or for a
// supplementary-plane one (which Wine takes as two characters) of the
// glyph its font's character map gives. -1 when the row cannot be read.
int RowDiffersFromTheSystemsText(WinTerminalView& view, Terminal& term, int row) {
    HWND hwnd = view.Handle();
    int cw = term.cellWidth, ch = term.cellHeight, width = term.width * cw;
    int y0 = (row - term.firstVisibleRow) * ch;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -2 * ch;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(mem, dib);
    // The view's row above, the system's below.
    BitBlt(mem, 0, 0, width, ch, dc, 0, y0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    TerminalRGB fg = term.DefaultColour(true), bg = term.DefaultColour(false);
    SetDCBrushColor(mem, RGB(bg.red, bg.green, bg.blue));
    HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(DC_BRUSH));
    PatBlt(mem, 0, ch, width, ch, PATCOPY);
    SetTextColor(mem, RGB(fg.red, fg.green, fg.blue));
    SetBkMode(mem, TRANSPARENT);
    RECT clip = {0, ch, width, 2 * ch};
    const TermCell* cells = term.CellRow(row);
    for (int x = 0; x < term.width; x++) {
        const TermCell& c = cells[x];
        if (c.IsContinuation() || c.code == ' ') continue;
        HFONT f = view.FontOfCharacter(c.code);
        SelectObject(mem, f);
        if (c.code >= 0x10000) {
            DWORD size = GetFontData(mem, 0x70616D63, 0, nullptr, 0);
            std::vector<unsigned char> table(size == GDI_ERROR ? 0 : size);
            if (!table.empty()) GetFontData(mem, 0x70616D63, 0, table.data(), size);
            WORD glyph = WORD(CmapGlyph(table.data(), unsigned(table.size()), c.code));
            if (!glyph) return -1;
            ExtTextOutW(mem, x * cw, ch, ETO_CLIPPED | ETO_GLYPH_INDEX, &clip, reinterpret_cast<LPCWSTR>(&glyph), 1,
                        nullptr);
        } else {
            WCHAR unit = WCHAR(c.code);
            ExtTextOutW(mem, x * cw, ch, ETO_CLIPPED, &clip, &unit, 1, nullptr);
        }
    }
    GdiFlush();
    const unsigned* p = static_cast<const unsigned*>(bits);
    int differing = 0;
    for (int y = 0; y < ch; y++)
        for (int x = 0; x < width; x++)
            if ((p[y * width + x] & 0xFFFFFF) != (p[(y + ch) * width + x] & 0xFFFFFF)) differing++;
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldBitmap);
    DeleteObject(dib);
    DeleteDC(mem);
    return differing;
}

TEST(TelnetXterm, Utf8NamesAndColoursOnTheScreen) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    XtermSession s;
    ASSERT_TRUE(s.ok) << (s.t ? ScreenText(s.Term()) : "");
    Terminal& term = s.Term();
    // Accented, box-drawing, CJK and emoji names, made with printf so the
    // typing stays ASCII, then listed with ls in a UTF-8 locale.
    ASSERT_TRUE(s.Run("rm -rf ~/u && mkdir ~/u && cd ~/u && for n in 'caf\\303\\251' 'na\\303\\257ve' "
                      "'\\344\\270\\255\\346\\226\\207' '\\360\\237\\230\\200' "
                      "'\\342\\224\\214\\342\\224\\200\\342\\224\\220'; do touch \"$(printf \"$n\")\"; done; echo made",
                      "made"))
        << ScreenText(term);
    ASSERT_TRUE(s.Run("LANG=C.UTF-8 ls -1; printf '\\033[1;31mred\\033[0m \\033[38;5;208morange\\033[0m "
                      "\\033[48;2;0;0;200m blue \\033[0m \\033[4munder\\033[0m\\n'",
                      "red orange  blue  under"))
        << ScreenText(term);
    ASSERT_TRUE(s.Run("printf '\\033[3mitalic\\033[0m \\033[9mstrike\\033[0m \\033[2mdim\\033[0m "
                      "\\033[7mreverse\\033[0m e\\314\\201 \\033[1mbold\\033[0m\\n'",
                      "italic strike dim reverse e bold"))
        << ScreenText(term);
    // The cells hold the names' characters.
    bool cafe = false, cjk = false, emoji = false, box = false, mark = false;
    std::vector<int> nameRows;
    for (int r = 0; r < term.height; r++) {
        std::string row = term.RowText(r);
        bool name = row == "caf\xc3\xa9" || row == "na\xc3\xafve" || row == "\xe4\xb8\xad\xe6\x96\x87" ||
                    row == "\xf0\x9f\x98\x80" || row == "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90";
        if (name) nameRows.push_back(r);
        cafe |= row == "caf\xc3\xa9";
        cjk |= row == "\xe4\xb8\xad\xe6\x96\x87";
        emoji |= row == "\xf0\x9f\x98\x80";
        box |= row == "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90";
        mark |= row == "italic strike dim reverse e\xcc\x81 bold";  // the mark kept with its base
    }
    EXPECT_TRUE(cafe && cjk && emoji && box && mark) << ScreenText(term);
    // The names look as the system draws the same text, the emoji from a
    // font that has it (not the chosen font's box).
    PumpUntil([&] { return !s.t->View().PaintPending(); }, 2000);
    for (int r : nameRows) EXPECT_EQ(0, RowDiffersFromTheSystemsText(s.t->View(), term, r)) << term.RowText(r);
    EXPECT_NE(s.t->View().FontOfCharacter(U'\U0001F600'), HFONT(term.font));
    // Characters typed as Unicode leave in UTF-8: the euro sign is not
    // the byte 0x80 of the ANSI code page taken for a code point.
    Type(*s.t, "echo typed-");
    SendMessageW(s.t->View().Handle(), WM_CHAR, 0x00E9, 1);
    SendMessageW(s.t->View().Handle(), WM_CHAR, 0x20AC, 1);
    Type(*s.t, "\r");
    EXPECT_TRUE(PumpUntil([&] {
        for (int r = 0; r < term.height; r++)
            if (term.RowText(r) == "typed-\xc3\xa9\xe2\x82\xac") return PromptShown(term);
        return false;
    })) << ScreenText(term);
    PumpUntil([&] { return !s.t->View().PaintPending(); }, 2000);
    ASSERT_TRUE(SaveScreenshot(s.window, "telnet_xterm_utf8"));
    ScreenshotFacts facts;
    ASSERT_TRUE(ReadScreenshot("telnet_xterm_utf8", facts));
    EXPECT_GT(facts.Count(0xFF5555) + facts.Count(0xFF0000), 20);  // bold red as bright red
    EXPECT_GT(facts.Count(0x0000C8), 200);                          // the 24-bit background
    // Blinking text from the host: the view's blink runs while it is shown.
    EXPECT_FALSE(s.t->View().BlinkRunning());
    ASSERT_TRUE(s.Run("printf '\\033[5;1;33m\\344\\270\\255\\033[0m\\n\\033[5mblinking\\033[0m steady\\n'",
                      "blinking steady"))
        << ScreenText(term);
    EXPECT_TRUE(PumpUntil([&] { return s.t->View().BlinkRunning(); }, 2000));
    ASSERT_TRUE(SaveScreenshot(s.window, "telnet_xterm_blink"));
}


// Full-screen programs in xterm at the window's size, saved as pictures
// (screenshots/telnet_xterm_*.png) and checked: vim follows a resize while
// it runs, htop and mc draw their screens.
TEST(TelnetXterm, FullScreenProgramsFollowTheWindow) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    XtermSession s;
    ASSERT_TRUE(s.ok) << (s.t ? ScreenText(s.Term()) : "");
    Terminal& term = s.Term();
    ASSERT_TRUE(s.Run("export LANG=C.UTF-8; cd ~ && printf 'caf\\303\\251 \\342\\224\\200 na\\303\\257ve\\nline two\\n' > notes.txt; echo ok",
                      "ok"))
        << ScreenText(term);
    Type(*s.t, "vim -u NONE -N -c 'syntax on' -c 'set ruler laststatus=2' notes.txt\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHas(term, "notes.txt"); }, 10000)) << ScreenText(term);
    MakeRoomToGrow(s.window, 160, 95);
    RECT r;
    GetWindowRect(s.window, &r);
    SetWindowPos(s.window, nullptr, 0, 0, r.right - r.left + 160, r.bottom - r.top + 95, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(500);
    std::string size = std::to_string(term.width) + " " + std::to_string(term.height);
    Type(*s.t, ":echo &columns . ' ' . &lines\r");
    ASSERT_TRUE(PumpUntil([&] { return Row(term, term.height - 1).find(size) == 0; })) << size << "\n" << ScreenText(term);
    // The file's UTF-8 text is on the screen as its characters.
    EXPECT_EQ("caf\xc3\xa9 \xe2\x94\x80 na\xc3\xafve", term.RowText(0));
    PumpUntil([&] { return !s.t->View().PaintPending(); }, 2000);
    ASSERT_TRUE(SaveScreenshot(s.window, "telnet_xterm_vim"));
    Type(*s.t, ":q!\r");
    ASSERT_TRUE(PumpUntil([&] { return PromptShown(term); })) << ScreenText(term);

    Type(*s.t, "htop\r");
    // The function keys' line starts with F1 (F10 is past the edge of a
    // grid narrower than 80 columns, at 200 %).
    ASSERT_TRUE(PumpUntil([&] { return ScreenHas(term, "PID") && ScreenHas(term, "F1Help"); }, 10000))
        << ScreenText(term);
    PumpFor(1500);
    ASSERT_TRUE(SaveScreenshot(s.window, "telnet_xterm_htop"));
    ScreenshotFacts facts;
    ASSERT_TRUE(ReadScreenshot("telnet_xterm_htop", facts));
    EXPECT_GT(facts.colours, 5);
    Type(*s.t, "q");
    ASSERT_TRUE(PumpUntil([&] { return PromptShown(term); })) << ScreenText(term);

    Type(*s.t, "mc\r");
    // Its menu line and its key line from the left: "10Quit" is past the
    // edge at 200 %, and a short grid lists fewer files than notes.txt.
    ASSERT_TRUE(PumpUntil([&] { return ScreenHas(term, "1Help") && ScreenHas(term, "Command"); }, 15000))
        << term.width << " x " << term.height << "\n" << ScreenText(term);
    PumpFor(1000);
    ASSERT_TRUE(SaveScreenshot(s.window, "telnet_xterm_mc"));
    // F10 opens the window's menus, so mc is left with ESC 0, its own
    // other form of F10.
    Type(*s.t, "\x1b" "0");
    ASSERT_TRUE(PumpUntil([&] { return PromptShown(term); }, 10000)) << ScreenText(term);
}

TEST(TelnetXterm, MouseReportsWhenTheHostAsksAndShiftStillSelects) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";
    XtermSession s;
    ASSERT_TRUE(s.ok) << (s.t ? ScreenText(s.Term()) : "");
    Terminal& term = s.Term();
    HWND view = s.t->View().Handle();
    // A small program that turns reporting on (1000, SGR encoding) and
    // shows what comes.
    Type(*s.t, "printf '\\033[?1000h\\033[?1006h'; cat -v\r");
    ASSERT_TRUE(PumpUntil([&] { return term.Xterm().mouseMode == 1000 && term.Xterm().sgrMouse; })) << ScreenText(term);
    // A click in the middle of cell (column 4, row 2), 1-based in the report.
    LPARAM at = MAKELPARAM(3 * term.cellWidth + term.cellWidth / 2, 1 * term.cellHeight + term.cellHeight / 2);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(view, WM_LBUTTONUP, 0, at);
    PumpFor(100);
    EXPECT_FALSE(s.t->View().HasSelection());
    // The wheel: button 64 up.
    POINT screen = {3 * term.cellWidth + 2, 1 * term.cellHeight + 2};
    ClientToScreen(view, &screen);
    SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    Type(*s.t, "\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "^[[<0;4;2M^[[<0;4;2m^[[<64;4;2M"); })) << ScreenText(term);
    // Shift with the mouse selects here and sends nothing.
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(0, 0));
    SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5 * term.cellWidth, 0));
    SendMessageW(view, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(5 * term.cellWidth, 0));
    EXPECT_TRUE(s.t->View().HasSelection());
    Type(*s.t, "end\r");
    ASSERT_TRUE(PumpUntil([&] { return ScreenHasRow(term, "end"); })) << ScreenText(term);
    Type(*s.t, "\x04");
    EXPECT_TRUE(PumpUntil([&] { return PromptShown(term); })) << ScreenText(term);
}
