#include "lib/net/socket.h"
#include <ws2tcpip.h>
#include "lib/base/list_walk.h"
#include "lib/base/net_sockaddr.h"
#include "lib/net/winsocket.h"

namespace {
// One receive area for all sockets: events are handled one at a time on the
// user-interface thread, so no two read passes overlap.
char ReceiveArea[Socket::ReceiveSize];
// A reset that the library reports together with FD_CLOSE still lets the
// remaining data be read.
const LPARAM ResetWithClose = 0x27460020;
// How long the close processing waits for a closed peer's last bytes, and
// how often it looks for them meanwhile.
const DWORD DrainWaitMs = 2000;
const UINT DrainRetryMs = 50;
// Makes room for n more bytes by doubling the storage: a buffer that grows
// block by block would copy everything it holds at every piece of a long
// pass. The content is unchanged; only the capacity grows.
void Reserve(SBuffer& b, int n) {
    int len = b.Length();
    if (b.ReadPosition() + len + n < b.Capacity()) return;
    int extra = len > n ? len : n;
    b.Write(nullptr, extra);
    b.Truncate(len);
}
}  // namespace

Socket::Socket()
    : SClassList<Socket>(this), state(StateIdle), error(0), endOfInput(0), handle(INVALID_SOCKET),
      activity(0), peerAddress(0), peerPort(0), bytesRead(0), bytesWritten(0), readLimit(0), closeWaitStart(0),
      draining(false), nextCandidate(0), staggerTimer(false) {}

Socket::~Socket() {
    ListWalk<Socket>::Leaving(this);
    StopCloseWait();
    CloseAttempts(handle);
    if (handle != INVALID_SOCKET) Winsock.table.closesocket(handle);
    handle = INVALID_SOCKET;
}

void Socket::Connected() {}
void Socket::Received(int count) {}
void Socket::Sent() {}
void Socket::Closed() {}
void Socket::EndOfInput() {}

int Socket::Read(void* buffer, int count) {
    return readBuffer.Read(buffer, count);
}

void Socket::Post(int event) {
    if (handle == INVALID_SOCKET) return;
    PostMessageW(Winsock.window, WM_WINSOCK_SELECT, WPARAM(handle), WSAMAKESELECTREPLY(event, 0));
}

int Socket::Connect(unsigned long address, int port) {
    NetAddress a;
    a.family = 4;
    memcpy(a.bytes, &address, 4);
    return Connect(std::vector<NetAddress>{a}, port);
}

int Socket::Connect(const std::vector<NetAddress>& addresses, int port) {
    if (handle != INVALID_SOCKET) return 0;
    readBuffer.Reset();
    error = 0;
    peerAddress = 0;
    peerPort = 0;
    peer = NetAddress();
    endOfInput = 0;
    StopCloseWait();
    state = StateIdle;
    bytesRead = 0;
    bytesWritten = 0;
    candidates = addresses;
    for (NetAddress& a : candidates)
        if (!a.port) a.port = (unsigned short)port;
    nextCandidate = 0;
    attempts.clear();
    int started = StartNextAttempt();
    if (!started) return 0;
    error = 0;
    state = StateConnecting;
    activity = GetTickCount();
    if (!activity) activity = 1;  // 0 would switch the watch off
    NETLOG("Sock %d connect", int(handle));
    if (started == 2) Establish();
    return 1;
}

int Socket::StartNextAttempt() {
    WinsockTable& ws = Winsock.table;
    while (nextCandidate < candidates.size()) {
        const NetAddress& to = candidates[nextCandidate++];
        SOCKET s = ws.socket(to.family == 6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) {
            error = ws.WSAGetLastError();
            continue;
        }
        linger noLinger;
        noLinger.l_onoff = 0;
        noLinger.l_linger = 300;
        sockaddr_storage sa;
        int len = ToSockaddr(to, &sa);
        bool ok = false, atOnce = false;
        if (ws.setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&noLinger), sizeof noLinger) == 0 &&
            ws.WSAAsyncSelect(s, Winsock.window, WM_WINSOCK_SELECT, FD_CONNECT) == 0) {
            if (ws.connect(s, reinterpret_cast<const sockaddr*>(&sa), len) == 0) {
                ok = atOnce = true;
            } else {
                error = ws.WSAGetLastError();
                ok = error == WSAEWOULDBLOCK;
            }
        } else {
            error = ws.WSAGetLastError();
        }
        if (!ok) {
            NETLOG("Sock %d connect to %s failed: %d", int(s), to.TextWithPort().c_str(), error);
            ws.closesocket(s);
            continue;
        }
        NETLOG("Sock %d trying %s", int(s), to.TextWithPort().c_str());
        handle = s;
        attempts.push_back(s);
        if (atOnce) {
            CloseAttempts(s);
            return 2;
        }
        // The next address gets its turn after the stagger, or as soon as
        // this one fails.
        if (nextCandidate < candidates.size()) {
            SetTimer(Winsock.window, StaggerTimerId(), StaggerMs, nullptr);
            staggerTimer = true;
        }
        return 1;
    }
    return 0;
}

