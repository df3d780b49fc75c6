// The program's main function: reads the command line, starts the socket
// library, opens the first window and runs the message loop until the user
// has closed it; then stops the socket library.
#include <windows.h>
#include "lib/win/wide_text.h"
#include <string.h>
#include "app/program/copy_handover.h"
#include "app/program/single_copy_win32.h"
#include "app/program/startup.h"
#include "app/site/site_port.h"
#include "app/sites/site_dialogs_win32.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/sites_ftp_links_win32.h"
#include "app/sites/sites_telnet_links_win32.h"
#include "app/sites/sites_window_win32.h"
#include "app/telnet/telnet_trace.h"
#include "app/telnet/telnet_window_win32.h"
#include "lib/net/winsocket.h"
#include "lib/settings/program_options.h"
#include "lib/settings/settings.h"
#include "lib/win/message_loop.h"
#include "lib/win/shell_links_win32.h"
#include "lib/win/win_main.h"

namespace {

enum { LoopInterval = 500 };

// Telnet trace lines end in CR LF, which the trace log adds itself.
void TraceToWinsock(const char* line) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) n--;
    if (n > 500) n = 500;
    Winsock.log("%.*s", int(n), line);
}

int Warn(const char* text) { return MessageBoxUtf8(nullptr, text, "Zavirev", MB_OK | MB_ICONWARNING); }

// A setting the store could not keep whole (refused, cut or skipped) is
// shown once, over the window the user works in.
void ReportSetting(const char* message) {
    MessageBoxUtf8(GetActiveWindow(), message, "Zavirev", MB_OK | MB_ICONWARNING);
}

// Opens the window a start names (play: the recording of a playback, or
// null); true when one was opened.
bool OpenStartWindow(const StartupArgs& args, const char* play) {
    switch (ChooseStart(args)) {
    case StartNewConnection: return NewConnection(nullptr, nullptr) != nullptr;
    case StartHostOrUrl: {
        // A port out of range would connect to some other port.
        if (const char* refusal = HostArgumentRefusal(args)) {
            Warn(refusal);
            return false;
        }
        Site site = SiteForArgument(args.hostOrUrl, args.port);
        switch (WindowForArgumentSite(site)) {
        case OpenTelnet: return Telnet::OpenSession(site, nullptr, play) != nullptr;
        // Through the same opener as the sites window's (LinkSitesWithFtp).
        case OpenFtp: return SiteSessions.ftp && SiteSessions.ftp(site);
        case OpenBadPort: Warn(BadPortMessage); return false;
        default: return false;
        }
    }
    case StartPlayback: {
        Site site;
        site.Init();
        return Telnet::OpenSession(site, nullptr, play) != nullptr;
    }
    case StartFtpSite: {
        Site site;
        site.Load(args.ftpSite);
        if (WindowForNamedSite(site, true) == OpenFtp) return SiteSessions.ftp && SiteSessions.ftp(site);
        Warn("Unknown Site");
        return false;
    }
    case StartTelnetSite: {
        Site site;
        site.Load(args.telnetSite);
        switch (WindowForNamedSite(site, false)) {
        case OpenTelnet: return Telnet::OpenSession(site, nullptr, play) != nullptr;
        case OpenBadPort: Warn(StoredPortMessage(site)); return false;
        default: Warn("Unknown Site"); return false;
        }
    }
    case StartSitesWindow: return ShowSitesWindow() != nullptr;
    }
    return false;
}

void OpenFirstWindow(const StartupArgs& args) {
    if (ChooseStart(args) == StartSitesWindow) {
        // The sites window comes back whenever the loop ends after it was
        // closed before the last session window; closing it as the last
        // window sets the quit flag.
        SitesQuit = 0;
        do {
            if (!ShowSitesWindow()) return;
            RunMessageLoop(LoopInterval);
        } while (!SitesQuit);
        return;
    }
    const char* play = args.playFile.IsEmpty() ? nullptr : args.playFile.Text();
    if (OpenStartWindow(args, play)) RunMessageLoop(LoopInterval);
}

// A later start's command line, handed over while this copy runs: the same
// windows as a first start opens, within the running message loop (a
// playback is never handed over).
void OpenLaterStart(const StartupArgs& args) {
    if (ChooseStart(args) != StartPlayback) OpenStartWindow(args, nullptr);
}

}  // namespace

int ApplicationMain(int count, char** pieces) {
    SetSettingsReportHook(ReportSetting);
    StartupArgs args = ReadStartupArgs(count, pieces);
    // A copy already running for this user opens what this start names.
    bool separate = SeparateCopies();
    if (HandsOver(args, separate) && HandToRunningCopy(count, pieces)) return 0;
    Winsock.Start();
    if (!Winsock.started &&
        MessageBoxUtf8(nullptr, "Can't initialize WinSock Interface.\nExit now ?", "Zavirev",
                    MB_YESNO | MB_ICONQUESTION) == IDYES)
        return 0;
    if (!args.logFile.IsEmpty()) {
        Winsock.OpenLog(args.logFile);
        Winsock.log("\r\n--- start ---\r\n");
        SetTelnetTrace(TraceToWinsock);
    }
    if (versionOption.value < kSiteLayoutVersion) Site::MigrateSites();
    ForgetUnstoredSitePlacements();
    // New sites put their files in the user's Downloads folder.
    Site::SetNewSiteLocalDir(DownloadsFolderPath());
    LinkSitesWithTelnet();
    LinkSitesWithFtp();
    if (!separate) ListenForLaterStarts(OpenLaterStart);
    OpenFirstWindow(args);
    StopListening();
    SetTelnetTrace(nullptr);
    Winsock.Cleanup();
    return 0;
}
