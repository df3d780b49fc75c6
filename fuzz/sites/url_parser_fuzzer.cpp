// Site URLs as typed by users or read from shortcut files.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include "app/sites/site_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the parser sees C strings
    int kind = ClassifyUrl(text.c_str());
    if (kind < -1 || kind > 1) __builtin_trap();
    Site site;
    site.Init();
    int r = ParseSiteUrl(text.c_str(), site);
    if (r == 1) {
        // What was parsed came out of the text.
        if (site.host.IsEmpty() || !strstr(text.c_str(), site.host)) __builtin_trap();
        if (site.telnet == site.ftp) __builtin_trap();
    }
    if (r != 0 && r != 1) __builtin_trap();
    return 0;
}
