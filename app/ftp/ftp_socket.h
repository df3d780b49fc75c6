// Blocking TCP sockets for the FTP client, with time-outs on every wait and
// an abort flag that another thread can raise to make a waiting call return
// at once. The waits, retries and results are written once here; the
// system's socket calls sit behind ftp_socket_sys.h.
#pragma once
#include <atomic>
#include <memory>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "lib/base/net_address.h"

namespace zinet {
namespace net {

enum Result {
    Ok = 0,
    Closed,      // the peer ended the connection in order
    Reset,       // the connection was reset or aborted: what came may be cut short
    TimedOut,    // nothing happened within the time-out
    Aborted,     // the abort flag was raised
    Failed,      // any other socket error
    Unresolved,  // the host name has no address
    Refused,     // no connection could be made to any address
    Watched,     // a wait to receive ended because the watched socket became readable
};

// An IPv4 or IPv6 socket address (lib/base/net_address.h).
typedef NetAddress Address;

class Tls;
struct TlsResumption;

// Looks the host up (numeric, an IPv6 literal also in brackets, or by
// name); every address found, in the order the system gives.
Result Resolve(const char* host, unsigned short port, std::vector<Address>* out);

// Where Resolve asks (the system's resolver unless a test puts its own).
typedef bool (*ResolverFunction)(const char* host, std::vector<Address>* out);
void SetResolver(ResolverFunction f);

// How long an attempt on one address runs alone before the next address is
// tried beside it (the "happy eyeballs" of RFC 8305).
const int kStaggerMs = 250;

class Socket {
public:
    Socket();
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // The flag is polled while waiting; it must outlive the socket's use.
    void SetAbortFlag(const std::atomic<bool>* flag) { abort = flag; }

    Result Connect(const Address& address, int timeoutMs);
    // Connects to the first of the addresses that answers: they are tried in
    // order, each kStaggerMs after the one before unless that one has
    // failed already; the first connection made is kept and the others are
    // closed. timeoutMs bounds the whole attempt. *which: the address
    // reached.
    Result ConnectAny(const std::vector<Address>& addresses, int timeoutMs, size_t* which = nullptr);
    // Binds to 127.0.0.1 (or the given address) on a free port and listens.
    Result Listen(const Address* bindTo = nullptr);
    Result Accept(Socket* client, int timeoutMs);
    // Through TLS once StartTls has run.
    Result SendAll(const void* data, size_t count, int timeoutMs);
    // Receives up to count bytes; *got = 0 with Closed at the end of input.
    // Under TLS an end without the peer's close_notify is Reset.
    Result Receive(void* data, size_t count, size_t* got, int timeoutMs);

    // Runs the TLS client handshake on the connected socket (ftp_tls.h);
    // from then on SendAll and Receive go through TLS until Close.
    Result StartTls(const std::string& host, std::shared_ptr<TlsResumption> resume, int timeoutMs,
                    bool* resumed);
    // Ends the TLS layer in order (close_notify) without closing the socket.
    Result EndTls(int timeoutMs);
    // While set, a wait to receive on this socket ends with Watched as soon
    // as other has something to read (a data connection's handshake that
    // the server may answer with a refusal on the control connection
    // instead). StartTls and ContinueTls then return Watched and the
    // handshake goes on with ContinueTls.
    void SetWatch(const Socket* other) { watch = other; }
    Result ContinueTls(int timeoutMs, bool* resumed);
    Tls* TlsLayer() const { return tls.get(); }
    // Bytes as they come on the wire, below any TLS layer.
    Result ReceiveRaw(void* data, size_t count, size_t* got, int timeoutMs) {
        return RawReceive(data, count, got, timeoutMs);
    }

    bool LocalAddress(Address* out) const;
    bool PeerAddress(Address* out) const;
    bool IsOpen() const { return handle.load() >= 0; }
    // Any thread: ends both directions so that a waiting call returns.
    void Shutdown();
    // Owner thread: releases the socket.
    void Close();
    // Owner thread: releases the socket with a reset instead of an orderly
    // end (the peer's receive fails), as a crashing peer would.
    void CloseWithReset();

private:
    struct Raw;
    Result Wait(bool forWrite, int timeoutMs);
    Result RawSend(const void* data, size_t count, int timeoutMs);
    Result RawReceive(void* data, size_t count, size_t* got, int timeoutMs);
    std::atomic<long long> handle;  // descriptor or SOCKET, -1 when closed
    std::unique_ptr<Tls> tls;
    std::unique_ptr<Raw> raw;
    const Socket* watch = nullptr;
    const std::atomic<bool>* abort = nullptr;
};

}  // namespace net
}  // namespace zinet
