#include "lib/win/help_win32.h"
#include <shellapi.h>
#include "lib/win/window_object.h"

bool ShowHelp(HWND owner, int context) {
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    if (n == 0 || n >= sizeof program) return false;
    char* slash = strrchr(program, '\\');
    if (slash) slash[1] = 0;
    SString path = HelpPagePath(program, context);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        Window(owner).Message(MB_OK | MB_ICONWARNING, "Can't open help file %s", path.Text());
        return false;
    }
    HINSTANCE done = ShellExecuteA(owner, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    return INT_PTR(done) > 32;
}
