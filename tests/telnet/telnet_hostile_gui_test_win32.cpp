// Hostile hosts against the real Telnet window: servers on threads of this
// process (plain blocking sockets on 127.0.0.1) that flood the window with
// negotiation or text while the test pumps its messages as the program does.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <string>
#include "lib/settings/settings.h"
#include "tests/net/net_test_support.h"
#include "tests/telnet/telnet_gui_support_win32.h"

namespace {

double Seconds() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// The process's private memory in bytes.
double PrivateBytes() {
    PROCESS_MEMORY_COUNTERS m = {};
    m.cb = sizeof m;
    GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
    return double(m.PagefileUsage);
}

// A site without a login at the peer's port.
Site HostileSite(int port) {
    DeleteOption("Windows", "Telnet zvhostile");
    Site s;
    s.Init();
    s.name = "zvhostile";
    s.host = "127.0.0.1";
    s.port = port;
    s.width = 80;
    s.height = 25;
    s.emulation = 1;
    s.charset = "OEM";
    return s;
}

// The window answers a message sent to it within ms.
bool Answers(HWND w, int ms) {
    DWORD_PTR r;
    return SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, UINT(ms), &r) != 0;
}

}  // namespace

TEST(TelnetHostile, NegotiationFloodIsHeldBackAndClosed) {
    // Every option asked for and refused on both sides, again and again,
    // and not one byte read: the answers wait in the window's send buffer.
    Peer peer;
    std::atomic<bool> stop{false};
    std::atomic<long long> sentBytes{0};
    peer.Serve([&](SOCKET& s) {
        std::string round;
        for (int option = 0; option < 256; option++)
            for (unsigned char verb : {251, 253, 252, 254}) {
                round += char(255);
                round += char(verb);
                round += char(option);
            }
        for (double start = Seconds(); !stop && Seconds() - start < 60;) {
            int n = send(s, round.data(), int(round.size()), 0);
            if (n <= 0) break;
            sentBytes += n;
        }
    });
    Telnet* t = Telnet::OpenSession(HostileSite(peer.Port()));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    t->Session().stallMs = 4000;
    ASSERT_TRUE(PumpUntil([&] { return t->Session().IsConnected(); }, 10000));
    double memoryBefore = PrivateBytes();
    long largestWrite = 0, largestRead = 0;
    double worstAnswer = 0;
    bool heldSeen = false;
    double start = Seconds();
    // Memory stays bounded while the flood lasts; the window answers; once
    // the host has taken nothing for the stall time the session ends.
    PumpUntil([&] {
        largestWrite = std::max(largestWrite, long(t->writeBuffer.Length()));
        largestRead = std::max(largestRead, long(t->readBuffer.Length()));
        heldSeen = heldSeen || t->Session().OutputHeld();
        return !t->Session().IsConnected() || largestWrite > 8 * TelnetSession::OutputLimit;
    }, 20000);
    double ended = Seconds() - start;
    double memoryAfter = PrivateBytes();
    for (int i = 0; i < 5; i++) {
        double at = Seconds();
        EXPECT_TRUE(Answers(window, 1000));
        worstAnswer = std::max(worstAnswer, Seconds() - at);
    }
    stop = true;
    printf("negotiation flood: %lld bytes sent by the host; send buffer at most %ld, receive buffer at most %ld; "
           "private memory %.1f MB before, %.1f MB after; session ended after %.1f s\n",
           sentBytes.load(), largestWrite, largestRead, memoryBefore / 1048576, memoryAfter / 1048576, ended);
    EXPECT_LE(largestWrite, TelnetSession::OutputLimit + TelnetSession::ReceiveSlice);
    EXPECT_LE(largestRead, 16 * TelnetSession::ReceiveSlice);
    EXPECT_TRUE(heldSeen);
    EXPECT_LT(memoryAfter - memoryBefore, 16.0 * 1048576);
    EXPECT_FALSE(t->Session().IsConnected()) << "a host that reads nothing is not closed";
    Terminal& term = t->Session().terminal;
    EXPECT_TRUE(ScreenHas(term, "The host does not read what is sent")) << ScreenText(term);
    EXPECT_TRUE(ScreenHas(term, "Connection closed"));
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
    PumpFor(50);
    peer.Join();
}

