/*
 * Carries calls from worker threads to one window's thread and hands that window's messages to the
 * core, the panels and the status line. Calls that bring back an answer or lend the caller's data
 * go through SendMessageW, which blocks the worker until the window's thread is done; plain
 * signals are posted and return at once. HandleMessage is the receiving end of both. Until Attach
 * gives a window, the sent calls run directly on the calling thread and the posted ones are
 * dropped. Closing starts with Close on the core, and the window goes only when the core is no
 * longer busy.
 */
#include "app/ftp_panels/ftp_window_link_win32.h"
#include "app/ssh/ssh_dialogs_win32.h"
#include "lib/win/win_framework.h"
#include "lib/win/wide_text.h"
#include <commdlg.h>
#include <objbase.h>
#include <new>
#include <shlobj.h>
#include <string.h>
#include "app/ftp_panels/ftp_certificate_text.h"
#include "app/ftp_panels/ftp_dialogs_win32.h"
#include "app/ftp_panels/ftp_ids.h"

namespace {

// Sent to the window: the function to run there.
struct RunRecord {
    // Borrowed, not copied: the sender stays blocked in SendMessageW while the record is in use,
    // so the function outlives it.
    const std::function<void()>* fn;
};

}  // namespace

// The core must come first, since both panels take addresses of models inside it. Members are
// built in the order the class declares them, whatever order this list has.
FtpWindowLink::FtpWindowLink(const Site& site, int mode)
    : core(new FtpCore(site, this, mode)),
      remotePanel(IDC_REMOTE_PANEL, &core->remotePanel),
      localPanel(IDC_LOCAL_PANEL, &core->localPanel) {
    // Provisional: Attach replaces it with the thread that really owns the window.
    windowThread = GetCurrentThreadId();
    if (mode != MODE_NORMAL) status.twoPart = 1;
    // Local files carry UTC times; a server's are UTC only as machine facts.
    static const std::atomic<bool> always{true};
    // The panel keeps only the pointer, so the flag is static and outlives every panel.
    localPanel.timesUtc = &always;
    // The panel reads this flag again for each date it draws, so a later change shows at the next
    // paint.
    remotePanel.timesUtc = core->RemoteTimesUtc();
}

