// The program's help: numbered contexts, each a page of the help folder
// beside the program ("help\" next to zavirev.exe). Portable, so the table
// is checked without a window.
#pragma once
#include "lib/base/sstring.h"

enum {
    HelpContents = 0,  // the table of contents
};

// The page of a context ("index.html" for the contents and for a context
// that has no page of its own).
const char* HelpPage(int context);
// The full path of the context's page in the help folder of programDir
// (the folder holding the program, with or without a final separator).
SString HelpPagePath(const char* programDir, int context);
