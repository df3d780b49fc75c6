#include "lib/base/code_page.h"

namespace {

const char32_t kReplacement = 0xFFFD;

// One well-formed UTF-8 character at text[i]: its code point and length,
// or length 0 when the bytes there are not one.
size_t NextUtf8(const std::string& text, size_t i, char32_t* c) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        *c = b;
        return 1;
    }
    int need;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        *c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        *c = b & 0x0F;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        *c = b & 0x07;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + size_t(need) >= text.size()) return 0;
    for (int k = 1; k <= need; k++) {
        unsigned char n = static_cast<unsigned char>(text[i + k]);
        if (n < low || n > high) return 0;
        low = 0x80;
        high = 0xBF;
        *c = (*c << 6) | (n & 0x3F);
    }
    return size_t(need) + 1;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool CleanUtf8(const std::string& text, std::string* utf8) {
    std::string out;
    out.reserve(text.size());
    bool clean = true;
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        size_t n = NextUtf8(text, i, &c);
        if (n == 0) {
            AppendUtf8(out, kReplacement);
            clean = false;
            i++;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    *utf8 = out;
    return clean;
}

bool CodePageToUtf8(CodePageConverter& page, const std::string& bytes, std::string* utf8) {
    std::string out;
    bool clean = true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        char16_t u[2];
        int got = page.DecodeChar(p + i, 1, u);
        size_t used = 1;
        if (got == 0 && i + 1 < n) {
            got = page.DecodeChar(p + i, 2, u);
            used = 2;
            // A lead byte before a byte that ends no character: the lead is
            // bad and the next byte starts afresh.
            if (got <= 0) used = 1;
        }
        if (got == 1 && !(u[0] >= 0xD800 && u[0] <= 0xDFFF)) {
            AppendUtf8(out, u[0]);
        } else if (got == 2 && u[0] >= 0xD800 && u[0] <= 0xDBFF && u[1] >= 0xDC00 && u[1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u[0]) - 0xD800) << 10) + (char32_t(u[1]) - 0xDC00));
        } else {
            AppendUtf8(out, kReplacement);
            clean = false;
        }
        i += used;
    }
    *utf8 = out;
    return clean;
}

bool Utf8ToCodePage(CodePageConverter& page, const std::string& utf8, std::string* bytes) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        size_t n = NextUtf8(utf8, i, &c);
        if (n == 0) return false;
        i += n;
        char16_t units[2];
        int count = 1;
        if (c < 0x10000) {
            units[0] = char16_t(c);
        } else {
            units[0] = char16_t(0xD800 | ((c - 0x10000) >> 10));
            units[1] = char16_t(0xDC00 | ((c - 0x10000) & 0x3FF));
            count = 2;
        }
        char encoded[8];
        int got = page.EncodeChar(units, count, encoded);
        if (got <= 0) return false;
        // A code page that maps the character back to something else has
        // no form of it (best-fit mappings are not taken).
        char16_t back[2];
        int again = page.DecodeChar(reinterpret_cast<const unsigned char*>(encoded), got, back);
        if (again != count || back[0] != units[0] || (count == 2 && back[1] != units[1])) return false;
        out.append(encoded, size_t(got));
    }
    *bytes = out;
    return true;
}
