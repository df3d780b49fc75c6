// WinSocket: the root of the network layer. It binds the socket library at
// run time (so the program runs its non-network parts without one), owns the
// hidden window on whose queue every socket event and name-lookup completion
// arrives, and writes the network trace log. The one instance is Winsock.
#pragma once
#include <windows.h>
#include "lib/net/winsock_table.h"
#include "lib/net/host.h"

// Messages of the event window.
enum {
    WM_WINSOCK_HOST = WM_USER + 1,    // 1025: lookup done; wParam task, high word of lParam error
    WM_WINSOCK_SELECT = WM_USER + 2,  // 1026: socket event; wParam socket, lParam event and error
};

class WinSocket {
public:
    WinSocket();
    ~WinSocket();
    WinSocket(const WinSocket&) = delete;
    WinSocket& operator=(const WinSocket&) = delete;

    // Binds the library and starts it (version 1.1); then learns the local
    // host's name and starts the lookups asked for before. Read `started`.
    void Start();
    // Drops every lookup, shuts every socket, stops and unbinds the library.
    void Cleanup();
    // Binds the named library (1 when it is loaded, also when some functions
    // are missing; 0 when it cannot be loaded), and WS2_32.DLL beside it for
    // getaddrinfo. The program binds "WSOCK32.DLL"; tests bind others to see
    // missing functions.
    int Bind(const char* libraryName = "WSOCK32.DLL");
    // Frees the library and puts every entry back to its stub.
    void Unbind();

    // Opens the trace log for appending (null or "" leaves logging off).
    void OpenLog(const char* path);
    void CloseLog();
    // One trace line, printf-style, followed by CR LF; nothing while no log
    // is open. A line over 510 characters is fatal.
    void log(const char* format, ...);

    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window;
    int started;
    HMODULE library;
    WinsockTable table;
    // WS2_32.DLL for the lookups of both families, bound with the library.
    HMODULE library2;
    Winsock2Table table2;
    Host localHost;
    int logFile;  // the trace log's file handle, -1 when no log is open
};

extern WinSocket Winsock;

// Traces only when a log is open, so that arguments are not even formatted
// otherwise.
#define NETLOG(...)                                         \
    do {                                                    \
        if (Winsock.logFile != -1) Winsock.log(__VA_ARGS__); \
    } while (0)
