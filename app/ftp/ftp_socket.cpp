/*
 * Gives blocking calls with time-outs over sockets that never block themselves. RawSend and
 * RawReceive try the system call first and sit in Wait only when it would block; Wait polls in
 * short slices so that the abort flag is seen between them. Connect, ConnectAny, Listen and Accept
 * put a descriptor into the atomic handle, and Close or CloseWithReset takes it out again. SendAll
 * and Receive go through the TLS layer while there is one, and that layer reaches the wire through
 * Raw, back on the same socket.
 */
#include "app/ftp/ftp_socket.h"
#include <string.h>
#include <chrono>
#include "app/ftp/ftp_socket_sys.h"
#include "app/ftp/ftp_tls.h"

namespace zinet {
namespace net {

namespace {

// How long one wait lasts before the abort flag is looked at again.
const int kSliceMs = 200;
// The same while another socket is watched.
const int kWatchSliceMs = 20;

bool SystemResolve(const char* host, std::vector<Address>* out) { return sys::Resolve(host, out); }

// Atomic, since SetResolver may swap it while another thread resolves. It never holds null:
// SetResolver puts SystemResolve back for a null argument.
std::atomic<ResolverFunction> resolver{SystemResolve};

}  // namespace

void SetResolver(ResolverFunction f) { resolver = f ? f : SystemResolve; }

Result Resolve(const char* host, unsigned short port, std::vector<Address>* out) {
    // A lookup can come before the first Socket is made, and Winsock must be running for it too.
    sys::Start();
    out->clear();
    // "[2001:db8::1]" is a literal in URL form: the resolver takes it bare.
    std::string bare = WithoutBrackets(host);
    if (bare.empty() || !resolver.load()(bare.c_str(), out)) return Unresolved;
    // The resolver is given only the host, so the port is filled in here for the whole list.
    for (Address& a : *out) a.port = port;
    // A resolver may report success and still add nothing; callers get Unresolved then, so Ok
    // means at least one address.
    return out->empty() ? Unresolved : Ok;
}

// The socket's own calls, as the TLS layer runs over them.
struct Socket::Raw : TlsTransport {
    // Not owned. The Socket owns this object through raw and can be neither copied nor moved, so
    // the pointer stays good.
    explicit Raw(Socket* s) : socket(s) {}
    Result RawSend(const void* data, size_t count, int timeoutMs) override {
        // It has to be RawSend: SendAll would hand the bytes back to the TLS layer that is sending
        // them.
        return socket->RawSend(data, count, timeoutMs);
    }
    Result RawReceive(void* data, size_t count, size_t* got, int timeoutMs) override {
        return socket->RawReceive(data, count, got, timeoutMs);
    }
    Socket* socket;
};

Socket::Socket() : handle(-1) { sys::Start(); }
Socket::~Socket() { Close(); }

// Watched keeps the half-done layer for ContinueTls. Any other failure drops the layer but leaves
// the descriptor open, so closing it is left to the caller.
Result Socket::StartTls(const std::string& host, std::shared_ptr<TlsResumption> resume, int timeoutMs,
                        bool* resumed) {
    *resumed = false;
    if (handle.load() < 0) return Closed;
    if (!raw) raw.reset(new Raw(this));
    tls = Tls::Create();
    Result r = tls->Handshake(raw.get(), host, resume, timeoutMs, resumed);
    if (r != Ok && r != Watched) tls.reset();
    return r;
}

// Goes on with a handshake that StartTls or an earlier call left at Watched. Without a layer there
// is nothing to continue, hence Failed.
Result Socket::ContinueTls(int timeoutMs, bool* resumed) {
    *resumed = false;
    if (!tls) return Failed;
    Result r = tls->Continue(timeoutMs, resumed);
    if (r != Ok && r != Watched) tls.reset();
    return r;
}

Result Socket::EndTls(int timeoutMs) {
    if (!tls) return Ok;
    Result r = tls->Bye(timeoutMs);
    // The layer goes whatever Bye returned, so later sends and receives on this socket are plain.
    tls.reset();
    return r;
}

Result Socket::SendAll(const void* data, size_t count, int timeoutMs) {
    if (tls) return tls->Send(data, count, timeoutMs);
    return RawSend(data, count, timeoutMs);
}

Result Socket::Receive(void* data, size_t count, size_t* got, int timeoutMs) {
    if (tls) return tls->Receive(data, count, got, timeoutMs);
    return RawReceive(data, count, got, timeoutMs);
}

// The time-out is counted down in slices, not read from a clock: 500 ms is polled as 200, 200 and
// 100, then TimedOut. A time-out of 0 still polls once. Ok means only that the next call has
// something to report, which may be an error.
Result Socket::Wait(bool forWrite, int timeoutMs) {
    long long h = handle.load();
    if (h < 0) return Closed;
    int left = timeoutMs;
    for (;;) {
        if (abort && abort->load()) return Aborted;
        int slice = left < kSliceMs ? left : kSliceMs;
        if (watch && !forWrite) {
            long long w = watch->handle.load();
            // Polled without waiting and ahead of the socket's own poll, so Watched wins when both
            // are readable. The shorter slice bounds the delay in noticing it to about 20 ms.
            if (w >= 0 && sys::Poll(w, false, 0) > 0) return Watched;
            if (slice > kWatchSliceMs) slice = kWatchSliceMs;
        }
        int n = sys::Poll(h, forWrite, slice);
        if (n > 0) return Ok;
        if (n < 0) return Failed;
        left -= slice;
        if (left <= 0) return TimedOut;
    }
}

Result Socket::Connect(const Address& address, int timeoutMs) {
    Close();
    long long h = sys::Open(address.family, true);
    if (h < 0) return Failed;
    // Stored before the wait, so that Shutdown from another thread can reach a connect under way.
    handle = h;
    int started = sys::Connect(h, address);
    if (started < 0) {
        Close();
        return Refused;
    }
    if (started > 0) {
        Result r = Wait(true, timeoutMs);
        if (r != Ok) {
            Close();
            return r;
        }
        // A failed connect ends the wait as well as a made one; only the socket's error tells them
        // apart.
        if (sys::ConnectError(h) != 0) {
            Close();
            return Refused;
        }
    }
    return Ok;
}

// With two addresses and the first silent, attempts start at 0 and 250 ms. If the second answers
// at 300 ms, the first is closed and *which is 1. If the first is refused at 40 ms, the second
// starts then. Until one has won, the descriptors live only in running, so Shutdown cannot reach
// them and the abort flag is what ends the call early.
Result Socket::ConnectAny(const std::vector<Address>& addresses, int timeoutMs, size_t* which) {
    using Clock = std::chrono::steady_clock;
    Close();
    struct Attempt {
        long long handle;
        size_t index;
    };
    std::vector<Attempt> running;
    // Must run before every return that follows a started attempt, or descriptors leak. Passing -1
    // keeps none, since open handles are not negative.
    auto closeRunning = [&](long long keep) {
        for (const Attempt& a : running)
            if (a.handle != keep) sys::Close(a.handle);
        running.clear();
    };
    auto won = [&](long long h, size_t index) {
        closeRunning(h);
        handle = h;
        if (which) *which = index;
        return Ok;
    };
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Clock::time_point nextStart = Clock::now();
    size_t next = 0;
    // The result when no attempt is left: that of the latest failure, or Refused for an empty
    // list.
    Result last = Refused;
    for (;;) {
        if (abort && abort->load()) {
            closeRunning(-1);
            return Aborted;
        }
        Clock::time_point now = Clock::now();
        if (now >= deadline) {
            closeRunning(-1);
            return TimedOut;
        }
        // The next address starts when its turn has come, or at once when
        // nothing else is under way.
        while (next < addresses.size() && (running.empty() || now >= nextStart)) {
            // Advanced before the attempt, so an address that fails at once is not tried again.
            size_t index = next++;
            long long h = sys::Open(addresses[index].family, true);
            if (h < 0) {
                last = Failed;
                continue;
            }
            int started = sys::Connect(h, addresses[index]);
            if (started == 0) return won(h, index);
            if (started < 0) {
                sys::Close(h);
                last = Refused;
                continue;
            }
            running.push_back({h, index});
            nextStart = now + std::chrono::milliseconds(kStaggerMs);
            break;
        }
        if (running.empty()) return last;
        auto untilMs = [&](Clock::time_point t) {
            return int(std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count());
        };
        int wait = untilMs(deadline);
        if (wait > kSliceMs) wait = kSliceMs;
        // Sleeps no longer than until the next start: 200 ms after the latest attempt began, 50 of
        // the 250 ms remain, so wait drops from 200 to 50.
        if (next < addresses.size() && untilMs(nextStart) < wait) wait = untilMs(nextStart);
        // Less than a millisecond rounds down to 0, which would make the loop spin.
        if (wait < 1) wait = 1;
        std::vector<long long> handles;
        for (const Attempt& a : running) handles.push_back(a.handle);
        int ready = sys::PollConnects(handles.data(), int(handles.size()), wait);
        if (ready == -2) {
            closeRunning(-1);
            return Failed;
        }
        if (ready < 0) continue;
        // handles was built from running in this same pass, so the index fits both.
        Attempt a = running[size_t(ready)];
        if (sys::ConnectError(a.handle) == 0) return won(a.handle, a.index);
        sys::Close(a.handle);
        running.erase(running.begin() + ready);
        last = Refused;
        // A refusal lets the next address start at once.
        nextStart = now;
    }
}

Result Socket::Listen(const Address* bindTo) {
    Close();
    const unsigned char loop[4] = {127, 0, 0, 1};
    // Port 0 lets the system pick a free one; LocalAddress tells which.
    Address a = bindTo ? *bindTo : Address::FromIPv4(loop, 0);
    long long h = sys::Open(a.family, false);
    if (h < 0) return Failed;
    handle = h;
    if (!sys::BindAndListen(h, a)) {
        Close();
        return Failed;
    }
    return Ok;
}

Result Socket::Accept(Socket* client, int timeoutMs) {
    Result r = Wait(false, timeoutMs);
    if (r != Ok) return r;
    sys::Error e;
    long long h = sys::Accept(handle.load(), &e);
    // The waiting connection can be gone again before it is accepted. That is reported as TimedOut
    // even if time was left.
    if (h < 0) return e == sys::kWouldBlock ? TimedOut : Failed;
    // Only now is the client's former connection given up; after a failure above it is untouched.
    client->Close();
    client->handle = h;
    return Ok;
}

// The time-out applies to each wait, not to the whole send, so a slow peer that keeps taking bytes
// never runs into it. After a failure part of the data may have gone out, and how much is not
// reported.
Result Socket::RawSend(const void* data, size_t count, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        if (abort && abort->load()) return Aborted;
        long long h = handle.load();
        if (h < 0) return Closed;
        sys::Error e = sys::kOther;
        long n = sys::Send(h, p, count, &e);
        if (n > 0) {
            p += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && e == sys::kWouldBlock) {
            Result r = Wait(true, timeoutMs);
            if (r != Ok) return r;
            continue;
        }
        // A reset counts as Closed here. RawReceive keeps Reset apart, because there it means the
        // input may be cut short.
        return (n == 0 || e == sys::kReset) ? Closed : Failed;
    }
    return Ok;
}

// Returns after the first successful read, so *got may be less than count. count must be above 0:
// reading zero bytes also yields 0, which would be taken for the end of input.
Result Socket::RawReceive(void* data, size_t count, size_t* got, int timeoutMs) {
    *got = 0;
    for (;;) {
        if (abort && abort->load()) return Aborted;
        long long h = handle.load();
        if (h < 0) return Closed;
        sys::Error e = sys::kOther;
        long n = sys::Receive(h, data, count, &e);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return Ok;
        }
        if (n == 0) return Closed;
        if (e == sys::kWouldBlock) {
            Result r = Wait(false, timeoutMs);
            if (r != Ok) return r;
            continue;
        }
        return e == sys::kReset ? Reset : Failed;
    }
}

bool Socket::LocalAddress(Address* out) const {
    long long h = handle.load();
    return h >= 0 && sys::LocalAddress(h, out);
}

bool Socket::PeerAddress(Address* out) const {
    long long h = handle.load();
    return h >= 0 && sys::PeerAddress(h, out);
}

// The handle stays in place. Releasing it here would let the system reuse the number while the
// owner thread is still polling it.
void Socket::Shutdown() {
    long long h = handle.load();
    if (h >= 0) sys::Shutdown(h);
}

void Socket::Close() {
    tls.reset();
    // The exchange lets one caller only get the descriptor, so a second Close does nothing and
    // cannot hit a newer socket with the same number.
    long long h = handle.exchange(-1);
    if (h >= 0) sys::Close(h);
}

void Socket::CloseWithReset() {
    tls.reset();
    long long h = handle.exchange(-1);
    if (h < 0) return;
    // Has to come before the close, which is what sends the reset.
    sys::SetResetOnClose(h);
    sys::Close(h);
}

}  // namespace net
}  // namespace zinet
