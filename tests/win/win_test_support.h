// Shared pieces of the window framework's GUI tests.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "lib/win/window_object.h"
#include "tests/support/test_window_win32.h"

// A window object that notes the messages it receives.
class RecordingWindow : public WindowObject {
public:
    std::vector<UINT> seen;
    std::vector<WPARAM> keys;  // wParam of each WM_KEYDOWN
    bool Saw(UINT message) const;
    HWND CreateTopLevel(const char* title = "Test", DWORD style = WS_OVERLAPPEDWINDOW);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// What WinMain handed to ApplicationMain in this test program.
struct EntryRecord {
    int count;
    std::vector<std::string> pieces;
    int measuredFontHeight;  // DefaultFont's text height when the main was called
};
extern EntryRecord FirstEntry;
