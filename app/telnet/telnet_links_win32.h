// What a Telnet window reaches in other parts of the program: the sites
// window, the new-connection dialog and FTP windows. Each part
// fills its entries when it is linked into the program (a static object of
// its own); an entry left null keeps its command disabled.
#pragma once
#include <windows.h>

class Telnet;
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

};

extern TelnetLinks telnetLinks;
