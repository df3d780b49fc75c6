// The content of dropped Internet shortcut files.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "app/site/url_shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SString url;
    UrlShortcutResult r = ReadUrlShortcutText(reinterpret_cast<const char*>(data), size, url);
    // Success means a URL of 1 to UrlShortcutMax characters, the limit included.
    if (r == UrlShortcutRead && (url.IsEmpty() || url.Length() > UrlShortcutMax)) __builtin_trap();
    // Any other result must leave url empty, with no partial text.
    if (r != UrlShortcutRead && !url.IsEmpty()) __builtin_trap();
    return 0;
}
