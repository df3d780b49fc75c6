#include "lib/win/help_win32.h"
#include "lib/win/wide_text.h"
#include <shellapi.h>
#include <string.h>
#include "lib/win/help_pages.h"
#include "lib/win/window_object.h"

namespace {

bool OpenInBrowser(HWND owner, const char* url) {
    // ShellExecute reports success with a value above 32.
    return INT_PTR(ShellExecuteW(owner, L"open", WideArg(url), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

HelpLauncher launcher = OpenInBrowser;

}  // namespace

HelpLauncher SetHelpLauncher(HelpLauncher next) {
    HelpLauncher previous = launcher;
    // Null restores the default, so the launcher can be called without a test.
    launcher = next ? next : OpenInBrowser;
    return previous;
}

SString HelpFolder() {
    wchar_t wide[MAX_PATH + 1];
    DWORD n = GetEnvironmentVariableW(L"ZV_HELP_DIR", wide, MAX_PATH + 1);
    if (n > 0 && n < MAX_PATH + 1) return SString(Utf8(wide, n).c_str());
    SString program = ModulePath();
    if (program.Length() == 0) return SString("help");
    const char* slash = strrchr(program.Text(), '\\');
    SString folder(program.Text(), slash ? int(slash - program.Text()) + 1 : 0);
    folder += "help";
    return folder;
}

bool ShowHelp(HWND owner, int context) {
    SString folder = HelpFolder();
    SString page = folder + "\\" + HelpPage(context);
    if (GetFileAttributesW(WideArg(page)) == INVALID_FILE_ATTRIBUTES) {
        Window(owner).Message(MB_OK | MB_ICONWARNING, "The help page %s is missing.", page.Text());
        return false;
    }
    if (!launcher(owner, HelpPageUrl(folder, context))) {
        Window(owner).Message(MB_OK | MB_ICONWARNING, "No browser could open the help page %s.", page.Text());
        return false;
    }
    return true;
}
