// What a Telnet window reaches in other parts of the program: the sites
// window, the new-connection dialog, FTP windows and the UnixBar. Each part
// fills its entries when it is linked into the program (a static object of
// its own); an entry left null keeps its command disabled.
#pragma once
#include <windows.h>

class Telnet;
class ToolBarGroup;
struct Site;

struct TelnetLinks {
    // The sites window, null while there is none.
    HWND (*sitesWindow)() = nullptr;
    // Shows the sites window (command 225).
    void (*showSites)() = nullptr;
    // The new-connection dialog over owner, offering reuse (null: none).
    void (*newConnection)(HWND owner, Telnet* reuse) = nullptr;
    // An FTP window for the site (command 213).
    void (*openFtp)(const Site& site) = nullptr;

    // The UnixBar: fills the bar (vertical at the right, else horizontal),
    // adds the Unix command entries to the "&Unix" menu, runs the bar's
    // configuration dialog (true after OK) and a Unix command or button
    // menu command (300..399, 269, 270) for the session.
    void (*fillUnixbar)(Telnet& session, ToolBarGroup& bar, bool vertical) = nullptr;
    void (*addUnixMenu)(Telnet& session, HMENU unixMenu) = nullptr;
    bool (*configureUnixbar)(Telnet& session) = nullptr;
    void (*unixCommand)(Telnet& session, int commandId) = nullptr;
};

extern TelnetLinks telnetLinks;
