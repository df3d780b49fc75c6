// What an FTP window does for its core: the small table of window-side
// operations that the workers call. The Win32 window implements it with
// messages, the status bar and dialogs; tests implement it with scripts.
#pragma once
#include <string>
#include <stdint.h>
#include <functional>
#include "app/ftp_panels/ftp_entry.h"
#include "app/ftp_panels/ftp_notify.h"
#include "app/ssh/ssh_session.h"

struct Site;
namespace zinet {
struct FtpCertificate;
}

// The answers of the certificate dialog.
enum { kCertCancel = 0, kCertTrustSite = 1, kCertConnectOnce = 2 };

class FtpFrontEnd {
public:
    virtual ~FtpFrontEnd() {}

    // Runs fn on the window's thread and returns once it has run. Panels
    // and path boxes change only this way.
    virtual void RunOnWindowThread(const std::function<void()>& fn) = 0;

    // The status line; callable from any thread.
    virtual void SetStatusText(const char* text) = 0;
    virtual void SetSummary(int files, int64_t bytes, const char* prefix) = 0;
    virtual void SetProgress(int64_t done, int64_t total) = 0;
    // Posted by the status callback: a constant text, and "progress moved"
    // (the window then shows the core's progress counters).
    virtual void PostStatus(const char* constantText) = 0;
    // The same for a text made at the time (the address reached): the
    // front end keeps its own copy until the text is shown.
    virtual void PostStatusCopy(const std::string& text) = 0;
    virtual void PostProgress() = 0;
    // The selection or the panels changed: commands and summary again.
    virtual void PostUpdate() = 0;
    // The wait cursor over the window from on until the matching off (the
    // connect job, a change of the local directory); callable from any
    // thread, and nested calls count.
    virtual void SetWaitCursor(bool on) {}

    // A message box captioned "Zavirev" owned by the window; the answer.
    virtual int Ask(const char* text, unsigned style) = 0;
    // The password dialog on the window's site copy; false on Cancel.
    virtual bool AskPassword(SString* login, SString* password) = 0;
    // The certificate dialog for a certificate that failed its checks
    // (changed: the site trusts another one): kCert...; Cancel is the
    // default, and what a front end without the dialog answers, so nothing
    // is trusted unseen.
    virtual int AskCertificate(const zinet::FtpCertificate& cert, bool changed) { return kCertCancel; }
    // SFTP: the host key question and an SSH prompt (password, passphrase,
    // keyboard-interactive), the terminal's own dialogs. A front end
    // without them answers Cancel, so no key is taken unseen.
    virtual SshFrontEnd::HostKeyAnswer AskHostKey(const SshHostKeyQuestion& question) { return SshFrontEnd::Cancel; }
    virtual bool AskSshText(const std::string& title, const std::string& instruction, const std::string& prompt,
                            bool echo, std::string* answer) {
        return false;
    }
    // "This server does not support encryption: the password would be sent
    // in clear. Continue?" with "don't ask again for this site"; false: no.
    virtual bool AskPlainLogin(bool* dontAskAgain) { return false; }
    // The connection is up: protocol is "TLS 1.3" and the like, or empty
    // for plain FTP (the window shows which).
    virtual void ShowSecurity(const char* protocol) {}
    // The overwrite dialog: kOverwrite..., with a rename the new name in
    // existing->name.
    virtual int AskOverwrite(Entry* existing, const Entry& incoming) = 0;
    // The save dialog of the single-file download; false on Cancel.
    virtual bool AskSaveAs(const char* name, const char* folder, SString* chosen) = 0;

    // Sent: every FTP window has applied the notice when it returns.
    virtual void SendNotify(const Notify& notice) = 0;
    // A slot became idle (posted); when both are, the window restores its
    // cursor (and finishes closing when it was asked to).
    virtual void JobsEnded() = 0;
    // The window closes itself (posted).
    virtual void PostClose() = 0;
    // The window changes form (the single-file download window).
    virtual void ModeChanged(int mode, const char* source, const char* target) {}
    // The folder browser ("Copy remote files to:"); false on Cancel.
    virtual bool AskFolder(const char* title, SString* folder) { return false; }
    // A new FTP window in a background mode for a copy of the site, given
    // the rows to copy and both directories; it connects on its own and
    // closes itself when done. False when it could not be made.
    virtual bool OpenBackgroundWindow(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                                      const char* localDirectory, int mode) {
        return false;
    }
    // The local and remote path boxes (on the window's thread).
    virtual void ShowLocalDirectory(const char* text) {}
    virtual void ShowRemoteDirectory(const char* text) {}
};

// The wait cursor over a window for as long as it lives.
class WaitCursor {
public:
    explicit WaitCursor(FtpFrontEnd* fe) : frontEnd(fe) { frontEnd->SetWaitCursor(true); }
    ~WaitCursor() { frontEnd->SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    FtpFrontEnd* frontEnd;
};
