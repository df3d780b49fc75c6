// Site URLs as typed by users or read from shortcut files.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <strings.h>
#include <string>
#include "app/site/site_port.h"
#include "app/site/site_url.h"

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
    // A parsed URL never names a port out of range (Init gives 23).
    if (r == 1 && !IsPortNumber(site.port)) __builtin_trap();
    // The name of a URL site never holds the password the URL gave (before
    // the path, which stays as typed).
    std::string name = SiteUrlName(text.c_str()).Text();
    if (name.size() > text.size()) __builtin_trap();
    if (r == 1 && !site.password.IsEmpty() && !strchr(text.c_str(), '%')) {
        size_t scheme = 0;
        for (const char* prefix : {"telnet://", "ftp://"})
            if (strncasecmp(name.c_str(), prefix, strlen(prefix)) == 0) scheme = strlen(prefix);
        size_t path = name.find('/', scheme);
        std::string secret = ":" + std::string(site.password.Text()) + "@";
        if (name.substr(0, path).find(secret) != std::string::npos) __builtin_trap();
    }
    return 0;
}
