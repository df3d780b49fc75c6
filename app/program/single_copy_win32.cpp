#include "app/program/single_copy_win32.h"
#include "lib/base/utf16_win32.h"
#include <string>
#include <vector>
#include "app/program/copy_handover.h"
#include "lib/settings/settings.h"

namespace {

const char WindowClass[] = "ZavirevRunningCopy";
enum { OpenHandedOver = WM_APP + 1 };

HWND listener;
void (*openArguments)(const StartupArgs&);

// The user a process runs as, compared with this process's user: a command
// line is taken only from (and handed only to) the same user, in the same
// session.
bool SameUserAndSession(DWORD processId) {
    DWORD mySession = 0, itsSession = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &mySession) || !ProcessIdToSessionId(processId, &itsSession) ||
        mySession != itsSession)
        return false;
    bool same = false;
    HANDLE mine = nullptr, its = nullptr;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (process && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &mine) &&
        OpenProcessToken(process, TOKEN_QUERY, &its)) {
        char a[256], b[256];
        DWORD na = 0, nb = 0;
        if (GetTokenInformation(mine, TokenUser, a, sizeof a, &na) && GetTokenInformation(its, TokenUser, b, sizeof b, &nb))
            same = EqualSid(reinterpret_cast<TOKEN_USER*>(a)->User.Sid, reinterpret_cast<TOKEN_USER*>(b)->User.Sid) != 0;
    }
    if (mine) CloseHandle(mine);
    if (its) CloseHandle(its);
    if (process) CloseHandle(process);
    return same;
}

LRESULT CALLBACK ListenerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The sender names its own hidden window, which must belong to the
        // same user's process in this session.
        DWORD sender = 0;
        HWND from = reinterpret_cast<HWND>(wParam);
        // Only the running copy's window takes command lines, not the one a
        // later start makes for the moment it hands its own over.
        if (w != listener || !data || data->dwData != HandoverDataId || !from || !GetWindowThreadProcessId(from, &sender) ||
            sender == GetCurrentProcessId() || !SameUserAndSession(sender))
            return FALSE;
        std::vector<std::string> pieces;
        if (!UnpackArguments(static_cast<const char*>(data->lpData), data->cbData, pieces)) return FALSE;
        // Opened after the sender's message is answered: a dialog (-i)
        // would otherwise keep the sender waiting.
        PostMessageW(w, OpenHandedOver, 0, reinterpret_cast<LPARAM>(new std::vector<std::string>(pieces)));
        return TRUE;
    }
    if (message == OpenHandedOver) {
        std::vector<std::string>* pieces = reinterpret_cast<std::vector<std::string>*>(lParam);
        std::vector<char*> pointers;
        for (std::string& p : *pieces) pointers.push_back(&p[0]);
        StartupArgs args = ReadStartupArgs(int(pointers.size()), pointers.data());
        if (openArguments && HandsOver(args, false)) openArguments(args);
        delete pieces;
        return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}

HWND MakeWindow() {
    static ATOM atom;
    if (!atom) {
        WNDCLASSW c = {};
        c.lpfnWndProc = ListenerProc;
        c.hInstance = GetModuleHandleW(nullptr);
        WideArg name(WindowClass);
        c.lpszClassName = name;
        atom = RegisterClassW(&c);
    }
    // A message-only window: never shown, never in the task list, not one of
    // the framework's windows that keep the message loop running.
    return CreateWindowExW(0, WideArg(WindowClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

bool SeparateCopies() { return GetIntOption("Options", "SeparateCopies", 0) != 0; }

bool HandToRunningCopy(int count, char** pieces) {
    std::string block = PackArguments(count, pieces);
    HWND self = MakeWindow();
    if (!self) return false;
    bool taken = false;
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, WideArg(WindowClass), nullptr); w && !taken;
         w = FindWindowExW(HWND_MESSAGE, w, WideArg(WindowClass), nullptr)) {
        DWORD owner = 0;
        if (w == self || !GetWindowThreadProcessId(w, &owner) || owner == GetCurrentProcessId() ||
            !SameUserAndSession(owner))
            continue;
        COPYDATASTRUCT data;
        data.dwData = HandoverDataId;
        data.cbData = DWORD(block.size());
        data.lpData = &block[0];
        DWORD_PTR answer = 0;
        // The running copy lets the new one bring its window to the front.
        AllowSetForegroundWindow(owner);
        if (SendMessageTimeoutW(w, WM_COPYDATA, WPARAM(self), LPARAM(&data), SMTO_ABORTIFHUNG, 5000, &answer) &&
            answer)
            taken = true;
    }
    DestroyWindow(self);
    return taken;
}

void ListenForLaterStarts(void (*open)(const StartupArgs& args)) {
    openArguments = open;
    if (!listener) listener = MakeWindow();
}

void StopListening() {
    if (listener) DestroyWindow(listener);
    listener = nullptr;
    openArguments = nullptr;
}
