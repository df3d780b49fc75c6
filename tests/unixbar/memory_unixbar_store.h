// An INI section in memory with the profile functions' habits: keys in
// order, names compared without regard to case, a new key at the end.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "app/unixbar/unixbar_store.h"
#include "lib/base/text.h"

class MemoryUnixBarStore : public UnixBarStore {
public:
    void Keys(SArray<SString>& keys) override {
        for (auto& e : entries) keys.Add(SString(e.first.c_str()));
    }
    SString Read(const char* key) override {
        for (auto& e : entries)
            if (EqualNoCase(e.first.c_str(), key)) return SString(e.second.c_str());
        return SString();
    }
    void Write(const char* key, const char* value) override {
        writes++;
        for (auto& e : entries)
            if (EqualNoCase(e.first.c_str(), key)) {
                e.second = value;
                return;
            }
        entries.emplace_back(key, value);
    }
    void Delete(const char* key) override {
        for (size_t i = 0; i < entries.size(); i++)
            if (EqualNoCase(entries[i].first.c_str(), key)) entries.erase(entries.begin() + i);
    }
    void Clear() override { entries.clear(); }

    std::vector<std::pair<std::string, std::string>> entries;
    int writes = 0;
};
