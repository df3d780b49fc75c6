// Hostile hosts against the real Telnet window: servers on threads of this
// process (plain blocking sockets on 127.0.0.1) that flood the window with
// negotiation or text while the test pumps its messages as the program does.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <algorithm>
#include <atomic>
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
