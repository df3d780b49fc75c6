// The program's option objects of the section "Options", all per-user.
#pragma once
#include "lib/settings/settings.h"

extern IntOption screenWidthOption;   // "Screen Width", terminal columns for new sites
extern IntOption screenHeightOption;  // "Screen Height", terminal rows for new sites
extern IntOption normalColorOption;   // "Normal Color", normal text attribute for new sites
extern IntOption reverseColorOption;  // "Reverse Color", reverse text attribute for new sites
extern IntOption mapCrToNlOption;     // "Map CR to NL", new-site default
extern IntOption mapBsToDelOption;    // "Map BS to Del", new-site default
extern IntOption localEchoOption;     // "Local Echo", new-site default
extern IntOption emulationOption;     // "Emulation", new-site default: 2 xterm, 1 VT100, 0 ANSI
extern IntOption versionOption;       // "Version", 257 once sites are in their current form
extern IntOption toolbarOption;       // "Toolbar", Telnet window toolbar shown
extern IntOption unixbarOption;       // "Unixbar", UnixBar placement of the Telnet window
extern IntOption historyRowsOption;   // "History Rows", the most scroll-back rows a Telnet window keeps
