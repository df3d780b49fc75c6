// The system's socket headers for the FTP client's socket layer, and the
// one start-up call Winsock needs before its first use (nothing elsewhere).
#pragma once
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace ftpnet {
void StartSockets();
}
