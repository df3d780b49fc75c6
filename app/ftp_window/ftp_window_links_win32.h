// What an FTP window reaches in other parts of the program: the sites
// window, the new-connection dialog and Telnet windows. The program fills
// the entries when it is linked together; an entry left null keeps its
// command disabled.
#pragma once
#include <windows.h>

struct Site;

struct FtpWindowLinks {
    HWND (*sitesWindow)() = nullptr;                // the sites window, null while there is none
    void (*showSites)() = nullptr;                  // command 225
    void (*newConnection)(HWND owner) = nullptr;    // command 214 (no Telnet window to reuse)
    HWND (*openTelnet)(const Site& site) = nullptr;  // command 224
};

extern FtpWindowLinks ftpWindowLinks;
