/*
 * Decodes stored entry names to UTF-8, reduces a name to a path that stays below the destination,
 * and matches names against a pattern. OemToUtf8 uses the system's code page and falls back on
 * Cp437ToUtf8. SafeRelativePath splits a name into parts and checks each with the helpers above
 * it, which expect a single part without separators. The functions keep no state between calls
 * except the OEM code page number, which is looked up once.
 */
#include "app/unzip/unzip_names.h"
#include <memory>
#include <vector>
#include "lib/base/code_page.h"

namespace {

// Only ASCII letters change, whatever the locale, so the bytes of longer UTF-8 characters pass
// through untouched.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$ open devices on
// Windows whatever extension follows them ("nul.txt" too).
bool IsDeviceName(const std::string& part) {
    // Everything from the first dot on is ignored, then trailing spaces go: "Nul .txt" is compared
    // as "nul".
    std::string base;
    for (char c : part) {
        if (c == '.') break;
        base += Lower(c);
    }
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    if (base == "con" || base == "prn" || base == "aux" || base == "nul" || base == "conin$" ||
        base == "conout$")
        return true;
    if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
        base[3] >= '0' && base[3] <= '9')
        return true;
    // The superscript digits that Windows also takes as port numbers.
    if (base.size() == 5 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
        (base.compare(3, 2, "\xC2\xB9") == 0 || base.compare(3, 2, "\xC2\xB2") == 0 ||
         base.compare(3, 2, "\xC2\xB3") == 0))
        return true;
    return false;
}

// Windows drops dots and spaces at the end of a name, so a part like "..." could end up as a
// different path. The caller deals with empty parts, "." and ".." before asking.
bool OnlyDotsAndSpaces(const std::string& part) {
    for (char c : part)
        if (c != '.' && c != ' ') return false;
    return true;
}

}  // namespace

std::string Cp437ToUtf8(const char* name, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        AppendUtf8(out, char32_t(c < 0x80 ? c : Cp437Glyphs[c]));
    }
    return out;
}

std::string OemToUtf8(const char* name, size_t length) {
    static const int oem = SystemOemCodePage();
    // Code page 437 needs no converter, and the same table also serves when the converter for
    // another page cannot be opened.
    if (oem != 437) {
        std::unique_ptr<CodePageConverter> page(CodePageConverter::Open(oem));
        std::string out;
        if (page) {
            CodePageToUtf8(*page, std::string(name, length), &out);
            return out;
        }
    }
    return Cp437ToUtf8(name, length);
}

bool IsValidUtf8(const char* text, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        // min is the smallest value that needs this many bytes. The bytes C0 AF decode to 0x2F,
        // below 0x80, so this overlong "/" is refused.
        unsigned c = p[i], min;
        size_t n;
        if (c < 0x80) {
            i++;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            n = 1, min = 0x80, c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, min = 0x800, c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, min = 0x10000, c &= 0x07;
        } else {
            return false;
        }
        // i + n is the position of the last continuation byte; a sequence cut off by the end of
        // the text fails before it is read.
        if (i + n >= length) return false;
        for (size_t k = 1; k <= n; k++) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

bool SafeRelativePath(const std::string& name, std::string* path) {
    // Clearing first means a refused name leaves path empty, not holding an earlier result.
    path->clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= name.size(); i++) {
        // A "/" is supplied after the last character so that the final part goes through the same
        // checks as the others.
        char c = i < name.size() ? name[i] : '/';
        if (c != '/' && c != '\\') {
            if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
            part += c;
            continue;
        }
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // "a/../../b" fails here: the first ".." removes "a" and the second finds nothing left
            // to remove.
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (OnlyDotsAndSpaces(part) || IsDeviceName(part)) {
            return false;
        } else {
            parts.push_back(part);
        }
        part.clear();
    }
    for (const std::string& p : parts) {
        if (!path->empty()) *path += '/';
        *path += p;
    }
    return true;
}

bool MatchesPattern(const char* pattern, const std::string& name) {
    if (!pattern || !*pattern) return true;
    std::string p(pattern);
    if (p == "*" || p == "*.*") return true;
    // Iterative glob with one back-tracking point for the last "*".
    size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < name.size()) {
        if (pi < p.size() && (p[pi] == '?' || Lower(p[pi]) == Lower(name[ni]))) {
            pi++;
            ni++;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') pi++;
    // Stars left over match an empty run; any other leftover pattern character means the name was
    // too short.
    return pi == p.size();
}
