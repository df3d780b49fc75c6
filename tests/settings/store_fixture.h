// A private corner of the real settings store for one test: a scratch
// settings directory in the native build, a key of its own below the
// product key of the Wine prefix's registry in the Windows build. The
// fallback file is the real "Zavirev.ini" of the store.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A section that only this test uses.
    std::string Sec(const std::string& name) const { return base + "\\" + name; }
    // Adds key=value to the fallback file.
    void WriteIni(const std::string& section, const std::string& key, const std::string& value);
    // The text value as the store holds it, without going through GetOption.
    std::string RawText(const std::string& section, const std::string& name, bool* found = nullptr);
    // Stores bytes as a text value as they are, bypassing SetOption's checks.
    void WriteRawText(const std::string& section, const std::string& name, const std::string& bytes);
    // Stores a text as an earlier version of the program did: on Windows
    // through the ANSI call, its bytes in the ANSI code page; natively as
    // WriteRawText.
    void WriteLegacyText(const std::string& section, const std::string& name, const std::string& bytes);

    std::string base;  // "ZvTest\<unique>"
    std::string scratch;  // native: the settings directory
    std::vector<std::pair<std::string, std::string>> iniLines;
    std::vector<std::string> iniSections;
};
