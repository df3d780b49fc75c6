// Finds a top-level window of this process by class and title. Test programs
// run side by side in one Wine server, where FindWindow also sees the windows
// of the others.
#pragma once
#ifdef _WIN32
#include <windows.h>

HWND FindOwnWindow(const char* className, const char* title);
#endif
