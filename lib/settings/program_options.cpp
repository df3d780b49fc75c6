#include "lib/settings/program_options.h"

IntOption screenWidthOption("Screen Width", 80);
IntOption screenHeightOption("Screen Height", 25);
IntOption normalColorOption("Normal Color", 7);
IntOption reverseColorOption("Reverse Color", 112);
IntOption mapCrToNlOption("Map CR to NL", 0);
IntOption mapBsToDelOption("Map BS to Del", 0);
IntOption localEchoOption("Local Echo", 0);
IntOption emulationOption("Emulation", 2);
IntOption versionOption("Version", 0);
IntOption toolbarOption("Toolbar", 1);
IntOption historyRowsOption("History Rows", 1000000);
IntOption unixbarOption("Unixbar", 1);
