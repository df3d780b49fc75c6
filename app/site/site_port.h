// Port numbers, one rule for every place a Telnet port comes from: the
// command line, a URL, the site dialogs' port fields and the store. A port
// is a TCP port, a number from 1 to 65535; anything else is refused where
// it is given, never cut down to some other port.
#pragma once
#include "app/site/site.h"
#include "lib/base/sstring.h"

enum { SitePortLast = 65535 };

// True for 1 .. 65535.
bool IsPortNumber(long long port);
// The port a text names: a plain decimal number (digits only) from 1 to
// 65535; 0 for anything else ("", "abc", "23 (default)", "0", "70000").
int ReadPortNumber(const char* text);

// The warning for a port that is refused.
extern const char* const BadPortMessage;
// The warning for a stored site whose Telnet port is out of range: which
// site, which port, and that editing the site corrects it.
SString StoredPortMessage(const Site& site);
