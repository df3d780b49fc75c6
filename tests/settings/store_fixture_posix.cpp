/*
 * Backs the settings tests with files in a temporary directory made anew for each test. SetUp
 * hands the directory to the settings library; the other methods then reach the files there
 * directly, so a test can plant or inspect stored text itself. Writing and reading both build
 * section headers with SettingsKeyPath, so they match.
 */
#include "tests/settings/store_fixture.h"
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include "lib/settings/settings.h"
#include "lib/settings/settings_file.h"
#include "tests/support/temp_dir.h"

namespace {
std::unique_ptr<TempDir> dir;
int counter;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

void StoreTest::SetUp() {
    dir.reset(new TempDir);
    scratch = dir->Path();
    SetSettingsDirectory(scratch.c_str());
    base = "ZvTest\\" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

void StoreTest::TearDown() {
    SetSettingsDirectory(nullptr);
    dir.reset();
}

void StoreTest::WriteIni(const std::string& section, const std::string& key, const std::string& value) {
    iniLines.push_back({section, key + "=" + value});
    // The file is rebuilt from all the lines so far, which puts a section's keys under one header:
    // A/x, B/y, A/z come out as [A] x z, then [B] y.
    std::ofstream out(scratch + "/Zavirev.ini", std::ios::binary | std::ios::trunc);
    std::vector<std::string> done;
    for (auto& l : iniLines) {
        if (std::find(done.begin(), done.end(), l.first) != done.end()) continue;
        done.push_back(l.first);
        out << "[" << l.first << "]\r\n";
        for (auto& m : iniLines)
            if (m.first == l.first) out << m.second << "\r\n";
    }
}

std::string StoreTest::RawText(const std::string& section, const std::string& name, bool* found) {
    std::istringstream in(ReadFile(scratch + "/settings"));
    std::string line, header = std::string("[") + SettingsKeyPath(section.c_str()).Text() + "]";
    bool inKey = false;
    if (found) *found = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // WriteRawText appends a header on each call, so one section may occur several times;
            // the scan goes on to later ones, and the first matching line wins.
            inKey = line == header;
            continue;
        }
        std::string prefix = name + "=s:";
        if (!inKey || line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string raw = line.substr(prefix.size()), text;
        for (size_t i = 0; i < raw.size(); i++) {
            // %41 becomes A. A percent sign with fewer than two characters after it is copied as
            // it stands, while %zz makes stoi throw.
            if (raw[i] == '%' && i + 2 < raw.size()) {
                text += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                text += raw[i];
            }
        }
        if (found) *found = true;
        return text;
    }
    return "";
}

void StoreTest::WriteLegacyText(const std::string& section, const std::string& name, const std::string& bytes) {
    WriteRawText(section, name, bytes);
}

void StoreTest::WriteRawText(const std::string& section, const std::string& name, const std::string& bytes) {
    std::string path = scratch + "/settings";
    std::string old = ReadFile(path);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // A missing file also reads as empty, so the first write adds the version line.
    if (old.empty()) out << "# Zavirev settings, version 1\n";
    out << "[" << SettingsKeyPath(section.c_str()).Text() << "]\n" << name << "=s:" << bytes << "\n";
}
