// zavirev.exe started with a host of 5000 characters: the Telnet window
// opens with the host in its title (cut for the title bar) and says it
// cannot find the host; no fatal report ends the program.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "tests/support/program_process_win32.h"

namespace {

std::string FullTitle(HWND w) {
    std::string text(size_t(GetWindowTextLengthA(w)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(w, &text[0], int(text.size()))));
    return text;
}

// The text of a message box (its static text), or "".
std::string BoxText(HWND box) { return FullTitle(GetDlgItem(box, 0xFFFF)); }

TEST(LongTextProgram, AVeryLongHostOpensItsWindow) {
    std::string host(5000, 'h');
    ProgramProcess p(host);
    ASSERT_TRUE(p.started);
    HWND w = p.Window("TelnetWindow");
    if (!w) {
        std::vector<HWND> boxes = p.Windows("#32770");
        FAIL() << "no Telnet window; " << (boxes.empty() ? "no box" : "a box says: " + BoxText(boxes[0]));
    }
    std::string title = FullTitle(w);
    EXPECT_EQ(title, "Telnet " + host.substr(0, 1000));
    // The lookup fails; its warning is the only box.
    HWND box = nullptr;
    for (int i = 0; i < 200 && !box; i++) {
        std::vector<HWND> boxes = p.Windows("#32770");
        if (!boxes.empty()) box = boxes[0];
        else Sleep(50);
    }
    ASSERT_TRUE(box);
    EXPECT_EQ(BoxText(box), "Can't find host");
    EXPECT_FALSE(p.Ended());
}

}  // namespace