void Socket::CloseAttempts(SOCKET keep) {
    if (staggerTimer) {
        KillTimer(Winsock.window, StaggerTimerId());
        staggerTimer = false;
    }
    for (SOCKET s : attempts)
        if (s != keep) Winsock.table.closesocket(s);
    attempts.clear();
}

bool Socket::HasAttempt(SOCKET s) const {
    for (SOCKET a : attempts)
        if (a == s) return true;
    return false;
}

void Socket::StaggerTimer() {
    KillTimer(Winsock.window, StaggerTimerId());
    staggerTimer = false;
    if (state != StateConnecting) return;
    SOCKET newest = handle;
    if (StartNextAttempt() == 2) {
        Establish();
        return;
    }
    // Nothing more could be started: the attempts under way go on.
    if (handle == INVALID_SOCKET || !HasAttempt(handle)) handle = newest;
}

void Socket::AttemptEvent(SOCKET attempt, LPARAM lParam) {
    if (state != StateConnecting || !HasAttempt(attempt)) return;
    NETLOG("Sock %d reply lp=%lx", int(attempt), (unsigned long)lParam);
    if (WSAGETSELECTEVENT(lParam) != FD_CONNECT) return;
    int code = WSAGETSELECTERROR(lParam);
    if (!code) {
        // The first to connect is kept; the others are closed.
        handle = attempt;
        CloseAttempts(attempt);
        error = 0;
        Establish();
        return;
    }
    error = code;
    NETLOG("Sock %d connect failed: %d", int(attempt), code);
    // A failed address lets the next one start at once.
    bool last = attempts.size() == 1;
    if (last && nextCandidate >= candidates.size()) {
        // Nothing left to try: the socket fails as a single attempt does.
        attempts.clear();
        handle = attempt;
        Disconnect();
        return;
    }
    Winsock.table.closesocket(attempt);
    for (size_t i = 0; i < attempts.size(); i++)
        if (attempts[i] == attempt) attempts.erase(attempts.begin() + long(i));
    if (handle == attempt) handle = attempts.empty() ? INVALID_SOCKET : attempts.back();
    if (staggerTimer) {
        KillTimer(Winsock.window, StaggerTimerId());
        staggerTimer = false;
    }
    int started = StartNextAttempt();
    if (started == 2) {
        Establish();
        return;
    }
    if (!started && attempts.empty()) {
        // Every address failed; the last error stands.
        state = StateClosed;
        handle = INVALID_SOCKET;
        writeBuffer.Reset();
        error = code;
        Closed();
        return;
    }
    if (!started && !attempts.empty()) handle = attempts.back();
    error = 0;
}

void Socket::Establish() {
    if (state != StateConnecting) return;
    WinsockTable& ws = Winsock.table;
    NETLOG("Sock %d do_connect", int(handle));
    CloseAttempts(handle);
    sockaddr_storage sa;
    int len = sizeof sa;
    if (ws.WSAAsyncSelect(handle, Winsock.window, WM_WINSOCK_SELECT, FD_READ | FD_WRITE | FD_CLOSE) == 0 &&
        ws.getpeername(handle, reinterpret_cast<sockaddr*>(&sa), &len) == 0 &&
        FromSockaddr(reinterpret_cast<const sockaddr*>(&sa), &peer)) {
        peerAddress = 0;
        if (peer.family == 4) memcpy(&peerAddress, peer.bytes, 4);
        peerPort = peer.port;
        NETLOG("Sock %d connected to %s", int(handle), peer.TextWithPort().c_str());
        state = StateConnected;
        Connected();
        // Queued bytes go out, and bytes that came already are read.
        Post(FD_WRITE);
        Post(FD_READ);
    } else {
        error = ws.WSAGetLastError();
        Disconnect();
    }
}

