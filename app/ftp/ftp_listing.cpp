/*
 * Turns one line of a directory listing into an FtpListItem and converts between civil dates and
 * 100 ns counts since 1601. LIST lines go to the DOS or the Unix parser by their first character,
 * while MLSD and MLST fact lines have a parser of their own. All three check a date with ValidDate
 * before FtpFileTime turns it into a count, and they write the caller's item only when the line is
 * accepted. Nothing is kept between calls, and a line is given by pointer and length, so it needs
 * no terminator.
 */
#include "app/ftp/ftp_listing.h"
#include <string.h>

namespace zinet {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const char* a, size_t n, const char* b) {
    size_t m = strlen(b);
    if (n != m) return false;
    for (size_t i = 0; i < n; i++)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Reads exactly n digits at p; false when they are not all digits.
bool Digits(const char* p, size_t avail, size_t n, int* out) {
    if (avail < n) return false;
    int v = 0;
    for (size_t i = 0; i < n; i++) {
        if (!IsDigit(p[i])) return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
}

// An unsigned decimal token; false when empty, not all digits or too big.
bool Number(const char* p, size_t n, uint64_t* out) {
    // Nineteen nines still fit in 64 bits, so this length limit is the whole overflow check.
    // Leading zeros count towards it.
    if (n == 0 || n > 19) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) {
        if (!IsDigit(p[i])) return false;
        v = v * 10 + static_cast<uint64_t>(p[i] - '0');
    }
    *out = v;
    return true;
}

int Month(const char* p, size_t n) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (n != 3) return 0;
    for (int i = 0; i < 12; i++)
        if (EqualNoCase(p, 3, names[i])) return i + 1;
    return 0;
}

// The month indexes the table directly, so it must already be known to lie in 1..12.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

bool ValidDate(int y, int m, int d, int hh, int mm, int ss) {
    // The order matters: the month is checked before DaysInMonth uses it. Years below 1601 would
    // give a negative count, and second 60 is let through for leap seconds.
    return y >= 1601 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m) && hh >= 0 &&
           hh < 24 && mm >= 0 && mm < 60 && ss >= 0 && ss < 61;
}

// Days from 1601-01-01 for a civil date (proleptic Gregorian).
int64_t DaysSince1601(int y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
    // March, 31 for April, 61 for May.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so
    // 584388 + 135080 - 719468 gives 0.
    int64_t fromEpoch1970 = era * 146097 + doe - 719468;
    return fromEpoch1970 + 134774;  // 1601-01-01 is 134774 days before 1970-01-01
}

struct Token {
    const char* p;
    size_t n;
};

// Splits off up to max blank-separated tokens; *rest points after the last.
size_t Tokens(const char* line, size_t length, Token* out, size_t max, size_t* ends) {
    // The offset just past token k goes into ends[k]; ParseUnix needs it to find where the name
    // starts. Fewer than max tokens come back when the line runs out.
    size_t count = 0, i = 0;
    while (count < max) {
        while (i < length && IsSpace(line[i])) i++;
        if (i >= length) break;
        size_t start = i;
        while (i < length && !IsSpace(line[i])) i++;
        out[count].p = line + start;
        out[count].n = i - start;
        ends[count] = i;
        count++;
    }
    return count;
}

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

