#include <windows.h>
#include "app/ftp_panels/file_time_text.h"

int FormatFileTime(char* buffer, int capacity, uint64_t time) {
    if (capacity <= 0) return 0;
    buffer[0] = 0;
    FILETIME ft;
    ft.dwLowDateTime = DWORD(time);
    ft.dwHighDateTime = DWORD(time >> 32);
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ft, &st)) return 0;
    int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, capacity);
    if (n <= 0) return 0;
    n--;  // the count includes the NUL
    if (capacity - n < 3) return n;
    buffer[n] = ' ';
    int m = GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT | TIME_NOSECONDS | TIME_NOTIMEMARKER, &st, nullptr,
                           buffer + n + 1, capacity - n - 1);
    if (m <= 0) {
        buffer[n] = 0;
        return n;
    }
    return n + m;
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
    return ((uint64_t(out.dwHighDateTime) << 32) | out.dwLowDateTime) + utc % 10000;
}
