// Unpacking one archive through Dunzip32.dll, loaded when it is needed and
// freed after each archive; its progress reaches the FTP window as
// WM_FTP_UNZIP (sent, so the status line is current before it goes on).
#pragma once
#include <windows.h>
#include <stdint.h>
#include "app/ftp_panels/ftp_jobs.h"  // WM_FTP_UNZIP

// The component's callbacks. MajorStatus sends WM_FTP_UNZIP (percent, item
// text) to the window given as user value and returns 0 (go on);
// MinorStatus does nothing.
extern "C" int32_t __stdcall MajorStatus(const char* text, int32_t value, void* user);
extern "C" int32_t __stdcall MinorStatus(const char* text, int32_t value, void* user);

// How the messages reach the user: a warning box captioned "Zavirev" owned
// by the window, unless a test replaces it.
typedef void (*UnzipMessageFn)(HWND owner, const char* text);
void ShowUnzipWarning(HWND owner, const char* text);

// 1 unpacked, 0 failed (the user was told why). library is the component's
// file name, "Dunzip32.dll" in the program.
int UnzipArchiveWith(HWND window, const char* library, const char* archive, const char* destination,
                     UnzipMessageFn message);
inline int UnzipArchive(HWND window, const char* archive, const char* destination) {
    return UnzipArchiveWith(window, "Dunzip32.dll", archive, destination, ShowUnzipWarning);
}
