#include "app/sites/url_shortcut.h"
#include <string.h>
#include "lib/settings/ini_file.h"

UrlShortcutResult ReadUrlShortcutFile(const char* path, SString& url) {
    url.Release();
    size_t n = path ? strlen(path) : 0;
    if (n < 4) return UrlShortcutNotShortcut;
    const char* ext = path + n - 4;
    if (ext[0] != '.' || (ext[1] | 32) != 'u' || (ext[2] | 32) != 'r' || (ext[3] | 32) != 'l')
        return UrlShortcutNotShortcut;
    char buffer[UrlShortcutMax + 1];
    ReadIniFile(path, "InternetShortcut", "URL", "", buffer, int(sizeof buffer));
    if (!buffer[0]) return UrlShortcutUnknownStructure;
    url = buffer;
    return UrlShortcutRead;
}

UrlShortcutResult ReadUrlShortcutText(const char* data, size_t length, SString& url) {
    url.Release();
    char buffer[UrlShortcutMax + 1];
    ReadIniText(data, length, "InternetShortcut", "URL", "", buffer, int(sizeof buffer));
    if (!buffer[0]) return UrlShortcutUnknownStructure;
    url = buffer;
    return UrlShortcutRead;
}

const char* UrlShortcutMessage(UrlShortcutResult result) {
    switch (result) {
    case UrlShortcutNotShortcut: return "The file isn't an URL shortcut.";
    case UrlShortcutUnknownStructure: return "The file structure is unknown.";
    default: return "";
    }
}
