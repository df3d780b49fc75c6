// The POSIX socket calls under SshLoop (ssh_loop_sys.h), on poll.
#include "app/ssh/ssh_loop_sys.h"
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

namespace ssh_loop_sys {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool LookUp(const char* host, std::vector<NetAddress>* out) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    for (addrinfo* i = found; i; i = i->ai_next) {
        NetAddress a;
        if (FromSockaddr(i->ai_addr, &a)) out->push_back(a);
    }
    freeaddrinfo(found);
    return true;
}

intptr_t StartConnect(const NetAddress& a) {
    sockaddr_storage to;
    int length = ToSockaddr(a, &to);
    if (!length) return -1;
    int s = socket(to.ss_family, SOCK_STREAM, 0);
    if (s < 0) return -1;
    fcntl(s, F_SETFL, fcntl(s, F_GETFL, 0) | O_NONBLOCK);
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), socklen_t(length)) != 0 && errno != EINPROGRESS) {
        close(s);
        return -1;
    }
    return s;
}

void Close(intptr_t socket) { close(int(socket)); }

bool Wait(intptr_t socket, bool wantWritable, int ms, Ready* ready) {
    pollfd p = {int(socket), short(POLLIN | (wantWritable ? POLLOUT : 0)), 0};
    int rc = poll(&p, 1, ms);
    if (rc < 0) return errno == EINTR;
    // A hang-up or an error is read too: the read then tells the end.
    ready->readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    ready->writable = (p.revents & POLLOUT) != 0;
    ready->failed = (p.revents & (POLLERR | POLLHUP)) != 0;
    return true;
}

bool ConnectFailed(intptr_t socket, const Ready&) {
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(int(socket), SOL_SOCKET, SO_ERROR, &error, &len);
    return error != 0;
}

long Send(intptr_t socket, const void* bytes, size_t length) {
    ssize_t k = send(int(socket), bytes, length, MSG_NOSIGNAL);
    if (k >= 0) return long(k);
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
}

long Receive(intptr_t socket, void* bytes, size_t length) {
    ssize_t k = recv(int(socket), bytes, length, 0);
    if (k >= 0) return long(k);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kWouldBlock : kFailed;
}

}  // namespace ssh_loop_sys
