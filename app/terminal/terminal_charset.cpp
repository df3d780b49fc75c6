#include "app/terminal/terminal_charset.h"
#include <stdlib.h>
#include "lib/base/text.h"

TerminalCharset* TerminalCharset::Open(const char* name) {
    if (!name) name = "";
    std::unique_ptr<TerminalCharset> set(new TerminalCharset);
    if (EqualNoCase(name, "UTF-8") || EqualNoCase(name, "UTF8") || EqualNoCase(name, "65001")) {
        set->kind = Utf8;
        set->codePage = 65001;
        return set.release();
    }
    int number;
    if (!*name || EqualNoCase(name, "OEM")) {
        set->kind = Oem;
        number = SystemOemCodePage();
    } else if (EqualNoCase(name, "ANSI")) {
        set->kind = CodePage;
        number = SystemAnsiCodePage();
    } else {
        char* end = nullptr;
        long n = strtol(name, &end, 10);
        if (end == name || *end || n <= 0 || n > 65535) return nullptr;
        set->kind = CodePage;
        number = int(n);
    }
    set->codePage = number;
    set->converter.reset(CodePageConverter::Open(number));
    if (!set->converter) {
        // The OEM set shows its glyphs whatever the system has.
        if (set->kind != Oem) return nullptr;
        for (int b = 0; b < 256; b++) set->single[b] = b ? OemGlyphs[b] : ' ';
        return set.release();
    }
    for (int b = 0; b < 256; b++) {
        unsigned char byte = static_cast<unsigned char>(b);
        char16_t u[2];
        int got = set->converter->DecodeChar(&byte, 1, u);
        if (got == 0) set->lead[b] = set->doubleByte = true;
        else if (got == 1 && !(u[0] >= 0xD800 && u[0] <= 0xDFFF)) set->single[b] = u[0];
        else set->single[b] = ReplacementChar;
    }
    return set.release();
}

TerminalCharset::~TerminalCharset() = default;

int TerminalCharset::Decode(const unsigned char* p, int n, char32_t* out) {
    if (kind == Utf8) return utf8.Decode(p, n, out);
    int o = 0;
    for (int i = 0; i < n; i++) {
        unsigned char b = p[i];
        if (leadByte >= 0) {
            unsigned char pair[2] = {static_cast<unsigned char>(leadByte), b};
            leadByte = -1;
            char16_t u[2];
            int got = converter->DecodeChar(pair, 2, u);
            if (got == 1) {
                out[o++] = u[0];
                continue;
            }
            if (got == 2) {
                out[o++] = 0x10000 + ((char32_t(u[0]) - 0xD800) << 10) + (char32_t(u[1]) - 0xDC00);
                continue;
            }
            // Not a pair: the lead byte is bad and the byte starts afresh.
            out[o++] = ReplacementChar;
        }
        if (lead[b]) leadByte = b;
        else out[o++] = b < 0x80 && kind != Oem ? char32_t(b) : single[b];
    }
    return o;
}

int TerminalCharset::Flush(char32_t* out) {
    if (kind == Utf8) return utf8.Flush(out);
    if (leadByte < 0) return 0;
    leadByte = -1;
    out[0] = ReplacementChar;
    return 1;
}


void TerminalCharset::Encode(char32_t c, std::string& out) {
    if (c < 0x80 && kind != Oem) {
        out += char(c);
        return;
    }
    if (kind == Utf8) {
        AppendUtf8(out, c);
        return;
    }
    if (!converter) {
        unsigned char b = OemByteFor(c);
        out += char(b);
        return;
    }
    std::u16string units;
    AppendUtf16(units, c);
    char bytes[8];
    int n = converter->EncodeChar(units.data(), int(units.size()), bytes);
    if (n > 0) out.append(bytes, size_t(n));
    else out += '?';
}
