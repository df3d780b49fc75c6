// Listing lines in every form the client reads: MLSD facts and LIST lines.
#include <stddef.h>
#include <stdint.h>
#include "app/ftp/ftp_listing.h"

using namespace zinet;

// Offers each line to both parsers, whichever form it has, and traps when an accepted line yields
// no name or a LIST date has a month or day out of range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* p = reinterpret_cast<const char*>(data);
    // The size picks the date: 40 bytes give 13 May. Days stop at 28, so the date exists in every
    // month.
    FtpToday today = {2026, static_cast<int>(size % 12) + 1, static_cast<int>(size % 28) + 1};
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        // The end of the input also ends a line, and the size test keeps p[size] from being read.
        if (i < size && p[i] != '\n') continue;
        FtpListItem item;
        if (FtpParseMlsdLine(p + start, i - start, &item) && item.name.empty()) __builtin_trap();
        if (FtpParseListLine(p + start, i - start, today, &item)) {
            int y, mo, d, h, mi;
            FtpSplitFileTime(item.time, &y, &mo, &d, &h, &mi);
            if (item.name.empty() || mo < 1 || mo > 12 || d < 1 || d > 31) __builtin_trap();
        }
        start = i + 1;
    }
    return 0;
}
