// The run-time binding table of the Windows Sockets 1.1 library: one entry
// per library function, in the library's export order that the binder walks,
// each holding either the library's function or a stub that fails the way
// the library itself would fail.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>

// X(result type, name, parameter list, stub result)
#define ZV_WINSOCK_FUNCTIONS(X, V)                                                              \
    X(SOCKET, accept, (SOCKET, struct sockaddr*, int*), INVALID_SOCKET)                         \
    X(int, bind, (SOCKET, const struct sockaddr*, int), SOCKET_ERROR)                           \
    X(int, closesocket, (SOCKET), SOCKET_ERROR)                                                 \
    X(int, connect, (SOCKET, const struct sockaddr*, int), SOCKET_ERROR)                        \
    X(int, ioctlsocket, (SOCKET, long, u_long*), SOCKET_ERROR)                                  \
    X(int, getpeername, (SOCKET, struct sockaddr*, int*), SOCKET_ERROR)                         \
    X(int, getsockname, (SOCKET, struct sockaddr*, int*), SOCKET_ERROR)                         \
    X(int, getsockopt, (SOCKET, int, int, char*, int*), SOCKET_ERROR)                           \
    X(u_long, htonl, (u_long), 0)                                                               \
    X(u_short, htons, (u_short), 0)                                                             \
    X(unsigned long, inet_addr, (const char*), INADDR_NONE)                                     \
    X(char*, inet_ntoa, (struct in_addr), nullptr)                                              \
    X(int, listen, (SOCKET, int), SOCKET_ERROR)                                                 \
    X(u_long, ntohl, (u_long), 0)                                                               \
    X(u_short, ntohs, (u_short), 0)                                                             \
    X(int, recv, (SOCKET, char*, int, int), SOCKET_ERROR)                                       \
    X(int, recvfrom, (SOCKET, char*, int, int, struct sockaddr*, int*), SOCKET_ERROR)           \
    X(int, select, (int, fd_set*, fd_set*, fd_set*, const struct timeval*), SOCKET_ERROR)       \
    X(int, send, (SOCKET, const char*, int, int), SOCKET_ERROR)                                 \
    X(int, sendto, (SOCKET, const char*, int, int, const struct sockaddr*, int), SOCKET_ERROR)  \
    X(int, setsockopt, (SOCKET, int, int, const char*, int), SOCKET_ERROR)                      \
    X(int, shutdown, (SOCKET, int), SOCKET_ERROR)                                               \
    X(SOCKET, socket, (int, int, int), INVALID_SOCKET)                                          \
    X(struct hostent*, gethostbyaddr, (const char*, int, int), nullptr)                         \
    X(struct hostent*, gethostbyname, (const char*), nullptr)                                   \
    X(int, gethostname, (char*, int), SOCKET_ERROR)                                             \
    X(struct servent*, getservbyport, (int, const char*), nullptr)                              \
    X(struct servent*, getservbyname, (const char*, const char*), nullptr)                      \
    X(struct protoent*, getprotobynumber, (int), nullptr)                                       \
    X(struct protoent*, getprotobyname, (const char*), nullptr)                                 \
    X(int, WSAStartup, (WORD, LPWSADATA), WSASYSNOTREADY)                                       \
    X(int, WSACleanup, (void), SOCKET_ERROR)                                                    \
    V(WSASetLastError, (int))                                                                   \
    X(int, WSAGetLastError, (void), WSANOTINITIALISED)                                          \
    X(BOOL, WSAIsBlocking, (void), FALSE)                                                       \
    X(int, WSAUnhookBlockingHook, (void), SOCKET_ERROR)                                         \
    X(FARPROC, WSASetBlockingHook, (FARPROC), nullptr)                                          \
    X(int, WSACancelBlockingCall, (void), SOCKET_ERROR)                                         \
    X(HANDLE, WSAAsyncGetServByName, (HWND, u_int, const char*, const char*, char*, int), nullptr) \
    X(HANDLE, WSAAsyncGetServByPort, (HWND, u_int, int, const char*, char*, int), nullptr)      \
    X(HANDLE, WSAAsyncGetProtoByName, (HWND, u_int, const char*, char*, int), nullptr)          \
    X(HANDLE, WSAAsyncGetProtoByNumber, (HWND, u_int, int, char*, int), nullptr)                \
    X(HANDLE, WSAAsyncGetHostByName, (HWND, u_int, const char*, char*, int), nullptr)           \
    X(HANDLE, WSAAsyncGetHostByAddr, (HWND, u_int, const char*, int, int, char*, int), nullptr) \
    X(int, WSACancelAsyncRequest, (HANDLE), SOCKET_ERROR)                                       \
    X(int, WSAAsyncSelect, (SOCKET, HWND, u_int, long), SOCKET_ERROR)                           \
    X(int, WSARecvEx, (SOCKET, char*, int, int*), SOCKET_ERROR)

// The binder in WinSocket::Bind views this struct as a plain array of FARPROC and stores the
// address found for name i in slot i. Fields, names and stubs therefore have to agree in order,
// and they do because all three are expanded from ZV_WINSOCK_FUNCTIONS. A member added by hand
// here would shift the slots behind it, and calls would then reach the wrong function with the
// wrong arguments.
struct WinsockTable {
// The entry for bind, for example, becomes int(PASCAL* bind)(SOCKET, const struct sockaddr*, int).
// PASCAL has to stay in the type: it selects the library's calling convention, and on 32-bit x86 a
// mismatch would leave the stack pointer wrong after the call.
#define ZV_WS_FIELD(type, name, params, stub) type(PASCAL* name) params;
// WSASetLastError returns nothing and so has no stub result to list; it is the one entry that
// needs this second form.
#define ZV_WS_VFIELD(name, params) void(PASCAL* name) params;
    // List position becomes slot number: accept is slot 0, bind slot 1 and WSARecvEx slot 46. Each
    // parameter list is wrapped in its own parentheses, so its commas do not split the macro's
    // arguments.
    ZV_WINSOCK_FUNCTIONS(ZV_WS_FIELD, ZV_WS_VFIELD)
#undef ZV_WS_FIELD
#undef ZV_WS_VFIELD
};

// Kept by hand: 46 X entries and one V entry. It has to change together with the list, since it is
// also the length of the name array and the bound of the binder's loop.
enum { WinsockTableSize = 47 };
// Stops the build when list and count disagree: with 8-byte pointers the struct must be 376 bytes,
// with 4-byte pointers 188. A count too high would let the binder run past the table, and one too
// low would leave the last slots on their stubs.
static_assert(sizeof(WinsockTable) == WinsockTableSize * sizeof(void (*)()),
              "one pointer per library function");

// The library's names in table order, and the table of stubs.
extern const char* const WinsockFunctionNames[WinsockTableSize];
// WinSocket copies this table when it is built and again in Unbind, so its slots hold callable
// functions even while no library is loaded. A call to table.socket then yields INVALID_SOCKET
// instead of jumping through a null pointer. Binding overwrites the copy, and this constant stays
// as it is.
extern const WinsockTable WinsockStubs;

// The few functions of WS2_32.DLL that Windows Sockets 1.1 lacks: name
// lookups of both address families. They are bound beside the table above
// (WSOCK32.DLL shares its sockets with WS2_32.DLL), with stubs that fail
// as the library would while it is not loaded.
struct Winsock2Table {
    int(WSAAPI* getaddrinfo)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    void(WSAAPI* freeaddrinfo)(struct addrinfo*);
};
extern const char* const Winsock2FunctionNames[2];
extern const Winsock2Table Winsock2Stubs;
