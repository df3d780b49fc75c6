// Pieces every GUI test program needs: a framework window class and a pump
// of the thread's waiting messages.
#pragma once
#include <windows.h>

// The framework window class of that name (registered on first use; arrow
// cursor, window background).
const char* TestWindowClass(const char* name = "ZvTestWindow");

// Handles every message waiting in the thread's queue the way the message
// loop does, then returns.
void PumpMessages();
