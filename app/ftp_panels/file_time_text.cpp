/*
 * Converts ticks of 100 nanoseconds since 1601 to civil UTC fields and back, by integer arithmetic
 * alone. Both directions pass through a day number counted from 1970, shifted by a fixed offset to
 * the 1601 base. The local-time formatter only chains two functions that each platform supplies.
 */
#include "app/ftp_panels/file_time_text.h"

namespace {

const uint64_t kTicksPerSecond = 10000000ULL;
const int64_t kDaysFrom1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date, and back
// (Howard Hinnant's civil calendar algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that the leap day falls last: 1970-01-01 becomes year 1969
    // with doy 306, and the result is day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(int64_t(yoe) + era * 400 + (*m <= 2));
}

}  // namespace

bool FileTimeToCivil(uint64_t time, CivilTime* out) {
    uint64_t seconds = time / kTicksPerSecond;
    int64_t days = int64_t(seconds / 86400) - kDaysFrom1601To1970;
    unsigned rest = unsigned(seconds % 86400);
    CivilFromDays(days, &out->year, &out->month, &out->day);
    out->hour = int(rest / 3600);
    out->minute = int(rest / 60 % 60);
    out->second = int(rest % 60);
    // The fields are filled in even when the answer is false.
    return out->year <= 30827;
}

uint64_t CivilToFileTime(int year, int month, int day, int hour, int minute, int second) {
    // The date must be 1601 or later: an earlier one gives a negative day count, which the
    // unsigned product cannot hold.
    int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day)) + kDaysFrom1601To1970;
    return (uint64_t(days) * 86400 + uint64_t(hour) * 3600 + uint64_t(minute) * 60 + uint64_t(second)) *
           kTicksPerSecond;
}

int FormatLocalFileTime(char* buffer, int capacity, uint64_t utc) {
    return FormatFileTime(buffer, capacity, UtcToLocalFileTime(utc));
}
