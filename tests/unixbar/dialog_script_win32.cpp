#include "dialog_script_win32.h"

static DialogScript* active;

DialogScript::DialogScript(std::vector<Step> steps) : steps(std::move(steps)), next(0), last(nullptr), busy(0) {
    active = this;
    timer = SetTimer(nullptr, 0, 20, &Tick);
}

DialogScript::~DialogScript() {
    KillTimer(nullptr, timer);
    active = nullptr;
}

static BOOL CALLBACK Collect(HWND window, LPARAM found) {
    char name[16];
    if (GetClassNameA(window, name, sizeof name) && lstrcmpA(name, "#32770") == 0 && IsWindowVisible(window) &&
        IsWindowEnabled(window))
        *(HWND*)found = window;
    return TRUE;
}

void CALLBACK DialogScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (active && !active->busy) active->Run();
}

void DialogScript::Run() {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &Collect, (LPARAM)&dialog);
    if (!dialog || dialog == last) return;
    last = dialog;
    busy = 1;
    if (next < steps.size()) {
        steps[next++](dialog);
    } else {
        unexpected.push_back(Caption(dialog));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    busy = 0;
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
