// Helpers of the sites GUI tests: a second thread that plays the user while
// the test thread sits in a modal loop, message boxes read and answered,
// and dropped files.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Pumps the test thread's messages for a while.
void PumpFor(int milliseconds);
// Waits (from a helper thread) for a visible top-level window of this
// process with the class and title; null after the time-out.
HWND WaitForWindow(const char* className, const char* title, int milliseconds = 5000);
// Waits until the window is gone; false after the time-out.
bool WaitGone(HWND window, int milliseconds = 5000);

// Runs script on a helper thread while action runs on this one (action
// usually enters a modal loop that the script ends); waits for both.
void WithUser(const std::function<void()>& action, const std::function<void()>& script);

// Answers the message boxes titled "Zavirev" of this process with the
// listed buttons in turn (then IDOK), noting each text and whether it
// offered Cancel.
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<int> answers = {});
    ~BoxAnswers();
    std::vector<std::string> Texts();
    std::vector<bool> OfferedCancel();

private:
    void Run();
    std::vector<int> answers;
    size_t next = 0;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::string> texts;
    std::vector<bool> cancels;
    std::thread thread;
};

// A drop handle naming the files, as the shell hands one over.
HDROP MakeDrop(const std::vector<std::string>& files);
// A Unix path of the test's environment as Wine sees it ("Z:\...").
std::string WinePath(const std::string& unixPath);