bool ParseUnix(const char* line, size_t length, const FtpToday& today, FtpListItem* out) {
    // The first ten characters must be a file type and nine permission letters, which turns away
    // "total 12". A mark after them, such as the "+" in "drwxr-xr-x+", is not looked at.
    if (length < 10) return false;
    char kind = line[0];
    if (!strchr("-dlcbps", kind)) return false;
    for (int i = 1; i < 10; i++)
        if (!strchr("rwxsStTl-", line[i])) return false;
    Token t[12];
    size_t ends[12];
    size_t n = Tokens(line, length, t, 12, ends);
    // The date is "Mon dd hh:mm" or "Mon dd yyyy"; find the month after the
    // mode and link count, with the size just before it.
    for (size_t m = 3; m + 2 < n; m++) {
        // The month's position varies because some servers leave out the owner or group column, so
        // each token from the fourth on is tried. A candidate that does not fit moves the search
        // on instead of failing the line.
        int month = Month(t[m].p, t[m].n);
        if (!month) continue;
        uint64_t day;
        // This also passes over an owner or group named like a month: in "bob may 1234 Jan 5 2020"
        // the token after "may" is 1234, which is no day.
        if (!Number(t[m + 1].p, t[m + 1].n, &day) || day < 1 || day > 31) continue;
        const Token& ty = t[m + 2];
        int year, hour = 0, minute = 0;
        if (ty.n == 4 && Digits(ty.p, 4, 4, &year)) {
        } else if ((ty.n == 5 && ty.p[2] == ':') || (ty.n == 4 && ty.p[1] == ':')) {
            // The hour takes what is left before the colon and two minute digits: two characters
            // in "03:07", one in "3:07".
            size_t h = ty.n - 3;
            int hh = 0;
            if (!Digits(ty.p, h, h, &hh) || !Digits(ty.p + h + 1, 2, 2, &minute)) continue;
            hour = hh;
            // The comparison below allows one day ahead within the month, for a server whose clock
            // is ahead: if today is March 10, "Mar 11" stays in this year and "Mar 12" goes to
            // last year.
            year = today.year;
            // A date without a year is within the past year: a month after
            // today belongs to last year.
            if (month > today.month || (month == today.month && static_cast<int>(day) > today.day + 1)) year--;
        } else {
            continue;
        }
        uint64_t size = 0;
        const Token& ts = t[m - 1];
        if (kind == 'c' || kind == 'b') {
            size = 0;  // "major, minor" instead of a size
        } else if (!Number(ts.p, ts.n, &size)) {
            continue;
        }
        // The name begins one blank after the date, keeping its own blanks.
        size_t at = ends[m + 2];
        // The line ends with the date, so there is no name to read.
        if (at >= length) return false;
        at++;
        std::string name(line + at, length - at);
        if (kind == 'l') {
            // Only the link's own name is kept: "a -> b" becomes "a". What the target is stays
            // open, and linkKnown = false makes ResolveLinks probe it with CWD.
            size_t arrow = name.find(" -> ");
            if (arrow != std::string::npos) name.resize(arrow);
        }
        if (name.empty() || IsDots(name)) return false;
        // A date that cannot exist, such as Feb 30, rejects the whole line here, whereas an MLSD
        // line keeps its entry and leaves the time at 0.
        if (!ValidDate(year, month, static_cast<int>(day), hour, minute, 0)) return false;
        out->name = name;
        out->directory = kind == 'd';
        out->link = kind == 'l';
        out->linkKnown = false;
        out->size = size;
        out->time = FtpFileTime(year, month, static_cast<int>(day), hour, minute, 0);
        return true;
    }
    return false;
}

// "12-22-26  03:07AM       <DIR>          name" or "... 1234 name".
bool ParseDos(const char* line, size_t length, FtpListItem* out) {
    Token t[4];
    size_t ends[4];
    if (Tokens(line, length, t, 4, ends) < 4) return false;
    int mon, day, year;
    const Token& d = t[0];
    if (d.n != 8 && d.n != 10) return false;
    // The length check above makes the fixed positions readable: month at 0, day at 3, year at 6,
    // with two or four year digits depending on the token's length.
    if (!Digits(d.p, d.n, 2, &mon) || d.p[2] != '-' || !Digits(d.p + 3, 2, 2, &day) || d.p[5] != '-') return false;
    if (!Digits(d.p + 6, d.n - 6, d.n - 6, &year)) return false;
    // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970.
    if (d.n == 8) year += year < 70 ? 2000 : 1900;
    const Token& tm = t[1];
    int hour, minute;
    size_t colon = 0;
    while (colon < tm.n && tm.p[colon] != ':') colon++;
    // One or two hour digits and at least two characters after the colon are required, so the
    // reads below stay inside the token.
    if (colon == 0 || colon > 2 || colon + 3 > tm.n) return false;
    if (!Digits(tm.p, colon, colon, &hour) || !Digits(tm.p + colon + 1, 2, 2, &minute)) return false;
    size_t rest = colon + 3;
    if (rest < tm.n) {
        if (tm.n - rest != 2) return false;
        bool pm = Lower(tm.p[rest]) == 'p';
        if ((!pm && Lower(tm.p[rest]) != 'a') || Lower(tm.p[rest + 1]) != 'm') return false;
        if (hour < 1 || hour > 12) return false;
        // The remainder maps 12 to 0 first, so 12AM is hour 0, 12PM is 12 and 03PM is 15. Without
        // a suffix the hour is taken as 24-hour time and ValidDate checks its range.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    bool dir = EqualNoCase(t[2].p, t[2].n, "<dir>");
    uint64_t size = 0;
    if (!dir && !Number(t[2].p, t[2].n, &size)) return false;
    if (!ValidDate(year, mon, day, hour, minute, 0)) return false;
    // The name runs from the fourth token to the end of the line, not to the token's end, so
    // blanks inside it survive.
    std::string name(t[3].p, static_cast<size_t>(line + length - t[3].p));
    if (IsDots(name)) return false;
    out->name = name;
    out->directory = dir;
    out->link = false;
    out->linkKnown = false;
    out->size = size;
    out->time = FtpFileTime(year, mon, day, hour, minute, 0);
    return true;
}

}  // namespace

// The date must not be before 1601, since a negative count would wrap in the unsigned result.
// 1601-01-02 00:00 gives 86400 seconds, or 864000000000 units.
uint64_t FtpFileTime(int year, int month, int day, int hour, int minute, int second) {
    int64_t days = DaysSince1601(year, month, day);
    int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<uint64_t>(secs) * 10000000ull;
}

