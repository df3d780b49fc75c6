// Code pages through MultiByteToWideChar and WideCharToMultiByte.
#include <windows.h>
#include "lib/base/code_page.h"

namespace {

class WinConverter : public CodePageConverter {
public:
    explicit WinConverter(UINT codePage) : codePage(codePage) {}

    int DecodeChar(const unsigned char* bytes, int n, char16_t* out) override {
        // A lone lead byte has to be caught before the conversion, which would report it as
        // invalid, and CodePageToUtf8 would then never try the second byte.
        if (n == 1 && IsDBCSLeadByteEx(codePage, bytes[0])) return 0;
        WCHAR wide[4];
        int got = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), n, wide, 4);
        if (got < 1 || got > 2) return -1;
        for (int i = 0; i < got; i++) out[i] = char16_t(wide[i]);
        return got;
    }

    int EncodeChar(const char16_t* units, int n, char* out) override {
        WCHAR wide[4];
        for (int i = 0; i < n && i < 4; i++) wide[i] = WCHAR(units[i]);
        BOOL usedDefault = FALSE;
        // A character the page lacks can be written as the default character with a positive
        // length; usedDefault exposes that and turns it into 0.
        int got = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, n, out, 8, nullptr, &usedDefault);
        if (got <= 0 || usedDefault) return 0;
        return got;
    }

private:
    UINT codePage;
};

}  // namespace

CodePageConverter* CodePageConverter::Open(int codePage) {
    // UTF-7 and UTF-8 are also pages for which WideCharToMultiByte fails when given a usedDefault
    // pointer, as EncodeChar does.
    if (codePage <= 0 || codePage == CP_UTF8 || codePage == CP_UTF7 || !IsValidCodePage(UINT(codePage))) return nullptr;
    return new WinConverter(UINT(codePage));
}

int SystemAnsiCodePage() { return int(GetACP()); }
int SystemOemCodePage() { return int(GetOEMCP()); }
