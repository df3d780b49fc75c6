#include "app/program/startup.h"
#include <string.h>
#include "app/site/site_port.h"
#include "app/site/site_url.h"
#include "lib/settings/settings.h"

StartupArgs ReadStartupArgs(int count, char** pieces) {
    StartupArgs a;
    int i = 1;
    for (; i < count; i++) {
        const char* p = pieces[i];
        if (!p || (p[0] != '-' && p[0] != '/')) break;
        char letter = p[1];
        SString* value = nullptr;
        switch (letter) {
        case 'l': value = &a.logFile; break;
        case 't': value = &a.telnetSite; break;
        case 'f': value = &a.ftpSite; break;
        case 's': value = &a.playFile; break;
        case 'i':
            // Only the option on its own counts.
            if (p[2] == 0) a.newConnection = true;
            break;
        default: break;  // an unknown letter is skipped
        }
        // An option that needs a value but is the last argument is skipped.
        if (value && i + 1 < count) *value = pieces[++i];
    }
    if (i < count) {
        a.hasHost = true;
        a.hostOrUrl = pieces[i];
        if (i + 1 < count) {
            a.portGiven = true;
            a.portText = pieces[i + 1];
            a.port = ReadPortNumber(pieces[i + 1]);
        }
    }
    return a;
}

StartKind ChooseStart(const StartupArgs& a) {
    if (a.newConnection) return StartNewConnection;
    if (a.hasHost) return StartHostOrUrl;
    if (!a.playFile.IsEmpty() && a.telnetSite.IsEmpty() && a.ftpSite.IsEmpty()) return StartPlayback;
    if (!a.ftpSite.IsEmpty()) return StartFtpSite;
    if (!a.telnetSite.IsEmpty()) return StartTelnetSite;
    return StartSitesWindow;
}

Site SiteForArgument(const char* text, int port) {
    Site site;
    site.Init();
    // The name is shown in the window's title and keys its saved placement:
    // a password in the text stays out of it.
    if (ParseSiteUrl(text, site)) {
        site.name = SiteUrlName(text);
    } else {
        // A failed parse may have set some fields: start again from a new site.
        site = Site();
        site.Init();
        site.name = SiteUrlName(text);
        site.host = text;
        site.port = port;
    }
    return site;
}

const char* HostArgumentRefusal(const StartupArgs& a) {
    if (!a.hasHost) return nullptr;
    if (a.portGiven && !ReadPortNumber(a.portText)) return BadPortMessage;
    Site site;
    site.Init();
    SiteUrlFault fault;
    if (!ParseSiteUrl(a.hostOrUrl, site, &fault) && fault == SiteUrlBadPort) return BadPortMessage;
    return nullptr;
}

SiteWindow WindowForArgumentSite(const Site& site) {
    if (site.telnet) return IsPortNumber(site.port) ? OpenTelnet : OpenBadPort;
    if (site.ftp) return OpenFtp;
    return OpenNone;
}

SiteWindow WindowForNamedSite(const Site& site, bool ftp) {
    if (ftp) return !site.host.IsEmpty() || !site.ftpHost.IsEmpty() ? OpenFtp : OpenNone;
    if (site.host.IsEmpty()) return OpenNone;
    return IsPortNumber(site.port) ? OpenTelnet : OpenBadPort;
}

namespace {

bool StartsWith(const char* text, const char* prefix, const char** rest) {
    size_t n = strlen(prefix);
    if (strncmp(text, prefix, n) != 0) return false;
    *rest = text + n;
    return true;
}

// Whether a placement name belongs to a session window of a stored site,
// or to some other window (which keeps its placement).
bool PlacementKept(const char* name) {
    const char* site = nullptr;
    if (StartsWith(name, "Telnet ", &site)) return Site::Exists(site);
    if (!StartsWith(name, "FTP ", &site)) return true;
    if (Site::Exists(site)) return true;
    size_t n = strlen(site);
    for (const char* suffix : {" Bg", " Dl"})
        if (n > 3 && strcmp(site + n - 3, suffix) == 0 && Site::Exists(SString(site, int(n - 3)))) return true;
    return false;
}

}  // namespace

int ForgetUnstoredSitePlacements() {
    SArray<SString> names;
    ListOptions(names, "Windows");
    int forgotten = 0;
    for (const SString& n : names) {
        if (PlacementKept(n)) continue;
        DeleteOption("Windows", n);
        forgotten++;
    }
    return forgotten;
}
