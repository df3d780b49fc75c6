// Code pages through iconv, named as the C library knows them.
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>
#include "lib/base/code_page.h"

namespace {

// The iconv name of a Windows code page number; empty when none is known.
std::string IconvName(int cp) {
    char name[32];
    if (cp == 20866) return "KOI8-R";
    if (cp == 21866) return "KOI8-U";
    // 28591 gives ISO-8859-1 and 28605 gives ISO-8859-15.
    if (cp >= 28591 && cp <= 28605) {
        snprintf(name, sizeof name, "ISO-8859-%d", cp - 28590);
        return name;
    }
    // 936 and 950 lie inside the general range below and must be tested before it, or they would
    // come out as CP936 and CP950.
    if (cp == 936) return "GBK";
    if (cp == 949) return "CP949";
    if (cp == 950) return "BIG5";
    if (cp == 932) return "CP932";
    // UTF-8 (65001) is past this range, so Open returns null for it.
    if (cp < 100 || cp > 1258) return std::string();
    snprintf(name, sizeof name, "CP%d", cp);
    return name;
}

// Owns one iconv descriptor for each direction and closes both. They carry conversion state, so
// two threads must not use one converter at the same time.
class IconvConverter : public CodePageConverter {
public:
    IconvConverter(iconv_t in, iconv_t out) : toUnicode(in), fromUnicode(out) {}
    ~IconvConverter() override {
        iconv_close(toUnicode);
        iconv_close(fromUnicode);
    }

    int DecodeChar(const unsigned char* bytes, int n, char16_t* out) override {
        // The null call puts the descriptor back in its initial state, so a character that failed
        // before cannot affect this one.
        iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
        char in[8];
        memcpy(in, bytes, size_t(n));
        char* src = in;
        size_t srcLeft = size_t(n);
        char result[8];
        char* dst = result;
        size_t dstLeft = sizeof result;
        // EINVAL means the input ends inside a character, and the 0 makes CodePageToUtf8 try two
        // bytes; other errors mean there is no character.
        if (iconv(toUnicode, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) return errno == EINVAL ? 0 : -1;
        int units = int(sizeof result - dstLeft) / 2;
        if (units < 1 || units > 2 || srcLeft != 0) return -1;
        for (int i = 0; i < units; i++)
            out[i] = char16_t(static_cast<unsigned char>(result[2 * i]) | (static_cast<unsigned char>(result[2 * i + 1]) << 8));
        return units;
    }

    int EncodeChar(const char16_t* units, int n, char* out) override {
        iconv(fromUnicode, nullptr, nullptr, nullptr, nullptr);
        char in[8];
        for (int i = 0; i < n && i < 4; i++) {
            // Low byte first, to match the UTF-16LE that Open asks for, whatever the machine's own
            // byte order.
            in[2 * i] = char(units[i] & 0xFF);
            in[2 * i + 1] = char(units[i] >> 8);
        }
        char* src = in;
        size_t srcLeft = size_t(2 * n);
        char* dst = out;
        size_t dstLeft = 8;
        if (iconv(fromUnicode, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) return 0;
        return int(8 - dstLeft);
    }

private:
    iconv_t toUnicode, fromUnicode;
};

}  // namespace

CodePageConverter* CodePageConverter::Open(int codePage) {
    std::string name = IconvName(codePage);
    if (name.empty()) return nullptr;
    iconv_t in = iconv_open("UTF-16LE", name.c_str());
    if (in == iconv_t(-1)) return nullptr;
    iconv_t out = iconv_open(name.c_str(), "UTF-16LE");
    // No converter owns the first descriptor yet, so it would leak here.
    if (out == iconv_t(-1)) {
        iconv_close(in);
        return nullptr;
    }
    return new IconvConverter(in, out);
}

int SystemAnsiCodePage() { return 1252; }
int SystemOemCodePage() { return 437; }
