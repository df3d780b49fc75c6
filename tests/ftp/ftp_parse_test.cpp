// The reply and listing parsers on lines that real servers send: vsftpd and
// pyftpdlib (captured from the test servers), GNU ls -l, and the IIS forms.
#include <gtest/gtest.h>
#include <string.h>
#include "app/ftp/ftp_listing.h"
#include "app/ftp/ftp_reply.h"

using namespace zinet;

namespace {

// A fixed day keeps the results independent of the clock. Lines without a year are dated from it:
// Dec 22 and Mar 3 fall in 2026, while Dec 30 would lie in the future and becomes 2025.
const FtpToday kToday = {2026, 12, 22};

// A line and what the parser should make of it. With ok false the remaining fields are
// placeholders and are not compared; h and mi are 0 where the line gives a year instead of a time.
struct ListCase {
    const char* line;
    bool ok;
    const char* name;
    bool dir, link;
    uint64_t size;
    int y, mo, d, h, mi;
};

TEST(FtpListing, UnixAndDosLines) {
    // The table also pins some less obvious results: a link's name stops before " -> " and its
    // directory flag stays false, 5000000000 needs more than 32 bits, 12:05AM is 0:05 while
    // 12:34PM stays 12:34, and the two-digit years 98 and 20 mean 1998 and 2020.
    const ListCase cases[] = {
        // vsftpd: numeric owners, a link, an old file with its year
        {"-rw-r--r--    1 999      995          1032 Dec 22 03:17 binary.bin", true, "binary.bin", false, false, 1032, 2026, 12, 22, 3, 17},
        {"drwxr-xr-x    2 999      995          4096 Dec 22 03:17 docs", true, "docs", true, false, 4096, 2026, 12, 22, 3, 17},
        {"lrwxrwxrwx    1 999      995             4 Dec 22 03:17 linkdir -> docs", true, "linkdir", false, true, 4, 2026, 12, 22, 3, 17},
        {"-rw-r--r--    1 999      995             4 Jan 15  2020 old.txt", true, "old.txt", false, false, 4, 2020, 1, 15, 0, 0},
        {"-rw-r--r--    1 999      995             7 Dec 22 03:17 name with spaces.txt", true, "name with spaces.txt", false, false, 7, 2026, 12, 22, 3, 17},
        // pyftpdlib and GNU ls: named owners
        {"-rw-r--r--   1 zvftp    zvftp          29 Dec 22 03:17 readme.txt", true, "readme.txt", false, false, 29, 2026, 12, 22, 3, 17},
        {"-rw-r--r-- 1 root root 5000000000 Mar  3 14:05 huge.iso", true, "huge.iso", false, false, 5000000000ull, 2026, 3, 3, 14, 5},
        // a recent date in a later month than today is last year's
        {"-rw-r--r-- 1 u g 1 Dec 30 10:00 late.txt", true, "late.txt", false, false, 1, 2025, 12, 30, 10, 0},
        // no group column; ACL mark after the mode
        {"-rw-r--r--+ 1 owner 12 Feb 29  2024 leap", true, "leap", false, false, 12, 2024, 2, 29, 0, 0},
        {"-rwxr-xr-x 1 owner 12 Feb  1 09:00 nogroup", true, "nogroup", false, false, 12, 2026, 2, 1, 9, 0},
        // device entries carry "major, minor" where a size would be
        {"crw-rw-rw-   1 root     root       1,   3 Dec 22 03:07 null", true, "null", false, false, 0, 2026, 12, 22, 3, 7},
        {"brw-rw----   1 root     disk       8,   0 Nov  2  2025 sda", true, "sda", false, false, 0, 2025, 11, 2, 0, 0},
        // names keep blanks inside and at the start
        {"-rw-r--r-- 1 u g 3 Jan  1  2021  leading", true, " leading", false, false, 3, 2021, 1, 1, 0, 0},
        // IIS: 12-hour clock, two- and four-digit years
        {"12-22-26  03:17AM                 1032 binary.bin", true, "binary.bin", false, false, 1032, 2026, 12, 22, 3, 17},
        {"12-22-26  03:17AM       <DIR>          docs", true, "docs", true, false, 0, 2026, 12, 22, 3, 17},
        {"01-15-20  12:34PM                    4 old.txt", true, "old.txt", false, false, 4, 2020, 1, 15, 12, 34},
        {"01-15-98  12:05AM                    4 y2k.txt", true, "y2k.txt", false, false, 4, 1998, 1, 15, 0, 5},
        {"07-04-2023  15:30       <DIR>          My Documents", true, "My Documents", true, false, 0, 2023, 7, 4, 15, 30},
        // not entries
        {"total 48", false, "", false, false, 0, 0, 0, 0, 0, 0},
        {"drwxr-xr-x 2 u g 4096 Dec 22 03:17 .", false, "", false, false, 0, 0, 0, 0, 0, 0},
        {"drwxr-xr-x 2 u g 4096 Dec 22 03:17 ..", false, "", false, false, 0, 0, 0, 0, 0, 0},
        {"-rw-r--r-- 1 u g 4096 Feb 30 03:17 bad-date", false, "", false, false, 0, 0, 0, 0, 0, 0},
        {"13-01-26  03:17AM 5 bad-month", false, "", false, false, 0, 0, 0, 0, 0, 0},
        {"", false, "", false, false, 0, 0, 0, 0, 0, 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh item for each line, so a field the parser leaves unset can't pass on the value
        // of the line before.
        FtpListItem item;
        // A wrong verdict ends the test here, because the fields of a line that was not parsed
        // mean nothing.
        ASSERT_EQ(FtpParseListLine(c.line, strlen(c.line), kToday, &item), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(item.name, c.name);
        EXPECT_EQ(item.directory, c.dir);
        EXPECT_EQ(item.link, c.link);
        EXPECT_EQ(item.size, c.size);
        // Neither form carries seconds, so they are expected as 0.
        EXPECT_EQ(item.time, FtpFileTime(c.y, c.mo, c.d, c.h, c.mi, 0));
    }
}

TEST(FtpListing, MlsdFacts) {
    FtpListItem item;
    // pyftpdlib, as captured
    const char* file = "modify=20200115123456;perm=radfwMT;size=4;type=file;unique=fe00ga7417c; old.txt";
    ASSERT_TRUE(FtpParseMlsdLine(file, strlen(file), &item));
    EXPECT_EQ(item.name, "old.txt");
    EXPECT_FALSE(item.directory);
    EXPECT_EQ(item.size, 4u);
    EXPECT_EQ(item.time, FtpFileTime(2020, 1, 15, 12, 34, 56));
    // RFC 3659 examples: fractions of a second, upper-case facts, names with
    // blanks and semicolons
    const char* dir = "Type=dir;Modify=19990929003355.25;Perm=el; a dir; with; semicolons";
    ASSERT_TRUE(FtpParseMlsdLine(dir, strlen(dir), &item));
    // The first blank after the facts starts the name, so later semicolons and blanks belong to
    // it.
    EXPECT_EQ(item.name, "a dir; with; semicolons");
    EXPECT_TRUE(item.directory);
    // File times count in units of 100 ns, so the fraction .25 adds 0.25 * 10000000 = 2500000.
    EXPECT_EQ(item.time, FtpFileTime(1999, 9, 29, 0, 33, 55) + 2500000);
    const char* big = "type=file;size=6442450944; big.iso";
    ASSERT_TRUE(FtpParseMlsdLine(big, strlen(big), &item));
    // The size is 1.5 times 2 to the 32nd, so a parser that kept 32 bits would return 2147483648.
    EXPECT_EQ(item.size, 6442450944ull);
    const char* link = "type=OS.unix=slink:/tmp;modify=20260101000000; tmplink";
    ASSERT_TRUE(FtpParseMlsdLine(link, strlen(link), &item));
    EXPECT_TRUE(item.link);
    // MLST answers with a leading blank and the path as asked
    const char* mlst = " type=file;size=29;modify=20261222031734; /docs/readme.txt";
    ASSERT_TRUE(FtpParseMlsdLine(mlst, strlen(mlst), &item));
    // Just the last part of the path is kept, which makes the name comparable with one from a
    // directory listing.
    EXPECT_EQ(item.name, "readme.txt");
    // Refused are the listed directory itself and its parent, a line without a type fact, and
    // lines where no name follows the facts.
    for (const char* skip : {"type=cdir;modify=20261222031734; /docs", "type=pdir; ..", "size=4; nofacttype",
                             "type=file;size=4;", "type=file"}) {
        SCOPED_TRACE(skip);
        EXPECT_FALSE(FtpParseMlsdLine(skip, strlen(skip), &item));
    }
}

TEST(FtpListing, FileTimeRoundTrip) {
    // The count starts at 1601, so this date is the zero point.
    EXPECT_EQ(FtpFileTime(1601, 1, 1, 0, 0, 0), 0u);
    EXPECT_EQ(FtpFileTime(1970, 1, 1, 0, 0, 0), 116444736000000000ull);  // the documented epoch offset
    int y, mo, d, h, mi;
    // The last minute of a leap day shows an error of one day or one minute in either direction.
    // The split yields no seconds, so 0 is passed in to lose nothing.
    FtpSplitFileTime(FtpFileTime(2024, 2, 29, 23, 59, 0), &y, &mo, &d, &h, &mi);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}), (std::vector<int>{2024, 2, 29, 23, 59}));
}

