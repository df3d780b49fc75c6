// The report a session window sends the sites window about its site: which
// sites have open Telnet sessions and FTP windows. The sites window asks with
// the registered broadcast "WM_SHOW_SITE"; every session window answers it,
// and reports its own opening and closing, with WM_SITE_COUNT.
#pragma once

// wParam the flags below, lParam the site name. Bit 0 set for FTP, clear for
// Telnet; the report bit marks "one session of this site is open", its
// absence asks for a recount.
enum {
    WM_SITE_COUNT = 0x0400 + 100,  // WM_USER + 100, 1124
    SiteCountMessage = WM_SITE_COUNT,
    SiteFlagFtp = 1,
    SiteFlagReport = 0x8000,
};
