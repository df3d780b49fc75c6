/*
 * Shows a task-modal error box, then ends the process.
 */
#include "lib/base/fatal.h"
#include <windows.h>

void PlatformFatal(const char* message) {
    MessageBoxA(nullptr, message, "Zavirev", MB_TASKMODAL | MB_ICONERROR);
    ExitProcess(0);
}
