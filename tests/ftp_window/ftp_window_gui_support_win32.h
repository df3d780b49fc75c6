// Helpers of the FTP window's GUI tests: pumping the one message loop,
// reading list views, answering message boxes from a second thread, and an
// FTP window opened for a test site and closed at the end.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include "app/ftp_window/ftp_window_win32.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/support/gui_helpers_win32.h"


Site MakeSite(unsigned short port, const char* remote, const std::string& local);
// A server of the matrix that is there, or null.
const FtpTestServer* Server(const char* name);
unsigned short HostilePort();

// Selects and focuses the row alone.
bool SelectOnly(HWND list, const std::string& name);
bool SelectAlso(HWND list, const std::string& name);
// Keys as the user types them: posted, then taken from the queue.
void PressKey(HWND control, WORD key);

// Another thread that waits for dialogs of the window's thread that match
// and acts on each (they run modal on that thread).
class DialogWatcher {
public:
    DialogWatcher(std::function<bool(HWND)> match, std::function<void(HWND)> act);
    ~DialogWatcher();
    std::atomic<int> seen{0};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

// An FTP window opened with OpenFtpWindow, closed when the test ends.
class OpenedWindow {
public:
    explicit OpenedWindow(const Site& site);
    ~OpenedWindow();
    bool Open() const { return window != nullptr; }
    // Both panels listed and no job running.
    bool WaitIdle(int ms = 30000);
    // Closes the window and waits until it is gone.
    bool Close();
    FTPWindow* operator->() const { return FtpWindowFromHandle(handle); }
    FTPWindow& operator*() const { return *FtpWindowFromHandle(handle); }
    HWND Handle() const { return handle; }
    HWND List(int side) const;
    // Runs a command as its button does.
    void Click(int id);
    // Presses and releases the button with the real mouse (SendInput).
    void MouseClick(int id);

private:
    HWND handle = nullptr;
    FTPWindow* window = nullptr;
};
