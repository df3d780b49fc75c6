// Row texts, archive test, sort orders and the Date column, as tables.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/ftp_panels/file_time_text.h"
#include "app/ftp_panels/ftp_entry.h"
#include "tests/ftp_panels/test_entries.h"

namespace {

// Joins the shown names in array order with single spaces, so one string comparison checks a whole
// sort. A row with an empty shown name still counts: an E_NONE row in front adds nothing, but the
// next row adds its separator, which is why the expected strings in SixOrdersTypeFirst begin with
// a space.
std::string Names(const EntryArray& a) {
    std::string out;
    for (int i = 0; i < a.Count(); i++) out += std::string(i ? " " : "") + EntryShownName(a[i]);
    return out;
}

// Unix seconds (from `date -u +%s`) as a FILETIME.
uint64_t FromUnix(int64_t s) { return uint64_t(s + 11644473600LL) * 10000000ULL; }

}  // namespace

TEST(FtpEntry, IsZipArchive) {
    // Both type and suffix must match. The dot is part of the suffix, so ".zip" passes and "zip"
    // fails, and a directory or file link is refused even when its name ends in ".zip".
    struct Case { int type; const char* name; bool zip; } cases[] = {
        {E_FILE, "a.zip", true},  {E_FILE, "B.ZIP", true},   {E_FILE, ".zip", true},
        {E_FILE, "zip", false},   {E_FILE, "a.zipx", false}, {E_DIR, "d.zip", false},
        {E_FILELINK, "l.zip", false}, {E_FILE, "a.gz", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsZipArchive(MakeEntry(c.type, c.name)), c.zip) << c.name;
}

TEST(FtpEntry, ColumnTexts) {
    // For files, size is in bytes and printed in full. For drives it is in kilobytes: below 8192
    // it is shown as K, from there on as M rounded to the nearest, so 8704 gives (8704 + 512) /
    // 1024 = 9. A negative drive size gives empty text, while 0 is a real value and gives "0K".
    struct Case { int type; const char* name; int64_t size; const char* shown; const char* sizeText; } cases[] = {
        {E_NONE, "", 0, "", ""},
        {E_DESKTOP, "C:\\Users\\u\\Desktop", 0, "Desktop", ""},
        {E_MYCOMPUTER, "", 0, "My computer", ""},
        {E_DIR, "src", 4096, "src", ""},
        {E_FILE, "a.txt", 0, "a.txt", "0"},
        {E_FILE, "big.iso", 5368709120LL, "big.iso", "5368709120"},  // 5 GiB: the true size
        {E_FILE, "u32", 4294967295LL, "u32", "4294967295"},
        {E_DIRLINK, "docs.lnk", 0, "docs.lnk", ""},
        {E_FILELINK, "app.lnk", 1200, "app.lnk", ""},
        {E_FIXED, "C:\\", 8191, "C:\\", "8191K"},
        {E_FIXED, "D:\\", 8192, "D:\\", "8M"},
        {E_FIXED, "E:\\", 1536000, "E:\\", "1500M"},
        {E_FIXED, "F:\\", 8703, "F:\\", "8M"},   // (8703 + 512) / 1024 = 8
        {E_FIXED, "G:\\", 8704, "G:\\", "9M"},
        {E_FIXED, "H:\\", 0, "H:\\", "0K"},
        {E_FIXED, "I:\\", -1, "I:\\", ""},       // free space unknown
        {E_REMOVABLE, "A:\\", -1, "A:\\", ""},  // no medium
        {E_CDROM, "Z:\\", 0, "Z:\\", "0K"},
    };
    for (const Case& c : cases) {
        Entry e = MakeEntry(c.type, c.name, c.size);
        EXPECT_STREQ(EntryShownName(e), c.shown);
        EXPECT_STREQ(EntrySizeText(e).Text(), c.sizeText) << c.name << " " << c.size;
    }
    // A date needs both a file or directory type and a nonzero time.
    EXPECT_TRUE(EntryShowsDate(MakeEntry(E_DIR, "d", 0, 132223104000000000ull)));
    EXPECT_TRUE(EntryShowsDate(MakeEntry(E_FILE, "f", 0, 132223104000000000ull)));
    EXPECT_FALSE(EntryShowsDate(MakeEntry(E_DIR, "Dir1")));  // no time known yet
    EXPECT_FALSE(EntryShowsDate(MakeEntry(E_FIXED, "C:\\")));
    EXPECT_FALSE(EntryShowsDate(MakeEntry(E_NONE, "")));
}

// One mixed directory in every order: the type always decides first.
TEST(FtpEntry, SixOrdersTypeFirst) {
    // The times must stay ascending, t1 < t2 < t3, because the expected strings for orders 4 and 5
    // depend on it.
    uint64_t t1 = FromUnix(1000000000), t2 = FromUnix(1500000000), t3 = FromUnix(1709214307);
    EntryArray rows;
    rows.Add(MakeEntry(E_FILE, "b.txt", 300, t1));
    rows.Add(MakeEntry(E_DIR, "Zeta", 0, t1));
    rows.Add(MakeEntry(E_FILE, "A.txt", 5368709120LL, t3));
    rows.Add(MakeEntry(E_FIXED, "C:\\", 10));
    rows.Add(MakeEntry(E_NONE, ""));
    rows.Add(MakeEntry(E_DIR, "alpha", 0, t3));
    rows.Add(MakeEntry(E_FILE, "c.bin", 20, t2));
    rows.Add(MakeEntry(E_FILELINK, "x.lnk", 0));
    struct Case { int order; const char* names; } cases[] = {
        {0, " alpha Zeta A.txt b.txt c.bin x.lnk C:\\"},
        {1, " Zeta alpha c.bin b.txt A.txt x.lnk C:\\"},
        {2, " alpha Zeta c.bin b.txt A.txt x.lnk C:\\"},  // directories tie on size 0
        {3, " alpha Zeta A.txt b.txt c.bin x.lnk C:\\"},
        {4, " Zeta alpha b.txt c.bin A.txt x.lnk C:\\"},
        {5, " alpha Zeta A.txt c.bin b.txt x.lnk C:\\"},
    };
    for (const Case& c : cases) {
        // Sorting works on a fresh copy, so each order starts from the same mixed rows and not
        // from the previous result.
        EntryArray a = rows;
        SortEntries(a, c.order);
        std::string got = Names(a);
        if (c.order == 2 || c.order == 3) {
            // Equal keys may come in any order (the sort is not stable).
            std::string alt = got;
            size_t p = alt.find("Zeta alpha");
            // Both strings are 10 characters long, so the swap leaves the rest of the row list
            // untouched. The files have distinct sizes and need no such normalizing.
            if (p != std::string::npos) alt.replace(p, 10, "alpha Zeta");
            got = alt;
        }
        EXPECT_EQ(got, c.names) << "order " << c.order;
    }
}

TEST(FtpEntry, SameEntryIgnoresCaseNotType) {
    EXPECT_TRUE(SameEntry(MakeEntry(E_FILE, "Read.ME"), MakeEntry(E_FILE, "read.me")));
    EXPECT_FALSE(SameEntry(MakeEntry(E_FILE, "x"), MakeEntry(E_DIR, "x")));
    EXPECT_FALSE(SameEntry(MakeEntry(E_FILE, "x"), MakeEntry(E_FILE, "y")));
}

TEST(FileTimeText, CivilDatesAndRoom) {
    // Golden values from `date -u -d ... +%s`.
    struct Case { int64_t unixSeconds; const char* text; } cases[] = {
        {1709214307, "2024-02-29 13:45"},
        {2147483648LL, "2038-01-19 03:14"},
        {0, "1970-01-01 00:00"},
        {-11644473600LL, "1601-01-01 00:00"},
    };
    for (const Case& c : cases) {
        char buf[64];
        int n = FormatFileTime(buf, sizeof buf, FromUnix(c.unixSeconds));
#ifdef _WIN32
        // The user's short date; the time is 24-hour without seconds.
        std::string text(buf), want(c.text);
        EXPECT_NE(text.find(want.substr(0, 4)), std::string::npos) << text;
        std::string clock = want.substr(want.size() - 5);
        if (clock[0] == '0') clock = clock.substr(1);  // the user's format may drop the leading zero
        EXPECT_EQ(text.substr(text.size() - clock.size()), clock) << text;  // 24-hour, no AM/PM
        EXPECT_EQ(n, int(text.size()));
#else
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(n, int(strlen(c.text)));
#endif
        EXPECT_EQ(CivilToFileTime(1970, 1, 1, 0, 0, 0) + uint64_t(c.unixSeconds + 0) * 10000000ULL,
                  FromUnix(c.unixSeconds));
    }
#ifndef _WIN32
    char room[12];
    EXPECT_EQ(FormatFileTime(room, sizeof room, FromUnix(1709214307)), 10);  // date only
    EXPECT_STREQ(room, "2024-02-29");
#endif
    char none[4];
    EXPECT_EQ(FormatFileTime(none, 0, 0), 0);
}

#ifndef _WIN32
// UTC times in this computer's zone, with the summer time of their own
// date (a zone given through TZ, as the C library reads it).
TEST(FileTimeText, UtcShownInLocalTime) {
    const char* saved = getenv("TZ");
    std::string old = saved ? saved : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    struct Case {
        int64_t unixSeconds;
        const char* text;
    } cases[] = {
        {1593604800, "2020-07-01 14:00"},  // 12:00 UTC in summer: +2
        {1579131000, "2020-01-16 00:30"},  // 23:30 UTC in winter: +1, the next day
        {1585443599, "2020-03-29 01:59"},  // a second before the change
        {1585443600, "2020-03-29 03:00"},  // and at it
    };
    for (const Case& c : cases) {
        char buf[64];
        FormatLocalFileTime(buf, sizeof buf, FromUnix(c.unixSeconds));
        EXPECT_STREQ(buf, c.text) << c.unixSeconds;
    }
    EXPECT_EQ(UtcToLocalFileTime(FromUnix(1593604800) + 1234), FromUnix(1593604800 + 7200) + 1234);
    if (saved) setenv("TZ", old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
#endif