// The inverse of FtpFileTime down to the minute; seconds and fractions are dropped.
void FtpSplitFileTime(uint64_t t, int* year, int* month, int* day, int* hour, int* minute) {
    int64_t secs = static_cast<int64_t>(t / 10000000ull);
    int64_t days = secs / 86400 - 134774;  // days since 1970
    int64_t rem = secs % 86400;
    *hour = static_cast<int>(rem / 3600);
    *minute = static_cast<int>(rem / 60 % 60);
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    // The leap days are taken out before dividing by 365. On the era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would reach 400, a year too
    // far.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula of DaysSince1601: day 31 of the March-based year gives (155 + 2) /
    // 153 = 1, which is April.
    int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(y + (*month <= 2));
}

bool FtpParseMlsdLine(const char* line, size_t length, FtpListItem* out) {
    size_t i = 0;
    // The position also serves as a flag: i == 1 further down means the line had the leading blank
    // of an MLST reply.
    if (i < length && line[i] == ' ') i++;  // MLST puts a blank first
    // Facts run up to the first blank; the name is everything after it.
    size_t space = i;
    while (space < length && line[space] != ' ') space++;
    if (space >= length || space + 1 >= length) return false;
    FtpListItem item;
    bool haveType = false, skip = false;
    size_t f = i;
    while (f < space) {
        size_t semi = f;
        while (semi < space && line[semi] != ';') semi++;
        size_t eq = f;
        while (eq < semi && line[eq] != '=') eq++;
        // A fact without "=" is passed over, and so are keys not handled below.
        if (eq < semi) {
            const char* key = line + f;
            size_t keyLen = eq - f;
            const char* val = line + eq + 1;
            size_t valLen = semi - eq - 1;
            if (EqualNoCase(key, keyLen, "type")) {
                haveType = true;
                if (EqualNoCase(val, valLen, "dir")) {
                    item.directory = true;
                } else if (EqualNoCase(val, valLen, "cdir") || EqualNoCase(val, valLen, "pdir")) {
                    skip = true;
                } else if (valLen >= 8 && EqualNoCase(val, 8, "os.unix=")) {
                    // "OS.unix=slink:target" or "OS.unix=symlink": a link whose
                    // kind the listing does not tell.
                    item.link = true;
                }
            } else if (EqualNoCase(key, keyLen, "size") || EqualNoCase(key, keyLen, "sizd")) {
                uint64_t s;
                // A size that does not parse leaves the item's size at 0 and keeps the entry.
                if (Number(val, valLen, &s)) item.size = s;
            } else if (EqualNoCase(key, keyLen, "modify")) {
                int y, mo, d, h, mi, s;
                // The length is tested first because the fixed offsets need 14 characters. A bad
                // time is ignored, so the entry stays with time 0 and utc false.
                if (valLen >= 14 && Digits(val, valLen, 4, &y) && Digits(val + 4, 2, 2, &mo) &&
                    Digits(val + 6, 2, 2, &d) && Digits(val + 8, 2, 2, &h) && Digits(val + 10, 2, 2, &mi) &&
                    Digits(val + 12, 2, 2, &s) && ValidDate(y, mo, d, h, mi, s)) {
                    item.time = FtpFileTime(y, mo, d, h, mi, s > 59 ? 59 : s);
                    item.utc = true;  // facts' times are UTC
                    // Fractions of a second: up to 7 digits fit a FILETIME.
                    uint64_t frac = 0;
                    int digits = 0;
                    for (size_t k = 15; valLen > 14 && val[14] == '.' && k < valLen && digits < 7; k++) {
                        if (!IsDigit(val[k])) break;
                        frac = frac * 10 + static_cast<uint64_t>(val[k] - '0');
                        digits++;
                    }
                    // Pads the fraction to seven digits, the 100 ns unit: ".25" is read as 25 with
                    // two digits and becomes 2500000, a quarter of a second.
                    while (digits > 0 && digits < 7) {
                        frac *= 10;
                        digits++;
                    }
                    item.time += frac;
                }
            }
        }
        f = semi + 1;
    }
    // A line without a type fact is not taken as an entry, which keeps out other text that happens
    // to contain a blank.
    if (!haveType || skip) return false;
    item.name.assign(line + space + 1, length - space - 1);
    // MLST names the path as asked; keep its last part.
    if (i == 1) {
        // "/pub/a.txt" becomes "a.txt". A path that ends in a slash is left whole, as cutting it
        // would leave no name.
        size_t slash = item.name.find_last_of('/');
        if (slash != std::string::npos && slash + 1 < item.name.size()) item.name.erase(0, slash + 1);
    }
    if (item.name.empty() || IsDots(item.name)) return false;
    *out = item;
    return true;
}

bool FtpParseListLine(const char* line, size_t length, const FtpToday& today, FtpListItem* out) {
    if (length == 0) return false;
    // The DOS form starts with the month's digits and the Unix form with a file type letter, so
    // the first character decides.
    if (IsDigit(line[0])) return ParseDos(line, length, out);
    return ParseUnix(line, length, today, out);
}

}  // namespace zinet
