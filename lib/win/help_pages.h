// The help book: HTML pages shipped in the folder "help" beside the program,
// one page per window or dialog, opened in the default browser. The windows
// ask for numbered help contexts; this table says which page each one opens.
#pragma once
#include "lib/base/sstring.h"

enum HelpContext {
    HelpContents = 0,             // the book's first page
    HelpSitesWindow = 103,        // the sites window
    HelpSiteDialog = 104,         // "Add Site" / "Edit Site"
    HelpNewConnection = 105,      // "New Connection"
    HelpTelnetPreferences = 106,  // the Telnet window's "Preferences"
    HelpTelnetWindow = 107,       // the Telnet session window
    HelpUnixbarConfig = 108,      // "Configure UnixBar"
    HelpUnixCommand = 109,        // "Unix Command"
    HelpFtpWindow = 110,          // the FTP window
};

// The page of a context ("sites_window.html"); unknown contexts open the
// contents page.
const char* HelpPage(int context);
// The full path of the context's page in the help folder of programDir
// (the folder holding the program, with or without a final separator).
SString HelpPagePath(const char* programDir, int context);

// A "file:" URL for a page in a folder given as a Windows or POSIX path
// ("C:\Program Files\Zavirev\help" becomes
// "file:///C:/Program%20Files/Zavirev/help/sites_window.html").
SString HelpPageUrl(const char* folder, int context);
