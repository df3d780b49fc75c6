// The Telnet window tests start like the program: WinMain measures the GDI
// objects and calls ApplicationMain, which starts the socket library and the
// application timer and runs the tests.
#include <gtest/gtest.h>
#include <windows.h>
#include "app/telnet/telnet_window_win32.h"
#include "lib/net/winsocket.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_main.h"

int ApplicationMain(int count, char** pieces) {
    int argc = count;
    testing::InitGoogleTest(&argc, pieces);
    Winsock.Start();
    SetTimer(nullptr, 0, 500, TimerProc);
    // Windows here and the program the tests start close without the
    // question; the test of the question turns it on for itself.
    int ask = AskBeforeCloseOption().value;
    AskBeforeCloseOption().value = 0;
    AskBeforeCloseOption().Save();
    int result = RUN_ALL_TESTS();
    AskBeforeCloseOption().value = ask;
    AskBeforeCloseOption().Save();
    Winsock.Cleanup();
    return result;
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
