#include "app/ftp/ftp_socket.h"
#include "app/ftp/ftp_socket_os.h"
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

namespace ftpnet {

namespace {

// How long one wait lasts before the abort flag is looked at again.
const int kSliceMs = 200;

bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS || e == EINTR; }

bool IsReset(int e) { return e == ECONNRESET || e == EPIPE || e == ENOTCONN || e == ECONNABORTED || e == ESHUTDOWN; }

}  // namespace

// Sockets need no start-up here.
void StartSockets() {}

Socket::Socket() : handle(-1) {}
Socket::~Socket() { Close(); }

bool Socket::IsOpen() const { return handle.load() >= 0; }

Result Socket::Wait(bool forWrite, int timeoutMs) {
    int fd = static_cast<int>(handle.load());
    if (fd < 0) return Closed;
    int left = timeoutMs;
    for (;;) {
        if (abort && abort->load()) return Aborted;
        int slice = left < kSliceMs ? left : kSliceMs;
        pollfd p;
        p.fd = fd;
        p.events = forWrite ? POLLOUT : POLLIN;
        p.revents = 0;
        int n = poll(&p, 1, slice);
        if (n > 0) return Ok;  // errors and hang-ups show in the following call
        if (n < 0 && errno != EINTR) return Failed;
        left -= slice;
        if (left <= 0) return TimedOut;
    }
}

Result Socket::Connect(const Address& address, int timeoutMs) {
    Close();
    int fd = socket(reinterpret_cast<const sockaddr*>(address.storage)->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failed;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    handle = fd;
    if (connect(fd, reinterpret_cast<const sockaddr*>(address.storage), address.length) != 0) {
        if (!WouldBlock(errno)) {
            Close();
            return Refused;
        }
        Result r = Wait(true, timeoutMs);
        if (r != Ok) {
            Close();
            return r;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            Close();
            return Refused;
        }
    }
    return Ok;
}

Result Socket::Listen(const Address* bindTo) {
    Close();
    Address a;
    if (bindTo) {
        a = *bindTo;
    } else {
        const unsigned char loop[4] = {127, 0, 0, 1};
        a = Address::FromIPv4(loop, 0);
    }
    int fd = socket(reinterpret_cast<const sockaddr*>(a.storage)->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failed;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    handle = fd;
    if (bind(fd, reinterpret_cast<const sockaddr*>(a.storage), a.length) != 0 || listen(fd, 16) != 0) {
        Close();
        return Failed;
    }
    return Ok;
}

Result Socket::Accept(Socket* client, int timeoutMs) {
    Result r = Wait(false, timeoutMs);
    if (r != Ok) return r;
    int fd = accept(static_cast<int>(handle.load()), nullptr, nullptr);
    if (fd < 0) return WouldBlock(errno) ? TimedOut : Failed;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    client->Close();
    client->handle = fd;
    return Ok;
}

Result Socket::SendAll(const void* data, size_t count, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        if (abort && abort->load()) return Aborted;
        int fd = static_cast<int>(handle.load());
        if (fd < 0) return Closed;
        ssize_t n = send(fd, p, count, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && WouldBlock(errno)) {
            Result r = Wait(true, timeoutMs);
            if (r != Ok) return r;
            continue;
        }
        return (n == 0 || IsReset(errno)) ? Closed : Failed;
    }
    return Ok;
}

Result Socket::Receive(void* data, size_t count, size_t* got, int timeoutMs) {
    *got = 0;
    for (;;) {
        if (abort && abort->load()) return Aborted;
        int fd = static_cast<int>(handle.load());
        if (fd < 0) return Closed;
        ssize_t n = recv(fd, data, count, 0);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return Ok;
        }
        if (n == 0) return Closed;
        if (WouldBlock(errno)) {
            Result r = Wait(false, timeoutMs);
            if (r != Ok) return r;
            continue;
        }
        return IsReset(errno) ? Closed : Failed;
    }
}

bool Socket::LocalAddress(Address* out) const {
    socklen_t len = sizeof out->storage;
    if (handle.load() < 0 ||
        getsockname(static_cast<int>(handle.load()), reinterpret_cast<sockaddr*>(out->storage), &len) != 0)
        return false;
    out->length = static_cast<int>(len);
    return true;
}

bool Socket::PeerAddress(Address* out) const {
    socklen_t len = sizeof out->storage;
    if (handle.load() < 0 ||
        getpeername(static_cast<int>(handle.load()), reinterpret_cast<sockaddr*>(out->storage), &len) != 0)
        return false;
    out->length = static_cast<int>(len);
    return true;
}

void Socket::Shutdown() {
    long long fd = handle.load();
    if (fd >= 0) shutdown(static_cast<int>(fd), SHUT_RDWR);
}

void Socket::Close() {
    long long fd = handle.exchange(-1);
    if (fd >= 0) close(static_cast<int>(fd));
}

}  // namespace ftpnet
