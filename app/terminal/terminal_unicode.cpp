/*
 * Classifies code points above U+FFFF by table search, maps code points back to OEM bytes, and
 * converts UTF-8 to code points and UTF-16. The decoder keeps an unfinished sequence in its
 * members between calls, so input may be cut at any byte, and Flush must follow the last block or
 * a truncated tail goes unreported. Utf16FromUtf8 shows the whole path: Decode block by block,
 * AppendUtf16 for each result, then Flush.
 */
#include "app/terminal/terminal_unicode.h"

namespace {

struct CharRange {
    char32_t first, last;
    unsigned char cls;
};

// The binary search below needs these ranges ascending and not overlapping; both ends are
// inclusive.
const CharRange CharRanges[] = {
#include "char_width_table.inc"
};

}  // namespace

const unsigned char BmpCharClasses[0x10000 / 4] = {
#include "char_width_bmp.inc"
};

CharClass ClassOfAstralChar(char32_t c) {
    int lo = 0, hi = int(sizeof CharRanges / sizeof CharRanges[0]) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (c < CharRanges[mid].first) hi = mid - 1;
        else if (c > CharRanges[mid].last) lo = mid + 1;
        else return CharClass(CharRanges[mid].cls);
    }
    // A code point in a gap between ranges takes one cell.
    return CharNarrow;
}

namespace {

// Every glyph of the set is below this code point.
const char32_t OemGlyphLimit = 0x2670;

// The OEM byte of each code point from U+00A0 below the limit that one shows.
struct OemReverse {
    unsigned char bytes[OemGlyphLimit - 0xA0] = {};
    OemReverse() {
        // Counting down lets the lowest byte win when several show the same glyph. Byte 0 is left
        // out, so a zero entry can mean that no byte shows the code point.
        for (int b = 255; b >= 1; b--) {
            char32_t g = OemGlyphs[b];
            if (g >= 0xA0 && g < OemGlyphLimit) bytes[g - 0xA0] = static_cast<unsigned char>(b);
        }
    }
};

}  // namespace

unsigned char OemByteFor(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<unsigned char>(c);
    static const OemReverse reverse;
    if (c >= 0xA0 && c < OemGlyphLimit) return reverse.bytes[c - 0xA0] ? reverse.bytes[c - 0xA0] : '?';
    return '?';
}

int Utf8Decoder::Decode(const unsigned char* p, int n, char32_t* out) {
    int o = 0;
    int i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (need == 0) {
            if (b < 0x80) {
                out[o++] = b;
                i++;
                // The common case: a run of ASCII.
                while (i < n && p[i] < 0x80) out[o++] = p[i++];
                continue;
            }
            i++;
            low = 0x80;
            high = 0xBF;
            // C0 and C1 could only begin overlong forms, so they fall through to the replacement
            // character.
            if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
                code = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                code = b & 0x0F;
                if (b == 0xE0) low = 0xA0;
                else if (b == 0xED) high = 0x9F;  // no surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                code = b & 0x07;
                if (b == 0xF0) low = 0x90;
                else if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
            } else {
                out[o++] = ReplacementChar;
            }
            continue;
        }
        // The byte is not consumed: E2 41 gives U+FFFD, then 'A' on the next pass. This is how one
        // input byte can yield two outputs.
        if (b < low || b > high) {
            // The sequence ends here; the byte starts afresh.
            out[o++] = ReplacementChar;
            need = 0;
            continue;
        }
        i++;
        // For E2 82 AC, code goes 0x2, 0x82, 0x20AC. The narrowed range applied to the second byte
        // only, so it is widened again here.
        code = (code << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
        if (--need == 0) out[o++] = code;
    }
    return o;
}

int Utf8Decoder::Flush(char32_t* out) {
    if (need == 0) return 0;
    need = 0;
    out[0] = ReplacementChar;
    return 1;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = ReplacementChar;
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // U+1F600 leaves 0xF600, which splits into D83D and DE00.
        c -= 0x10000;
        out += char16_t(0xD800 | (c >> 10));
        out += char16_t(0xDC00 | (c & 0x3FF));
    }
}

std::u16string Utf16FromUtf8(const std::string& text) {
    Utf8Decoder decoder;
    std::u16string out;
    // One more than the 256-byte block, for a sequence carried over and broken by the block's
    // first byte.
    char32_t buffer[257];
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    int left = int(text.size());
    while (left > 0) {
        int n = left < 256 ? left : 256;
        int got = decoder.Decode(p, n, buffer);
        for (int i = 0; i < got; i++) AppendUtf16(out, buffer[i]);
        p += n;
        left -= n;
    }
    if (decoder.Flush(buffer)) AppendUtf16(out, buffer[0]);
    return out;
}
