// The Winsock calls under SshLoop (ssh_loop_sys.h), on select.
#include "lib/base/utf16_win32.h"
#include "app/ssh/ssh_loop_sys.h"
#include <winsock2.h>
#include <ws2tcpip.h>
#include "lib/base/net_sockaddr.h"

namespace ssh_loop_sys {

namespace {

// The static's initialiser runs WSAStartup once, on the first call, and keeps its result, a
// failure too. LookUp and StartConnect ask here first because Winsock calls fail before startup.
bool Started() {
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET Sock(intptr_t fd) { return SOCKET(fd); }

}  // namespace

// Ticks divided by ticks per second. The frequency is fixed while the system runs, so it is read
// once and kept.
double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

bool LookUp(const char* host, std::vector<NetAddress>* out) {
    if (!Started()) return false;
    // Both IPv4 and IPv6 addresses are wanted; naming the stream type keeps an address from coming
    // back once per socket type.
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An internationalized name is looked up in its ASCII form.
    if (getaddrinfo(AsciiHostName(host).c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    for (addrinfo* i = found; i; i = i->ai_next) {
        NetAddress a;
        // Results are appended: entries already in out stay.
        if (FromSockaddr(i->ai_addr, &a)) out->push_back(a);
    }
    freeaddrinfo(found);
    return true;
}

intptr_t StartConnect(const NetAddress& a) {
    sockaddr_storage to;
    int length = ToSockaddr(a, &to);
    // A length of 0 means the address gave no sockaddr, so no socket is opened.
    if (!length || !Started()) return -1;
    SOCKET s = socket(to.ss_family, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return -1;
    u_long on = 1;
    // This must come before connect, which would otherwise block until the host answers. Winsock
    // then reports a connect under way as WSAEWOULDBLOCK, which counts as begun below.
    ioctlsocket(s, FIONBIO, &on);
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), length) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
        closesocket(s);
        return -1;
    }
    return intptr_t(s);
}

void Close(intptr_t socket) { closesocket(Sock(socket)); }

bool Wait(intptr_t socket, bool wantWritable, int ms, Ready* ready) {
    // select overwrites its sets, so they are built anew for each wait.
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(Sock(socket), &readable);
    FD_SET(Sock(socket), &failed);
    if (wantWritable) FD_SET(Sock(socket), &writable);
    timeval wait = {0, ms * 1000};
    // Winsock ignores the first argument. A timeout gives 0 with the sets emptied: the result is
    // true with all three flags false.
    if (select(0, &readable, &writable, &failed, &wait) < 0) return false;
    ready->readable = FD_ISSET(Sock(socket), &readable) != 0;
    ready->writable = FD_ISSET(Sock(socket), &writable) != 0;
    ready->failed = FD_ISSET(Sock(socket), &failed) != 0;
    return true;
}

// A connect that failed shows in the exception set.
bool ConnectFailed(intptr_t, const Ready& ready) { return ready.failed; }

long Send(intptr_t socket, const void* bytes, size_t length) {
    int k = send(Sock(socket), static_cast<const char*>(bytes), int(length), 0);
    if (k >= 0) return k;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
}

long Receive(intptr_t socket, void* bytes, size_t length) {
    int k = recv(Sock(socket), static_cast<char*>(bytes), int(length), 0);
    // 0 passes through as the orderly end.
    if (k >= 0) return k;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
}

}  // namespace ssh_loop_sys
