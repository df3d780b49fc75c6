// The Date column's text: a FILETIME shown as it was delivered (no change
// to local time), the user's short date, a space and the 24-hour time
// without seconds. Natively the date is written as YYYY-MM-DD.
#pragma once
#include <stdint.h>

// Characters written (without the NUL); 0 on failure or capacity <= 0.
// When fewer than 3 characters of room are left after the date, only the
// date is written.
int FormatFileTime(char* buffer, int capacity, uint64_t time);

// The civil UTC date and time of a FILETIME; false past year 30827.
struct CivilTime {
    int year, month, day, hour, minute, second;
};
bool FileTimeToCivil(uint64_t time, CivilTime* out);
// The FILETIME of a civil UTC time (for tests and listings).
uint64_t CivilToFileTime(int year, int month, int day, int hour, int minute, int second);
