/*
 * The Windows side of the known_hosts path and of the socket calls, with Winsock errors turned
 * into negated errno values.
 */
#include <winsock2.h>
#include <windows.h>
#include <errno.h>
#include "app/ssh/ssh_known_hosts.h"
#include "app/ssh/ssh_socket.h"
#include "lib/base/utf16_win32.h"

std::string DefaultKnownHostsPath() {
    // The profile directory, as the system's own OpenSSH client finds it.
    wchar_t wide[32768];
    DWORD n = GetEnvironmentVariableW(L"USERPROFILE", wide, 32768);
    // 0 means unset or empty; a value too long for the buffer returns the size needed. On success
    // n leaves out the terminator.
    if (n == 0 || n >= 32768) return std::string();
    return Utf8(wide, n) + "\\.ssh\\known_hosts";
}

namespace {

long WinsockError() {
    int e = WSAGetLastError();
    // -EAGAIN has to stay distinct, as it means "try later" rather than a broken connection.
    return e == WSAEWOULDBLOCK ? -EAGAIN : e == WSAECONNRESET ? -ECONNRESET : -EIO;
}

}  // namespace

long SshSocketSend(intptr_t socket, const void* buffer, size_t length, int flags) {
    int n = send(SOCKET(socket), static_cast<const char*>(buffer), int(length), flags);
    return n == SOCKET_ERROR ? WinsockError() : long(n);
}

long SshSocketRecv(intptr_t socket, void* buffer, size_t length, int flags) {
    int n = recv(SOCKET(socket), static_cast<char*>(buffer), int(length), flags);
    return n == SOCKET_ERROR ? WinsockError() : long(n);
}
