/*
 * Formats with the C library and finds local time through localtime_r, leaving the date arithmetic
 * to the shared civil conversions.
 */
#include <stdio.h>
#include <time.h>
#include "app/ftp_panels/file_time_text.h"

int FormatFileTime(char* buffer, int capacity, uint64_t time) {
    if (capacity <= 0) return 0;
    buffer[0] = 0;
    CivilTime t;
    if (!FileTimeToCivil(time, &t)) return 0;
    char date[16];
    int n = snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    if (n + 1 > capacity) return 0;
    snprintf(buffer, size_t(capacity), "%s", date);
    // A 10-character date in a capacity of 12 leaves 2, so it stands alone.
    if (capacity - n < 3) return n;
    return n + snprintf(buffer + n, size_t(capacity - n), " %02d:%02d", t.hour, t.minute);
}

uint64_t UtcToLocalFileTime(uint64_t utc) {
    const uint64_t kTicks = 10000000ULL, kEpoch = 116444736000000000ULL;
    // Times before 1970 come back unshifted.
    if (utc < kEpoch) return utc;
    time_t t = time_t((utc - kEpoch) / kTicks);
    struct tm local;
    if (!localtime_r(&t, &local)) return utc;
    // The tm holds whole seconds, so the fraction is added back.
    return CivilToFileTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec) +
           utc % kTicks;
}
