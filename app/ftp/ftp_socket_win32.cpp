/*
 * Carries out the socket layer's system calls on Winsock, with the same results as the POSIX side.
 * Start must have run before any of them; the Socket constructor and net::Resolve see to that.
 * Sockets are switched to non-blocking right after they are made, so waiting happens in the two
 * select-based polls, and WSAGetLastError is reduced to the few outcomes the layer acts on. The
 * Winsock header comes first because windows.h may otherwise bring in the older winsock.h, which
 * conflicts with it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mutex>
#include <string.h>
#include "lib/base/utf16_win32.h"
#include "app/ftp/ftp_socket_sys.h"
#include "lib/base/net_sockaddr.h"

namespace zinet {
namespace net {
namespace sys {

namespace {

Error Classify(int e) {
    // Winsock reports a non-blocking connect that has begun as WSAEWOULDBLOCK, so Connect relies
    // on this line to return 1.
    if (e == WSAEWOULDBLOCK || e == WSAEINPROGRESS || e == WSAEINTR) return kWouldBlock;
    if (e == WSAECONNRESET || e == WSAECONNABORTED || e == WSAENOTCONN || e == WSAESHUTDOWN || e == WSAENETRESET)
        return kReset;
    return kOther;
}

// Undoes the cast made by Open and Accept. INVALID_SOCKET is all ones, so the handle layer's -1
// maps to it and back.
SOCKET Raw(long long h) { return static_cast<SOCKET>(h); }

void Prepare(SOCKET s, bool noDelay) {
    u_long on = 1;
    // The waits depend on this: on a blocking socket recv would not return to let Wait look at the
    // abort flag.
    ioctlsocket(s, FIONBIO, &on);
    if (noDelay) {
        BOOL one = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    }
}

// One call moves at most this much (the calls take an int).
int Chunk(size_t count) { return count > (1u << 30) ? (1 << 30) : static_cast<int>(count); }

}  // namespace

// Winsock is started once for the process and left running until it ends.
void Start() {
    static std::once_flag once;
    // Sockets may be made on several threads at once. The others wait here until the first has
    // finished starting Winsock.
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

long long Open(int family, bool noDelay) {
    SOCKET s = socket(family == 6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return -1;
    Prepare(s, noDelay);
    return static_cast<long long>(s);
}

int Connect(long long h, const Address& to) {
    sockaddr_storage s;
    int len = ToSockaddr(to, &s);
    if (connect(Raw(h), reinterpret_cast<const sockaddr*>(&s), len) == 0) return 0;
    // The error is read straight after the call, since a later socket call may overwrite it.
    return Classify(WSAGetLastError()) == kWouldBlock ? 1 : -1;
}

int ConnectError(long long h) {
    // Starts at 0 because SO_ERROR gives 0 for a connection that was made.
    int err = 0;
    int len = sizeof err;
    if (getsockopt(Raw(h), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) return -1;
    return err;
}

bool BindAndListen(long long h, const Address& at) {
    sockaddr_storage s;
    int len = ToSockaddr(at, &s);
    return bind(Raw(h), reinterpret_cast<const sockaddr*>(&s), len) == 0 && listen(Raw(h), 16) == 0;
}

long long Accept(long long h, Error* error) {
    SOCKET s = accept(Raw(h), nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        *error = Classify(WSAGetLastError());
        return -1;
    }
    // Nagle goes off here because the listening socket was opened without that option.
    Prepare(s, true);
    return static_cast<long long>(s);
}

long Send(long long h, const void* data, size_t count, Error* error) {
    // May take less than count, and the caller goes on from there: for 3 GiB the first call offers
    // 1 GiB, and RawSend moves its pointer by what was taken and calls again.
    int n = send(Raw(h), static_cast<const char*>(data), Chunk(count), 0);
    if (n == SOCKET_ERROR) {
        *error = Classify(WSAGetLastError());
        return -1;
    }
    return n;
}

long Receive(long long h, void* data, size_t count, Error* error) {
    // A shortened request does no harm, as a receive may return fewer bytes than asked for anyway.
    int n = recv(Raw(h), static_cast<char*>(data), Chunk(count), 0);
    if (n == SOCKET_ERROR) {
        *error = Classify(WSAGetLastError());
        return -1;
    }
    return n;
}

int Poll(long long h, bool forWrite, int timeoutMs) {
    // select overwrites its sets with the sockets that are ready, so they are built afresh for
    // each call.
    fd_set set, errors;
    FD_ZERO(&set);
    FD_ZERO(&errors);
    FD_SET(Raw(h), &set);
    FD_SET(Raw(h), &errors);
    timeval tv;
    tv.tv_sec = timeoutMs / 1000;
    // select takes seconds and microseconds: 1500 ms becomes 1 and 500000, a 200 ms slice 0 and
    // 200000.
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    // A failed connect shows in the exception set, not the write set.
    int n = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &errors, &tv);
    if (n == SOCKET_ERROR) return -1;
    // A socket found in both sets makes n 2, hence the reduction to 1.
    return n > 0 ? 1 : 0;
}

int PollConnects(const long long* handles, int n, int timeoutMs) {
    fd_set writable, errors;
    FD_ZERO(&writable);
    FD_ZERO(&errors);
    // On Windows FD_SETSIZE limits how many sockets a set holds, not their values. Connects past
    // it are not watched in this call.
    for (int i = 0; i < n && i < FD_SETSIZE; i++) {
        FD_SET(Raw(handles[i]), &writable);
        FD_SET(Raw(handles[i]), &errors);
    }
    timeval tv;
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    // A failed connect shows in the exception set, a made one in the write set.
    int r = select(0, nullptr, &writable, &errors, &tv);
    if (r == SOCKET_ERROR) return -2;
    // Only finished connects are left in the sets, and the lowest index is returned. The caller
    // then asks ConnectError, because either set counts here.
    for (int i = 0; i < n; i++)
        if (FD_ISSET(Raw(handles[i]), &writable) || FD_ISSET(Raw(handles[i]), &errors)) return i;
    return -1;
}

bool LocalAddress(long long h, Address* out) {
    sockaddr_storage s;
    int len = sizeof s;
    return getsockname(Raw(h), reinterpret_cast<sockaddr*>(&s), &len) == 0 &&
           FromSockaddr(reinterpret_cast<sockaddr*>(&s), out);
}

bool PeerAddress(long long h, Address* out) {
    sockaddr_storage s;
    int len = sizeof s;
    return getpeername(Raw(h), reinterpret_cast<sockaddr*>(&s), &len) == 0 &&
           FromSockaddr(reinterpret_cast<sockaddr*>(&s), out);
}

// Closing is clean-up after a failure as often as not: the thread's last
// error keeps the failure's reason (Wine's socket calls clear it on success).
void Shutdown(long long h) {
    // Saved before the call, as Winsock keeps its error in the same per-thread value that
    // GetLastError reads.
    DWORD e = GetLastError();
    shutdown(Raw(h), SD_BOTH);
    SetLastError(e);
}

void Close(long long h) {
    // Socket::Connect, for one, closes before it returns its failure, and its caller may still
    // want the reason.
    DWORD e = GetLastError();
    closesocket(Raw(h));
    SetLastError(e);
}

void SetResetOnClose(long long h) {
    linger l;
    // On with a time of zero makes closesocket drop unsent data and reset the connection. It must
    // be set while the socket is still open.
    l.l_onoff = 1;
    l.l_linger = 0;
    setsockopt(Raw(h), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
}

bool Resolve(const char* host, std::vector<Address>* out) {
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    // Asks for IPv4 and IPv6 alike; the order of the answers is kept, and ConnectAny tries them in
    // it.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // An internationalized name is looked up in its ASCII form.
    if (getaddrinfo(AsciiHostName(host).c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        Address a;
        // Entries of other kinds are skipped, so the list can stay empty although the lookup
        // succeeded.
        if (FromSockaddr(ai->ai_addr, &a)) out->push_back(a);
    }
    // The addresses have been copied into *out by now; the list itself belongs to the system's
    // resolver and must be given back.
    freeaddrinfo(list);
    return true;
}

}  // namespace sys
}  // namespace net
}  // namespace zinet
