// Answers the modal dialogs and message boxes a test opens: each step runs
// on the next dialog that comes up (the topmost enabled one of this thread),
// from a thread timer, so it runs inside the dialog's own modal loop. A
// dialog that comes up with no step left is cancelled and noted, so a test
// fails instead of hanging.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

class DialogScript {
public:
    using Step = std::function<void(HWND dialog)>;
    explicit DialogScript(std::vector<Step> steps);
    ~DialogScript();

    int StepsLeft() const { return int(steps.size() - next); }
    // Captions of dialogs that came up with no step left.
    std::vector<std::string> unexpected;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Run();

    std::vector<Step> steps;
    size_t next;
    HWND last;  // the dialog the last step ran on
    UINT_PTR timer;
};

// Helpers for steps.
std::string ItemText(HWND dialog, int id);
std::string Caption(HWND window);
// Ends the dialog with the button as if it was pressed (posted: the step returns first).
void Press(HWND dialog, int id);
// Clicks a check box or radio button the way the mouse does.
void Click(HWND dialog, int id);
// Paints the window and all its controls now and gives the display a moment
// to show them, before a picture is taken.
void PaintNow(HWND window);
// Moves the real mouse through the screen points, pressing or releasing the
// left button where asked (MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP or 0),
// from a second thread while this one goes on handling its messages.
struct MouseStep {
    int x, y;
    DWORD buttons;
};
void PlayMouse(const std::vector<MouseStep>& steps);
// The text of a message box.
std::string MessageText(HWND box);
