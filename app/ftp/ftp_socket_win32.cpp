#include <winsock2.h>
#include <ws2tcpip.h>
#include <mutex>
#include <string.h>
#include "app/ftp/ftp_socket.h"
#include "app/ftp/ftp_socket_os.h"

namespace ftpnet {

namespace {

const int kSliceMs = 200;

// Winsock is started once for the process and left running until it ends.
void StartWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

bool WouldBlock(int e) { return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS || e == WSAEINTR; }

bool IsReset(int e) {
    return e == WSAECONNRESET || e == WSAECONNABORTED || e == WSAENOTCONN || e == WSAESHUTDOWN ||
           e == WSAENETRESET;
}

SOCKET Raw(long long h) { return static_cast<SOCKET>(h); }

void SetNonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

void StartSockets() { StartWinsock(); }

Socket::Socket() : handle(-1) { StartWinsock(); }
Socket::~Socket() { Close(); }

bool Socket::IsOpen() const { return handle.load() >= 0; }

Result Socket::Wait(bool forWrite, int timeoutMs) {
    long long h = handle.load();
    if (h < 0) return Closed;
    int left = timeoutMs;
    for (;;) {
        if (abort && abort->load()) return Aborted;
        int slice = left < kSliceMs ? left : kSliceMs;
        fd_set set, errors;
        FD_ZERO(&set);
        FD_ZERO(&errors);
        FD_SET(Raw(h), &set);
        FD_SET(Raw(h), &errors);
        timeval tv;
        tv.tv_sec = slice / 1000;
        tv.tv_usec = (slice % 1000) * 1000;
        // A failed connect shows in the exception set, not the write set.
        int n = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &errors, &tv);
        if (n > 0) return Ok;
        if (n == SOCKET_ERROR) return Failed;
        left -= slice;
        if (left <= 0) return TimedOut;
    }
}

Result Socket::Connect(const Address& address, int timeoutMs) {
    Close();
    SOCKET s = socket(reinterpret_cast<const sockaddr*>(address.storage)->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return Failed;
    SetNonBlocking(s);
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    handle = static_cast<long long>(s);
    if (connect(s, reinterpret_cast<const sockaddr*>(address.storage), address.length) != 0) {
        if (!WouldBlock(WSAGetLastError())) {
            Close();
            return Refused;
        }
        Result r = Wait(true, timeoutMs);
        if (r != Ok) {
            Close();
            return r;
        }
        int err = 0;
        int len = sizeof err;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0 || err != 0) {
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
    SOCKET s = socket(reinterpret_cast<const sockaddr*>(a.storage)->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return Failed;
    SetNonBlocking(s);
    handle = static_cast<long long>(s);
    if (bind(s, reinterpret_cast<const sockaddr*>(a.storage), a.length) != 0 || listen(s, 16) != 0) {
        Close();
        return Failed;
    }
    return Ok;
}

Result Socket::Accept(Socket* client, int timeoutMs) {
    Result r = Wait(false, timeoutMs);
    if (r != Ok) return r;
    SOCKET s = accept(Raw(handle.load()), nullptr, nullptr);
    if (s == INVALID_SOCKET) return WouldBlock(WSAGetLastError()) ? TimedOut : Failed;
    SetNonBlocking(s);
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    client->Close();
    client->handle = static_cast<long long>(s);
    return Ok;
}

Result Socket::SendAll(const void* data, size_t count, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        if (abort && abort->load()) return Aborted;
        long long h = handle.load();
        if (h < 0) return Closed;
        int chunk = count > (1u << 30) ? (1 << 30) : static_cast<int>(count);
        int n = send(Raw(h), p, chunk, 0);
        if (n > 0) {
            p += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        int e = WSAGetLastError();
        if (n == SOCKET_ERROR && WouldBlock(e)) {
            Result r = Wait(true, timeoutMs);
            if (r != Ok) return r;
            continue;
        }
        return (n == 0 || IsReset(e)) ? Closed : Failed;
    }
    return Ok;
}

Result Socket::Receive(void* data, size_t count, size_t* got, int timeoutMs) {
    *got = 0;
    int chunk = count > (1u << 30) ? (1 << 30) : static_cast<int>(count);
    for (;;) {
        if (abort && abort->load()) return Aborted;
        long long h = handle.load();
        if (h < 0) return Closed;
        int n = recv(Raw(h), static_cast<char*>(data), chunk, 0);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return Ok;
        }
        if (n == 0) return Closed;
        int e = WSAGetLastError();
        if (WouldBlock(e)) {
            Result r = Wait(false, timeoutMs);
            if (r != Ok) return r;
            continue;
        }
        return IsReset(e) ? Closed : Failed;
    }
}

bool Socket::LocalAddress(Address* out) const {
    int len = sizeof out->storage;
    if (handle.load() < 0 || getsockname(Raw(handle.load()), reinterpret_cast<sockaddr*>(out->storage), &len) != 0)
        return false;
    out->length = len;
    return true;
}

bool Socket::PeerAddress(Address* out) const {
    int len = sizeof out->storage;
    if (handle.load() < 0 || getpeername(Raw(handle.load()), reinterpret_cast<sockaddr*>(out->storage), &len) != 0)
        return false;
    out->length = len;
    return true;
}

void Socket::Shutdown() {
    long long h = handle.load();
    if (h >= 0) shutdown(Raw(h), SD_BOTH);
}

void Socket::Close() {
    long long h = handle.exchange(-1);
    if (h >= 0) closesocket(Raw(h));
}

}  // namespace ftpnet
