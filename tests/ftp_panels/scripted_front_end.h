// An FTP window for tests of the core: the window's thread is a lock that
// every panel change and notice takes, questions are answered from a script
// and everything shown is recorded.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_core.h"
#include "tests/ftp_panels/recording_panel_view.h"

// One lock for all test windows, as all windows share one thread.
std::recursive_mutex& WindowThreadLock();

class ScriptedFrontEnd;
// A window opened by another for a background copy.
struct BackgroundWindow {
    std::unique_ptr<ScriptedFrontEnd> fe;
    std::unique_ptr<FtpCore> core;
    ~BackgroundWindow();
};

class ScriptedFrontEnd : public FtpFrontEnd {
public:
    // Answers, used in order; when a script runs out: Ask gives the first
    // button of its kind's cautious answer, AskOverwrite cancels.
    std::deque<int> answers;
    std::deque<std::pair<int, std::string>> overwriteAnswers;  // answer, new name for a rename
    std::deque<std::pair<std::string, std::string>> passwords;  // login, password; empty deque = Cancel
    std::string saveAs;  // the single-file download's answer; empty = Cancel
    std::string folder;  // the folder browser's answer; empty = Cancel
    bool refuseWindows = false;  // OpenBackgroundWindow fails
    std::vector<std::unique_ptr<BackgroundWindow>> backgrounds;

    // Recorded.
    std::vector<std::string> asked;  // texts of message boxes
    std::vector<std::string> overwriteAsked;  // "existing|incoming" names
    int passwordAsked = 0;
    std::vector<std::string> statusTexts, postedStatus;
    std::string summary;
    int64_t lastProgress = 0, progressPosts = 0;  // the largest done count posted, and how often
    int64_t shownDone = -1, shownTotal = -1;     // the last SetProgress
    std::vector<std::string> notices;  // "add server dir name"
    bool closePosted = false;
    std::string localShown, remoteShown;
    // Called inside RunOnWindowThread before fn, with the lock held.
    std::function<void()> onHandOver;

    FtpCore* core = nullptr;
    RecordingPanelView remoteView, localView;

    void Attach(FtpCore* c);
    // Waits until both slots are idle (at most seconds); false on time-out.
    bool WaitIdle(int seconds = 60);

    void RunOnWindowThread(const std::function<void()>& fn) override;
    void SetStatusText(const char* text) override;
    void PostStatusCopy(const std::string& text) override;
    void SetSummary(int files, int64_t bytes, const char* prefix) override;
    void SetProgress(int64_t done, int64_t total) override;
    void PostStatus(const char* text) override;
    void PostProgress() override;
    void PostUpdate() override {}
    // Recorded among the status texts as "<wait>" and "</wait>".
    void SetWaitCursor(bool on) override;
    int Ask(const char* text, unsigned style) override;
    bool AskPassword(SString* login, SString* password) override;
    int AskOverwrite(Entry* existing, const Entry& incoming) override;
    bool AskSaveAs(const char* name, const char* folder, SString* chosen) override;
    void SendNotify(const Notify& notice) override;
    void JobsEnded() override;
    void PostClose() override;
    bool AskFolder(const char* title, SString* chosen) override;
    bool OpenBackgroundWindow(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                              const char* localDirectory, int mode) override;
    void ShowLocalDirectory(const char* text) override { localShown = text; }
    void ShowRemoteDirectory(const char* text) override { remoteShown = text; }

private:
    std::mutex recordLock;
    std::condition_variable idle;
};
