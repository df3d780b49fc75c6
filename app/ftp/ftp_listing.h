// Directory listings as FTP servers send them: MLSD fact lines, and LIST
// lines in the Unix "ls -l" forms and the DOS/IIS form.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>

namespace zinet {

struct FtpListItem {
    std::string name;
    bool directory = false;
    bool link = false;       // a symbolic link; directory tells what it points to, when known
    bool linkKnown = false;  // the listing said whether a link's target is a directory
    uint64_t size = 0;
    uint64_t time = 0;       // 100 ns units since 1601-01-01, as a FILETIME; 0 when not given
    bool utc = false;        // time is UTC (MLSD, MLST); a LIST time is the server's own clock
    bool replaced = false;   // the listed name was not valid in the connection's set (U+FFFD in name)
};

// The calendar date used to place "Mon dd hh:mm" entries, which carry no year.
struct FtpToday {
    int year, month, day;  // month 1..12
};

// 100 ns units since 1601 for a civil date and time (no time zone applied).
uint64_t FtpFileTime(int year, int month, int day, int hour, int minute, int second);
void FtpSplitFileTime(uint64_t t, int* year, int* month, int* day, int* hour, int* minute);

// One MLSD line (or an MLST fact line, leading space allowed). False for
// lines that name no entry, and for the "cdir" and "pdir" entries.
bool FtpParseMlsdLine(const char* line, size_t length, FtpListItem* out);

// One LIST line in any of the known forms. False for "total" lines, "." and
// "..", and lines in no known form.
bool FtpParseListLine(const char* line, size_t length, const FtpToday& today, FtpListItem* out);

}  // namespace zinet
