#include "app/ftp_window/unzip_archive_win32.h"
#include <stdio.h>
#include "app/ftp_window/unzip_command.h"
#include "lib/base/sstring.h"

extern "C" int32_t __stdcall MajorStatus(const char* text, int32_t value, void* user) {
    SendMessageA(static_cast<HWND>(user), WM_FTP_UNZIP, WPARAM(value), LPARAM(text));
    return 0;
}

extern "C" int32_t __stdcall MinorStatus(const char*, int32_t, void*) { return 0; }

void ShowUnzipWarning(HWND owner, const char* text) {
    MessageBoxA(owner, text, "Zavirev", MB_OK | MB_ICONWARNING);
}

namespace {
typedef int32_t(__stdcall* DunzipCall)(unsigned char* record);
uint32_t Address(const void* p) { return uint32_t(uintptr_t(p)); }
}  // namespace

int UnzipArchiveWith(HWND window, const char* library, const char* archive, const char* destination,
                     UnzipMessageFn message) {
    HMODULE dll = LoadLibraryA(library);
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
    FillUnzipRecord(record, Address(archive), Address(kAll), Address(destination),
                    Address(reinterpret_cast<void*>(&MinorStatus)), Address(window),
                    Address(reinterpret_cast<void*>(&MajorStatus)), Address(window));
    int32_t result = entry(record);
    FreeLibrary(dll);
    if (result == 0) return 1;
    message(window, UnzipFailureMessage(archive, result));
    return 0;
}