// The parser takes one line at a time without its line end and keeps its state between calls. The
// reply text is rebuilt with "\r\n" after each line, and after Complete the same parser starts on
// the next reply.
TEST(FtpReply, SingleAndMultiLine) {
    FtpReplyParser p;
    FtpReply r;
    EXPECT_EQ(p.FeedLine("220 (vsFTPd 3.0.3)", 18, &r), FtpReplyParser::Complete);
    EXPECT_EQ(r.code, 220);
    EXPECT_EQ(r.text, "220 (vsFTPd 3.0.3)\r\n");
    // vsftpd's FEAT; a line inside starting with other digits is text.
    const char* lines[] = {"211-Features:", " EPSV", "200 not the end", "211-still not", "211 End"};
    // "211-" opens the reply, and the next three lines leave it open: " EPSV" has no code, "200 "
    // has another code, and "211-" has a hyphen. It takes the opening code followed by a blank to
    // end it.
    for (int i = 0; i < 4; i++) EXPECT_EQ(p.FeedLine(lines[i], strlen(lines[i]), &r), FtpReplyParser::NeedMore);
    EXPECT_EQ(p.FeedLine(lines[4], strlen(lines[4]), &r), FtpReplyParser::Complete);
    EXPECT_EQ(r.code, 211);
    EXPECT_EQ(r.text, "211-Features:\r\n EPSV\r\n200 not the end\r\n211-still not\r\n211 End\r\n");
    // Three digits with nothing behind them are a complete reply.
    EXPECT_EQ(p.FeedLine("250", 3, &r), FtpReplyParser::Complete);
    EXPECT_EQ(r.code, 250);
    // In turn: no digits, two digits, letters after the first digit, a fourth character that is
    // neither blank nor hyphen, and a code below 100.
    for (const char* bad : {"hello", "22 short", "6xx", "220x", "099 low"}) {
        SCOPED_TRACE(bad);
        // A new parser each time, so that a bad line is judged as the first line of a reply.
        FtpReplyParser q;
        EXPECT_EQ(q.FeedLine(bad, strlen(bad), &r), FtpReplyParser::Malformed);
    }
}