void Socket::Event(LPARAM lParam) {
    // A connection attempt's answer: it may fall back to the next address.
    if (state == StateConnecting && HasAttempt(handle) && WSAGETSELECTEVENT(lParam) == FD_CONNECT) {
        AttemptEvent(handle, lParam);
        return;
    }
    NETLOG("Sock %d reply lp=%lx", int(handle), (unsigned long)lParam);
    // While connecting the watch runs from the start of the whole attempt.
    if (activity && state != StateConnecting) {
        activity = GetTickCount();
        if (!activity) activity = 1;
    }
    error = WSAGETSELECTERROR(lParam);
    if (error && lParam != ResetWithClose) {
        Disconnect();
        return;
    }
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: ReadPass(); break;
    case FD_WRITE: WritePass(); break;
    case FD_CONNECT: Establish(); break;
    case FD_CLOSE: CloseProcessing(true); break;
    }
}

void Socket::ReadPass() {
    if (handle == INVALID_SOCKET) return;
    if (state == StateConnecting) Establish();
    if (state != StateConnected) return;
    WinsockTable& ws = Winsock.table;
    NETLOG("Sock %d do_read", int(handle));
    long total = 0;
    bool ended = false;
    for (;;) {
        if (!draining) {
            if (readLimit > 0 && readBuffer.Length() >= readLimit) break;  // ResumeReading goes on
            // A peer that sends as fast as we read would keep one pass going
            // for ever: after PassLimit bytes the owner gets them and the
            // pass goes on after the messages that came meanwhile.
            if (total >= PassLimit) {
                Post(FD_READ);
                break;
            }
        }
        int n = ws.recv(handle, ReceiveArea, ReceiveSize, 0);
        if (n > 0) {
            NETLOG("Sock %d recv %d", int(handle), n);
            Reserve(readBuffer, n);
            readBuffer.Write(ReceiveArea, n);
            bytesRead += n;
            total += n;
            continue;
        }
        if (n == 0) {
            ended = true;
            break;
        }
        int e = ws.WSAGetLastError();
        if (e == WSAEWOULDBLOCK) break;
        error = e;
        // The bytes that came before the failure are the peer's last words
        // (a reset often follows an error text): the owner still gets them.
        if (total) Received(total);
        if (handle != INVALID_SOCKET) {
            error = e;
            Disconnect();
        }
        return;
    }
    if (total) Received(total);
    // The end is told once, however many passes still find it.
    if (ended && !endOfInput) {
        endOfInput = 1;
        EndOfInput();
    }
}

void Socket::WritePass() {
    if (handle == INVALID_SOCKET || state != StateConnected) return;
    WinsockTable& ws = Winsock.table;
    NETLOG("Sock %d do_write", int(handle));
    // The bytes taken are removed from the buffer once, when the pass ends:
    // removing each piece at once would move the whole rest every time.
    long taken = 0;
    for (;;) {
        long pending = writeBuffer.Length() - taken;
        if (pending <= 0) break;
        // Past 65536 pending bytes each call offers 65536 of them.
        int offer = pending > SendLimit ? SendLimit : int(pending);
        int n = ws.send(handle, writeBuffer.Data() + taken, offer, 0);
        if (n == SOCKET_ERROR) {
            int e = ws.WSAGetLastError();
            writeBuffer.Read(nullptr, taken);
            if (e == WSAEWOULDBLOCK) {
                error = WSAEWOULDBLOCK;
                NETLOG("Sock %d blocking on write", int(handle));
                return;
            }
            error = e;
            NETLOG("Sock %d send error: %d", int(handle), e);
            Disconnect();
            return;
        }
        taken += n;
        bytesWritten += n;
        NETLOG("Sock %d write %d (%ld), rest=%ld", int(handle), n, long(offer), pending - n);
        // A short send is not the end of the pass: the library posts its
        // next FD_WRITE only after a send has failed with WSAEWOULDBLOCK, so
        // the pass goes on until it either does or everything is taken.
    }
    writeBuffer.Read(nullptr, taken);
    Sent();
}

