// The system's socket calls under SshLoop (ssh_loop.cpp holds the loop
// itself, once for both systems): ssh_loop_posix.cpp on poll,
// ssh_loop_win32.cpp on Winsock's select.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>
#include "lib/base/net_address.h"

namespace ssh_loop_sys {

// Seconds on a clock that only goes forward.
double Now();
// The host's addresses; false when it has none.
bool LookUp(const char* host, std::vector<NetAddress>* out);
// A non-blocking socket whose connect to a has begun (TCP_NODELAY on);
// -1 when it failed at once.
intptr_t StartConnect(const NetAddress& a);
void Close(intptr_t socket);
struct Ready {
    bool readable = false, writable = false, failed = false;
};
// Waits at most ms for the socket (readable, and writable when asked);
// false on an error of the wait itself.
bool Wait(intptr_t socket, bool wantWritable, int ms, Ready* ready);
// After a pending connect showed writable or failed: whether it failed.
bool ConnectFailed(intptr_t socket, const Ready& ready);
// Bytes moved (> 0), 0 for an orderly end (Receive), kWouldBlock, or
// kFailed.
const long kWouldBlock = -1, kFailed = -2;
long Send(intptr_t socket, const void* bytes, size_t length);
long Receive(intptr_t socket, void* bytes, size_t length);

}  // namespace ssh_loop_sys
