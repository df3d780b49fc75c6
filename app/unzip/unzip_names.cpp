#include "app/unzip/unzip_names.h"
#include <memory>
#include <vector>
#include "lib/base/code_page.h"

namespace {

// Code page 437, bytes 0x80..0xFF.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$ open devices on
// Windows whatever extension follows them ("nul.txt" too).
bool IsDeviceName(const std::string& part) {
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
        AppendUtf8(out, char32_t(c < 0x80 ? c : kCp437High[c - 0x80]));
    }
    return out;
}

std::string OemToUtf8(const char* name, size_t length) {
    static const int oem = SystemOemCodePage();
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
    path->clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= name.size(); i++) {
        char c = i < name.size() ? name[i] : '/';
        if (c != '/' && c != '\\') {
            if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
            part += c;
            continue;
        }
        if (part.empty() || part == ".") {
        } else if (part == "..") {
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
    return pi == p.size();
}
