#include "app/sites/sites_telnet_links_win32.h"
#include "lib/win/wide_text.h"
#include "app/site/site_port.h"
#include "app/sites/site_dialogs_win32.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/sites_window_win32.h"
#include "app/telnet/telnet_links_win32.h"
#include "app/telnet/telnet_window_win32.h"

namespace {

HWND OpenTelnet(const Site& site, HWND reuse) {
    // A stored port out of range would connect to some other port, or to
    // none without a word: the user is told instead.
    if (!IsPortNumber(site.port)) {
        MessageBoxUtf8(GetActiveWindow(), StoredPortMessage(site), "Zavirev", MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    Telnet* into = reuse ? dynamic_cast<Telnet*>(WindowObject::FromWindow(reuse)) : nullptr;
    Telnet* opened = Telnet::OpenSession(site, into);
    return opened ? opened->Handle() : nullptr;
}

HWND SitesWindowNow() { return SitesWindowHandle; }

void ShowSites() { ShowSitesWindow(); }

void NewConnectionFrom(HWND owner, Telnet* reuse) { NewConnection(owner, reuse ? reuse->Handle() : nullptr); }

}  // namespace

void LinkSitesWithTelnet() {
    SiteSessions.telnet = OpenTelnet;
    telnetLinks.sitesWindow = SitesWindowNow;
    telnetLinks.showSites = ShowSites;
    telnetLinks.newConnection = NewConnectionFrom;
}
