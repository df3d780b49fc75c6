// zavirev.exe started by a test as a user starts it, as its own process
// under Wine, and watched from outside: its windows by class and title, the
// texts of its list views and status lines, its exit code.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// $ZV_BINARY_DIR/program/zavirev.exe as a Windows path.
std::string ZavirevPath();

class ProgramProcess {
public:
    // The program with the arguments (the text after its quoted path, UTF-8;
    // the process gets its command line in UTF-16).
    explicit ProgramProcess(const std::string& arguments);
    // Ends a program still running (exit code 1).
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Its visible top-level windows of the class (and title when given).
    std::vector<HWND> Windows(const char* className, const char* title = nullptr);
    // The first such window, waited for up to ms; null when none came or the
    // program ended.
    HWND Window(const char* className, const char* title = nullptr, int ms = 20000);
    bool Ended();
    // The exit code once the program ended, -1 when it still runs after ms.
    int Exit(int ms = 10000);

    // Texts read out of the program's controls through memory of its own
    // (a pointer of this process means nothing there): a list view's first
    // column, row by row, and one part of a status line.
    std::vector<std::string> ListTexts(HWND listView);
    std::string StatusText(HWND statusBar, int part);

    bool started = false;
    PROCESS_INFORMATION info = {};
};

// The child window with the id, null when there is none.
HWND ChildById(HWND parent, int id);
// Waits until the window is gone; false after ms.
bool WaitWindowGone(HWND window, int ms = 10000);
