#include "app/ftp_window/shell_open_win32.h"
#include <shellapi.h>
#include <string.h>
#include "app/ftp_window/file_ops.h"
#include "lib/base/file_system.h"
#include "lib/base/sstring.h"

SString PromptText(const char* text, bool withDetail) {
    SString m(text);
    DWORD error = GetLastError();
    if (withDetail && error) {
        char detail[512] = "";
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, detail,
                           sizeof detail, nullptr)) {
            m += "\n\n";
            m += detail;
        }
    }
    return m;
}

namespace {

void Tell(HWND owner, const char* text, bool withDetail, void*) {
    MessageBoxA(owner, PromptText(text, withDetail), "Zavirev", MB_OK | MB_ICONWARNING);
}

bool Ask(HWND owner, const char* question, void*) {
    return MessageBoxA(owner, question, "Zavirev", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool HasNamedStreams(const char* path) {
    char root[MAX_PATH];
    if (!GetVolumePathNameA(path, root, MAX_PATH)) return false;
    DWORD flags = 0;
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
    return (flags & FILE_NAMED_STREAMS) != 0;
}

}  // namespace

ShellPrompts MessageBoxPrompts() { return ShellPrompts{Tell, Ask, nullptr}; }

bool MarkInternetZone(const char* path, const char* url) {
    if (!HasNamedStreams(path)) return false;
    SString stream(path);
    stream += ":Zone.Identifier";
    zfile::Handle h = zfile::Open(stream.Text(), zfile::kCreateAlways);
    if (h == zfile::kNoHandle) return false;
    SString text("[ZoneTransfer]\r\nZoneId=3\r\n");
    if (*url) {
        text += "HostUrl=";
        text += url;
        text += "\r\n";
    }
    bool ok = zfile::Write(h, text.Text(), size_t(text.Length()));
    return zfile::Close(h) && ok;
}

int OpenWithShell(HWND window, const char* path, const char* directory, const char* server, const char* url,
                  const ShellPrompts& p) {
    if (*server) {
        const char* name = strrchr(path, '\\');
        name = name ? name + 1 : path;
        if (FileTypeRunsCode(name) && !p.ask(window, RunsCodeQuestion(name, server), p.user)) return 0;
        MarkInternetZone(path, url);
    }
    HINSTANCE r = ShellExecuteA(window, "open", path, nullptr, directory, SW_SHOWNORMAL);
    if (INT_PTR(r) <= 32) {
        p.tell(window, kMsgCantStartApp, true, p.user);
        return 0;
    }
    return 1;
}

int ViewFile(HWND window, const char* path, const ShellPrompts& p) {
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    ViewOutcome o = ViewResult(WinExec(QuickViewCommand(system, path), SW_SHOWNORMAL));
    if (o == VIEW_MISSING) o = ViewResult(WinExec(NotepadCommand(system, path), SW_SHOWNORMAL));
    if (o == VIEW_MISSING) p.tell(window, kMsgNoQuickViewer, false, p.user);
    else if (o == VIEW_FAILED) p.tell(window, kMsgCantRunViewer, true, p.user);
    return o == VIEW_STARTED;
}
