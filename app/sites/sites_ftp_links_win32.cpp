/*
 * Fills the function tables through which the sites, Telnet and FTP windows open one another. The
 * small functions above LinkSitesWithFtp fit the signatures of those tables.
 */
#include "app/sites/sites_ftp_links_win32.h"
#include "app/ftp_window/ftp_window_links_win32.h"
#include "app/ftp_window/ftp_window_win32.h"
#include "app/sites/site_dialogs_win32.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/sites_window_win32.h"
#include "app/telnet/telnet_links_win32.h"

namespace {

HWND OpenFtp(const Site& site) { return OpenFtpWindow(site); }

void OpenFtpFromTelnet(const Site& site) { OpenFtpWindow(site); }

// Reads the handle at each call, since the sites window can open and close after the linking.
HWND SitesWindowNow() { return SitesWindowHandle; }

void ShowSites() { ShowSitesWindow(); }

void NewConnectionFrom(HWND owner) { NewConnection(owner, nullptr); }

// The Telnet opener is looked up when called and may be null, which then gives a null window.
// Passing no window to reuse asks for a new one.
HWND OpenTelnet(const Site& site) { return SiteSessions.telnet ? SiteSessions.telnet(site, nullptr) : nullptr; }

}  // namespace

void LinkSitesWithFtp() {
    SiteSessions.ftp = OpenFtp;
    telnetLinks.openFtp = OpenFtpFromTelnet;
    ftpWindowLinks.sitesWindow = SitesWindowNow;
    ftpWindowLinks.showSites = ShowSites;
    ftpWindowLinks.newConnection = NewConnectionFrom;
    ftpWindowLinks.openTelnet = OpenTelnet;
}
