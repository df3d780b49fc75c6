#include "app/site/site_port.h"

const char* const BadPortMessage = "The port must be a number from 1 to 65535.";

bool IsPortNumber(long long port) { return port >= 1 && port <= SitePortLast; }

int ReadPortNumber(const char* text) {
    if (!text || !*text) return 0;
    long long value = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        if (value > SitePortLast) return 0;
    }
    return IsPortNumber(value) ? int(value) : 0;
}

SString StoredPortMessage(const Site& site) {
    // Put together by appending: the name is the user's and may be long.
    SString text("The site \"");
    text += site.name;
    text += "\" has the Telnet port ";
    SString number;
    number.Format("%d", site.port);
    text += number;
    text += ". ";
    text += BadPortMessage;
    text += "\nEdit the site to correct it.";
    return text;
}
