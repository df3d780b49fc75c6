// Blocking TCP sockets for the FTP client, with time-outs on every wait and
// an abort flag that another thread can raise to make a waiting call return
// at once. The waits, retries and results are written once here; the
// system's socket calls sit behind ftp_socket_sys.h.
#pragma once
#include <atomic>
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
};

// An IPv4 or IPv6 socket address (lib/base/net_address.h).
typedef NetAddress Address;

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
    Result SendAll(const void* data, size_t count, int timeoutMs);
    // Receives up to count bytes; *got = 0 with Closed at the end of input.
    Result Receive(void* data, size_t count, size_t* got, int timeoutMs);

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
    Result Wait(bool forWrite, int timeoutMs);
    std::atomic<long long> handle;  // descriptor or SOCKET, -1 when closed
    const std::atomic<bool>* abort = nullptr;
};

}  // namespace net
}  // namespace zinet
