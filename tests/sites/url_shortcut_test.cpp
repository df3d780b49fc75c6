// Internet shortcut files as web browsers write them.
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "app/site/url_shortcut.h"
#include "tests/support/temp_dir.h"
#ifdef _WIN32
#include "tests/support/system_readers_win32.h"
#endif

namespace {

// One file to write and what reading it must give. The name matters as much as the content, since
// its extension decides whether the file counts as a shortcut.
struct ShortcutCase {
    const char* name;
    const char* content;
    UrlShortcutResult result;
    const char* url;
    size_t length = 0;  // of content, when it holds NUL bytes
};

// A NUL follows the first 8 bytes, where strlen would stop. The table therefore passes sizeof
// minus 1, which is all 16 bytes without the literal's own terminator.
const char pngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
// "[InternetShortcut]\r\nURL=ftp://h\u00e9/\u20ac\u4e2d\r\n" in UTF-16LE with
// its byte-order mark.
const char utf16le[] =
    "\xff\xfe[\0I\0n\0t\0e\0r\0n\0e\0t\0S\0h\0o\0r\0t\0c\0u\0t\0]\0\r\0\n\0"
    "U\0R\0L\0=\0f\0t\0p\0:\0/\0/\0h\0\xe9\0/\0\xac\x20\x2d\x4e\r\0\n\0";
// "[InternetShortcut]\nURL=telnet://b\n" in UTF-16BE.
const char utf16be[] =
    "\xfe\xff\0[\0I\0n\0t\0e\0r\0n\0e\0t\0S\0h\0o\0r\0t\0c\0u\0t\0]\0\n"
    "\0U\0R\0L\0=\0t\0e\0l\0n\0e\0t\0:\0/\0/\0b\0\n";

// Failing cases expect an empty address. Section and key names match whole and without regard to
// case: BASEURL doesn't count as URL, and a URL under another section is passed over. The
// extension needs its dot and nothing after it, so "url" and "a.urlx" are refused though their
// content is good. In the UTF-16 case U+00E9 becomes byte E9, U+20AC becomes 80, and U+4E2D, which
// the code page lacks, becomes a question mark.
const ShortcutCase shortcutCases[] = {
    // Internet Explorer: a property section first, then the shortcut.
    {"Example FTP.url",
     "[{000214A0-0000-0000-C000-000000000046}]\r\n"
     "Prop3=19,2\r\n"
     "[InternetShortcut]\r\n"
     "IDList=\r\n"
     "URL=ftp://ftp.example.org/pub/\r\n"
     "IconIndex=0\r\n"
     "HotKey=0\r\n"
     "IconFile=C:\\WINDOWS\\system32\\url.dll\r\n",
     UrlShortcutRead, "ftp://ftp.example.org/pub/"},
    // Firefox and Chrome: the section alone.
    {"telnet host.URL", "[InternetShortcut]\r\nURL=telnet://guest@bbs.example.org:2323\r\n", UrlShortcutRead,
     "telnet://guest@bbs.example.org:2323"},
    {"lf.url", "[InternetShortcut]\nURL=ftp://h/\nIconIndex=0\n", UrlShortcutRead, "ftp://h/"},
    {"no final line end.Url", "[InternetShortcut]\r\nURL=telnet://h", UrlShortcutRead, "telnet://h"},
    {"case.url", "[internetshortcut]\r\nurl=telnet://h\r\n", UrlShortcutRead, "telnet://h"},
    {"other keys.url", "[Other]\r\nURL=telnet://wrong\r\n[InternetShortcut]\r\nWorkingDirectory=C:\\\r\nURL=ftp://right\r\n"
     "[DEFAULT]\r\nBASEURL=ftp://base\r\n",
     UrlShortcutRead, "ftp://right"},
    {"no url key.URL", "[InternetShortcut]\r\nIconIndex=0\r\n", UrlShortcutUnknownStructure, ""},
    {"wrong section.url", "[DEFAULT]\r\nURL=ftp://h\r\n", UrlShortcutUnknownStructure, ""},
    {"empty url.url", "[InternetShortcut]\r\nURL=\r\n", UrlShortcutUnknownStructure, ""},
    {"empty.url", "", UrlShortcutUnknownStructure, ""},
    {"binary.url", pngStart, UrlShortcutUnknownStructure, "", sizeof pngStart - 1},
    // Saved as UTF-16 or UTF-8 with a byte-order mark: read in the 8-bit
    // code page as the system's reader reads them.
    {"utf16.url", utf16le, UrlShortcutRead, "ftp://h\xe9/\x80?", sizeof utf16le - 1},
    {"utf16be.url", utf16be, UrlShortcutRead, "telnet://b", sizeof utf16be - 1},
    {"utf8.url", "\xef\xbb\xbf[InternetShortcut]\r\nURL=ftp://h\xc3\xa9/\r\n", UrlShortcutRead, "ftp://h\xe9/"},
    {"notes.txt", "[InternetShortcut]\r\nURL=ftp://h\r\n", UrlShortcutNotShortcut, ""},
    {"url", "[InternetShortcut]\r\nURL=ftp://h\r\n", UrlShortcutNotShortcut, ""},
    {"a.urlx", "[InternetShortcut]\r\nURL=ftp://h\r\n", UrlShortcutNotShortcut, ""},
};

std::string Write(const TempDir& dir, const ShortcutCase& c) {
    std::string path = dir.File(c.name);
    // The binary case holds NUL bytes: write the literal's full length.
    size_t n = c.length ? c.length : strlen(c.content);
    // Binary mode keeps the line ends as the table gives them; text mode on Windows would turn the
    // bare \n of "lf.url" into \r\n.
    std::ofstream(path, std::ios::binary).write(c.content, long(n));
    return path;
}

}  // namespace

