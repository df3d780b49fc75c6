/*
 * Lets a test thread keep its windows running while helper threads act as the user. The helpers
 * poll for windows, read them and post commands. WaitForWindow and WaitGone only sleep between
 * looks, so another thread must handle the messages of the windows they watch. BoxAnswers shares
 * its lists with the test thread under one lock and ends its own thread through a stop flag.
 */
#include "tests/sites/sites_gui_support_win32.h"
#include <shlobj.h>
#include <string.h>
#include "lib/win/message_loop.h"
#include "tests/support/own_window_win32.h"

void PumpFor(int milliseconds) {
    // The signed difference survives the tick count's wrap: with end at 5 and the count at
    // 0xFFFFFFFB it is 10, so the loop goes on.
    DWORD end = GetTickCount() + DWORD(milliseconds);
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (int(end - GetTickCount()) > 0);
}

HWND WaitForWindow(const char* className, const char* title, int milliseconds) {
    DWORD end = GetTickCount() + DWORD(milliseconds);
    do {
        HWND w = FindOwnWindow(className, title);
        if (w && IsWindowVisible(w)) {
            Sleep(100);  // let it finish painting
            return w;
        }
        Sleep(20);
    } while (int(end - GetTickCount()) > 0);
    return nullptr;
}

bool WaitGone(HWND window, int milliseconds) {
    DWORD end = GetTickCount() + DWORD(milliseconds);
    while (IsWindow(window)) {
        if (int(end - GetTickCount()) <= 0) return false;
        Sleep(20);
    }
    return true;
}

void WithUser(const std::function<void()>& action, const std::function<void()>& script) {
    std::atomic<bool> done{false};
    std::thread user([&] {
        script();
        done = true;
    });
    action();
    // The script may still be looking at what the action left behind.
    while (!done) PumpFor(20);
    // The script has returned by now; joining without the pumping above could deadlock on a
    // message it sent to a window of this thread.
    user.join();
}

// The thread is declared last in the class, so the lists, flag and lock exist before Run uses
// them.
BoxAnswers::BoxAnswers(std::vector<int> a) : answers(std::move(a)), thread([this] { Run(); }) {}

BoxAnswers::~BoxAnswers() {
    stop = true;
    thread.join();
}

std::vector<std::string> BoxAnswers::Texts() {
    std::lock_guard<std::mutex> hold(lock);
    return texts;
}

std::vector<bool> BoxAnswers::OfferedCancel() {
    std::lock_guard<std::mutex> hold(lock);
    return cancels;
}

namespace {

struct BoxContent {
    std::string text;
    bool cancel = false;
};

BOOL CALLBACK ReadBoxChild(HWND w, LPARAM l) {
    BoxContent* box = reinterpret_cast<BoxContent*>(l);
    char cls[32], text[1024];
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, text, sizeof text);
    // An icon is a Static too, so it is skipped; of several texts the last one stays.
    if (lstrcmpiA(cls, "Static") == 0 && text[0] && (GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        box->text = text;
    if (lstrcmpiA(cls, "Button") == 0 && GetDlgCtrlID(w) == IDCANCEL) box->cancel = true;
    return TRUE;
}

}  // namespace

void BoxAnswers::Run() {
    while (!stop) {
        HWND box = FindOwnWindow("#32770", "Zavirev");
        if (box && IsWindowVisible(box)) {
            BoxContent found;
            EnumChildWindows(box, ReadBoxChild, reinterpret_cast<LPARAM>(&found));
            int answer;
            {
                std::lock_guard<std::mutex> hold(lock);
                texts.push_back(found.text);
                cancels.push_back(found.cancel);
                answer = next < answers.size() ? answers[next++] : IDOK;
            }
            // Posted once the text is noted, so a closed box is already in the lists. The wait
            // below keeps one box from being answered twice.
            PostMessageA(box, WM_COMMAND, WPARAM(answer), 0);
            while (!stop && IsWindow(box)) Sleep(10);
        }
        Sleep(10);
    }
}

HDROP MakeDrop(const std::vector<std::string>& files) {
    // The extra byte, zeroed by GHND, ends the list: "ab" and "c" take 3 + 2 + 1 bytes after the
    // header.
    size_t size = sizeof(DROPFILES) + 1;
    for (auto& f : files) size += f.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, size);
    DROPFILES* df = static_cast<DROPFILES*>(GlobalLock(h));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = FALSE;
    char* p = reinterpret_cast<char*>(df + 1);
    for (auto& f : files) {
        memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(h);
    return static_cast<HDROP>(h);
}

std::string WinePath(const std::string& unixPath) {
    std::string out = "Z:";
    for (char c : unixPath) out += c == '/' ? '\\' : c;
    return out;
}