FtpWindowLink::~FtpWindowLink() {
    // The workers may still be waiting for this thread: let them finish
    // while answering what they send.
    core->Close();
    while (core->Busy()) {
        MSG m;
        // Wakes when another thread sends a message, or after 20 ms, so that Busy is tested again
        // even if nothing arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        // Peeking is what delivers the waiting sent messages to the window procedure. Without it a
        // worker blocked in SendMessageW would never return and this loop would not end.
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    // The panels go first (members after core), then the core.
}

void FtpWindowLink::Attach(HWND w) {
    window = w;
    windowThread = GetWindowThreadProcessId(w, nullptr);
}

// After false, closeRequested stays set, and the CMD_JOBS_ENDED case of HandleMessage destroys the
// window later.
bool FtpWindowLink::RequestClose() {
    closeRequested = true;
    core->Close();
    if (!core->Busy()) return true;
    // Only hidden: the workers still send to this window, and JobsEnded posts to it.
    ShowWindow(window, SW_HIDE);
    return false;
}

bool FtpWindowLink::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (message) {
    // lParam points into the stack of the blocked sender and is valid only until this message
    // returns.
    case WM_FTP_RUN:
        (*reinterpret_cast<RunRecord*>(lParam)->fn)();
        return true;
    case WM_FTP_NOTIFY:
        FtpCore::BroadcastNotify(*reinterpret_cast<const Notify*>(lParam));
        return true;
    // With wParam 0 the text comes from PostStatus and is not freed here.
    case WM_FTP_STATUS:
        status.SetStatusText(reinterpret_cast<const char*>(lParam));
        // wParam 1: a copy made for this message, freed once shown.
        if (wParam == 1) delete[] reinterpret_cast<char*>(lParam);
        return true;
    case WM_FTP_PROGRESS:
        // The message carries no figures. They are read from the core now, so the line shows the
        // latest state and not that of the moment of posting.
        core->ProgressShown();
        status.SetProgress(core->ProgressDone(), core->ProgressTotal());
        progressShown++;
        return true;
    case WM_FTP_UPDATE:
        updates++;
        return true;
    case WM_NOTIFY:
        // The local panel is asked only if the remote one declines; each accepts notices from its
        // own list view alone.
        return remotePanel.HandleNotify(reinterpret_cast<NMHDR*>(lParam), result) ||
               localPanel.HandleNotify(reinterpret_cast<NMHDR*>(lParam), result);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (d->CtlID != IDC_STATUS_LINE) return false;
        status.DrawProgress(d);
        *result = TRUE;
        return true;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != CMD_JOBS_ENDED) return false;
        // The message was posted, so a new job may be running by now; then the workers and the
        // window are left alone.
        if (!core->Busy()) {
            core->ReapWorkers();
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            // Kept as the last step, so that nothing of this object is used after the window is
            // destroyed.
            if (closeRequested && destroyWindow) destroyWindow(window);
        }
        return true;
    case WM_DESTROY:
        // However the window goes, nothing runs on for it: a job still
        // running is aborted, and its questions get their cautious answers.
        core->Close();
        return false;  // the window's own handling follows
    case WM_SETCURSOR:
        // Only over the client area: borders and caption keep their own cursors, and with no busy
        // cursor the window chooses.
        if (LOWORD(lParam) == HTCLIENT && BusyCursor()) {
            SetCursor(LoadCursor(nullptr, BusyCursor()));
            *result = TRUE;
            return true;
        }
        return false;
    }
    return false;
}

// Blocks until fn has run, so callers may capture locals by reference and let fn fill them in. If
// the window no longer exists, the send fails without running fn, and callers return the cautious
// value they started with.
void FtpWindowLink::RunOnWindowThread(const std::function<void()>& fn) {
    if (OnWindowThread() || !window) {
        fn();
        return;
    }
    RunRecord record{&fn};
    SendMessageW(window, WM_FTP_RUN, 0, LPARAM(&record));
}

void FtpWindowLink::SetStatusText(const char* text) {
    RunOnWindowThread([&] { status.SetStatusText(text); });
}

void FtpWindowLink::SetSummary(int files, int64_t bytes, const char* prefix) {
    RunOnWindowThread([&] { status.SetSummary(files, bytes, prefix); });
}

void FtpWindowLink::SetProgress(int64_t done, int64_t total) {
    RunOnWindowThread([&] { status.SetProgress(done, total); });
}

// Only the pointer travels, so the text must still be valid when the message is handled, as a
// string literal is.
void FtpWindowLink::PostStatus(const char* constantText) {
    if (window) PostMessageW(window, WM_FTP_STATUS, 0, LPARAM(constantText));
}

// The copy belongs to the message once it is posted, and HandleMessage frees it. When memory runs
// out the text is simply not shown.
void FtpWindowLink::PostStatusCopy(const std::string& text) {
    if (!window) return;
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (!copy) return;
    memcpy(copy, text.c_str(), text.size() + 1);
    // A failed post leaves the copy with us.
    if (!PostMessageW(window, WM_FTP_STATUS, 1, LPARAM(copy))) delete[] copy;
}

void FtpWindowLink::PostProgress() {
    if (window) PostMessageW(window, WM_FTP_PROGRESS, 0, 0);
}

LPCTSTR FtpWindowLink::BusyCursor() const {
    // An explicit wait outranks the milder cursor of a running job.
    if (waitCursors > 0) return IDC_WAIT;
    return core->Busy() ? IDC_APPSTARTING : nullptr;
}

