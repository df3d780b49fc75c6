/*
 * Drives both ends of a connection inside one test process. The test's thread pumps window
 * messages, through which the sockets under test get their events, while a Peer accepts one
 * connection on a second thread and runs a blocking script on it. The two sides meet through
 * atomic flags, which WaitFor polls, and through Join, after which the test may read what the
 * script wrote.
 */
#include "tests/net/net_test_support.h"

// Asks done() after each message, so messages behind the one that fulfils it stay queued for the
// caller.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            ProcessMessage(m);  // as the program's message loop does
            if (done()) return true;
        }
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // is 512 ms.
        if (GetTickCount() - start > DWORD(ms)) return false;
        // Wakes after 10 ms even without a message, since done() may depend on another thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

bool WaitFor(const std::atomic<bool>& flag, int ms) {
    DWORD start = GetTickCount();
    while (!flag) {
        if (GetTickCount() - start > DWORD(ms)) return false;
        Sleep(5);
    }
    return true;
}

bool RecordingSocket::Has(const std::string& e) const {
    for (const auto& x : events)
        if (x == e) return true;
    return false;
}

unsigned long Loopback() {
    return htonl(INADDR_LOOPBACK);
}

namespace {
// Winsock counts startups per process, so this one keeps the peers' sockets usable after a test
// has called Winsock.Cleanup.
struct SystemSockets {
    SystemSockets() {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
    ~SystemSockets() { WSACleanup(); }
};
SystemSockets systemSockets;
}  // namespace

Peer::Peer(bool ipv6) : listener(INVALID_SOCKET), port(0) {
    if (ipv6) {
        listener = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in6 sa6 = {};
        sa6.sin6_family = AF_INET6;
        sa6.sin6_addr.s6_addr[15] = 1;
        int len = sizeof sa6;
        // Any failing step leaves port at 0.
        if (bind(listener, reinterpret_cast<sockaddr*>(&sa6), sizeof sa6) != 0 || listen(listener, 5) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&sa6), &len) != 0)
            return;
        port = ntohs(sa6.sin6_port);
        return;
    }
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    // Port 0 lets the system choose; getsockname below reads the choice back.
    sa.sin_port = 0;
    bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(listener, 5);
    int len = sizeof sa;
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
}

Peer::~Peer() {
    // Closing the listener first ends an accept that never got its client
    // (a test that failed early), so that the join cannot hang.
    closesocket(listener);
    Join();
}

void Peer::Serve(std::function<void(SOCKET&)> script) {
    // Assigning to a thread that is still joinable would end the program, so the previous script
    // must finish first.
    Join();
    SOCKET l = listener;
    thread = std::thread([l, script] {
        SOCKET c = accept(l, nullptr, nullptr);
        if (c == INVALID_SOCKET) return;
        SOCKET s = c;
        script(s);
        if (s != INVALID_SOCKET) closesocket(s);
    });
}

void Peer::Join() {
    if (thread.joinable()) thread.join();
}

int FreePort() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    int len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    closesocket(s);
    return ntohs(sa.sin_port);
}

// An error ends the loop like an orderly close, and the bytes read so far are returned.
std::string ReceiveAll(SOCKET s) {
    std::string all;
    char buf[65536];
    for (;;) {
        int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        all.append(buf, n);
    }
    return all;
}

bool SendAll(SOCKET s, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // send may take fewer bytes than offered; the next round goes on from there.
        int n = send(s, data.data() + done, int(data.size() - done), 0);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}
