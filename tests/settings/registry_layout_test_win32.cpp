// Where the Windows build keeps its values: the product key of the registry
// with the registry's own types.
#include <windows.h>
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"
#include "tests/support/fatal_catcher.h"

using RegistryLayout = StoreTest;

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
    n = sizeof number;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &n));
    EXPECT_EQ(DWORD(REG_DWORD), type);
    EXPECT_EQ(1234u, number);
    RegCloseKey(h);
}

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