namespace {

// A host that sends text as fast as the window takes it for a while and
// notes when each byte typed in the window arrives.
class TextFlood {
public:
    explicit TextFlood(double seconds) {
        std::string line = "y the host keeps sending plain text, as yes or cat of a large file would\r\n";
        while (chunk.size() < 65536) chunk += line;
        peer.Serve([this, seconds](SOCKET& s) {
            std::thread reader([this, s] {
                char c;
                while (recv(s, &c, 1, 0) == 1) {
                    std::lock_guard<std::mutex> lock(mutex);
                    arrivals.push_back({c, Seconds()});
                }
            });
            double start = Seconds();
            while (!stop && Seconds() - start < seconds) {
                int n = send(s, chunk.data(), int(chunk.size()), 0);
                if (n <= 0) break;
                sent += n;
            }
            finished = true;
            // The reader ends with the connection, whatever the window does.
            shutdown(s, SD_BOTH);
            closesocket(s);
            s = INVALID_SOCKET;
            reader.join();
        });
    }
    ~TextFlood() {
        stop = true;
        peer.Join();
    }
    // When the byte c arrived after the time from (0: not yet).
    double Arrival(char c, double from) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& a : arrivals)
            if (a.first == c && a.second >= from) return a.second;
        return 0;
    }
    Peer peer;
    std::string chunk;
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<long long> sent{0};
    std::mutex mutex;
    std::vector<std::pair<char, double>> arrivals;
};

