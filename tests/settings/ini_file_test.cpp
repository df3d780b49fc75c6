// The INI reader against a table of files. In the Windows build every case
// is also read by the system's GetPrivateProfileStringA from the same file,
// which must give the same text.
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "lib/settings/ini_file.h"
#include "tests/support/temp_dir.h"
#ifdef _WIN32
#include "tests/support/system_readers_win32.h"
#endif

namespace {

struct IniCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;  // with the default "DEF"
};

const IniCase iniCases[] = {
    {"[S]\r\nk=v\r\n", "S", "k", "v"},
    {"[S]\nk=v\n", "S", "k", "v"},                           // LF line ends
    {"[S]\rk=v\r", "S", "k", "v"},                           // CR line ends
    {"[S]\r\nk=v", "S", "k", "v"},                           // no line end at the end
    {"[s]\r\nKEY=v\r\n", "S", "key", "v"},                   // names without regard to case
    {"  [S]  \r\n  k  =  v w  \r\n", "S", "k", "v w"},       // white space around
    {"[ S ]\r\nk=v\r\n", "S", "k", "v"},
    {"[S]\r\nk=\"quoted \"\r\n", "S", "k", "quoted "},
    {"[S]\r\nk='single'\r\n", "S", "k", "single"},
    {"[S]\r\nk=\"open\r\n", "S", "k", "\"open"},
    {"[S]\r\nk=\"\r\n", "S", "k", "\""},
    {"[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
    {"[S]\r\nk=\r\n", "S", "k", ""},
    {"[S]\r\nk\r\n", "S", "k", "DEF"},                       // a key without "="
    {"[S]\r\nk=first\r\nk=second\r\n", "S", "k", "first"},
    {"[A]\r\nk=a\r\n[S]\r\nk=s\r\n[B]\r\nk=b\r\n", "S", "k", "s"},
    {"[S]\r\nx=1\r\n[T]\r\nk=t\r\n", "S", "k", "DEF"},
    {"k=outside\r\n[S]\r\n", "S", "k", "DEF"},
    {"[S] trailing\r\nk=v\r\n", "S", "k", "v"},
    {"[S]]\r\nk=v\r\n", "S]", "k", "v"},                     // up to the last "]"
    {"[S\r\nk=v\r\n", "S", "k", "DEF"},
    {"\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},           // UTF-8 byte-order mark
    {"", "S", "k", "DEF"},
    {"[S]\r\n; k=comment\r\nk=v\r\n", "S", "k", "v"},
    {"[S]\r\n\tk\t=\tv\t\r\n", "S", "k", "v"},
};

std::string Read(const std::string& path, const char* section, const char* key, int size = 1024) {
    std::string buffer(size_t(size), '\x7f');
    ReadIniFile(path.c_str(), section, key, "DEF", &buffer[0], size);
    return buffer.c_str();
}

}  // namespace

TEST(IniFile, ReadsAsTheProfileFunctions) {
    TempDir dir;
    int i = 0;
    for (const IniCase& c : iniCases) {
        SCOPED_TRACE(std::string("case ") + std::to_string(i) + ": " + c.file);
        std::string path = dir.File("case" + std::to_string(i++) + ".ini");
        std::ofstream(path, std::ios::binary) << c.file;
        EXPECT_EQ(c.expected, Read(path, c.section, c.key));
        EXPECT_EQ(c.expected, Read(path, c.section, (std::string(" ") + c.key + " ").c_str()));
#ifdef _WIN32
        EXPECT_EQ(c.expected, SystemProfileString(c.section, c.key, "DEF", path.c_str(), 1024))
            << "GetPrivateProfileStringA";
#endif
    }
}

TEST(IniFile, DefaultsAndLimits) {
    TempDir dir;
    std::string path = dir.File("limits.ini");
    std::ofstream(path, std::ios::binary) << "[S]\r\nk=0123456789\r\n";
    char buffer[8];
    EXPECT_EQ(IniFound, ReadIniFile(path.c_str(), "S", "k", "", buffer, 5));
    EXPECT_STREQ("0123", buffer);  // cut to the buffer, terminated
    EXPECT_EQ(IniDefault, ReadIniFile(path.c_str(), "S", "none", "dflt   ", buffer, 8));
    EXPECT_STREQ("dflt", buffer);  // trailing spaces of the default go
    EXPECT_EQ(IniDefault, ReadIniFile(path.c_str(), "S", "none", "\"q\"", buffer, 8));
    EXPECT_STREQ("q", buffer);
    EXPECT_EQ(IniNoFile, ReadIniFile(dir.File("missing.ini").c_str(), "S", "k", "def", buffer, 8));
    EXPECT_STREQ("def", buffer);
#ifdef _WIN32
    EXPECT_EQ("0123", SystemProfileString("S", "k", "", path.c_str(), 5));
    EXPECT_EQ("dflt", SystemProfileString("S", "none", "dflt   ", path.c_str(), 8));
    EXPECT_EQ("q", SystemProfileString("S", "none", "\"q\"", path.c_str(), 8));
#endif
}
