/*
 * Plays the FTP window for a core under test: questions are answered from values the test sets
 * beforehand, and what the core shows is recorded for later checks. Attach has to come before any
 * job or WaitIdle, which use the core pointer. WindowThreadLock stands in for the window's thread,
 * while recordLock guards the records shared between the workers and the test.
 */
#include "tests/ftp_panels/scripted_front_end.h"
#include <chrono>

// One lock serves all front ends in the process. It is recursive so that code already running
// under RunOnWindowThread can take it again, for example through SendNotify.
std::recursive_mutex& WindowThreadLock() {
    static std::recursive_mutex lock;
    return lock;
}

void ScriptedFrontEnd::Attach(FtpCore* c) {
    core = c;
    c->remotePanel.SetView(&remoteView);
    c->localPanel.SetView(&localView);
}

bool ScriptedFrontEnd::WaitIdle(int seconds) {
    std::unique_lock<std::mutex> lock(recordLock);
    bool ok = idle.wait_for(lock, std::chrono::seconds(seconds), [&] { return !core->Busy(); });
    // Released before reaping, so a worker on its way out can still record here. After a timeout
    // nothing is reaped and the caller gets false.
    lock.unlock();
    if (ok) core->ReapWorkers();
    return ok;
}

// Runs fn on the calling thread before returning; only the lock keeps it apart from other window
// work. The onHandOver hook lets a test act just before fn, under the same lock.
void ScriptedFrontEnd::RunOnWindowThread(const std::function<void()>& fn) {
    std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
    if (onHandOver) onHandOver();
    fn();
}

void ScriptedFrontEnd::SetStatusText(const char* text) {
    std::lock_guard<std::mutex> lock(recordLock);
    statusTexts.push_back(text);
}

void ScriptedFrontEnd::SetWaitCursor(bool on) {
    std::lock_guard<std::mutex> lock(recordLock);
    statusTexts.push_back(on ? "<wait>" : "</wait>");
}

void ScriptedFrontEnd::SetSummary(int files, int64_t bytes, const char* prefix) {
    std::lock_guard<std::mutex> lock(recordLock);
    summary = std::string(prefix) + " " + std::to_string(files) + " files, " + std::to_string(bytes) + " bytes";
}

void ScriptedFrontEnd::SetProgress(int64_t done, int64_t total) {
    std::lock_guard<std::mutex> lock(recordLock);
    shownDone = done;
    shownTotal = total;
}

void ScriptedFrontEnd::PostStatus(const char* text) {
    std::lock_guard<std::mutex> lock(recordLock);
    postedStatus.push_back(text);
}

void ScriptedFrontEnd::PostStatusCopy(const std::string& text) {
    std::lock_guard<std::mutex> lock(recordLock);
    postedStatus.push_back(text);
}

void ScriptedFrontEnd::PostProgress() {
    std::lock_guard<std::mutex> lock(recordLock);
    progressPosts++;
    // Keeps the highest value seen, so a later, lower count does not hide it.
    if (core->ProgressDone() > lastProgress) lastProgress = core->ProgressDone();
    core->ProgressShown();
}

int ScriptedFrontEnd::Ask(const char* text, unsigned style) {
    std::lock_guard<std::mutex> lock(recordLock);
    asked.push_back(text);
    if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    // The low four bits of the style select the button set. With no scripted answer left, the
    // declining button is chosen where the set is listed here.
    switch (style & 0xF) {
    case kBoxAbortRetryIgnore: return kAnswerAbort;
    case kBoxYesNo: return kAnswerNo;
    case kBoxRetryCancel: return kAnswerCancel;
    default: return kAnswerOk;
    }
}

bool ScriptedFrontEnd::AskPassword(SString* login, SString* password) {
    std::lock_guard<std::mutex> lock(recordLock);
    passwordAsked++;
    if (passwords.empty()) return false;
    *login = SString(passwords.front().first.c_str());
    *password = SString(passwords.front().second.c_str());
    passwords.pop_front();
    return true;
}

int ScriptedFrontEnd::AskOverwrite(Entry* existing, const Entry& incoming) {
    std::lock_guard<std::mutex> lock(recordLock);
    overwriteAsked.push_back(std::string(existing->name.Text()) + "|" + incoming.name.Text());
    if (overwriteAnswers.empty()) return kOverwriteCancel;
    auto a = overwriteAnswers.front();
    overwriteAnswers.pop_front();
    // A new name travels back to the core through the existing entry.
    if (a.first == kOverwriteRename) existing->name = SString(a.second.c_str());
    return a.first;
}

bool ScriptedFrontEnd::AskSaveAs(const char* name, const char* folder, SString* chosen) {
    if (saveAs.empty()) return false;
    *chosen = SString(saveAs.c_str());
    return true;
}

// recordLock is dropped before the window lock is taken. RunOnWindowThread takes them in the
// opposite order when fn records something, so holding both here could deadlock.
void ScriptedFrontEnd::SendNotify(const Notify& notice) {
    {
        std::lock_guard<std::mutex> lock(recordLock);
        notices.push_back(std::to_string(notice.add) + " " + notice.server.Text() + " " + notice.dir.Text() + " " +
                          notice.entry.name.Text());
    }
    std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
    FtpCore::BroadcastNotify(notice);
}

void ScriptedFrontEnd::JobsEnded() {
    std::lock_guard<std::mutex> lock(recordLock);
    idle.notify_all();
}

void ScriptedFrontEnd::PostClose() {
    std::lock_guard<std::mutex> lock(recordLock);
    closePosted = true;
}

bool ScriptedFrontEnd::AskFolder(const char* title, SString* chosen) {
    {
        std::lock_guard<std::mutex> lock(recordLock);
        asked.push_back(title);
    }
    if (folder.empty()) return false;
    *chosen = SString(folder.c_str());
    return true;
}

bool ScriptedFrontEnd::OpenBackgroundWindow(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                                            const char* localDirectory, int mode) {
    if (refuseWindows) return false;
    std::unique_ptr<BackgroundWindow> w(new BackgroundWindow);
    w->fe.reset(new ScriptedFrontEnd);
    w->core.reset(new FtpCore(site, w->fe.get(), mode));
    w->fe->Attach(w->core.get());
    w->core->SetRemoteDirectory(remoteDirectory);
    w->core->SetLocalDirectory(localDirectory);
    w->core->SetBackgroundRows(rows);
    // Directories and rows are set first, because the job may start using them at once.
    w->core->StartRemoteJob(JOB_CONNECT);
    backgrounds.push_back(std::move(w));
    return true;
}

BackgroundWindow::~BackgroundWindow() {
    core->Close();
    fe->WaitIdle(30);
    // The core goes first, while the front end it points to still exists.
    core.reset();
}
