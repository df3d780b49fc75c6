#include "app/ssh/ssh_loop.h"
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include "lib/base/net_sockaddr.h"

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

SshLoop::~SshLoop() {
    if (fd >= 0) close(fd);
}

int SshLoop::ResolveHost(const char* host) {
    addresses.clear();
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return -1;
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
        fd = socket(to.ss_family, SOCK_STREAM, 0);
        if (fd < 0) continue;
        fcntl(int(fd), F_SETFL, fcntl(int(fd), F_GETFL, 0) | O_NONBLOCK);
        int one = 1;
        setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(int(fd), reinterpret_cast<sockaddr*>(&to), socklen_t(length)) != 0 && errno != EINPROGRESS) {
            close(int(fd));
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
    if (fd >= 0) close(fd);
    fd = -1;
    out.Reset();
}

bool SshLoop::Flush() {
    while (!out.IsEmpty()) {
        ssize_t k = send(fd, out.Data(), size_t(out.Length()), MSG_NOSIGNAL);
        if (k < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        out.Read(nullptr, int(k));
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
        pollfd p = {int(fd), short(POLLIN | (connectPending || !out.IsEmpty() ? POLLOUT : 0)), 0};
        int rc = poll(&p, 1, more ? 0 : 100);
        if (rc < 0 && errno != EINTR) return false;
        if (connectPending && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
            int error = 0;
            socklen_t len = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            connectPending = false;
            if (error) {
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
        if (fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[262144];
            ssize_t k = recv(fd, buffer, sizeof buffer, 0);
            if (k > 0) in.Write(buffer, int(k));
            else if (k == 0 || (errno != EAGAIN && errno != EINTR)) closed = true;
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
