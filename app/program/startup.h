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

// Which window a site opens from the command line.
enum SiteWindow { OpenTelnet, OpenFtp, OpenNone };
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
