// The sites GUI tests start like the program: WinMain measures the GDI
// objects and calls ApplicationMain, which runs the tests.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include "lib/base/fatal.h"
#include "lib/settings/settings.h"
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
    // The sessions these tests open (here and in the program they start)
    // close without the question a user gets before a live session closes.
    int ask = GetIntOption("Options", "Ask Before Closing", 1);
    SetIntOption("Options", "Ask Before Closing", 0);
    int result = RUN_ALL_TESTS();
    SetIntOption("Options", "Ask Before Closing", ask);
    return result;
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
