#include "lib/net/winsocket.h"
#include "lib/base/utf16_win32.h"
#include "lib/net/socket.h"
#include "lib/base/fatal.h"
#include "lib/base/file_system.h"
#include "lib/base/sformat.h"
#include <string.h>

WinSocket Winsock;

namespace {
const wchar_t* const ClassName = L"WinSocketWindow";
}

WinSocket::WinSocket()
    : window(nullptr), started(0), library(nullptr), table(WinsockStubs), library2(nullptr),
      table2(Winsock2Stubs), logFile(-1) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.lpszClassName = ClassName;
    RegisterClassW(&wc);
    window = CreateWindowW(ClassName, L"WinSock", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) Fatal("Can't create window");
}

WinSocket::~WinSocket() {
    if (window) DestroyWindow(window);
    window = nullptr;
    CloseLog();
}

int WinSocket::Bind(const char* libraryName) {
    if (library) return 1;
    HMODULE h = LoadLibraryW(WideArg(libraryName));
    // The 16-bit convention: a result of 32 or less is an error code.
    if (reinterpret_cast<UINT_PTR>(h) <= 32) {
        library = nullptr;
        return 0;
    }
    library = h;
    FARPROC* entries = reinterpret_cast<FARPROC*>(&table);
    for (int i = 0; i < WinsockTableSize; i++) {
        FARPROC f = GetProcAddress(library, WinsockFunctionNames[i]);
        if (f)
            entries[i] = f;
        else
            NETLOG("Fun not found: %s\n", WinsockFunctionNames[i]);
    }
    // Lookups of IPv6 as well as IPv4 addresses come from Windows Sockets 2;
    // without it names are not found, but everything else still works.
    if (!library2) library2 = LoadLibraryW(L"WS2_32.DLL");
    if (library2) {
        FARPROC* entries2 = reinterpret_cast<FARPROC*>(&table2);
        for (int i = 0; i < 2; i++) {
            FARPROC f = GetProcAddress(library2, Winsock2FunctionNames[i]);
            if (f)
                entries2[i] = f;
            else
                NETLOG("Fun not found: %s\n", Winsock2FunctionNames[i]);
        }
    }
    return 1;
}

void WinSocket::Unbind() {
    if (library) {
        FreeLibrary(library);
        library = nullptr;
    }
    table = WinsockStubs;
    // WS2_32.DLL stays loaded: a lookup thread may still be inside it.
    table2 = Winsock2Stubs;
}

void WinSocket::Start() {
    if (started) return;
    if (!Bind()) return;
    WSADATA data;
    // 0x0101 asks for version 1.1, one byte for each part. On failure the library stays bound with
    // started at 0, so another Start skips the loading and repeats just this call.
    if (table.WSAStartup(0x0101, &data) != 0) return;
    started = 1;
    localHost.SetLocal();
    DNS::StartQueued();
}

void WinSocket::Cleanup() {
    DNS::DestroyAll();
    Socket::ShutdownAll();
    if (started && table.WSACleanup() != 0) {
        // A blocking call is in progress: cancel it and try once more.
        table.WSACancelBlockingCall();
        table.WSACleanup();
    }
    Unbind();
    started = 0;
}

void WinSocket::OpenLog(const char* path) {
    CloseLog();
    if (!path || !*path) return;
    // Appends to an existing log, or starts one; other writers are kept out.
    zfile::Handle h = zfile::Open(path, zfile::kOpenAlways, zfile::kAppend | zfile::kShareRead);
    if (h == zfile::kNoHandle) return;
    logFile = static_cast<int>(h);
}

void WinSocket::CloseLog() {
    if (logFile == -1) return;
    zfile::Close(logFile);
    logFile = -1;
}

void WinSocket::log(const char* format, ...) {
    if (logFile == -1) return;
    enum { LineSize = 512 };
    char line[LineSize];
    va_list args;
    va_start(args, format);
    int n = FormatText(line, LineSize, format, args);
    va_end(args);
    // Room is kept for the CR LF that ends the line.
    if (n > LineSize - 2) Fatal("Winsock::log buffer too small");
    if (n == 0) return;
    // The longest line allowed, n = 510, puts CR at index 510 and LF at 511, the last byte of the
    // buffer. CR replaces the terminating NUL, which is why the write below passes a length.
    line[n] = '\r';
    line[n + 1] = '\n';
    zfile::Write(logFile, line, size_t(n + 2));
}

LRESULT CALLBACK WinSocket::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_WINSOCK_HOST: {
        HANDLE task = reinterpret_cast<HANDLE>(wParam);
        for (DNS* d = DNS::first; d; d = d->SClassList<DNS>::next) {
            if (d->task && d->task == task) {
                d->Completion(WSAGETASYNCERROR(lParam));
                return 0;
            }
        }
        DNS::ReleaseOrphan(task);
        return 0;
    }
    case WM_TIMER: {
        // A socket whose close waits for its last bytes (the timer's id is
        // its handle); a timer left by a socket that is gone just stops.
        KillTimer(window, wParam);
        for (Socket* s = SClassList<Socket>::first; s; s = s->SClassList<Socket>::next) {
            if (s->StaggerTimerId() == wParam) {
                s->StaggerTimer();
                break;
            }
            if (s->handle == SOCKET(wParam)) {
                s->CloseWaitTimer();
                break;
            }
        }
        return 0;
    }
    case WM_WINSOCK_SELECT: {
        NETLOG("WM_SOCKET: %d %lx", int(wParam), (unsigned long)lParam);
        if (int(wParam) < 0) return 0;
        for (Socket* s = SClassList<Socket>::first; s; s = s->SClassList<Socket>::next) {
            if (s->handle == SOCKET(wParam)) {
                s->Event(lParam);
                break;
            }
            // One of the other addresses being tried at the same time.
            if (s->HasAttempt(SOCKET(wParam))) {
                s->AttemptEvent(SOCKET(wParam), lParam);
                break;
            }
        }
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
