// Helpers of the Telnet window tests: the test account's site, the screen as
// text, typing, and a thread that answers the dialogs and message boxes a
// command opens (they run modal on the test's own thread).
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "app/telnet/telnet_window_win32.h"

// The port of the real telnetd and the test account (from with_telnet_user.sh).
int TelnetPort();
const char* TestUser();
const char* TestPassword();
// A site for the test account at host on the telnetd's port.
Site AccountSite(const char* host, int emulation = 1);

std::string Row(Terminal& t, int row);
bool ScreenHas(Terminal& t, const std::string& text);
// The whole screen, one row a line (for failure messages).
std::string ScreenText(Terminal& t);
// A screen row that is exactly the text (trailing spaces aside).
bool ScreenHasRow(Terminal& t, const std::string& text);
// The shell's prompt at the cursor.
bool PromptShown(Terminal& t);
// Characters as the keyboard gives them to the terminal's window.
void Type(Telnet& session, const std::string& keys);

std::string ReadWholeFile(const std::string& path);
std::string MessageBoxText(HWND box);
// Presses a button of a dialog as a click would.
void Press(HWND dialog, int id);

// Answers dialogs on its own thread, one step after the other: each waits
// (up to 15 s) for a dialog of this process with the title, then acts on it.
class DialogDriver {
public:
    ~DialogDriver() { Finish(); }
    // again: the step may act on the dialog of an earlier step (a dialog
    // that stays open under a message box).
    DialogDriver& Then(const char* title, std::function<void(HWND)> action, bool again = false);
    void Start();
    // Waits for the steps; true when every one found its dialog.
    bool Finish();
    std::vector<std::string> seen;

private:
    struct Step {
        std::string title;
        std::function<void(HWND)> action;
        bool again;
    };
    std::vector<Step> steps;
    std::thread thread;
    bool allFound = true;
};

// Fills the file name of a file dialog and presses its OK button.
void AnswerFileDialog(HWND dialog, const std::string& path);

// What a screenshot written by SaveScreenshot holds (its PNG is stored
// uncompressed): its size and how many pixels of each colour.
struct ScreenshotFacts {
    int width = 0, height = 0;
    int colours = 0;  // distinct colours
    // Pixels of the colour (0xRRGGBB).
    int Count(unsigned rgb) const;
    std::vector<std::pair<unsigned, int>> histogram;
};
bool ReadScreenshot(const char* name, ScreenshotFacts& facts);
