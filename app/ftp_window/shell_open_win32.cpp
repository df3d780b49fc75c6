/*
 * Opens and views local files through Windows, asking first when a file's type runs code and it
 * came from a server. Downloads leave two traces, an entry in a map that lasts for this run and a
 * Zone.Identifier stream on the file, and a later open from the local side looks for them in that
 * order. Questions and failures go through the ShellPrompts the caller supplies, so the opening
 * code shows no box itself. Viewing tries one program and falls back to a second.
 */
#include "app/ftp_window/shell_open_win32.h"
#include "lib/win/wide_text.h"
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

// The detail comes from the calling thread's last error at the time of this call, so it must come
// before other system calls that could change it. Error 0, or a code the system has no text for,
// leaves the text as given.
SString PromptText(const char* text, bool withDetail) {
    SString m(text);
    DWORD error = GetLastError();
    if (withDetail && error) {
        wchar_t detail[512] = L"";
        if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, detail, 512,
                           nullptr)) {
            m += "\n\n";
            m += Utf8(detail).c_str();
        }
    }
    return m;
}

namespace {

void Tell(HWND owner, const char* text, bool withDetail, void*) {
    MessageBoxUtf8(owner, PromptText(text, withDetail), "Zavirev", MB_OK | MB_ICONWARNING);
}

bool Ask(HWND owner, const char* question, void*) {
    // No is the default button, so pressing Enter at once refuses.
    return MessageBoxUtf8(owner, question, "Zavirev", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The flag belongs to the volume, so the path is first reduced to its mount point. A failed query
// counts as no streams, and the caller then writes no mark.
bool HasNamedStreams(const char* path) {
    wchar_t root[MAX_PATH];
    if (!GetVolumePathNameW(WideArg(path), root, MAX_PATH)) return false;
    DWORD flags = 0;
    if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
    return (flags & FILE_NAMED_STREAMS) != 0;
}

}  // namespace

ShellPrompts MessageBoxPrompts() { return ShellPrompts{Tell, Ask, nullptr}; }

bool MarkInternetZone(const char* path, const char* url) {
    if (!HasNamedStreams(path)) return false;
    SString stream(path);
    stream += ":Zone.Identifier";
    // The stream is opened as a file named path plus suffix; creating it anew replaces an older
    // mark instead of leaving its tail behind.
    zfile::Handle h = zfile::Open(stream.Text(), zfile::kCreateAlways);
    if (h == zfile::kNoHandle) return false;
    SString text("[ZoneTransfer]\r\nZoneId=3\r\n");
    if (*url) {
        text += "HostUrl=";
        text += url;
        text += "\r\n";
    }
    bool ok = zfile::Write(h, text.Text(), size_t(text.Length()));
    // Close stands first so that the handle is released even when the write failed.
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
// Both MarkDownload and CameFromInternet reach this map, and each holds downloadsLock while it
// does.
std::map<std::string, std::string> downloads;

std::string PathKey(const char* path) {
    std::string k(path);
    // Lower case makes C:\Temp\A.EXE and c:\temp\a.exe one key. The cast is needed because tolower
    // is undefined for negative char values.
    for (char& c : k) c = char(tolower((unsigned char)c));
    return k;
}

}  // namespace

void MarkDownload(const char* path, const char* server, const char* url) {
    if (!FileTypeRunsCode(BaseName(path))) return;
    MarkInternetZone(path, url);
    std::lock_guard<std::mutex> lock(downloadsLock);
    // Recorded whether or not the mark could be written. A second download to the same path
    // replaces the server's name.
    downloads[PathKey(path)] = server;
}

bool CameFromInternet(const char* path, SString* source) {
    {
        // The inner block ends the lock before the file is read below.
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
    // One byte is held back for the terminator that the string searches below rely on.
    int64_t n = zfile::Read(h, text, sizeof text - 1);
    zfile::Close(h);
    if (n <= 0) return false;
    text[n] = 0;
    // Zones 3 (Internet) and 4 (restricted) are the ones Windows asks about.
    const char* zone = strstr(text, "ZoneId=");
    // The number starts 7 characters in, after "ZoneId=": "ZoneId=3" gives 3 and counts,
    // "ZoneId=2" does not.
    if (!zone || atoi(zone + 7) < 3) return false;
    const char* host = strstr(text, "HostUrl=");
    // The URL runs from after "HostUrl=" to the end of its line, or to the end of what was read.
    std::string from = host ? std::string(host + 8, strcspn(host + 8, "\r\n")) : std::string("the Internet");
    *source = from.c_str();
    return true;
}

int OpenWithShell(HWND window, const char* path, const char* directory, const char* server, const char* url,
                  const ShellPrompts& p) {
    const char* name = BaseName(path);
    if (*server) {
        if (FileTypeRunsCode(name) && !p.ask(window, RunsCodeQuestion(name, server), p.user)) return 0;
        // The mark has to be on the file before ShellExecuteW runs, or Windows would have nothing
        // to check. A volume without streams does not stop the open.
        MarkInternetZone(path, url);
    } else if (FileTypeRunsCode(name)) {
        // Downloaded earlier and opened from the local panel now.
        SString from;
        if (CameFromInternet(path, &from) && !p.ask(window, RunsCodeQuestion(name, from), p.user)) return 0;
    }
    HINSTANCE r = ShellExecuteW(window, L"open", WideArg(path), nullptr, WideArg(directory), SW_SHOWNORMAL);
    // ShellExecuteW returns a value above 32 for success; its HINSTANCE is only a number in
    // disguise.
    if (INT_PTR(r) <= 32) {
        p.tell(window, kMsgCantStartApp, true, p.user);
        return 0;
    }
    return 1;
}

namespace {

// WinExec's work for a UTF-8 command line (WinExec takes the ANSI code page
// only): the process started, and WinExec's answers, above 31 for a start,
// 2 or 3 for a program that is not there.
unsigned RunCommandLine(const char* command, int show) {
    // CreateProcessW may write into the command line, so it gets a buffer of our own, not a
    // constant string.
    std::wstring line = Utf16(command);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = WORD(show);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? unsigned(e) : e == ERROR_BAD_EXE_FORMAT ? 11 : 0;
    }
    // Closing the handles only gives up our hold on them; the program keeps running.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 33;
}

}  // namespace

int ViewFile(HWND window, const char* path, const ShellPrompts& p) {
    wchar_t wideSystem[MAX_PATH] = L"";
    GetSystemDirectoryW(wideSystem, MAX_PATH);
    std::string system = Utf8(wideSystem);
    ViewOutcome o = ViewResult(RunCommandLine(QuickViewCommand(system.c_str(), path), SW_SHOWNORMAL));
    // Only a missing first viewer leads to Notepad. One that exists but fails to start is reported
    // as a failure below.
    if (o == VIEW_MISSING) o = ViewResult(RunCommandLine(NotepadCommand(system.c_str(), path), SW_SHOWNORMAL));
    if (o == VIEW_MISSING) p.tell(window, kMsgNoQuickViewer, false, p.user);
    else if (o == VIEW_FAILED) p.tell(window, kMsgCantRunViewer, true, p.user);
    return o == VIEW_STARTED;
}
