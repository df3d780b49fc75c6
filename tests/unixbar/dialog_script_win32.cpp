/*
 * Answers modal dialogs from a 20 ms thread timer and plays mouse input on the screen. The timer
 * callback carries no object, so Tick finds the script through the shared pointer active, and one
 * script can be in use at a time. Run looks for a visible, enabled dialog of this thread and hands
 * a new one to the next step, or cancels it when no step is left. PaintNow and PlayMouse handle
 * messages while they wait, so painting and timers go on.
 */
#include "dialog_script_win32.h"

static DialogScript* active;

DialogScript::DialogScript(std::vector<Step> steps) : steps(std::move(steps)), next(0), last(nullptr) {
    active = this;
    timer = SetTimer(nullptr, 0, 20, &Tick);
}

DialogScript::~DialogScript() {
    KillTimer(nullptr, timer);
    active = nullptr;
}

static BOOL CALLBACK Collect(HWND window, LPARAM found) {
    char name[16];
    // "#32770" is the window class of standard dialogs and message boxes. A modal dialog disables
    // its owner, so the enabled test passes over a dialog that waits for a newer one.
    if (GetClassNameA(window, name, sizeof name) && lstrcmpA(name, "#32770") == 0 && IsWindowVisible(window) &&
        IsWindowEnabled(window))
        *(HWND*)found = window;
    return TRUE;
}

// A step may open another dialog (a warning box, say): the timer runs on in
// that dialog's loop and answers it with the next step.
void CALLBACK DialogScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (active) active->Run();
}

void DialogScript::Run() {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &Collect, (LPARAM)&dialog);
    // Press only posts its message, so a tick may see the same dialog again before it closes; last
    // keeps the next step from running on it.
    if (!dialog || dialog == last) return;
    last = dialog;
    if (next < steps.size()) {
        // Counted before the call, because a step that opens another dialog lets Run be entered
        // again and take the following step.
        size_t step = next++;
        steps[step](dialog);
    } else {
        unexpected.push_back(Caption(dialog));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

std::string ItemText(HWND dialog, int id) {
    char text[4096] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string Caption(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

void Press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id)); }

void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }

std::string MessageText(HWND box) { return ItemText(box, 0xFFFF); }

void PaintNow(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Wine hands what was drawn to the X server a moment later: let it.
    DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(20);
    } while (GetTickCount() - start < 400);
}

static DWORD WINAPI PlaySteps(void* arg) {
    auto* steps = static_cast<const std::vector<MouseStep>*>(arg);
    for (const MouseStep& s : *steps) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        // Absolute mouse positions run from 0 to 65535 across the screen. Pixel 1 of 1024 gives
        // 127, which scales back to 1.98 and so stays within pixel 1.
        in.mi.dx = (s.x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
        in.mi.dy = (s.y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | s.buttons;
        SendInput(1, &in, sizeof in);
        Sleep(40);
    }
    return 0;
}

void PlayMouse(const std::vector<MouseStep>& steps) {
    HANDLE thread = CreateThread(nullptr, 0, PlaySteps, (void*)&steps, 0, nullptr);
    if (!thread) return;
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (r != WAIT_OBJECT_0 + 1) break;
    }
    CloseHandle(thread);
    Sleep(50);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
