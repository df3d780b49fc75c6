// A shortcut on the desktop that starts the program into a stored site.
#pragma once
#include <vector>
#include "lib/base/sstring.h"

enum SiteShortcutResult { SiteShortcutCreated, SiteShortcutUnsafeName, SiteShortcutFailed };

// Writes "<name> (telnet).lnk" or "<name> (ftp).lnk" on the desktop, pointing
// at this program with the arguments " /t \"name\"" or " /f \"name\"" and the
// program's icon 0 (Telnet) or 1 (FTP). A name that cannot stand in a file
// name or a quoted argument writes nothing.
SiteShortcutResult CreateSiteShortcut(const char* siteName, int forFtp);
// The desktop shortcuts of a site that exist ("Home (telnet)", "Home (ftp)").
std::vector<SString> SiteShortcutsOnDesktop(const char* siteName);
