/*
 * Checks site names and derives texts from them: a name from a file path, a shortcut's title and
 * arguments, and a rename message. The builders do no checking of their own, so a name should pass
 * IsSafeSiteName first.
 */
#include "app/site/site_names.h"
#include <string.h>

const char* const UnsafeSiteNameMessage =
    "A site name cannot hold control characters or any of \\ / : * ? \" < > |.\n"
    "Choose another name, please.";
const char* const LongSiteNameMessage = "The site name is too long (at most 200 characters).";
const char* const SiteShortcutDescription = "Zavirev Site Shortcut";

bool IsSafeSiteName(const char* name) {
    if (!name || !*name) return false;
    // Bytes are read unsigned so that those above 127 pass; as negative chars they would fall
    // below 32 and be refused.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
        if (*p < 32 || *p == 127) return false;
        if (strchr("\\/:*?\"<>|", *p)) return false;
    }
    return true;
}

SString SiteNameFromFilePath(const char* path) {
    if (!path) return SString();
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/') base = p + 1;
    // Searching from base ignores dots in directories: "C:\a.b\Home.lnk" gives "Home".
    const char* dot = strrchr(base, '.');
    return SString(base, dot ? int(dot - base) : -1);
}

SString SiteShortcutName(const char* siteName, int forFtp) {
    SString name(siteName);
    name += forFtp ? " (ftp)" : " (telnet)";
    return name;
}

SString SiteShortcutArguments(const char* siteName, int forFtp) {
    // The quotes keep a name with spaces one argument; a quote inside it would end it early.
    SString arguments(forFtp ? " /f \"" : " /t \"");
    arguments += siteName;
    arguments += "\"";
    return arguments;
}

SString RenamedShortcutMessage(const char* shortcutName, const char* newName) {
    SString text("The desktop shortcut \"");
    text += shortcutName;
    text += "\" names the site's old name and no longer starts it.\nUse \"Add icon to desktop\" to make one for \"";
    text += newName;
    text += "\".";
    return text;
}
