#include "app/ftp_window/shell_open_win32.h"
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>
#include <ctype.h>
#include <map>
#include <mutex>
#include <string>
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

namespace {

const char* BaseName(const char* path) {
    const char* name = strrchr(path, '\\');
    return name ? name + 1 : path;
}

// Downloads of this run that run code, by path (the volume may keep no
// mark), with the server they came from.
std::mutex downloadsLock;
std::map<std::string, std::string> downloads;

std::string PathKey(const char* path) {
    std::string k(path);
    for (char& c : k) c = char(tolower((unsigned char)c));
    return k;
}

}  // namespace

void MarkDownload(const char* path, const char* server, const char* url) {
    if (!FileTypeRunsCode(BaseName(path))) return;
    MarkInternetZone(path, url);
    std::lock_guard<std::mutex> lock(downloadsLock);
    downloads[PathKey(path)] = server;
}

bool CameFromInternet(const char* path, SString* source) {
    {
        std::lock_guard<std::mutex> lock(downloadsLock);
        auto i = downloads.find(PathKey(path));
        if (i != downloads.end()) {
            *source = i->second.c_str();
            return true;
        }
    }
    SString stream(path);
    stream += ":Zone.Identifier";
    zfile::Handle h = zfile::Open(stream.Text(), zfile::kRead);
    if (h == zfile::kNoHandle) return false;
    char text[2048];
    int64_t n = zfile::Read(h, text, sizeof text - 1);
    zfile::Close(h);
    if (n <= 0) return false;
    text[n] = 0;
    // Zones 3 (Internet) and 4 (restricted) are the ones Windows asks about.
    const char* zone = strstr(text, "ZoneId=");
    if (!zone || atoi(zone + 7) < 3) return false;
    const char* host = strstr(text, "HostUrl=");
    std::string from = host ? std::string(host + 8, strcspn(host + 8, "\r\n")) : std::string("the Internet");
    *source = from.c_str();
    return true;
}

int OpenWithShell(HWND window, const char* path, const char* directory, const char* server, const char* url,
                  const ShellPrompts& p) {
    const char* name = BaseName(path);
    if (*server) {
        if (FileTypeRunsCode(name) && !p.ask(window, RunsCodeQuestion(name, server), p.user)) return 0;
        MarkInternetZone(path, url);
    } else if (FileTypeRunsCode(name)) {
        // Downloaded earlier and opened from the local panel now.
        SString from;
        if (CameFromInternet(path, &from) && !p.ask(window, RunsCodeQuestion(name, from), p.user)) return 0;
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
