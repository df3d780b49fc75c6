/*
 * Moves text between UTF-8 and a code page by way of UTF-16, one character at a time. Input is
 * split into characters, by NextUtf8 for UTF-8 or by offering the CodePageConverter one byte and
 * then two, and AppendUtf8 encodes the code points found. The two conversions into UTF-8 carry on
 * past bad input and report it in their result, while the one out of UTF-8 stops at the first
 * failure. Each result is built in a local string and assigned at the end.
 */
#include "lib/base/code_page.h"

namespace {

const char32_t kReplacement = 0xFFFD;

// One well-formed UTF-8 character at text[i]: its code point and length,
// or length 0 when the bytes there are not one.
size_t NextUtf8(const std::string& text, size_t i, char32_t* c) {
    // char may be signed, and a byte such as 0xE4 would then be negative and pass for ASCII below.
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        *c = b;
        return 1;
    }
    int need;
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the branch
    // that returns 0.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        *c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        *c = b & 0x0F;
        // After 0xE0 a second byte under 0xA0 would encode a value below 0x800, which has a
        // shorter form.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        *c = b & 0x07;
        if (b == 0xF0) low = 0x90;
        // A second byte above 0x8F would pass U+10FFFF, the last code point.
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The last byte needed is text[i + need]; a sequence cut by the end of the text counts as
    // malformed.
    if (i + size_t(need) >= text.size()) return 0;
    for (int k = 1; k <= need; k++) {
        unsigned char n = static_cast<unsigned char>(text[i + k]);
        if (n < low || n > high) return 0;
        // The narrowed range holds for the second byte only; later ones may be anything from 0x80
        // to 0xBF.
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
        // U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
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
            // Skipping a single byte keeps a good character that follows right after; a cut 0xE4
            // 0xB8 therefore yields two U+FFFD.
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
        // Only an incomplete character is retried with two bytes; a lead byte at the very end of
        // the text leaves got at 0 and becomes U+FFFD.
        if (got == 0 && i + 1 < n) {
            got = page.DecodeChar(p + i, 2, u);
            used = 2;
            // A lead byte before a byte that ends no character: the lead is
            // bad and the next byte starts afresh.
            if (got <= 0) used = 1;
        }
        // A lone surrogate unit is no character and ends in the replacement branch.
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

// On false *bytes keeps its former content, since it is assigned only after the last character
// went through.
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
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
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

// Indexed by the byte itself, so the order is fixed; a plain char has to be cast to unsigned char
// first.
const char16_t Cp437Glyphs[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
