// What the program opens first, decided from its command line: options
// introduced by "-" or "/" (l trace log, t Telnet site, f FTP site, s file to
// play into the session, i new-connection dialog), then a host or URL and a
// port. Portable, so that every case is tested without a window.
#pragma once
#include "app/site/site.h"
#include "lib/base/sstring.h"

struct StartupArgs {
    SString logFile;
    SString telnetSite;
    SString ftpSite;
    SString playFile;
    bool newConnection = false;
    bool hasHost = false;
    SString hostOrUrl;
    // The port argument after the host: its text as given, and the port it
    // names (0 when it is not a number from 1 to 65535); 23 when none.
    bool portGiven = false;
    SString portText;
    int port = 23;
};

// Reads the pieces of the command line; piece 0 (the program) is skipped.
StartupArgs ReadStartupArgs(int count, char** pieces);

enum StartKind {
    StartNewConnection,  // the new-connection dialog
    StartHostOrUrl,      // a session for the host or URL argument
    StartPlayback,       // a Telnet window with no host, playing the file
    StartFtpSite,        // the stored site named by f
    StartTelnetSite,     // the stored site named by t
    StartSitesWindow,    // nothing named: the sites window
};
StartKind ChooseStart(const StartupArgs& args);

// The site a host-or-URL argument stands for: a new site whose name is the
// whole text when it is a site URL, else whose name and host are the text
// and whose port is the port argument. A password in the text is left out
// of the name (SiteUrlName).
Site SiteForArgument(const char* text, int port);
// Why the host-or-URL argument opens nothing: the port argument, or the
// port inside a URL, is not a number from 1 to 65535 (the warning to show).
// Null when it opens a window.
const char* HostArgumentRefusal(const StartupArgs& args);

// Which window a site opens from the command line.
// OpenBadPort: a Telnet site whose port is not from 1 to 65535, which would
// connect to some other port or nowhere (StoredPortMessage).
enum SiteWindow { OpenTelnet, OpenFtp, OpenNone, OpenBadPort };
// A host-or-URL site: Telnet when it allows Telnet, else FTP.
SiteWindow WindowForArgumentSite(const Site& site);
// A stored site named by t (Telnet, needs a host) or f (FTP, needs a host
// or an FTP host); OpenNone: "Unknown Site".
SiteWindow WindowForNamedSite(const Site& site, bool ftp);

// Forgets the stored window placements of session windows whose site is not
// stored ("Telnet " or "FTP " and the site's name, an FTP one perhaps with
// " Bg" or " Dl" after it): earlier versions stored one for every one-off
// address and never removed them. Other placements stay. Returns how many
// were forgotten.
int ForgetUnstoredSitePlacements();
