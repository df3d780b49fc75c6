// The panels' GUI tests start like the program: WinMain measures the GDI
// objects and calls ApplicationMain, which runs the tests.
#include <gtest/gtest.h>
#include <windows.h>
#include "lib/win/win_main.h"

int ApplicationMain(int count, char** pieces) {
    int argc = count;
    testing::InitGoogleTest(&argc, pieces);
    return RUN_ALL_TESTS();
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
