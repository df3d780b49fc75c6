/*
 * Decides how a panel row reads and where it stands among the others. The text functions choose by
 * row type, then use the name or size. SortEntries orders an array through CompareEntries, which
 * leaves names to CompareNoCase. SameEntry uses that same comparison, so names that tie in the
 * sort also count as one row.
 */
#include "app/ftp_panels/ftp_entry.h"
#include <string.h>

namespace {

int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Compares instead of subtracting, so 64-bit times and sizes can't overflow or be cut to int.
template <class T>
int Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

bool IsZipArchive(const Entry& entry) {
    if (entry.type != E_FILE) return false;
    int n = entry.name.Length();
    // The length test keeps the pointer inside names shorter than the ending.
    return n >= 4 && CompareNoCase(entry.name.Text() + n - 4, ".zip") == 0;
}

const char* EntryShownName(const Entry& entry) {
    switch (entry.type) {
    case E_NONE:
    case E_MYCOMPUTER: return entry.type == E_MYCOMPUTER ? "My computer" : "";
    case E_DESKTOP: return "Desktop";
    default: return entry.name.Text();
    }
}

SString EntrySizeText(const Entry& entry) {
    SString text;
    if (entry.type == E_FILE) {
        text.Format("%llu", (unsigned long long)entry.size);
    } else if (entry.type >= E_REMOVABLE && entry.size >= 0) {
        // Sizes are in KB here: 8191 gives "8191K", 8192 gives "8M", and 8704 gives (8704 + 512) /
        // 1024 = "9M".
        if (entry.size < 8192) text.Format("%lldK", (long long)entry.size);
        else text.Format("%lldM", (long long)((entry.size + 512) / 1024));
    }
    return text;
}

// A row made before any listing (a new directory's, one added by a notice)
// has no time yet: it shows none rather than the year 1601.
bool EntryShowsDate(const Entry& entry) {
    return (entry.type == E_DIR || entry.type == E_FILE) && entry.time != 0;
}

int CompareNoCase(const char* a, const char* b) {
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;; p++, q++) {
        int c = Lower(*p), d = Lower(*q);
        if (c != d || c == 0) return c - d;
    }
}

int CompareEntries(int sortIndex, const Entry& a, const Entry& b) {
    // Returns before the direction is applied, so descending orders don't turn the types around.
    if (a.type != b.type) return a.type < b.type ? -1 : 1;
    int c;
    // The upper bits choose the column and the lowest bit the direction: 5 is column 2, the time,
    // negated.
    switch (sortIndex >> 1) {
    case 1: c = Sign(a.size, b.size); break;
    case 2: c = Sign(a.time, b.time); break;
    default: c = CompareNoCase(a.name, b.name); break;
    }
    return (sortIndex & 1) ? -c : c;
}

void SortEntries(EntryArray& entries, int sortIndex) {
    entries.Sort([sortIndex](const Entry& a, const Entry& b) { return CompareEntries(sortIndex, a, b); });
}

bool SameEntry(const Entry& a, const Entry& b) {
    return a.type == b.type && CompareNoCase(a.name, b.name) == 0;
}
