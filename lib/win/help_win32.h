// The program's one way to show help: the page of a numbered context,
// opened in the user's browser from the help folder beside the program.
#pragma once
#include <windows.h>
#include "lib/win/help_pages.h"

// Shows the page of the context; a missing page is reported over owner.
// Returns whether the page was opened.
bool ShowHelp(HWND owner, int context);
