// The terminal types a session announces for its emulation (the Telnet
// TERMINAL-TYPE option, an SSH pty request): the preferred name first, then
// the fallbacks for a host that does not know it.
#pragma once
#include <vector>

// emulation: 0 ANSI, 1 VT100, 2 xterm (the site's stored value).
inline std::vector<const char*> TerminalTypeNames(int emulation) {
    if (emulation == 2) return {"xterm-256color", "xterm", "vt100"};
    if (emulation == 1) return {"vt100"};
    return {"ansi"};
}