// Pumps as the program's loop does, looking at the clock after every
// message (the queue never empties during a flood); false on the time.
bool Serve(const std::function<bool()>& done, double seconds) {
    double start = Seconds();
    for (;;) {
        if (done()) return true;
        if (Seconds() - start > seconds) return false;
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
        else MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void Press(std::initializer_list<WORD> keys) {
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
}

}  // namespace

TEST(TelnetHostile, KeysAndCloseAnsweredDuringATextFlood) {
    TextFlood host(12);
    Telnet* t = Telnet::OpenSession(HostileSite(host.peer.Port()));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    ASSERT_TRUE(Serve([&] { return t->bytesRead > 1 << 20; }, 10));
    // The rate of the flood with nobody typing.
    double start = Seconds();
    long from = t->bytesRead;
    Serve([] { return false; }, 2);
    double quietRate = (t->bytesRead - from) / (Seconds() - start);

    SetForegroundWindow(window);
    SetFocus(t->View().Handle());
    Serve([] { return false; }, 0.1);
    // Keys: each typed letter reaches the host.
    std::vector<double> keys;
    start = Seconds();
    from = t->bytesRead;
    for (char c : std::string("abcdef")) {
        double at = Seconds();
        Press({WORD(c - 'a' + 'A')});
        double arrived = 0;
        Serve([&] { return (arrived = host.Arrival(c, at)) != 0; }, 2);
        keys.push_back(arrived ? arrived - at : 99);
        Serve([] { return false; }, 0.15);
    }
    double typingRate = (t->bytesRead - from) / (Seconds() - start);

    // Alt+F4, the keyboard's close box: the window goes.
    bool floodOn = !host.finished;
    // Only to this window: Alt+F4 elsewhere would close another.
    ASSERT_EQ(window, GetForegroundWindow());
    double at = Seconds();
    Press({VK_MENU, VK_F4});
    Serve([&] { return !IsWindow(window); }, 5);
    double closeAnswer = Seconds() - at;
    host.stop = true;
    std::sort(keys.begin(), keys.end());
    printf("text flood: %.1f MB/s with nobody typing, %.1f MB/s while typing; key answers %.1f ms median, "
           "%.1f ms worst of %d; close %.1f ms\n",
           quietRate / 1048576, typingRate / 1048576, keys[keys.size() / 2] * 1000, keys.back() * 1000,
           int(keys.size()), closeAnswer * 1000);
    EXPECT_TRUE(floodOn) << "the flood ended before the test did";
    EXPECT_LT(keys[keys.size() / 2], 0.1);
    EXPECT_LT(keys.back(), 0.25);
    EXPECT_LT(closeAnswer, 0.25);
    EXPECT_FALSE(IsWindow(window));
    // Typing costs the flood little.
    EXPECT_GT(typingRate, quietRate / 2);
    if (IsWindow(window)) DestroyWindow(window);
    PumpFor(50);
}

TEST(TelnetHostile, PlaybackAnswersAndAMissingFileIsReported) {
    // A long recording: the window opens at once and takes the close while
    // it plays; the whole file still reaches the screen when left alone.
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + "zvplayback.rec";
    {
        std::string line = "a recorded session played back into the window, line after line of it\r\n";
        std::string piece;
        while (piece.size() < 1 << 20) piece += line;
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        for (int i = 0; i < 40; i++) fwrite(piece.data(), 1, piece.size(), f);
        fputs("\r\nZV END OF RECORDING", f);
        fclose(f);
    }
    Site idle = HostileSite(0);
    idle.host = "";
    double at = Seconds();
    Telnet* t = Telnet::OpenSession(idle, nullptr, path.c_str());
    double opened = Seconds() - at;
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    EXPECT_TRUE(t->Session().Playing());
    SetForegroundWindow(window);
    Serve([] { return false; }, 0.5);
    EXPECT_TRUE(t->Session().Playing()) << "played before the window answered";
    ASSERT_EQ(window, GetForegroundWindow());
    at = Seconds();
    Press({VK_MENU, VK_F4});
    Serve([&] { return !IsWindow(window); }, 20);
    double closeAnswer = Seconds() - at;
    printf("playback of 40 MB: window open after %.1f ms, closed %.1f ms after Alt+F4\n", opened * 1000,
           closeAnswer * 1000);
    EXPECT_LT(opened, 0.5);
    EXPECT_LT(closeAnswer, 0.25);

    t = Telnet::OpenSession(idle, nullptr, path.c_str());
    ASSERT_TRUE(t);
    window = t->Handle();
    at = Seconds();
    Serve([&] { return !t->Session().Playing(); }, 60);
    double played = Seconds() - at;
    printf("playback of 40 MB to its end: %.1f s (%.1f MB/s)\n", played, 40 / played);
    EXPECT_TRUE(ScreenHas(t->Session().terminal, "ZV END OF RECORDING"));
    DestroyWindow(window);
    // Neither window keeps the recording open, the one closed while playing
    // included.
    EXPECT_TRUE(DeleteFileA(path.c_str()));

    // A file that is not there is said so, and the window stays empty.
    std::string missing = std::string(dir) + "zv-no-such-recording.rec";
    DialogDriver box;
    box.Then("Zavirev", [](HWND b) { Press(b, IDOK); }).Start();
    t = Telnet::OpenSession(idle, nullptr, missing.c_str());
    ASSERT_TRUE(t);
    ASSERT_TRUE(box.Finish());
    ASSERT_EQ(1u, box.seen.size());
    EXPECT_EQ("Zavirev: Can't open file " + missing, box.seen[0]);
    DestroyWindow(t->Handle());
    PumpFor(50);
}

TEST(TelnetHostile, HistoryStaysCappedDuringAStream) {
    // A host streaming text: the scroll-back keeps its cap (small here, so
    // the stream reaches it soon), the history file and the process's
    // memory stay flat once it is reached, and the file has no name.
    TextFlood host(14);
    Telnet* t = Telnet::OpenSession(HostileSite(host.peer.Port()));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    Terminal& term = t->Session().terminal;
    const int cap = 50000;
    term.historyLimit = cap;
    ASSERT_TRUE(Serve([&] { return term.HistoryLength() >= cap; }, 10));
    Serve([] { return false; }, 2);
    double memoryAt = PrivateBytes();
    long fileAt = term.historyFile.Size();
    long readAt = t->bytesRead;
    int largest = 0;
    long largestFile = 0;
    Serve([&] {
        largest = std::max(largest, term.HistoryLength());
        return host.finished.load();
    }, 20);
    largestFile = term.historyFile.Size();
    double memoryEnd = PrivateBytes();
    long streamed = t->bytesRead - readAt;
    printf("history stream: %.1f MB more after the cap; rows at most %d (cap %d); private memory %.1f MB at the "
           "cap, %.1f MB at the end; current history file %.1f MB then %.1f MB\n",
           streamed / 1048576.0, largest, cap, memoryAt / 1048576, memoryEnd / 1048576, fileAt / 1048576.0,
           largestFile / 1048576.0);
    EXPECT_GT(streamed, 20 << 20) << "the stream was too short to show anything";
    EXPECT_EQ(cap, largest);
    EXPECT_LT(memoryEnd - memoryAt, 4.0 * 1048576);
    // One generation's file holds at most the cap's records (80 cells of
    // text: under 100 bytes each).
    EXPECT_LT(largestFile, long(cap) * 100);
    SFile probe;
    EXPECT_FALSE(probe.Open(term.historyPath, SFile::OpenRead));
    DestroyWindow(window);
    PumpFor(50);
}

namespace {

// When the menu opens: the menu's own loop calls the message filter hook
// with every message it takes, so the hook sees the popup appear while the
// test's loop waits under the menu. The hook then goes, so that it costs
// the menu's loop nothing while the data rate is measured, and a thread
// closes the menu half a second later with the keyboard.
struct MenuWatch {
    Telnet* window = nullptr;
    double asked = 0;                // when the input that opens it was sent
    std::atomic<double> opened{0};   // when a popup of this thread showed
    long openedBytes = 0;            // bytes read by then
    double closedAt = 0;             // when the test's loop had it back
    long closedBytes = 0;
    bool cancelled = false;          // its keys left it open: cancelled
    double Opening() const { return opened ? opened - asked : 99; }
    double Rate() const { return closedAt > opened ? (closedBytes - openedBytes) / (closedAt - opened) : 0; }
};
MenuWatch* menuWatch;
HHOOK menuHook;

BOOL CALLBACK FindPopup(HWND w, LPARAM found) {
    char name[16] = "";
    GetClassNameA(w, name, sizeof name);
    if (!strcmp(name, "#32768") && IsWindowVisible(w)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// The thread is in a menu's loop (a popup shown or the menu bar selected).
bool InMenu(DWORD thread) {
    GUITHREADINFO g = {};
    g.cbSize = sizeof g;
    return GetGUIThreadInfo(thread, &g) && (g.flags & GUI_INMENUMODE);
}

bool PopupShown() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), FindPopup, LPARAM(&found));
    return found;
}

LRESULT CALLBACK MenuFilter(int code, WPARAM wParam, LPARAM lParam) {
    LRESULT r = CallNextHookEx(menuHook, code, wParam, lParam);
    if (code == MSGF_MENU && menuWatch && !menuWatch->opened && PopupShown()) {
        menuWatch->openedBytes = menuWatch->window->bytesRead;
        menuWatch->opened = Seconds();
        UnhookWindowsHookEx(menuHook);
        menuHook = nullptr;
    }
    return r;
}

// Opens a menu with the input given, closes it with the keys given half a
// second after it showed (or after 5 s if it never did) and waits until the
// test's loop has the window back. A menu that its keys leave open is
// cancelled after 3 s (the window told to leave its modes, as the system
// does when another window takes over), and noted: the test's loop waits
// under a menu's loop for as long as it lasts. False when the menu never
// ended.
bool RunMenu(MenuWatch& m, Telnet* t, const std::function<void()>& open, std::vector<WORD> closeKeys) {
    m.window = t;
    menuWatch = &m;
    menuHook = SetWindowsHookExA(WH_MSGFILTER, MenuFilter, nullptr, GetCurrentThreadId());
    m.asked = Seconds();
    std::atomic<bool> pressed{false};
    DWORD thread = GetCurrentThreadId();
    std::thread closer([&] {
        while (!m.opened && Seconds() - m.asked < 5) Sleep(5);
        while (m.opened && Seconds() - m.opened < 0.5) Sleep(5);
        for (WORD k : closeKeys) Press({k});
        double at = Seconds();
        while (InMenu(thread) && Seconds() - at < 3) Sleep(5);
        if (InMenu(thread)) {
            m.cancelled = true;
            PostMessageA(t->Handle(), WM_CANCELMODE, 0, 0);
        }
        pressed = true;
    });
    open();
    bool back = Serve([&] { return pressed && !InMenu(thread); }, 15);
    m.closedAt = Seconds();
    m.closedBytes = t->bytesRead;
    closer.join();
    if (menuHook) UnhookWindowsHookEx(menuHook);
    menuHook = nullptr;
    menuWatch = nullptr;
    return back;
}

}  // namespace

