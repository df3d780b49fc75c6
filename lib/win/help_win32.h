// The program's one help function: opens the help book's page for a context
// in the default browser.
#pragma once
#include <windows.h>
#include "lib/base/sstring.h"
#include "lib/win/help_pages.h"

// Opens the page of the context (see help_pages.h); a warning box over owner
// when the page is missing or no browser takes it. Returns whether the page
// was opened.
bool ShowHelp(HWND owner, int context);

// The help book's folder: $ZV_HELP_DIR when set, else "help" beside the
// program.
SString HelpFolder();

// What hands the URL to the browser (ShellExecute by default); tests put a
// recorder in its place. Returns false when nothing took the URL.
typedef bool (*HelpLauncher)(HWND owner, const char* url);
HelpLauncher SetHelpLauncher(HelpLauncher launcher);
