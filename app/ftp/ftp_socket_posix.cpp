/*
 * Carries out the socket layer's system calls on POSIX, one call per function, and turns errno
 * into the few outcomes that layer acts on. Sockets are non-blocking from their creation, so
 * waiting happens only in Poll and PollConnects, and a call that cannot proceed reports
 * kWouldBlock for the caller to wait and retry. No state is kept between calls.
 */
#include "app/ftp/ftp_socket_sys.h"
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include "lib/base/net_sockaddr.h"

namespace zinet {
namespace net {
namespace sys {

namespace {

Error Classify(int e) {
    // An interrupted call is simply tried again, so EINTR belongs here. EINPROGRESS is how a
    // non-blocking connect says that it has begun.
    if (e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS || e == EINTR) return kWouldBlock;
    if (e == ECONNRESET || e == EPIPE || e == ENOTCONN || e == ECONNABORTED || e == ESHUTDOWN) return kReset;
    return kOther;
}

void SetNoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

// Sockets need no start-up here.
void Start() {}

long long Open(int family, bool noDelay) {
    // A blocking socket would hold connect or recv past the caller's time-out. SOCK_CLOEXEC keeps
    // the descriptor out of programs the process starts.
    int fd = socket(family == 6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (noDelay) SetNoDelay(fd);
    return fd;
}

int Connect(long long h, const Address& to) {
    sockaddr_storage s;
    socklen_t len = (socklen_t)ToSockaddr(to, &s);
    if (connect(int(h), reinterpret_cast<const sockaddr*>(&s), len) == 0) return 0;
    // A connect interrupted by a signal carries on in the background, so it too counts as under
    // way.
    return Classify(errno) == kWouldBlock ? 1 : -1;
}

int ConnectError(long long h) {
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so the outcome can be asked for only once. Callers take
    // anything but 0 as failure, the -1 included.
    if (getsockopt(int(h), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
    return err;
}

bool BindAndListen(long long h, const Address& at) {
    sockaddr_storage s;
    socklen_t len = (socklen_t)ToSockaddr(at, &s);
    return bind(int(h), reinterpret_cast<const sockaddr*>(&s), len) == 0 && listen(int(h), 16) == 0;
}

long long Accept(long long h, Error* error) {
    // The accepted socket does not take these flags from the listening one on Linux, so they are
    // given again.
    int fd = accept4(int(h), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        *error = Classify(errno);
        return -1;
    }
    SetNoDelay(fd);
    return fd;
}

long Send(long long h, const void* data, size_t count, Error* error) {
    // Without MSG_NOSIGNAL, sending to a peer that has gone raises SIGPIPE, which ends the process
    // by default. With it the call fails with EPIPE, classified as kReset.
    ssize_t n = send(int(h), data, count, MSG_NOSIGNAL);
    if (n < 0) *error = Classify(errno);
    return long(n);
}

long Receive(long long h, void* data, size_t count, Error* error) {
    ssize_t n = recv(int(h), data, count, 0);
    if (n < 0) *error = Classify(errno);
    return long(n);
}

int Poll(long long h, bool forWrite, int timeoutMs) {
    pollfd p;
    p.fd = int(h);
    p.events = forWrite ? POLLOUT : POLLIN;
    p.revents = 0;
    int n = poll(&p, 1, timeoutMs);
    // A signal looks like an elapsed slice. Socket::Wait then takes off the whole slice, so
    // signals can shorten a wait but never prolong it.
    if (n < 0) return errno == EINTR ? 0 : -1;
    return n > 0 ? 1 : 0;
}

int PollConnects(const long long* handles, int n, int timeoutMs) {
    std::vector<pollfd> p(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        p[size_t(i)].fd = int(handles[i]);
        p[size_t(i)].events = POLLOUT;
        p[size_t(i)].revents = 0;
    }
    int r = poll(p.data(), nfds_t(n), timeoutMs);
    if (r < 0) return errno == EINTR ? -1 : -2;
    // Any event counts, since POLLERR and POLLHUP mark a failed connect. The lowest index wins;
    // others that are ready are still so at the next call.
    for (int i = 0; i < n; i++)
        if (p[size_t(i)].revents) return i;
    return -1;
}

bool LocalAddress(long long h, Address* out) {
    sockaddr_storage s;
    socklen_t len = sizeof s;
    return getsockname(int(h), reinterpret_cast<sockaddr*>(&s), &len) == 0 &&
           FromSockaddr(reinterpret_cast<sockaddr*>(&s), out);
}

bool PeerAddress(long long h, Address* out) {
    sockaddr_storage s;
    socklen_t len = sizeof s;
    return getpeername(int(h), reinterpret_cast<sockaddr*>(&s), &len) == 0 &&
           FromSockaddr(reinterpret_cast<sockaddr*>(&s), out);
}

void Shutdown(long long h) { shutdown(int(h), SHUT_RDWR); }
void Close(long long h) { close(int(h)); }

void SetResetOnClose(long long h) {
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    linger l;
    l.l_onoff = 1;
    l.l_linger = 0;
    setsockopt(int(h), SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

bool Resolve(const char* host, std::vector<Address>* out) {
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo lists an address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        Address a;
        // Addresses that FromSockaddr does not take are left out, so true can come with nothing
        // added; net::Resolve checks for that.
        if (FromSockaddr(ai->ai_addr, &a)) out->push_back(a);
    }
    freeaddrinfo(list);
    return true;
}

}  // namespace sys
}  // namespace net
}  // namespace zinet
