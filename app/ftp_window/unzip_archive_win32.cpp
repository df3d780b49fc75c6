/*
 * Unpacks one archive by loading a DLL, filling a byte record with 32-bit addresses and calling
 * its "dunzip" entry. Paths are converted before the DLL is loaded, and each failure is told
 * through the message callback and returns 0. While the entry runs, progress comes back through
 * MajorStatus, which passes it to the window.
 */
#include "app/ftp_window/unzip_archive_win32.h"
#include "lib/win/wide_text.h"
#include <stdio.h>
#include "app/ftp_window/unzip_command.h"
#include "lib/base/sstring.h"

extern "C" int32_t __stdcall MajorStatus(const char* text, int32_t value, void* user) {
    // SendMessageW returns only once the window has handled the message, so text need not outlive
    // this callback.
    SendMessageW(static_cast<HWND>(user), WM_FTP_UNZIP, WPARAM(value), LPARAM(text));
    return 0;
}

extern "C" int32_t __stdcall MinorStatus(const char*, int32_t, void*) { return 0; }

void ShowUnzipWarning(HWND owner, const char* text) {
    MessageBoxUtf8(owner, text, "Zavirev", MB_OK | MB_ICONWARNING);
}

namespace {
typedef int32_t(__stdcall* DunzipCall)(unsigned char* record);
// The record's fields are 32 bits wide, so this relies on addresses that fit in them.
uint32_t Address(const void* p) { return uint32_t(uintptr_t(p)); }
}  // namespace

namespace {

// The unpacking DLL's record takes paths in the system's code page. A path
// with a character outside it goes in its short form, which is ASCII where
// the volume keeps short names; false when neither form survives.
bool AnsiPathOf(const char* path, std::string* out) {
    if (Utf8ToCodePage(path, out)) return true;
    std::wstring wide = Utf16(path);
    wchar_t shortForm[MAX_PATH * 2];
    DWORD n = GetShortPathNameW(wide.c_str(), shortForm, MAX_PATH * 2);
    // 0 means failure, and a value at or above the buffer size is the length needed, not a result.
    // The short form can be had only for a path that exists.
    return n > 0 && n < MAX_PATH * 2 && Utf8ToCodePage(Utf8(shortForm, n).c_str(), out);
}

}  // namespace

int UnzipArchiveWith(HWND window, const char* library, const char* archive, const char* destination,
                     UnzipMessageFn message) {
    // These strings must live until entry returns, because the record holds their bare addresses.
    std::string ansiArchive, ansiDestination;
    if (!AnsiPathOf(archive, &ansiArchive) || !AnsiPathOf(destination, &ansiDestination)) {
        SString m;
        m.AppendFormat("Can't unzip file \"%s\":\n  its path has characters the system's code page lacks", archive);
        message(window, m);
        return 0;
    }
    HMODULE dll = LoadLibraryW(WideArg(library));
    if (!dll) {
        SString m;
        m.AppendFormat("Can't load library %s", library);
        message(window, m);
        return 0;
    }
    DunzipCall entry = reinterpret_cast<DunzipCall>(reinterpret_cast<void*>(GetProcAddress(dll, "dunzip")));
    if (!entry) {
        SString m;
        m.AppendFormat("Can't find \"dunzip\" function in %s", library);
        message(window, m);
        FreeLibrary(dll);
        return 0;
    }
    static const char kAll[] = "*.*";
    unsigned char record[kUnzipRecordSize];
    FillUnzipRecord(record, Address(ansiArchive.c_str()), Address(kAll), Address(ansiDestination.c_str()),
                    Address(reinterpret_cast<void*>(&MinorStatus)), Address(window),
                    Address(reinterpret_cast<void*>(&MajorStatus)), Address(window));
    int32_t result = entry(record);
    // The result is a plain number and the failure text is our own, so the DLL can go before the
    // message is shown.
    FreeLibrary(dll);
    if (result == 0) return 1;
    message(window, UnzipFailureMessage(archive, result));
    return 0;
}
