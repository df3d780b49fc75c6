/*
 * Blocks on a modal error box, then ends the whole process.
 */
#include "lib/base/fatal.h"
#include <windows.h>
#include "lib/base/utf16_win32.h"

void PlatformFatal(const char* message) {
    MessageBoxW(nullptr, Utf16(message).c_str(), L"Zavirev", MB_TASKMODAL | MB_ICONERROR);
    ExitProcess(0);
}