TEST(UrlShortcut, ReadsBrowserShortcutFiles) {
    TempDir dir;
    for (const ShortcutCase& c : shortcutCases) {
        SCOPED_TRACE(c.name);
        std::string path = Write(dir, c);
        // Starts non-empty so that the failing cases also prove that the reader clears the string:
        // a leftover "stale" would not equal the expected "".
        SString url("stale");
        EXPECT_EQ(c.result, ReadUrlShortcutFile(path.c_str(), url));
        EXPECT_STREQ(c.url, url);
#ifdef _WIN32
        if (c.result != UrlShortcutNotShortcut) {
            // The system's own reading of the same file agrees.
            EXPECT_EQ(c.url, SystemProfileString("InternetShortcut", "URL", "", path.c_str()))
                << "GetPrivateProfileStringA";
        }
#endif
    }
    SString url;
    // The name passes the extension check, so a file that doesn't exist is reported like an empty
    // one, as an unknown structure.
    EXPECT_EQ(UrlShortcutUnknownStructure, ReadUrlShortcutFile(dir.File("missing.url").c_str(), url));
    EXPECT_STREQ("The file isn't an URL shortcut.", UrlShortcutMessage(UrlShortcutNotShortcut));
    EXPECT_STREQ("The file structure is unknown.", UrlShortcutMessage(UrlShortcutUnknownStructure));
}

TEST(UrlShortcut, LongAddressIsRefusedNotCut) {
    TempDir dir;
    for (size_t hostLength : {size_t(UrlShortcutMax - 6), size_t(UrlShortcutMax - 5), size_t(1) << 20}) {
        std::string path = dir.File("long.url");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "[InternetShortcut]\r\nURL=ftp://" << std::string(hostLength, 'x') << "\r\n";
        SString url;
        bool fits = hostLength + 6 <= size_t(UrlShortcutMax);
        EXPECT_EQ(fits ? UrlShortcutRead : UrlShortcutTooLong, ReadUrlShortcutFile(path.c_str(), url)) << hostLength;
        EXPECT_EQ(fits ? UrlShortcutMax : 0, url.Length());
    }
    EXPECT_STREQ("The address in the file is too long (at most 4095 characters).",
                 UrlShortcutMessage(UrlShortcutTooLong));
}
