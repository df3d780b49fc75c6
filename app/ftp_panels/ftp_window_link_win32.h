// The Win32 side of an FTP window's core: the FtpFrontEnd that the workers
// call, turned into messages to the window, its two panels, its status line
// and path boxes, and its dialogs. A window (the FTP window, or a test
// window) owns one, passes its messages through HandleMessage and destroys
// the core only through Close().
//
// Everything that changes the screen runs on the window's thread: workers
// send WM_FTP_RUN and wait, so a panel is never painted half changed, and
// the dialogs and message boxes are shown there too (their modal loops keep
// the window alive while the worker waits for the answer).
#pragma once
#include <windows.h>
#include <memory>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/my_list_win32.h"
#include "app/ftp_panels/my_status_win32.h"

class FtpWindowLink : public FtpFrontEnd {
public:
    FtpWindowLink(const Site& site, int mode = MODE_NORMAL);
    ~FtpWindowLink() override;

    // Call once the window exists.
    void Attach(HWND window);
    // The window attached (null before Attach).
    HWND Window() const { return window; }
    FtpCore& Core() { return *core; }
    MyList& RemotePanel() { return remotePanel; }
    MyList& LocalPanel() { return localPanel; }
    MyStatus& Status() { return status; }
    // Optional path boxes (EDIT controls).
    HWND remotePathBox = nullptr, localPathBox = nullptr;

    // The window's messages: WM_FTP_*, WM_NOTIFY of the panels, WM_DRAWITEM
    // of the status line, WM_COMMAND 272, WM_SETCURSOR; WM_DESTROY aborts a
    // job still running (and is left to the window too). True when handled.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The user closes the window: with no job running it may go at once
    // (true). Otherwise the running call is aborted, the window hides and
    // true comes later as WindowMayClose, when the last job has ended.
    bool RequestClose();
    bool Closing() const { return closeRequested; }
    // Set by the window: destroys it when it may close after a request.
    void (*destroyWindow)(HWND window) = nullptr;

    // FtpFrontEnd
    void RunOnWindowThread(const std::function<void()>& fn) override;
    void SetStatusText(const char* text) override;
    void SetSummary(int files, int64_t bytes, const char* prefix) override;
    void SetProgress(int64_t done, int64_t total) override;
    void PostStatus(const char* constantText) override;
    void PostStatusCopy(const std::string& text) override;
    void PostProgress() override;
    void PostUpdate() override;
    void SetWaitCursor(bool on) override;
    int Ask(const char* text, unsigned style) override;
    bool AskPassword(SString* login, SString* password) override;
    int AskCertificate(const zinet::FtpCertificate& cert, bool changed) override;
    bool AskPlainLogin(bool* dontAskAgain) override;
    SshFrontEnd::HostKeyAnswer AskHostKey(const SshHostKeyQuestion& question) override;
    bool AskSshText(const std::string& title, const std::string& instruction, const std::string& prompt, bool echo,
                    std::string* answer) override;
    // The status line says how the connection is protected; the window's
    // own handler (onSecurity) marks a plain connection in its title.
    void ShowSecurity(const char* protocol) override;
    std::function<void(const char* protocol)> onSecurity;
    int AskOverwrite(Entry* existing, const Entry& incoming) override;
    bool AskSaveAs(const char* name, const char* folder, SString* chosen) override;
    void SendNotify(const Notify& notice) override;
    void JobsEnded() override;
    void PostClose() override;
    void ShowLocalDirectory(const char* text) override;
    void ModeChanged(int mode, const char* source, const char* target) override;
    bool AskFolder(const char* title, SString* folder) override;
    bool OpenBackgroundWindow(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                              const char* localDirectory, int mode) override;
    // Set by the window: makes the background copy window (the FTP window
    // knows how); false when it could not.
    std::function<bool(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                       const char* localDirectory, int mode)>
        openBackgroundWindow;
    // Called on the window's thread when the window takes a reduced form
    // (the status line has become two-part): the window lays itself out
    // again with the "source -> target" caption.
    std::function<void(int mode, const char* source, const char* target)> onModeChanged;
    void ShowRemoteDirectory(const char* text) override;

    // Counters for tests: WM_FTP_UPDATE and WM_FTP_PROGRESS handled.
    int updates = 0, progressShown = 0;
    // The cursor WM_SETCURSOR shows over the client area now: IDC_WAIT,
    // IDC_APPSTARTING or null (the window's own).
    LPCTSTR BusyCursor() const;

private:
    bool OnWindowThread() const { return GetCurrentThreadId() == windowThread; }

    HWND window = nullptr;
    DWORD windowThread = 0;
    std::unique_ptr<FtpCore> core;
    MyList remotePanel;
    MyList localPanel;
    MyStatus status;
    bool closeRequested = false;
    int waitCursors = 0;  // SetWaitCursor(true) not yet ended (window's thread)
};
