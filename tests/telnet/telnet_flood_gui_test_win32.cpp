// Speed of a Telnet window under a flood: 10 MB of text cat through
// telnetd, from the Enter of the command to the end marker on the screen,
// against the same bytes read from the same server over a plain blocking
// socket in the same run; meanwhile key presses are answered quickly and
// repaints are coalesced (fewer than the pieces received).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "tests/net/net_test_support.h"
#include "tests/telnet/telnet_gui_support_win32.h"

namespace {

const int FloodBytes = 10 * 1024 * 1024;
const char* const MakeFlood =
    "test -s zvflood.txt || base64 -w 79 /dev/urandom | head -c 10485760 > zvflood.txt; echo ZV''READY";
const char* const CatFlood = "cat zvflood.txt; echo ZV''END";

double Seconds() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// A Telnet client on a plain blocking socket that refuses every option: the
// reference for how fast the bytes can come at all.
class PlainTelnet {
public:
    bool Open(int port) {
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(u_short(port));
        a.sin_addr.s_addr = Loopback();
        return connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~PlainTelnet() {
        if (s != INVALID_SOCKET) closesocket(s);
    }
    void Send(const std::string& text) { SendAll(s, text); }
    // Reads until the data holds the text; counts the data bytes.
    bool ReadUntil(const std::string& text) {
        char buf[65536];
        for (;;) {
            if (data.find(text, from) != std::string::npos) return true;
            // Keep only a tail long enough for the marker to be found.
            if (data.size() > 1 << 20) {
                from = 0;
                data.erase(0, data.size() - 256);
            }
            int n = recv(s, buf, sizeof buf, 0);
            if (n <= 0) return false;
            for (int i = 0; i < n; i++) {
                unsigned char c = (unsigned char)buf[i];
                if (pending) {
                    option.push_back(char(c));
                    if (option.size() == 2) {
                        unsigned char verb = (unsigned char)option[0];
                        if (verb == 253 || verb == 251) {
                            unsigned char no[3] = {255, (unsigned char)(verb == 253 ? 252 : 254), c};
                            send(s, reinterpret_cast<char*>(no), 3, 0);
                        }
                        pending = false;
                        option.clear();
                    } else if (option.size() == 1 && (c < 251 || c > 254)) {
                        pending = false;  // a two-byte command
                        option.clear();
                    }
                    continue;
                }
                if (c == 255) {
                    pending = true;
                    continue;
                }
                data.push_back(char(c));
                count++;
            }
        }
    }
    void Mark() {
        from = data.size();
        count = 0;
    }
    SOCKET s = INVALID_SOCKET;
    std::string data;
    size_t from = 0;
    long long count = 0;
    bool pending = false;
    std::string option;
};

HWND paintedWindow = nullptr;
int paints = 0;

LRESULT CALLBACK CountPaints(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && m->message == WM_PAINT && m->hwnd == paintedWindow) paints++;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST(TelnetFlood, TenMegabytesAgainstAPlainSocket) {
    if (TelnetPort() == 0) GTEST_SKIP() << "run through with_telnet_user.sh";

    // The plain socket logs in by hand, makes the file once and reads it.
    PlainTelnet plain;
    ASSERT_TRUE(plain.Open(TelnetPort()));
    ASSERT_TRUE(plain.ReadUntil("login: "));
    plain.Send(std::string(TestUser()) + "\r\n");
    ASSERT_TRUE(plain.ReadUntil("assword: "));
    plain.Send(std::string(TestPassword()) + "\r\n");
    ASSERT_TRUE(plain.ReadUntil("$ "));
    plain.Mark();
    plain.Send(std::string(MakeFlood) + "\r\n");
    ASSERT_TRUE(plain.ReadUntil("ZVREADY"));
    ASSERT_TRUE(plain.ReadUntil("$ "));
    plain.Mark();
    double start = Seconds();
    plain.Send(std::string(CatFlood) + "\r\n");
    ASSERT_TRUE(plain.ReadUntil("ZVEND"));
    double plainTime = Seconds() - start;
    long long plainBytes = plain.count;
    EXPECT_GT(plainBytes, FloodBytes);

    // The window: the same command typed, pumped as the program's loop
    // does, with a key press every 50 ms.
    Telnet* t = Telnet::OpenSession(AccountSite("127.0.0.1"));
    ASSERT_TRUE(t);
    Terminal& term = t->Session().terminal;
    ASSERT_TRUE(PumpUntil([&] { return t->Session().State() == TelnetSession::Online && PromptShown(term); }, 30000));
    HWND view = t->View().Handle();
    paintedWindow = view;
    paints = 0;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CountPaints, nullptr, GetCurrentThreadId());
    long readsBefore = t->bytesRead;
    int readEvents = 0;
    double worstKey = 0, keyPosted = 0, lastCheck = 0;
    int keys = 0;
    bool keyPending = false, done = false;
    Type(*t, std::string(CatFlood) + "\r");
    start = Seconds();
    while (!done && Seconds() - start < 120) {
        double now = Seconds();
        if (!keyPending && now - keyPosted > 0.05) {
            PostMessageA(view, WM_KEYDOWN, VK_SHIFT, 1);
            keyPosted = now;
            keyPending = true;
        }
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        bool key = m.message == WM_KEYDOWN && m.hwnd == view && m.wParam == VK_SHIFT;
        if (m.message == WM_WINSOCK_SELECT && (WSAGETSELECTEVENT(m.lParam) & FD_READ)) readEvents++;
        ProcessMessage(m);
        now = Seconds();
        if (key) {
            if (now - keyPosted > worstKey) worstKey = now - keyPosted;
            keyPending = false;
            keys++;
        }
        if (now - lastCheck > 0.01) {
            lastCheck = now;
            done = ScreenHas(term, "ZVEND");
        }
    }
    double windowTime = Seconds() - start;
    UnhookWindowsHookEx(hook);
    long windowBytes = t->bytesRead - readsBefore;
    ASSERT_TRUE(done) << ScreenText(term);
    EXPECT_GT(windowBytes, FloodBytes);

    printf("flood: %lld bytes over a plain socket in %.3f s (%.1f MB/s); %ld bytes into the window in %.3f s "
           "(%.1f MB/s), %.2f times the plain time; %d paints for %d read events; worst key answer %.1f ms of %d\n",
           plainBytes, plainTime, plainBytes / plainTime / 1048576, windowBytes, windowTime,
           windowBytes / windowTime / 1048576, windowTime / plainTime, paints, readEvents, worstKey * 1000, keys);
    EXPECT_LT(worstKey, 0.1);
    EXPECT_GT(keys, 0);
    EXPECT_LT(paints, readEvents) << "repaints are not coalesced";
    DestroyWindow(t->Handle());
    PumpFor(50);
}
