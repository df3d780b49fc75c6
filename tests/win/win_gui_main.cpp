// The GUI test program starts the way the program does: its C entry hands
// over to the framework's WinMain, which calls ApplicationMain, which runs
// the tests.
#include <gtest/gtest.h>
#include "lib/win/font_object.h"
#include "lib/win/win_framework.h"
#include "lib/win/win_main.h"
#include "tests/win/win_test_support.h"

EntryRecord FirstEntry = {-1, {}, 0};

// Set by a test that runs the entry again to see what it does.
int (*NestedEntry)(int count, char** pieces);

int ApplicationMain(int count, char** pieces) {
    if (NestedEntry) return NestedEntry(count, pieces);
    FirstEntry.count = count;
    for (int i = 0; i < count; i++) FirstEntry.pieces.push_back(pieces[i]);
    FirstEntry.measuredFontHeight = DefaultFont.Metrics().tmHeight;
    int argc = count;
    testing::InitGoogleTest(&argc, pieces);
    return RUN_ALL_TESTS();
}

int main() {
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
