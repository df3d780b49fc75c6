// One row of an FTP panel and the rules that order and show rows: the row
// kinds (their value is also the row's image in the panel's image list), the
// texts of the three columns and the six sort orders.
#pragma once
#include <stdint.h>
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

enum EntryType : int32_t {
    E_NONE = 0,        // the up-one-level row; as a lookup result: nothing found
    E_DESKTOP = 1,     // the desktop folder (name: its full path)
    E_MYCOMPUTER = 2,  // the way up from the desktop to the root view
    E_DIR = 3,
    E_FILE = 4,
    E_DIRLINK = 5,     // shortcut to a directory
    E_FILELINK = 6,    // shortcut to anything else
    E_REMOVABLE = 7,   // drives: the platform's drive type + 5 (name: the root, "C:\")
    E_FIXED = 8,
    E_REMOTE = 9,
    E_CDROM = 10,
    E_DIRPATH = 16,    // a single remote lookup named a directory (never in a panel)
};

// Times are FILETIME values (100-nanosecond steps since 1601) in one 64-bit
// number; sizes are 64-bit so that files above 4 GiB show and sum right.
// Fixed drives keep their free space in KB in size, -1 when unknown.
struct Entry {
    int32_t type = E_NONE;
    SString name;
    uint64_t time = 0;
    int64_t size = 0;
    // Remote rows: the listed name was not valid in the server's character
    // set (U+FFFD stands for what could not be read).
    bool replacedName = false;
};

typedef SArray<Entry> EntryArray;

inline bool IsDriveType(int32_t type) { return type >= E_REMOVABLE && type <= E_CDROM; }

// A file whose name ends in ".zip", any case.
bool IsZipArchive(const Entry& entry);

// The texts of the Name and Size columns (the Date column is
// FormatFileTime of the time, for directories and files only).
const char* EntryShownName(const Entry& entry);
// Files: the size in bytes; drives with a known free space: "8191K" below
// 8192 KB, else whole megabytes rounded ("8M"); everything else empty.
SString EntrySizeText(const Entry& entry);
bool EntryShowsDate(const Entry& entry);

// Byte-wise comparison with ASCII letters folded to lower case.
int CompareNoCase(const char* a, const char* b);

// The six orders (0/1 name, 2/3 size, 4/5 date; odd = descending). Every
// order puts the lower row type first, in both directions.
enum { kSortOrders = 6 };
int CompareEntries(int sortIndex, const Entry& a, const Entry& b);
void SortEntries(EntryArray& entries, int sortIndex);
// Same type and names equal ignoring case: how a remembered row is found
// again after a re-sort or a reread.
bool SameEntry(const Entry& a, const Entry& b);
