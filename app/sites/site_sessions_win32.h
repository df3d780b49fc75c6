// What the sites window and the site dialogs know of the session windows:
// the functions that open them (set by the program at start; null while a
// kind of window is not available), the registered message "WM_SHOW_SITE"
// they answer, and the sites window's handle they report to.
#pragma once
#include <windows.h>
#include "app/site/site.h"

struct SiteSessionOpeners {
    // Opens a Telnet session for the site, in reuse when that is an idle
    // Telnet window, else in a new one; returns the window or null.
    HWND (*telnet)(const Site& site, HWND reuse);
    // Opens an FTP window for the site; the window or null.
    HWND (*ftp)(const Site& site);
};
extern SiteSessionOpeners SiteSessions;

// The registered "WM_SHOW_SITE": wParam the flags of app/site/site_count.h,
// lParam the site name.
UINT ShowSiteMessage();
// Sends "WM_SHOW_SITE" to every top-level window of this program's thread.
// (A system-wide broadcast would hand the name's address to other programs.)
void BroadcastShowSite(unsigned flags, const char* siteName);

// The sites window while it exists, else null.
extern HWND SitesWindowHandle;
// Set when the sites window closes as the program's last window.
extern int SitesQuit;
