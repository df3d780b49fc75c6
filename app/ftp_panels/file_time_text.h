// The Date column's text: a FILETIME as the user's short date, a space and
// the 24-hour time without seconds (natively YYYY-MM-DD HH:MM), either as it
// was delivered or turned from UTC into local time.
#pragma once
#include <stdint.h>

// Characters written (without the NUL); 0 on failure or capacity <= 0.
// When fewer than 3 characters of room are left after the date, only the
// date is written.
int FormatFileTime(char* buffer, int capacity, uint64_t time);
// The same for a UTC time, shown in this computer's local time (with the
// summer time of that date): local files, and servers that give UTC.
int FormatLocalFileTime(char* buffer, int capacity, uint64_t utc);
// A UTC FILETIME as this computer's local wall-clock time.
uint64_t UtcToLocalFileTime(uint64_t utc);

// The civil UTC date and time of a FILETIME; false past year 30827.
struct CivilTime {
    int year, month, day, hour, minute, second;
};
bool FileTimeToCivil(uint64_t time, CivilTime* out);
// The FILETIME of a civil UTC time (for tests and listings).
uint64_t CivilToFileTime(int year, int month, int day, int hour, int minute, int second);