TEST(TelnetHostile, MenusAnsweredDuringATextFlood) {
    // The menus during a text flood, with real input: a menu's loop runs
    // inside the window's default handling and takes the slices' messages
    // as they come, so the menu must open, take its keys and close while
    // the data goes on. The rates count bytes read from the socket, which
    // stays within the window's read limit (8 slices) of what was handled.
    // Note for menu tests: Escape in a menu opened from the bar only closes
    // the popup and leaves the bar selected (the menu's loop goes on); a
    // second Escape leaves the menu.
    TextFlood host(14);
    Telnet* t = Telnet::OpenSession(HostileSite(host.peer.Port()));
    ASSERT_TRUE(t);
    HWND window = t->Handle();
    ASSERT_TRUE(Serve([&] { return t->bytesRead > 1 << 20; }, 10));
    double start = Seconds();
    long from = t->bytesRead;
    Serve([] { return false; }, 1);
    double quietRate = (t->bytesRead - from) / (Seconds() - start);
    SetForegroundWindow(window);
    SetFocus(t->View().Handle());
    Serve([] { return false; }, 0.1);
    ASSERT_EQ(window, GetForegroundWindow());

    // A click on "View" in the menu bar; "Toolbar" chosen from it with its
    // letter (the toolbar goes).
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(window, GetMenu(window), 2, &r));
    bool toolbar = t->ToolbarShown();
    MenuWatch clicked;
    bool clickBack = RunMenu(clicked, t, [&] {
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, in, sizeof(INPUT));
    }, {'T'});
    Serve([] { return false; }, 0.1);
    bool chosen = t->ToolbarShown() != toolbar;
    if (chosen) SendMessageA(window, WM_COMMAND, IDM_TOOLBAR, 0);

    // Alt then F opens "File"; Escape twice leaves it and the menu bar.
    MenuWatch keyed;
    bool keyBack = RunMenu(keyed, t, [] {
        Press({VK_MENU});
        Press({'F'});
    }, {VK_ESCAPE, VK_ESCAPE});

    // The window still takes keys.
    Serve([] { return false; }, 0.1);
    double at = Seconds();
    Press({'G'});
    double arrived = 0;
    Serve([&] { return (arrived = host.Arrival('g', at)) != 0; }, 2);
    bool floodOn = !host.finished;
    host.stop = true;
    printf("menus in a text flood: %.1f MB/s with no menu; a click on View opened it after %.1f ms, %.1f MB/s "
           "while open; Alt then F opened File after %.1f ms, %.1f MB/s while open; a key after them reached the "
           "host after %.1f ms\n",
           quietRate / 1048576, clicked.Opening() * 1000, clicked.Rate() / 1048576, keyed.Opening() * 1000,
           keyed.Rate() / 1048576, arrived ? (arrived - at) * 1000 : -1);
    EXPECT_TRUE(floodOn) << "the flood ended before the test did";
    EXPECT_TRUE(clickBack) << "the menu opened by a click never closed";
    EXPECT_TRUE(keyBack) << "the menu opened by the keyboard never closed";
    EXPECT_FALSE(clicked.cancelled) << "choosing an item left the menu open";
    EXPECT_FALSE(keyed.cancelled) << "Escape twice left the menu open";
    EXPECT_LT(clicked.Opening(), 0.1) << "a click on the menu bar";
    EXPECT_LT(keyed.Opening(), 0.1) << "Alt then F";
    EXPECT_TRUE(chosen) << "Toolbar chosen from the menu did nothing";
    // Received data goes on at full speed while a menu is open.
    EXPECT_GT(clicked.Rate(), quietRate / 2);
    EXPECT_GT(keyed.Rate(), quietRate / 2);
    EXPECT_TRUE(arrived) << "no key reached the host after the menus";
    EXPECT_LT(arrived - at, 0.25);
    if (IsWindow(window)) DestroyWindow(window);
    PumpFor(50);
}
