#include "lib/win/help_pages.h"
#include <string.h>

namespace {

struct HelpEntry {
    int context;
    const char* page;
};

const HelpEntry pages[] = {
    {HelpContents, "index.html"},
    {HelpSitesWindow, "sites_window.html"},
    {HelpSiteDialog, "site_dialog.html"},
    {HelpNewConnection, "new_connection.html"},
    {HelpTelnetPreferences, "preferences.html"},
    {HelpTelnetWindow, "telnet_window.html"},
    {HelpUnixCommand, "unix_command.html"},
    {HelpUnixbarConfig, "unixbar_config.html"},
    {HelpFtpWindow, "ftp_window.html"},
};

// Letters, digits and the few marks a path may keep as they are in a URL.
bool KeptInUrl(unsigned char c) {
    // strchr also matches the terminating zero, so a zero byte would count as kept; AppendEscaped
    // stops before passing one.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("-._~/:", c);
}

void AppendEscaped(SString& url, const char* text) {
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        unsigned char c = *p == '\\' ? '/' : *p;
        if (KeptInUrl(c)) {
            char one[2] = {char(c), 0};
            url += one;
        } else {
            // Writes the byte as two hex digits, high half first: a space, 0x20, becomes %20.
            // Bytes above 127 are escaped one by one.
            char escaped[4] = {'%', hex[c >> 4], hex[c & 15], 0};
            url += escaped;
        }
    }
}

}  // namespace

const char* HelpPage(int context) {
    for (const HelpEntry& p : pages)
        if (p.context == context) return p.page;
    // Unknown contexts fall back to the first entry, so the contents page must stay at the top of
    // the table.
    return pages[0].page;
}

SString HelpPageUrl(const char* folder, int context) {
    SString url("file://");
    // A drive path needs the third slash; a POSIX path brings its own.
    if (folder[0] && folder[0] != '/' && folder[0] != '\\') url += "/";
    AppendEscaped(url, folder);
    size_t n = strlen(folder);
    if (n && folder[n - 1] != '\\' && folder[n - 1] != '/') url += "/";
    url += HelpPage(context);
    return url;
}

SString HelpPagePath(const char* programDir, int context) {
    SString path = programDir ? programDir : "";
    int n = path.Length();
    if (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/') path += "\\";
    path += "help\\";
    path += HelpPage(context);
    return path;
}
