/*
 * Holds a registry-like tree in memory as a flat list of keys, each with its full path and its
 * named values, and converts it to and from a line-based text. Parse checks the header line, then
 * builds the list through the same CreateKey, SetText and SetNumber that other callers use;
 * Serialize writes it back in list order. Names and texts are percent-escaped so that each key or
 * value fits on one line. Lookups are linear and ignore ASCII case.
 */
#include "lib/settings/settings_file.h"
#include <string.h>

namespace {

int Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Names escape more than texts, because "=", brackets and a leading "#" have a meaning in the line
// syntax. A text runs to the end of its line, so control characters and the percent sign are
// enough.
bool NeedsEscape(unsigned char c, bool name) {
    if (c < 0x20 || c == 0x7f || c == '%') return true;
    return name && (c == '=' || c == '[' || c == ']' || c == '#' || c == ';');
}

void Escape(std::string& out, const std::string& s, bool name) {
    static const char hex[] = "0123456789ABCDEF";
    // The unsigned type matters: as a negative char, a byte from 0x80 up would pass for a control
    // character and index hex below its start. A line feed comes out as %0A, and "=" in a name as
    // %3D.
    for (unsigned char c : s) {
        if (NeedsEscape(c, name)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(const char* p, const char* end, std::string& out) {
    out.clear();
    while (p < end) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (end - p < 3) return false;
        int h = HexDigit(p[1]), l = HexDigit(p[2]);
        // %00 is refused because names and texts are passed on as C strings, which a NUL would cut
        // short.
        if (h < 0 || l < 0 || (h == 0 && l == 0)) return false;
        out += char(h * 16 + l);
        p += 3;
    }
    return true;
}

bool ParseNumber(const std::string& s, uint32_t* v) {
    // Eleven characters fit -2147483648, the longest number allowed, and keep n far from overflow
    // in the loop.
    if (s.empty() || s.size() > 11) return false;
    size_t i = 0;
    bool negative = s[0] == '-';
    if (negative) i = 1;
    if (i == s.size()) return false;
    long long n = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        n = n * 10 + (s[i] - '0');
    }
    if (negative) n = -n;
    // Takes the signed and the unsigned 32-bit range, so -1 and 4294967295 both give the same
    // stored bits.
    if (n < -2147483648LL || n > 4294967295LL) return false;
    *v = uint32_t(n);
    return true;
}

}  // namespace

bool SettingsNameEqual(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (Lower((unsigned char)a[i]) != Lower((unsigned char)b[i])) return false;
    return true;
}

bool SettingsFileModel::Parse(const char* data, size_t length, std::string* error) {
    keys.clear();
    const char* p = data;
    const char* end = data + length;
    int lineNo = 0;
    SettingsFileKey* current = nullptr;
    std::string name, text;
    auto fail = [&](const char* why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        keys.clear();
        return false;
    };
    while (p < end) {
        const char* line = p;
        const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = nl ? nl : end;
        // The last line may lack its line feed; p then goes to end and the loop finishes.
        p = nl ? nl + 1 : end;
        if (lineEnd > line && lineEnd[-1] == '\r') lineEnd--;
        lineNo++;
        if (lineNo == 1) {
            if (size_t(lineEnd - line) != strlen(Header()) || memcmp(line, Header(), strlen(Header())) != 0)
                return fail("not a Zavirev settings file");
            continue;
        }
        if (line == lineEnd || *line == '#') continue;
        if (memchr(line, 0, size_t(lineEnd - line))) return fail("NUL byte");
        if (*line == '[') {
            // The shortest key line has three characters, such as [x]; an empty path is an error.
            if (lineEnd[-1] != ']' || lineEnd - line < 3) return fail("bad key line");
            if (!Unescape(line + 1, lineEnd - 1, name)) return fail("bad escape");
            // A path that appears twice reopens the existing key, so the values of both places are
            // merged.
            current = &CreateKey(name.c_str());
            continue;
        }
        if (!current) return fail("value outside a key");
        // The first "=" ends the name, since one that belongs to the name is written as %3D.
        const char* eq = static_cast<const char*>(memchr(line, '=', size_t(lineEnd - line)));
        if (!eq) return fail("bad value line");  // an empty name is the key's default value
        if (!Unescape(line, eq, name)) return fail("bad escape");
        const char* v = eq + 1;
        if (lineEnd - v < 2 || v[1] != ':' || (v[0] != 's' && v[0] != 'n')) return fail("unknown value type");
        if (!Unescape(v + 2, lineEnd, text)) return fail("bad escape");
        if (v[0] == 'n') {
            uint32_t number;
            if (!ParseNumber(text, &number)) return fail("bad number");
            // A name repeated within a key overwrites the earlier value, so the last one counts.
            SetNumber(current->path.c_str(), name.c_str(), number);
        } else {
            SetText(current->path.c_str(), name.c_str(), text.c_str());
        }
        current = FindKey(current->path.c_str());  // CreateKey may have moved it
    }
    if (lineNo == 0) return fail("empty file");
    return true;
}

std::string SettingsFileModel::Serialize() const {
    std::string out = Header();
    out += '\n';
    for (const SettingsFileKey& k : keys) {
        out += '[';
        Escape(out, k.path, true);
        out += "]\n";
        for (const SettingsFileValue& v : k.values) {
            Escape(out, v.name, true);
            if (v.isNumber) {
                out += "=n:";
                // Written as signed: 4294967295 becomes -1, which ParseNumber turns back into the
                // same bits.
                out += std::to_string(int32_t(v.number));
            } else {
                out += "=s:";
                Escape(out, v.text, false);
            }
            out += '\n';
        }
    }
    return out;
}

// The result points into keys; adding or deleting a key can make it invalid, so look it up again
// afterwards.
SettingsFileKey* SettingsFileModel::FindKey(const char* path) {
    for (SettingsFileKey& k : keys)
        if (SettingsNameEqual(k.path, path)) return &k;
    return nullptr;
}

// Returns the existing key if there is one, with the spelling it was first given. Parent keys are
// not created: A\B can be in the list without A.
SettingsFileKey& SettingsFileModel::CreateKey(const char* path) {
    if (SettingsFileKey* k = FindKey(path)) return *k;
    keys.push_back(SettingsFileKey());
    keys.back().path = path;
    return keys.back();
}

SettingsFileValue* SettingsFileModel::FindValue(const char* path, const char* name) {
    SettingsFileKey* k = FindKey(path);
    if (!k) return nullptr;
    for (SettingsFileValue& v : k->values)
        if (SettingsNameEqual(v.name, name)) return &v;
    return nullptr;
}

void SettingsFileModel::SetText(const char* path, const char* name, const char* text) {
    SettingsFileValue* v = FindValue(path, name);
    if (!v) {
        SettingsFileKey& k = CreateKey(path);
        k.values.push_back(SettingsFileValue());
        v = &k.values.back();
        v->name = name;
    }
    // Text and number share one record, so setting one form resets the other; a value can change
    // its type under the same name.
    v->isNumber = false;
    v->text = text;
    v->number = 0;
}

void SettingsFileModel::SetNumber(const char* path, const char* name, uint32_t number) {
    SettingsFileValue* v = FindValue(path, name);
    if (!v) {
        SettingsFileKey& k = CreateKey(path);
        k.values.push_back(SettingsFileValue());
        v = &k.values.back();
        v->name = name;
    }
    v->isNumber = true;
    v->text.clear();
    v->number = number;
}

bool SettingsFileModel::DeleteValue(const char* path, const char* name) {
    SettingsFileKey* k = FindKey(path);
    if (!k) return false;
    for (size_t i = 0; i < k->values.size(); i++) {
        if (SettingsNameEqual(k->values[i].name, name)) {
            k->values.erase(k->values.begin() + long(i));
            return true;
        }
    }
    return false;
}

bool SettingsFileModel::HasSubKeys(const char* path) const {
    size_t n = strlen(path);
    for (const SettingsFileKey& k : keys) {
        // The character after the prefix must be a backslash with something behind it. For the
        // path A, A\B counts as below it, while AB\C does not, as its second character is B.
        if (k.path.size() <= n + 1 || k.path[n] != '\\') continue;
        if (SettingsNameEqual(k.path.substr(0, n), path)) return true;
    }
    return false;
}

bool SettingsFileModel::DeleteKey(const char* path) {
    // Mirrors the registry's rule that a key with keys below it is not deleted. False therefore
    // means either that or that no such key exists.
    if (HasSubKeys(path)) return false;
    for (size_t i = 0; i < keys.size(); i++) {
        if (SettingsNameEqual(keys[i].path, path)) {
            keys.erase(keys.begin() + long(i));
            return true;
        }
    }
    return false;
}
