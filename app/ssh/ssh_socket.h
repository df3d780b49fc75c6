// Plain socket calls for the sockets libssh2 opens itself (the agent's):
// the session's send and receive hooks see those too, beside the
// placeholder of the session's own connection. The result as libssh2's
// hooks give it: bytes moved, or minus the system's error number.
#pragma once
#include <stddef.h>
#include <stdint.h>

long SshSocketSend(intptr_t socket, const void* buffer, size_t length, int flags);
long SshSocketRecv(intptr_t socket, void* buffer, size_t length, int flags);
