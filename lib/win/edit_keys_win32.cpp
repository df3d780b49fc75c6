#include "lib/win/edit_keys_win32.h"
#include <string.h>
#include <vector>
#include "lib/win/edit_keys.h"

namespace {

bool IsOneLineEdit(HWND w) {
    wchar_t name[16] = L"";
    if (!w || !GetClassNameW(w, name, 16) || lstrcmpiW(name, L"Edit") != 0) return false;
    return !(GetWindowLongW(w, GWL_STYLE) & ES_MULTILINE);
}

bool Down(int key) { return GetKeyState(key) < 0; }

}  // namespace

bool HandleEditKeys(const MSG& m) {
    if (m.message != WM_KEYDOWN || !Down(VK_CONTROL) || Down(VK_MENU)) return false;
    if (m.wParam != 'A' && m.wParam != VK_BACK) return false;
    if (!IsOneLineEdit(m.hwnd)) return false;
    if (m.wParam == 'A') {
        if (Down(VK_SHIFT)) return false;
        SendMessageW(m.hwnd, EM_SETSEL, 0, -1);
        return true;
    }
    if (GetWindowLongW(m.hwnd, GWL_STYLE) & ES_READONLY) return true;
    DWORD start = 0, end = 0;
    SendMessageW(m.hwnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    if (start == end) {
        int length = GetWindowTextLengthW(m.hwnd);
        std::vector<wchar_t> text(size_t(length) + 1);
        GetWindowTextW(m.hwnd, text.data(), length + 1);
        std::vector<char16_t> units(text.begin(), text.end());
        start = DWORD(EditWordStart(units.data(), size_t(length), end));
        SendMessageW(m.hwnd, EM_SETSEL, start, end);
    }
    // As typing would: the parent hears EN_CHANGE, and Undo brings it back.
    SendMessageW(m.hwnd, EM_REPLACESEL, TRUE, LPARAM(L""));
    return true;
}
