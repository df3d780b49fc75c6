/*
 * Runs the settings tests against the user's real registry and an INI file in the Windows
 * directory, so tests are kept apart by a base key of their own rather than a private directory.
 * TearDown clears that key and the INI sections that WriteIni recorded; keys a test makes outside
 * base stay behind.
 */
#include "tests/settings/store_fixture.h"
#include <windows.h>
#include <shlwapi.h>
#include "lib/settings/settings.h"
#include "lib/base/utf16_win32.h"

namespace {
int counter;

std::string IniPath() {
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\Zavirev.ini";
}
}  // namespace

void StoreTest::SetUp() {
    base = "ZvTest\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

void StoreTest::TearDown() {
    SHDeleteKeyA(HKEY_CURRENT_USER, SettingsKeyPath(base.c_str()));
    // RegDeleteKeyA refuses a key that still has subkeys, so the shared parent survives while
    // another process has its own base below it.
    RegDeleteKeyA(HKEY_CURRENT_USER, SettingsKeyPath("ZvTest"));  // only when no other test uses it
    for (auto& s : iniSections) WritePrivateProfileStringA(s.c_str(), nullptr, nullptr, IniPath().c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, IniPath().c_str());  // flush
}

void StoreTest::WriteIni(const std::string& section, const std::string& key, const std::string& value) {
    // Recorded before the write, since a failed ASSERT_TRUE returns at once and TearDown must
    // still know the section.
    iniSections.push_back(section);
    ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), IniPath().c_str()));
}

std::string StoreTest::RawText(const std::string& section, const std::string& name, bool* found) {
    if (found) *found = false;
    HKEY h;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Utf16(SettingsKeyPath(section.c_str()).Text()).c_str(), 0, KEY_READ, &h) !=
        ERROR_SUCCESS)
        return "";
    wchar_t buffer[4096];
    DWORD type = 0, n = sizeof buffer;
    // The size is in bytes both ways. A value over 8192 bytes fails with ERROR_MORE_DATA and is
    // reported as not found.
    LONG r = RegQueryValueExW(h, Utf16(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &n);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS || type != REG_SZ) return "";
    if (found) *found = true;
    // Stored in UTF-16 with its NUL, as the registry's text values are; the
    // program's form of it is UTF-8.
    n /= sizeof(wchar_t);
    // Now in UTF-16 units: "ab" is stored as 6 bytes, so n is 3, buffer[2] is the NUL and 2 units
    // are converted. ASSERT_TRUE can't be used in a function that returns a value.
    EXPECT_TRUE(n > 0 && buffer[n - 1] == 0);
    return Utf8(buffer, n > 0 ? n - 1 : 0);
}

void StoreTest::WriteRawText(const std::string& section, const std::string& name, const std::string& text) {
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Utf16(SettingsKeyPath(section.c_str()).Text()).c_str(),
                                             0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr));
    std::wstring wide = Utf16(text);
    RegSetValueExW(h, Utf16(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

void StoreTest::WriteLegacyText(const std::string& section, const std::string& name, const std::string& bytes) {
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath(section.c_str()), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &h, nullptr));
    // The ANSI call converts the bytes from the active code page: 0xE9 is stored as U+00E9 under
    // code page 1252.
    RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.c_str()), DWORD(bytes.size() + 1));
    RegCloseKey(h);
}
