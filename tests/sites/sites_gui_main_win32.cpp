// The sites GUI tests start like the program: WinMain measures the GDI
// objects and calls ApplicationMain, which runs the tests.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include "lib/base/fatal.h"
#include "lib/win/win_main.h"

namespace {

// The program's fatal report ends the process with status 0, which would
// pass for success: a test that reaches it fails loudly instead.
void FailOnFatal(const char* message) {
    fprintf(stderr, "Fatal report: %s\n", message);
    fflush(stderr);
    ExitProcess(3);
}

}  // namespace

int ApplicationMain(int count, char** pieces) {
    SetFatalHook(FailOnFatal);
    int argc = count;
    testing::InitGoogleTest(&argc, pieces);
    return RUN_ALL_TESTS();
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
