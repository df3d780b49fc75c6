// Where the Windows build keeps its values: the product key of the registry
// with the registry's own types.
#include <windows.h>
#include "lib/settings/settings.h"
#include "lib/base/file_system.h"
#include "lib/base/utf16_win32.h"
#include "lib/settings/profile_file_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/settings/store_fixture.h"
#include "tests/support/fatal_catcher.h"

using RegistryLayout = StoreTest;

// A backslash in a section name makes a nested registry key, so "Layout\\Deeper" is found as the
// subkey Deeper of Layout. The line break in the text is stored as a single "|".
TEST_F(RegistryLayout, ValuesUseTheProductKeyAndRegistryTypes) {
    SetOption(Sec("Layout").c_str(), "text", "a\r\nb");
    SetIntOption(Sec("Layout\\Deeper").c_str(), "number", 1234);
    std::string key = "Software\\Veded\\Zavirev\\" + base + "\\Layout";
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h));
    char text[16];
    DWORD type = 0, n = sizeof text;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "text", nullptr, &type, reinterpret_cast<BYTE*>(text), &n));
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_EQ(4u, n);  // "a|b" and its NUL
    EXPECT_STREQ("a|b", text);
    RegCloseKey(h);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (key + "\\Deeper").c_str(), 0, KEY_READ, &h));
    DWORD number = 0;
    // RegQueryValueExA overwrites n with the size it returned, 4 after the text, so it must be set
    // to the buffer size again before the next query.
    n = sizeof number;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &n));
    EXPECT_EQ(DWORD(REG_DWORD), type);
    EXPECT_EQ(1234u, number);
    RegCloseKey(h);
}

// The last argument picks the store, 0 for the machine and 1 for the user. The user read falls
// back to its default "user", which shows that the machine value does not leak into it.
TEST_F(RegistryLayout, PerUserFlagClearUsesTheMachineKey) {
    SetOption(Sec("Machine").c_str(), "where", "machine", 0);
    EXPECT_STREQ("machine", GetOption(Sec("Machine").c_str(), "where", "", 0).Text());
    EXPECT_STREQ("user", GetOption(Sec("Machine").c_str(), "where", "user", 1).Text());
    HKEY h;
    std::string key = "Software\\Veded\\Zavirev\\" + base + "\\Machine";
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h));
    RegCloseKey(h);
    DeleteSection(Sec("Machine").c_str(), 0);
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h));
    // DeleteSection took away only the Machine key. RegDeleteKeyA removes a key only when it has
    // no subkeys, so the base key can go only after that.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, ("Software\\Veded\\Zavirev\\" + base).c_str());
}

namespace {

void WriteTyped(const std::string& key, const char* name, DWORD type, const std::string& bytes) {
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                                             nullptr));
    RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
    RegCloseKey(h);
}

}  // namespace

// Values that another program or a hand edit left in the key: the wrong
// type, the wrong length, binary bytes, no terminating NUL. They read as the
// default (or the part of the text there is) and never end the program.
TEST_F(RegistryLayout, JunkValuesReadAsDefaultsOrText) {
    const std::string s = Sec("Junk");
    const std::string key = SettingsKeyPath(s.c_str()).Text();
    std::string binary;
    for (int i = 0; i < 3000; i++) binary += char(i * 37 + 1);
    WriteTyped(key, "binary", REG_BINARY, binary);
    WriteTyped(key, "short dword", REG_DWORD, std::string("\x05", 1));
    WriteTyped(key, "long dword", REG_DWORD, std::string("\x05\x00\x00\x00\x07\x00", 6));
    WriteTyped(key, "qword", REG_QWORD, std::string("\x05\x00\x00\x00\x00\x00\x00\x00", 8));
    WriteTyped(key, "multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9));
    WriteTyped(key, "no nul", REG_SZ, "unterminated");
    WriteTyped(key, "inner nul", REG_SZ, std::string("before\0after\0", 13));
    WriteTyped(key, "empty", REG_SZ, "");
    WriteTyped(key, "high", REG_SZ, std::string("\x01\x7f\x80\xff|\x1b[2J", 10) + '\0');
    WriteTyped(key, "long binary text", REG_SZ, binary + '\0');
    WriteTyped(key, "odd", REG_SZ, std::string("abc", 3));

    auto read = [&](const char* name) {
        SString text;
        EXPECT_EQ("", FatalMessageOf([&] { text = GetOption(s.c_str(), name, "def"); })) << name;
        return std::string(text.Text());
    };
    auto number = [&](const char* name) {
        int n = 0;
        EXPECT_EQ("", FatalMessageOf([&] { n = GetIntOption(s.c_str(), name, 42); })) << name;
        return n;
    };
    EXPECT_EQ("def", read("binary"));
    EXPECT_EQ(42, number("binary"));
    EXPECT_EQ(42, number("short dword"));
    EXPECT_EQ(42, number("long dword"));
    EXPECT_EQ(42, number("qword"));
    EXPECT_EQ("def", read("multi"));
    EXPECT_EQ("unterminated", read("no nul"));
    EXPECT_EQ("before", read("inner nul"));
    EXPECT_EQ("", read("empty"));
    // Written through the ANSI call (code page 1252): "\x80\xff" is "€ÿ".
    EXPECT_EQ(std::string("\x01\x7f\xe2\x82\xac\xc3\xbf\r\n\x1b[2J"), read("high"));
    EXPECT_EQ("def", read("long binary text"));
    EXPECT_EQ("abc", read("odd"));
    EXPECT_EQ(0, number("no nul"));

    // The list names the texts only and goes past the junk.
    SArray<SString> names;
    EXPECT_EQ("", FatalMessageOf([&] { ListOptions(names, s.c_str()); }));
    EXPECT_EQ(6, names.Count());  // the six REG_SZ values
}

// Texts an earlier version stored through the ANSI calls (here in code page
// 1252) read back as UTF-8, and the next write keeps characters of any
// script: the registry's names and texts are UTF-16 either way.
TEST_F(RegistryLayout, AnsiTextsOfEarlierVersionsReadAsUtf8AndRewriteInUnicode) {
    ASSERT_EQ(1252u, GetACP()) << "the test prefix's ANSI code page";
    const std::string sites = Sec("Sites");
    WriteLegacyText(sites, "Caf\xe9", "caf\xe9.example");
    SArray<SString> names;
    ASSERT_EQ(1, ListOptions(names, sites.c_str()));
    EXPECT_STREQ("Caf\xc3\xa9", names[0].Text());
    EXPECT_STREQ("caf\xc3\xa9.example", GetOption(sites.c_str(), "Caf\xc3\xa9", "").Text());
    // Rewritten with text the ANSI code page cannot hold.
    const char* tokyo = "\xd0\xa1\xd0\xb5\xd1\x80\xd0\xb2\xd0\xb5\xd1\x80 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80";
    SetOption(sites.c_str(), "Caf\xc3\xa9", tokyo);
    SetOption(sites.c_str(), tokyo, "n\xc3\xa4me");
    EXPECT_STREQ(tokyo, GetOption(sites.c_str(), "Caf\xc3\xa9", "").Text());
    EXPECT_STREQ("n\xc3\xa4me", GetOption(sites.c_str(), tokyo, "").Text());
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Utf16(SettingsKeyPath(sites.c_str()).Text()).c_str(), 0,
                                           KEY_READ, &h));
    wchar_t text[64] = L"";
    DWORD type = 0, n = sizeof text;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(h, L"Caf\x00e9", nullptr, &type, reinterpret_cast<BYTE*>(text), &n));
    EXPECT_STREQ(L"\x0421\x0435\x0440\x0432\x0435\x0440 \x6771\x4eac \xd83d\xde00", text);
    RegCloseKey(h);
}

