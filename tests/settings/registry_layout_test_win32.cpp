// Where the Windows build keeps its values: the product key of the registry
// with the registry's own types.
#include <windows.h>
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"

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
