// Local directories as panel rows.
#pragma once
#include "app/ftp_panels/ftp_entry.h"

// Appends the rows of a directory: hidden and temporary files left out,
// shortcut files as E_DIRLINK / E_FILELINK (an unresolvable one left out),
// all-capital 8.3 names in lower case on Windows. The count, or -1.
int ReadLocalDir(const char* directory, EntryArray& target);
// The one entry at path: E_NONE with an empty name when nothing is there.
Entry LookupLocal(const char* path);
// The local root view: the desktop folder, then every drive with its kind
// and, for fixed drives, the free space in KB.
void ReadLocalRoot(EntryArray& target);
// A name that the system would also accept as its 8.3 form, which Windows
// then shows in lower case.
bool IsShortName(const char* name);
