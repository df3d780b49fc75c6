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
// An all-capitals name that is its own 8.3 form (README.TXT), which the
// Windows panel shows in lower case; names with small letters keep their
// case.
bool IsCapitalShortName(const char* name);
