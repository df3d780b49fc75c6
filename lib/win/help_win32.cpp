/*
 * Finds the help folder, checks that the page exists and passes its URL to a replaceable launcher.
 * The check comes first so that a missing page gets its own warning rather than a browser error.
 */
#include "lib/win/help_win32.h"
#include <shellapi.h>
#include <string.h>
#include "lib/win/help_pages.h"
#include "lib/win/window_object.h"

namespace {

bool OpenInBrowser(HWND owner, const char* url) {
    // ShellExecute reports success with a value above 32.
    return INT_PTR(ShellExecuteA(owner, "open", url, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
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
    char buffer[MAX_PATH + 1];
    DWORD n = GetEnvironmentVariableA("ZV_HELP_DIR", buffer, sizeof buffer);
    // When the value does not fit, the call returns the size needed instead of the length, so an
    // overlong setting is ignored like an unset one.
    if (n > 0 && n < sizeof buffer) return SString(buffer);
    n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A length of MAX_PATH means the path was cut off; the relative folder is used instead.
    if (n == 0 || n >= MAX_PATH) return SString("help");
    buffer[n] = 0;
    char* slash = strrchr(buffer, '\\');
    if (slash) slash[1] = 0;
    SString folder(buffer);
    folder += "help";
    return folder;
}

bool ShowHelp(HWND owner, int context) {
    SString folder = HelpFolder();
    SString page = folder + "\\" + HelpPage(context);
    if (GetFileAttributesA(page) == INVALID_FILE_ATTRIBUTES) {
        Window(owner).Message(MB_OK | MB_ICONWARNING, "The help page %s is missing.", page.Text());
        return false;
    }
    if (!launcher(owner, HelpPageUrl(folder, context))) {
        Window(owner).Message(MB_OK | MB_ICONWARNING, "No browser could open the help page %s.", page.Text());
        return false;
    }
    return true;
}
