/*
 * Finds the user's known_hosts file and wraps the socket calls so that a failure comes back as a
 * negated errno value.
 */
#include <stdlib.h>
#include "app/ssh/ssh_known_hosts.h"

std::string DefaultKnownHostsPath() {
    const char* home = getenv("HOME");
    if (!home || !*home) return std::string();
    return std::string(home) + "/.ssh/known_hosts";
}

#include <errno.h>
#include <sys/socket.h>
#include "app/ssh/ssh_socket.h"

long SshSocketSend(intptr_t socket, const void* buffer, size_t length, int flags) {
    // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE, whose default action
    // ends the process.
    ssize_t n = send(int(socket), buffer, length, flags | MSG_NOSIGNAL);
    return n < 0 ? -errno : long(n);
}

long SshSocketRecv(intptr_t socket, void* buffer, size_t length, int flags) {
    ssize_t n = recv(int(socket), buffer, length, flags);
    return n < 0 ? -errno : long(n);
}
