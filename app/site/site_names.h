// The site name as it reaches other places: a registry key ("Sites\" and the
// name), a shortcut file on the desktop (the name and ".lnk") and the
// arguments of that shortcut (" /t \"name\""). Names that could leave those
// places are refused here, and the names that drops and shortcuts make are
// built here.
#pragma once
#include "lib/base/sstring.h"

// The longest name the site dialog takes: the name is a registry key (at
// most 255 characters) and part of a shortcut's path.
enum { SiteNameLimit = 200 };
// The warning shown when a new name is longer.
extern const char* const LongSiteNameMessage;

// True when the name can stand as a file name, a key name and a quoted
// argument: not empty, no control character, none of \ / : * ? " < > |.
bool IsSafeSiteName(const char* name);
// The warning shown when a site name is refused.
extern const char* const UnsafeSiteNameMessage;

// The site name a dropped shortcut file gives: its file name without the
// directory (up to the last "\" or "/") and without the extension (from the
// last ".").
SString SiteNameFromFilePath(const char* path);

// The desktop shortcut of a site: its file name without ".lnk" ("Home (ftp)"),
// the arguments that start the program into the site (" /f \"Home\"") and the
// description. forFtp chooses the FTP or the Telnet form.
SString SiteShortcutName(const char* siteName, int forFtp);
SString SiteShortcutArguments(const char* siteName, int forFtp);
extern const char* const SiteShortcutDescription;
// What a rename tells of a desktop shortcut made under the old name: it
// starts the site by that name, which no longer exists.
SString RenamedShortcutMessage(const char* shortcutName, const char* newName);