int Socket::Write(const void* buffer, int count) {
    int n = writeBuffer.Write(buffer, count);
    NETLOG("Sock %d wbuf +%ld (%ld) =%ld", int(handle), long(n), long(count), long(writeBuffer.Length()));
    // Only a write into an empty buffer schedules a pass; later ones ride on it.
    if (handle != INVALID_SOCKET && n > 0 && writeBuffer.Length() == n) {
        NETLOG("Post write");
        Post(FD_WRITE);
    }
    return n;
}

void Socket::Disconnect() {
    if (handle == INVALID_SOCKET) return;
    WinsockTable& ws = Winsock.table;
    NETLOG("Sock %d disconnect", int(handle));
    CloseAttempts(handle);
    state = StateDisconnecting;
    if (ws.closesocket(handle) != 0) {
        int e = ws.WSAGetLastError();
        if (e == WSAEWOULDBLOCK) {
            error = WSAEWOULDBLOCK;
            return;
        }
        error = e;
    }
    CloseProcessing(false);
}

void Socket::CloseProcessing(bool drain) {
    if (handle == INVALID_SOCKET) return;
    WinsockTable& ws = Winsock.table;
    NETLOG("Sock %d do_close (%d), read=%ld written=%ld", int(handle), drain ? 1 : 0, bytesRead,
           bytesWritten);
    if (drain) {
        // The last data and the end of input are delivered before Closed.
        draining = true;
        u_long waiting = 0;
        bool ask = ws.ioctlsocket(handle, FIONREAD, &waiting) == 0;
        if ((ask && waiting) || !endOfInput) {
            ReadPass();
            if (handle == INVALID_SOCKET) return;  // the pass closed it
        }
        // The library can report the peer's orderly close before its last
        // bytes and the end of the stream are readable (seen under load):
        // look again shortly, from the event window's timer, rather than
        // lose what the peer sent or hold up the user interface. A reset
        // has no end to wait for.
        if (!endOfInput && (error == 0 || error == WSAEWOULDBLOCK)) {
            DWORD now = GetTickCount();
            if (!closeWaitStart) closeWaitStart = now ? now : 1;
            if (now - closeWaitStart < DrainWaitMs) {
                SetTimer(Winsock.window, UINT_PTR(handle), DrainRetryMs, nullptr);
                return;
            }
        }
        StopCloseWait();
        if (ws.closesocket(handle) != 0) error = ws.WSAGetLastError();
    }
    StopCloseWait();
    draining = false;
    state = StateClosed;
    handle = INVALID_SOCKET;
    writeBuffer.Reset();
    Closed();
}

void Socket::ResumeReading() {
    if (handle != INVALID_SOCKET && state == StateConnected) Post(FD_READ);
}

void Socket::StopCloseWait() {
    if (!closeWaitStart) return;
    closeWaitStart = 0;
    if (handle != INVALID_SOCKET && Winsock.window) KillTimer(Winsock.window, UINT_PTR(handle));
}

void Socket::CloseWaitTimer() {
    if (handle == INVALID_SOCKET || !closeWaitStart) return;
    KillTimer(Winsock.window, UINT_PTR(handle));
    CloseProcessing(true);
}

void Socket::Tick(DWORD now) {
    // Elapsed time, so that the watch survives the tick count's wrap.
    if (activity && handle != INVALID_SOCKET && now - activity > TimeoutMs) {
        Disconnect();
        error = WSAETIMEDOUT;
        return;
    }
    if (handle != INVALID_SOCKET && state == StateConnected) {
        if (!writeBuffer.IsEmpty()) Post(FD_WRITE);
        Post(FD_READ);
    }
}

void Socket::ShutdownAll() {
    WinsockTable& ws = Winsock.table;
    // Closed may destroy sockets.
    ListWalk<Socket> walk;
    while (Socket* s = walk.Take()) {
        s->CloseAttempts(s->handle);
        if (s->handle == INVALID_SOCKET) continue;
        ws.WSAAsyncSelect(s->handle, Winsock.window, 0, 0);
        ws.closesocket(s->handle);
        s->CloseProcessing(false);
    }
}
