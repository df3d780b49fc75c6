/*
 * Lets Windows write the date in the user's locale and shift UTC to local time. Both functions
 * split the 64-bit count into FILETIME halves and go through SYSTEMTIME, which the system calls
 * take.
 */
#include <windows.h>
#include "lib/base/utf16_win32.h"
#include "app/ftp_panels/file_time_text.h"

int FormatFileTime(char* buffer, int capacity, uint64_t time) {
    if (capacity <= 0) return 0;
    buffer[0] = 0;
    FILETIME ft;
    ft.dwLowDateTime = DWORD(time);
    ft.dwHighDateTime = DWORD(time >> 32);
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ft, &st)) return 0;
    // The locale's texts in UTF-16, given back in UTF-8.
    wchar_t date[80], clock[80];
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 80) <= 0) return 0;
    int n = int(Utf8Into(buffer, size_t(capacity), date));
    if (capacity - n < 3) return n;
    // If the time cannot be formatted, the date already in the buffer is still returned.
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT | TIME_NOSECONDS | TIME_NOTIMEMARKER, &st, nullptr,
                       clock, 80) <= 0)
        return n;
    buffer[n] = ' ';
    return n + 1 + int(Utf8Into(buffer + n + 1, size_t(capacity - n - 1), clock));
}

uint64_t UtcToLocalFileTime(uint64_t utc) {
    FILETIME ft;
    ft.dwLowDateTime = DWORD(utc);
    ft.dwHighDateTime = DWORD(utc >> 32);
    SYSTEMTIME u, l;
    FILETIME out;
    // The zone's rule for that date, summer time included.
    if (!FileTimeToSystemTime(&ft, &u) || !SystemTimeToTzSpecificLocalTime(nullptr, &u, &l) ||
        !SystemTimeToFileTime(&l, &out))
        return utc;
    // SYSTEMTIME stops at milliseconds, 10000 ticks each; the remainder below that is added back.
    return ((uint64_t(out.dwHighDateTime) << 32) | out.dwLowDateTime) + utc % 10000;
}
