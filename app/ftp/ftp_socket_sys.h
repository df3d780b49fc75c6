// The system's socket calls as the FTP client's socket layer needs them, one
// small function each (ftp_socket_posix.cpp, ftp_socket_win32.cpp). Handles
// are descriptors or SOCKETs as long long, -1 for none; nothing here blocks
// except Poll.
#pragma once
#include <stddef.h>
#include <vector>
#include "app/ftp/ftp_socket.h"

namespace zinet {
namespace net {
namespace sys {

// How a failed call failed.
enum Error { kWouldBlock, kReset, kOther };

// Once per process before the first socket call.
void Start();
// A non-blocking stream socket for the address family, with Nagle off for
// connected ones; -1 on failure.
long long Open(int family, bool noDelay);
// 0 connected, 1 under way (Poll for writing, then ConnectError), -1 refused.
int Connect(long long h, const Address& to);
// The outcome of a connect that was under way: 0 for success.
int ConnectError(long long h);
bool BindAndListen(long long h, const Address& at);
// A new non-blocking socket, or -1 with *error set.
long long Accept(long long h, Error* error);
// Bytes moved (> 0), 0 for the end of input (Receive only), -1 with *error.
long Send(long long h, const void* data, size_t count, Error* error);
long Receive(long long h, void* data, size_t count, Error* error);
// 1 ready (errors and hang-ups show in the following call), 0 after
// timeoutMs, -1 on error.
int Poll(long long h, bool forWrite, int timeoutMs);
// Waits for any of n connects under way: the index of one that has
// finished (made or failed: ConnectError tells), -1 after timeoutMs,
// -2 on error.
int PollConnects(const long long* handles, int n, int timeoutMs);
bool LocalAddress(long long h, Address* out);
bool PeerAddress(long long h, Address* out);
void Shutdown(long long h);
void Close(long long h);
// The next Close sends a reset.
void SetResetOnClose(long long h);
bool Resolve(const char* host, std::vector<Address>* out);

}  // namespace sys
}  // namespace net
}  // namespace zinet
