#include "lib/base/utf16_win32.h"
#include "app/ssh/ssh_loop.h"
#include <winsock2.h>
#include <ws2tcpip.h>
#include "lib/base/net_sockaddr.h"

namespace {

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

bool Started() {
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET Sock(intptr_t fd) { return SOCKET(fd); }

}  // namespace

SshLoop::~SshLoop() {
    if (fd >= 0) closesocket(Sock(fd));
}

int SshLoop::ResolveHost(const char* host) {
    addresses.clear();
    if (!Started()) return -1;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An internationalized name is looked up in its ASCII form.
    if (getaddrinfo(AsciiHostName(host).c_str(), nullptr, &hints, &found) != 0 || !found) return -1;
    for (addrinfo* i = found; i; i = i->ai_next) {
        NetAddress a;
        if (FromSockaddr(i->ai_addr, &a)) addresses.push_back(a);
    }
    freeaddrinfo(found);
    return addresses.empty() ? -1 : 1;
}

bool SshLoop::ConnectTo(const std::vector<NetAddress>& list, int port) {
    toTry = list;
    toTryPort = port;
    return ConnectNext();
}

bool SshLoop::ConnectNext() {
    while (!toTry.empty()) {
        NetAddress a = toTry.front();
        toTry.erase(toTry.begin());
        a.SetPort((unsigned short)toTryPort);
        sockaddr_storage to;
        int length = ToSockaddr(a, &to);
        if (!length) continue;
        SOCKET s = socket(to.ss_family, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) continue;
        fd = intptr_t(s);
        u_long on = 1;
        ioctlsocket(s, FIONBIO, &on);
        BOOL one = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        if (connect(s, reinterpret_cast<sockaddr*>(&to), length) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
            closesocket(s);
            fd = -1;
            continue;
        }
        connectPending = true;
        return true;
    }
    return false;
}

int SshLoop::SendBytes(const void* bytes, int n) {
    if (fd < 0) return -1;
    out.Write(bytes, n);
    bytesSent += n;
    return n;
}

void SshLoop::DisconnectNow() {
    if (fd >= 0) closesocket(Sock(fd));
    fd = -1;
    out.Reset();
}

bool SshLoop::Flush() {
    while (!out.IsEmpty()) {
        int k = send(Sock(fd), static_cast<const char*>(out.Data()), out.Length(), 0);
        if (k < 0) return WSAGetLastError() == WSAEWOULDBLOCK;
        out.Read(nullptr, k);
    }
    return true;
}

bool SshLoop::Run(const std::function<bool()>& done, double seconds) {
    double end = Now() + seconds, lastTick = Now();
    bool more = false;
    while (!done()) {
        if (!listener.idle || (listener.idle() && fd < 0)) return false;
        if (Now() > end) return false;
        if (Now() - lastTick >= 1) {
            lastTick = Now();
            listener.tick();
        }
        if (fd < 0) return done();
        fd_set readable, writable, failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(Sock(fd), &readable);
        FD_SET(Sock(fd), &failed);
        if (connectPending || !out.IsEmpty()) FD_SET(Sock(fd), &writable);
        timeval wait = {0, more ? 0 : 100000};
        if (select(0, &readable, &writable, &failed, &wait) < 0) return false;
        if (connectPending && (FD_ISSET(Sock(fd), &writable) || FD_ISSET(Sock(fd), &failed))) {
            connectPending = false;
            if (FD_ISSET(Sock(fd), &failed)) {
                DisconnectNow();
                if (!ConnectNext()) listener.closed();
                continue;
            }
            listener.connected();
        }
        if (fd >= 0 && !out.IsEmpty() && !Flush()) {
            DisconnectNow();
            listener.closed();
            continue;
        }
        bool closed = false;
        if (fd >= 0 && FD_ISSET(Sock(fd), &readable)) {
            static char buffer[262144];
            int k = recv(Sock(fd), buffer, sizeof buffer, 0);
            if (k > 0) in.Write(buffer, k);
            else if (k == 0 || WSAGetLastError() != WSAEWOULDBLOCK) closed = true;
        }
        if (!in.IsEmpty() || more) {
            double t0 = Now();
            more = listener.received(in);
            double spent = Now() - t0;
            if (spent > longestReceive) longestReceive = spent;
        }
        if (closed) {
            DisconnectNow();
            listener.closed();
        }
        if (fd >= 0 && !out.IsEmpty()) Flush();
    }
    return true;
}
