#include "app/ftp_window/ftp_window_jobs_win32.h"
#include <windows.h>
#include "app/ftp_panels/ftp_window_link_win32.h"
#include "app/ftp_window/file_jobs.h"
#include "app/ftp_window/shell_open_win32.h"
#include "app/ftp_window/unzip_archive_win32.h"
#include "lib/base/sstring.h"

namespace {

// The window of a core: its front end is the window's link.
HWND WindowOf(FtpCore& core) {
    FtpWindowLink* link = dynamic_cast<FtpWindowLink*>(core.FrontEnd());
    return link ? link->Window() : nullptr;
}

// The worker that unpacks: its messages go through its core's window.
thread_local FtpCore* unpackingCore = nullptr;

void UnzipMessage(HWND owner, const char* text) {
    if (unpackingCore) unpackingCore->FrontEnd()->Ask(text, kBoxOk | kBoxWarning);
    else ShowUnzipWarning(owner, text);
}

bool Unpack(FtpCore& core, const char* archive, const char* destination) {
    unpackingCore = &core;
    int done = UnzipArchiveWith(WindowOf(core), "Dunzip32.dll", archive, destination, UnzipMessage);
    unpackingCore = nullptr;
    // The progress part empties once the archive is done.
    if (HWND w = WindowOf(core)) SendMessageW(w, WM_FTP_UNZIP, 0, LPARAM(""));
    return done != 0;
}

// Questions and messages of Open and View on the window's thread, as
// every other message of the workers.
void Tell(HWND, const char* text, bool withDetail, void* user) {
    static_cast<FtpCore*>(user)->FrontEnd()->Ask(PromptText(text, withDetail), kBoxOk | kBoxWarning);
}

bool AskYes(HWND, const char* question, void* user) {
    // No is the default: the question is about running downloaded code.
    return static_cast<FtpCore*>(user)->FrontEnd()->Ask(question, kBoxYesNo | kBoxQuestion | MB_DEFBUTTON2) ==
           kAnswerYes;
}

void RunShell(FtpCore& core, bool view, const char* path, const char* directory, const char* server,
              const char* url) {
    ShellPrompts prompts{Tell, AskYes, &core};
    if (view) ViewFile(WindowOf(core), path, prompts);
    else OpenWithShell(WindowOf(core), path, directory, server, url, prompts);
}

}  // namespace

void InstallFtpWindowJobs() {
    FtpFileJobs::Install();
    FtpFileJobs::SetUnpacker(Unpack);
    FtpFileJobs::SetShellRunner(RunShell);
    FtpCore::SetDownloadLanded(MarkDownload);
}
