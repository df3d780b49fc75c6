/*
 * Writes a FILETIME as an ISO date and 24-hour time.
 */
#include <stdio.h>
#include "app/ftp_panels/file_time_text.h"

int FormatFileTime(char* buffer, int capacity, uint64_t time) {
    if (capacity <= 0) return 0;
    buffer[0] = 0;
    CivilTime t;
    if (!FileTimeToCivil(time, &t)) return 0;
    char date[16];
    int n = snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    // A four-digit year needs 11 bytes with the NUL; given 10, the text stays empty.
    if (n + 1 > capacity) return 0;
    snprintf(buffer, size_t(capacity), "%s", date);
    if (capacity - n < 3) return n;
    return n + snprintf(buffer + n, size_t(capacity - n), " %02d:%02d", t.hour, t.minute);
}
