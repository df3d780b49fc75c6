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
    in_addr a;
    if (inet_pton(AF_INET, host, &a) == 1) {
        address = a.s_addr;
        return 1;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return -1;
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 1;
}

bool SshLoop::ConnectTo(unsigned long addr, int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = in_addr_t(addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        fd = -1;
        return false;
    }
    connectPending = true;
    return true;
}

int SshLoop::SendBytes(const void* bytes, int n) {
    if (fd < 0) return -1;
    out.Write(bytes, n);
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
        if (!session || (session->State() == SshSession::Idle && fd < 0)) return false;
        if (Now() > end) return false;
        if (Now() - lastTick >= 1) {
            lastTick = Now();
            session->Tick();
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
                session->Closed();
                continue;
            }
            session->Connected();
        }
        if (fd >= 0 && !out.IsEmpty() && !Flush()) {
            DisconnectNow();
            session->Closed();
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
            more = session->Received(in);
            double spent = Now() - t0;
            if (spent > longestReceive) longestReceive = spent;
        }
        if (closed) {
            DisconnectNow();
            session->Closed();
        }
        if (fd >= 0 && !out.IsEmpty()) Flush();
    }
    return true;
}