TEST(FtpReply, QuotedPassiveAndExtendedPassive) {
    std::string dir;
    EXPECT_TRUE(FtpParseQuoted("257 \"/docs\" is the current directory\r\n", &dir));
    EXPECT_EQ(dir, "/docs");
    // Inside the quotes a doubled quote stands for one, so it must not be taken as the end of the
    // path.
    EXPECT_TRUE(FtpParseQuoted("257 \"/a \"\"quoted\"\" dir\" created\r\n", &dir));
    EXPECT_EQ(dir, "/a \"quoted\" dir");
    // Without a closing quote the path may be cut short, so the parse fails instead of returning a
    // part.
    EXPECT_FALSE(FtpParseQuoted("257 \"unterminated\r\n", &dir));
    unsigned char h[4];
    unsigned short port = 0;
    ASSERT_TRUE(FtpParsePasv("227 Entering Passive Mode (127,0,0,1,195,80).\r\n", h, &port));
    // The last two numbers are the high and low byte of the port: 195 * 256 + 80 = 50000.
    EXPECT_EQ((std::vector<int>{h[0], h[1], h[2], h[3], port}), (std::vector<int>{127, 0, 0, 1, 195 * 256 + 80}));
    ASSERT_TRUE(FtpParsePasv("227 =10,1,2,3,4,5\r\n", h, &port));  // no parentheses
    EXPECT_EQ(port, 4 * 256 + 5);
    // 300 does not fit in a byte, and the next reply has four numbers where six are needed.
    EXPECT_FALSE(FtpParsePasv("227 Entering Passive Mode (127,0,0,1,300,80)\r\n", h, &port));
    EXPECT_FALSE(FtpParsePasv("227 Entering Passive Mode (127,0,0,1)\r\n", h, &port));
    ASSERT_TRUE(FtpParseEpsv("229 Entering extended passive mode (|||54941|).\r\n", &port));
    EXPECT_EQ(port, 54941);
    // 99999 is above the highest port, 65535; the next reply has two bars before the number
    // instead of three.
    EXPECT_FALSE(FtpParseEpsv("229 Entering extended passive mode (|||99999|)\r\n", &port));
    EXPECT_FALSE(FtpParseEpsv("229 Entering extended passive mode (||1|)\r\n", &port));
}

}  // namespace