namespace {

std::string FileBytes(const std::string& path) {
    std::string bytes;
    zfile::Handle f = zfile::Open(path, zfile::kRead);
    if (f == zfile::kNoHandle) return bytes;
    char buffer[4096];
    for (int64_t n; (n = zfile::Read(f, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    zfile::Close(f);
    return bytes;
}

void PutFile(const std::string& path, const std::string& bytes) {
    zfile::Handle f = zfile::Open(path, zfile::kCreateAlways);
    ASSERT_NE(zfile::kNoHandle, f);
    ASSERT_TRUE(zfile::Write(f, bytes.data(), bytes.size()));
    zfile::Close(f);
}

std::wstring Profile(const std::string& file, const wchar_t* section, const wchar_t* key) {
    wchar_t out[256] = L"";
    GetPrivateProfileStringW(section, key, L"-", out, 256, Utf16(file).c_str());
    return out;
}

}  // namespace

// An INI file an earlier version wrote in the ANSI code page is rewritten in
// UTF-16 with its byte-order mark before the first write, its old values
// kept; a missing file is created with the mark, so even its first value
// keeps characters outside the ANSI code page.
TEST(UnicodeProfile, AnsiFilesAreRewrittenAndNewFilesStartWithTheMark) {
    ASSERT_EQ(1252u, GetACP()) << "the test prefix's ANSI code page";
    TempDir dir;
    const std::string old = dir.File("old.ini"), fresh = dir.File("fresh.ini");
    PutFile(old, "[UnixBar]\r\nCaf\xe9=na\xefve\r\n[Other]\r\nkeep=1\r\n");
    const wchar_t* tokyo = L"\x0421\x0435\x0440\x0432\x0435\x0440 \x6771\x4eac \xd83d\xde00";
    ASSERT_TRUE(PrepareUnicodeProfile(old.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"UnixBar", L"new", tokyo, Utf16(old).c_str()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, Utf16(old).c_str());  // flush the cache
    std::string bytes = FileBytes(old);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(std::string("\xff\xfe"), bytes.substr(0, 2));
    EXPECT_EQ(L"na\x00efve", Profile(old, L"UnixBar", L"Caf\x00e9"));
    EXPECT_EQ(tokyo, Profile(old, L"UnixBar", L"new"));
    EXPECT_EQ(L"1", Profile(old, L"Other", L"keep"));
    // A second preparation leaves the Unicode file alone.
    ASSERT_TRUE(PrepareUnicodeProfile(old.c_str()));
    EXPECT_EQ(bytes, FileBytes(old));

    ASSERT_TRUE(PrepareUnicodeProfile(fresh.c_str()));
    EXPECT_EQ(std::string("\xff\xfe"), FileBytes(fresh));
    ASSERT_TRUE(WritePrivateProfileStringW(L"UnixBar", tokyo, tokyo, Utf16(fresh).c_str()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, Utf16(fresh).c_str());
    EXPECT_EQ(tokyo, Profile(fresh, L"UnixBar", tokyo));
    EXPECT_EQ(std::string("\xff\xfe"), FileBytes(fresh).substr(0, 2));
}
