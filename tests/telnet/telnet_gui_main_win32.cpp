// The Telnet window tests start like the program: WinMain measures the GDI
// objects and calls ApplicationMain, which starts the socket library and the
// application timer and runs the tests.
#include <gtest/gtest.h>
#include <windows.h>
#include "lib/net/winsocket.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_main.h"

int ApplicationMain(int count, char** pieces) {
    int argc = count;
    testing::InitGoogleTest(&argc, pieces);
    Winsock.Start();
    SetTimer(nullptr, 0, 500, TimerProc);
    int result = RUN_ALL_TESTS();
    Winsock.Cleanup();
    return result;
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
