// The settings file of platforms without a registry: keys named by their
// full path ("Software\Veded\Zavirev\Options"), each holding text and
// 32-bit number values, kept as text lines:
//
//   # Zavirev settings, version 1
//   [Software\Veded\Zavirev\Options]
//   Screen Width=n:80
//   Font=s:Courier New,10
//
// Bytes that would break a line ("%", control characters, and in names "=",
// "[", "]", "#", ";") are written as "%" and two hex digits. Names of keys
// and values compare without regard to case and keep the case they were
// created with. A file that does not parse is refused as a whole.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct SettingsFileValue {
    std::string name;
    bool isNumber = false;
    std::string text;
    uint32_t number = 0;
};

struct SettingsFileKey {
    std::string path;
    std::vector<SettingsFileValue> values;  // in the order they were created
};

class SettingsFileModel {
public:
    static const char* Header() { return "# Zavirev settings, version 1"; }

    // Replaces the content with the parsed file; false (and a description
    // in error) for a file that is not a settings file or is damaged.
    bool Parse(const char* data, size_t length, std::string* error);
    std::string Serialize() const;

    SettingsFileKey* FindKey(const char* path);
    SettingsFileKey& CreateKey(const char* path);
    SettingsFileValue* FindValue(const char* path, const char* name);
    void SetText(const char* path, const char* name, const char* text);
    void SetNumber(const char* path, const char* name, uint32_t number);
    bool DeleteValue(const char* path, const char* name);
    // Deletes the key; refused (false) while keys lie below it.
    bool DeleteKey(const char* path);
    bool HasSubKeys(const char* path) const;

    std::vector<SettingsFileKey> keys;
};

bool SettingsNameEqual(const std::string& a, const char* b);

// Native builds only: where the per-user settings live. By default the
// directory "zavirev" of $XDG_CONFIG_HOME (or ~/.config); a test may point
// it elsewhere (null restores the default). The store file is "settings" in
// it and the read-only fallback "Zavirev.ini".
void SetSettingsDirectory(const char* directory);
std::string SettingsDirectory(int perUser);
