// Path rules, with the documented examples.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_panels/local_listing.h"

// A separator is added only when neither side brings one, so "/pub/" plus "f" and "/pub" plus
// "/abs" both get a single slash. A rooted name is appended and does not replace the directory.
TEST(FtpPaths, JoinPath) {
    struct Case { const char* dir; const char* name; const char* joined; } cases[] = {
        {"C:\\", "x", "C:\\x"},  {"dir", "", "dir"},          {"", "x", "x"},
        {"C:\\a", "b", "C:\\a\\b"}, {"/pub/", "f", "/pub/f"}, {"/pub", "/abs", "/pub/abs"},
        {"a", "\\b", "a\\b"},     {"", "", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(JoinPath(c.dir, c.name).Text(), c.joined) << c.dir << "+" << c.name;
    // A backslash is part of a remote name: never a separator there.
    EXPECT_STREQ(JoinRemotePath("/pub\\in", "a").Text(), "/pub\\in/a");
    EXPECT_STREQ(JoinRemotePath("/pub", "keep\\important.txt").Text(), "/pub/keep\\important.txt");
    // An empty directory adds no leading slash, and the dots before the backslash are not a step
    // up.
    EXPECT_STREQ(JoinRemotePath("", "..\\updir").Text(), "..\\updir");
    EXPECT_STREQ(JoinRemotePath("/", "a").Text(), "/a");
}

// A drive needs a backslash after its colon: "C:x" still depends on that drive's current
// directory, and "\x" on the current drive. The table has no platform switch, so these rules hold
// on other systems too.
TEST(FtpPaths, IsAbsoluteLocalPath) {
    struct Case { const char* path; bool absolute; } cases[] = {
        {"C:\\x", true}, {"\\\\srv\\share", true}, {"C:x", false}, {"\\x", false},
        {"x\\C:\\", false}, {"relative", false}, {"", false}, {"c:\\", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAbsoluteLocalPath(c.path), c.absolute) << c.path;
}

// Names are applied one by one: "a/./b/../c" from "/pub" goes to /pub/a, /pub/a/b, back to /pub/a,
// then /pub/a/c. A ".." at the root is kept, so "../../.." from "/a/b" ends as "/..", while a
// relative directory can shrink to the empty string.
TEST(FtpPaths, ResolveRemotePath) {
    struct Case { const char* current; const char* path; const char* resolved; } cases[] = {
        {"/pub", "a/./b/../c", "/pub/a/c"},
        {"/pub", "/etc", "/etc"},
        {"/", "../x", "/../x"},
        {"/pub", "..", "/"},
        {"/pub/a", "\\b\\c", "/pub/a/\\b\\c"},  // one name, holding backslashes
        {"/pub", "trash\\..\\keep", "/pub/trash\\..\\keep"},
        {"/pub", ".", "/pub"},
        {"home", "x/../..", ""},
        {"/a/b", "../../..", "/.."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ResolveRemotePath(c.current, c.path).Text(), c.resolved) << c.current << " " << c.path;
}

TEST(FtpPaths, MakeFtpUrl) {
    EXPECT_STREQ(MakeFtpUrl("ftp.example.org", "/pub", "a.zip").Text(), "ftp://ftp.example.org/pub/a.zip");
    // A directory without a leading slash still gets one after the host; an empty or root
    // directory must not give two.
    EXPECT_STREQ(MakeFtpUrl("h", "home", "f").Text(), "ftp://h/home/f");
    EXPECT_STREQ(MakeFtpUrl("h", "", "f").Text(), "ftp://h/f");
    EXPECT_STREQ(MakeFtpUrl("h", "/", "...").Text(), "ftp://h/...");
}

// Names a server may send that must never become a local path.
TEST(FtpPaths, SafeLocalNames) {
    // A device name is refused whatever its letter case or extension, as in "nul.txt", but "com10"
    // passes because the reserved port names have one digit.
    struct Case { const char* name; bool safe; } cases[] = {
        {"report.txt", true}, {"..x", true}, {"a b", true}, {"CONFIG.SYS", true}, {"com10", true},
        {"", false}, {".", false}, {"..", false}, {"../x", false}, {"a\\b", false}, {"c:d", false},
        {"a/b", false}, {"tab\there", false}, {"bell\a", false}, {"del\x7f", false},
        {"CON", false}, {"nul.txt", false}, {"Com1", false}, {"LPT9.log", false}, {"aux ", false},
        // Windows drops trailing dots and spaces: these would land on other names.
        {"notes.txt.", false}, {"trail ", false}, {"trail.", false}, {"a. ", false}, {". .", false},
        {"...", false}, {".profile", true}, {" lead", true},
        // Characters Windows refuses.
        {"a<b", false}, {"a>b", false}, {"a|b", false}, {"what?", false}, {"*.txt", false}, {"say \"hi\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeLocalName(c.name), c.safe) << c.name;
    // One directory entry holds 255 characters at most.
    EXPECT_TRUE(IsSafeLocalName(std::string(255, 'C').c_str()));
    // 255 plus 8 characters is 263, too long even though the part before the first dot would fit.
    EXPECT_FALSE(IsSafeLocalName((std::string(255, 'C') + ".exe.txt").c_str()));
}

TEST(FtpPaths, LocalParent) {
    EXPECT_STREQ(LocalParent("C:\\a\\b.txt").Text(), "C:\\a");
    EXPECT_STREQ(LocalParent("b.txt").Text(), "");
}

// The local names that the Windows panel shows in lower case.
TEST(FtpPaths, CapitalShortNames) {
    // The name must fit 8.3 and hold a letter: "LONGERNAME" has 10 characters, "HTML" is a
    // 4-character extension, and "1234" has no capital to lower.
    struct Case { const char* name; bool lower; } cases[] = {
        {"README.TXT", true}, {"AUTOEXEC.BAT", true}, {"A1", true}, {"X.C", true},
        {"Readme.txt", false}, {"Projects", false}, {"LONGERNAME.TXT", false}, {"A.HTML", false},
        {"TWO.DOTS.X", false}, {"WITH SP.TXT", false}, {"A+B.TXT", false}, {"1234", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCapitalShortName(c.name), c.lower) << c.name;
}

TEST(FtpPaths, NormalizeLocalPath) {
#ifdef _WIN32
    struct Case { const char* path; const char* normal; } cases[] = {
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"}, {"C:\\", "C:\\"}, {"C:\\a\\", "C:\\a"},
        {"c:/x/y", "c:\\x\\y"}, {"C:\\..\\..", "C:\\"}, {"\\\\srv\\share\\d\\..", "\\\\srv\\share"},
    };
#else
    // Unlike in ResolveRemotePath, ".." at the root is dropped. A trailing slash goes too, unless
    // it is the root itself.
    struct Case { const char* path; const char* normal; } cases[] = {
        {"/a/./b/../c", "/a/c"}, {"/", "/"}, {"/a/", "/a"}, {"//x//y", "/x/y"}, {"/../..", "/"},
    };
#endif
    for (const Case& c : cases) EXPECT_STREQ(NormalizeLocalPath(c.path).Text(), c.normal) << c.path;
}