void FtpWindowLink::SetWaitCursor(bool on) {
    RunOnWindowThread([&] {
        // Calls nest: after two with true and one with false the count is 1 and the wait cursor
        // stays.
        waitCursors += on ? 1 : -1;
        // A surplus false must not go below zero, or the next true would only bring the count back
        // to 0 and show nothing.
        if (waitCursors < 0) waitCursors = 0;
        // Shown at once when the mouse is over the window, not only at its
        // next move.
        POINT at;
        HWND under = window && GetCursorPos(&at) ? WindowFromPoint(at) : nullptr;
        if (under && (under == window || IsChild(window, under)))
            SetCursor(LoadCursor(nullptr, BusyCursor() ? BusyCursor() : IDC_ARROW));
    });
}

void FtpWindowLink::PostUpdate() {
    if (window) PostMessageW(window, WM_FTP_UPDATE, 0, 0);
}

int FtpWindowLink::Ask(const char* text, unsigned style) {
    int answer = 0;
    RunOnWindowThread([&] { answer = MessageBoxUtf8(window, text, "Zavirev", style); });
    return answer;
}

bool FtpWindowLink::AskPassword(SString* login, SString* password) {
    int answer = 0;
    RunOnWindowThread([&] {
        // Texts that the worker owns are copied in and out on this thread.
        SString l(login->Text()), p(password->Text());
        PasswordDialog dialog(&l, &p);
        answer = dialog.DoModal(window);
        // Any other answer leaves the caller's login and password as they were.
        if (answer == 1) {
            *login = SString(l.Text());
            *password = SString(p.Text());
        }
    });
    return answer == 1;
}

int FtpWindowLink::AskCertificate(const zinet::FtpCertificate& cert, bool changed) {
    int answer = kCertCancel;
    RunOnWindowThread([&] {
        zinet::FtpCertificate copy = cert;
        CertificateDialog dialog(copy, changed);
        answer = dialog.DoModal(window);
        // Whatever else the dialog returns, a failure included, counts as a refusal.
        if (answer != kCertTrustSite && answer != kCertConnectOnce) answer = kCertCancel;
    });
    return answer;
}

SshFrontEnd::HostKeyAnswer FtpWindowLink::AskHostKey(const SshHostKeyQuestion& question) {
    SshFrontEnd::HostKeyAnswer answer = SshFrontEnd::Cancel;
    RunOnWindowThread([&] { answer = AskSshHostKey(ModuleInstance, window, question); });
    return answer;
}

bool FtpWindowLink::AskSshText(const std::string& title, const std::string& instruction, const std::string& prompt,
                               bool echo, std::string* answer) {
    bool ok = false;
    // The :: selects the free function; the plain name would find this method instead.
    RunOnWindowThread([&] { ok = ::AskSshText(ModuleInstance, window, title, instruction, prompt, echo, answer); });
    return ok;
}

bool FtpWindowLink::AskPlainLogin(bool* dontAskAgain) {
    int answer = 0;
    bool dontAsk = false;
    RunOnWindowThread([&] {
        PlainLoginDialog dialog(&dontAsk);
        answer = dialog.DoModal(window);
    });
    *dontAskAgain = answer == 1 && dontAsk;
    // The tick counts only together with answer 1: ticking the box and then cancelling stores
    // false.
    return answer == 1;
}

void FtpWindowLink::ShowSecurity(const char* protocol) {
    // Null and an empty name both mean an unencrypted connection; "TLS" would give "Connected:
    // encrypted (TLS)".
    std::string p = protocol ? protocol : "";
    RunOnWindowThread([&] {
        std::string text = p.empty() ? "Connected: not encrypted" : "Connected: encrypted (" + p + ")";
        status.SetStatusText(text.c_str());
        status.SetSecurity(SecurityPartText(p.c_str()).c_str());
        if (onSecurity) onSecurity(p.c_str());
    });
}

