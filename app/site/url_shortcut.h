// Internet shortcut files (".URL", as web browsers save them): an INI file
// whose section "InternetShortcut" holds the address under the key "URL".
#pragma once
#include <stddef.h>
#include "lib/base/sstring.h"

enum UrlShortcutResult {
    UrlShortcutRead,              // url holds the address
    UrlShortcutNotShortcut,       // the name does not end in ".URL"
    UrlShortcutUnknownStructure,  // no "URL" in "[InternetShortcut]"
    UrlShortcutTooLong,           // an address longer than UrlShortcutMax
};

enum { UrlShortcutMax = 4095 };  // longest address read; a longer one is refused, never cut

// Reads the address of the shortcut file at path.
UrlShortcutResult ReadUrlShortcutFile(const char* path, SString& url);
// The same for the content of a file that is known to be a shortcut.
UrlShortcutResult ReadUrlShortcutText(const char* data, size_t length, SString& url);

// The warning shown for a result other than UrlShortcutRead.
const char* UrlShortcutMessage(UrlShortcutResult result);
