/*
 * Starts the program under test as a separate process, finds its windows by process id, and reads
 * its controls from outside. List view and status bar messages carry pointers that the system does
 * not translate between processes, so the text goes through memory allocated inside the program
 * and is copied back. Lookups poll every 50 ms until a time limit, and the destructor ends a
 * program that is still running.
 */
#include "lib/base/utf16_win32.h"
#include "tests/support/program_process_win32.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

std::string ZavirevPath() {
    const char* root = getenv("ZV_BINARY_DIR");
    std::string path = std::string(root ? root : ".") + "/program/zavirev.exe";
    // Drive Z: is the Unix root under Wine: /b/program/zavirev.exe becomes
    // Z:\b\program\zavirev.exe.
    if (path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

ProgramProcess::ProgramProcess(const std::string& arguments) {
    std::string line = "\"" + ZavirevPath() + "\" " + arguments;
    // Started as the shell starts it: the command line in UTF-16.
    std::wstring wide = Utf16(line);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // CreateProcessW may write into the command line, hence the mutable buffer. With no
    // application name given, the quoted first word names the program, so its path may hold
    // spaces.
    started = CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info) != 0;
}

ProgramProcess::~ProgramProcess() {
    if (!started) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        // Termination is asynchronous, so the wait gives the process up to 5 seconds to be gone.
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

namespace {

struct Found {
    DWORD pid;
    const char* className;
    const char* title;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectOfProcess(HWND w, LPARAM param) {
    Found* f = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[64] = L"", title[512] = L"";
    GetClassNameW(w, cls, 64);
    GetWindowTextW(w, title, 512);
    // A null title matches any title. Hidden windows are left out, so a dialog counts only once it
    // shows.
    if (pid == f->pid && IsWindowVisible(w) && Utf8(cls) == f->className && (!f->title || Utf8(title) == f->title))
        f->windows.push_back(w);
    return TRUE;
}

// A block of memory in the other process, freed with the object.
class RemoteBlock {
public:
    RemoteBlock(HANDLE process, size_t size) : process(process) {
        address = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBlock() {
        if (address) VirtualFreeEx(process, address, 0, MEM_RELEASE);
    }
    bool Write(size_t offset, const void* data, size_t n) {
        SIZE_T done = 0;
        // A partial copy counts as a failure.
        return WriteProcessMemory(process, static_cast<char*>(address) + offset, data, n, &done) && done == n;
    }
    bool Read(size_t offset, void* data, size_t n) {
        SIZE_T done = 0;
        return ReadProcessMemory(process, static_cast<char*>(address) + offset, data, n, &done) && done == n;
    }
    char* At(size_t offset) { return static_cast<char*>(address) + offset; }
    HANDLE process;
    void* address = nullptr;
};

}  // namespace

std::vector<HWND> ProgramProcess::Windows(const char* className, const char* title) {
    Found f{info.dwProcessId, className, title, {}};
    EnumWindows(CollectOfProcess, LPARAM(&f));
    return f.windows;
}

HWND ProgramProcess::Window(const char* className, const char* title, int ms) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < DWORD(ms); Sleep(50)) {
        std::vector<HWND> w = Windows(className, title);
        if (!w.empty()) return w[0];
        // An ended program will open no more windows, so the rest of the time is not waited out.
        if (Ended()) return nullptr;
    }
    return nullptr;
}

bool ProgramProcess::Ended() { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }

int ProgramProcess::Exit(int ms) {
    // -1 means the program was still running when the time ran out.
    if (WaitForSingleObject(info.hProcess, DWORD(ms)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return int(code);
}

std::vector<std::string> ProgramProcess::ListTexts(HWND list) {
    std::vector<std::string> rows;
    enum { TextSize = 1024 };
    // One block serves all rows: the LVITEMA at offset 0, the text right behind it.
    RemoteBlock block(info.hProcess, sizeof(LVITEMA) + TextSize);
    if (!block.address) return rows;
    int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        // An address in the program's memory, not to be followed here.
        item.pszText = block.At(sizeof item);
        item.cchTextMax = TextSize;
        char text[TextSize] = "";
        // The zero byte empties the text left by the previous row, so a row that gets no answer
        // reads as "" and not as its neighbour.
        if (!block.Write(0, &item, sizeof item) || !block.Write(sizeof item, text, 1)) break;
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(block.address));
        if (!block.Read(sizeof item, text, TextSize)) break;
        text[TextSize - 1] = 0;
        rows.push_back(text);
    }
    return rows;
}

std::string ProgramProcess::StatusText(HWND status, int part) {
    enum { TextSize = 1024 };
    RemoteBlock block(info.hProcess, TextSize);
    if (!block.address) return std::string();
    int n = LOWORD(SendMessageA(status, SB_GETTEXTLENGTHA, WPARAM(part), 0));
    // SB_GETTEXTA takes no buffer size, so the length is checked first: 1023 characters and the
    // terminator just fit, 1024 would overrun the block.
    if (n >= TextSize) return std::string();
    char text[TextSize] = "";
    block.Write(0, text, 1);
    SendMessageA(status, SB_GETTEXTA, WPARAM(part), LPARAM(block.address));
    if (!block.Read(0, text, TextSize)) return std::string();
    text[TextSize - 1] = 0;
    return text;
}

HWND ChildById(HWND parent, int id) { return GetDlgItem(parent, id); }

bool WaitWindowGone(HWND window, int ms) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < DWORD(ms); Sleep(50))
        if (!IsWindow(window)) return true;
    return false;
}