int FtpWindowLink::AskOverwrite(Entry* existing, const Entry& incoming) {
    int answer = kOverwriteCancel;
    RunOnWindowThread([&] {
        // The dialog works on a private copy; only a new name goes back to the caller, and only
        // for the rename answer.
        Entry e = PrivateCopy(*existing);
        OverwriteDialog dialog(&e, incoming);
        answer = dialog.DoModal(window);
        if (answer == kOverwriteRename) existing->name = SString(e.name.Text());
        if (answer < 0) answer = kOverwriteCancel;
    });
    return answer;
}

bool FtpWindowLink::AskSaveAs(const char* name, const char* folder, SString* chosen) {
    bool ok = false;
    RunOnWindowThread([&] {
        wchar_t file[MAX_PATH * 4] = L"";
        std::wstring given = Utf16(name);
        // Cuts a longer name to 1039 characters plus the NUL, the size of the buffer (260 * 4).
        lstrcpynW(file, given.c_str(), MAX_PATH * 4);
        WideArg initialDir(folder);
        OPENFILENAMEW ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = window;
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH * 4;
        ofn.lpstrInitialDir = initialDir;
        ofn.lpstrTitle = L"Save remote file as";
        // The dialog itself asks before replacing a file, and the process's current directory
        // stays as it was.
        ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
        // Zero means cancelled or failed; either way chosen is left untouched.
        ok = GetSaveFileNameW(&ofn) != 0;
        if (ok) *chosen = SString(Utf8(file).c_str());
    });
    return ok;
}

// Sent, not posted, because the notice is the caller's and is passed by address.
void FtpWindowLink::SendNotify(const Notify& notice) {
    if (OnWindowThread() || !window) FtpCore::BroadcastNotify(notice);
    else SendMessageW(window, WM_FTP_NOTIFY, 0, LPARAM(&notice));
}

// Posted, so that the caller does not wait while the handler reaps the workers.
void FtpWindowLink::JobsEnded() {
    if (window) PostMessageW(window, WM_COMMAND, CMD_JOBS_ENDED, 0);
}

void FtpWindowLink::PostClose() {
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
}

void FtpWindowLink::ShowLocalDirectory(const char* text) {
    if (localPathBox) SetWindowTextUtf8(localPathBox, text);
}

void FtpWindowLink::ShowRemoteDirectory(const char* text) {
    if (remotePathBox) SetWindowTextUtf8(remotePathBox, text);
}

void FtpWindowLink::ModeChanged(int mode, const char* source, const char* target) {
    RunOnWindowThread([&] {
        // Set before the callback, which lays the window out again and needs the new number of
        // parts.
        status.twoPart = mode == MODE_NORMAL ? 0 : 1;
        if (onModeChanged) onModeChanged(mode, source, target);
    });
}

bool FtpWindowLink::AskFolder(const char* title, SString* folder) {
    bool ok = false;
    RunOnWindowThread([&] {
        HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        wchar_t path[MAX_PATH] = L"";
        WideArg wideTitle(title);
        BROWSEINFOW info = {};
        info.hwndOwner = window;
        info.pszDisplayName = path;
        info.lpszTitle = wideTitle;
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
        if (chosen) {
            // Fails for a shell item without a file system path; the answer is then false, as for
            // a cancel.
            ok = SHGetPathFromIDListW(chosen, path) != FALSE;
            // The shell allocated this list and leaves freeing it to the caller.
            CoTaskMemFree(chosen);
            if (ok) *folder = SString(Utf8(path).c_str());
        }
        // S_FALSE, for a thread already initialised, also succeeds and needs its matching call; a
        // failed initialisation must not be undone.
        if (SUCCEEDED(init)) CoUninitialize();
    });
    return ok;
}

bool FtpWindowLink::OpenBackgroundWindow(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                                         const char* localDirectory, int mode) {
    // With no handler set the answer is false, as when the window could not be made.
    return openBackgroundWindow && openBackgroundWindow(site, rows, remoteDirectory, localDirectory, mode);
}
