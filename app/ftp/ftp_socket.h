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

// An IPv4 or IPv6 socket address.
struct Address {
    int family = 0;                // 4, 6 or 0 for none
    unsigned char bytes[16] = {};  // the host in network order (4 used for IPv4)
    unsigned short port = 0;
    uint32_t scope = 0;            // IPv6 scope id

    int Family() const { return family; }
    unsigned short Port() const { return port; }
    void SetPort(unsigned short p) { port = p; }
    // IPv4 only: the four bytes in network order; false for IPv6.
    bool IPv4(unsigned char out[4]) const;
    static Address FromIPv4(const unsigned char host[4], unsigned short port);
    std::string Text() const;  // numeric host, for status texts and tests
};

// Looks the host up (numeric or by name); every address found.
Result Resolve(const char* host, unsigned short port, std::vector<Address>* out);

class Socket {
public:
    Socket();
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // The flag is polled while waiting; it must outlive the socket's use.
    void SetAbortFlag(const std::atomic<bool>* flag) { abort = flag; }

    Result Connect(const Address& address, int timeoutMs);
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
