#include "lib/win/font_description.h"
#include "lib/base/sformat.h"
#include <stdarg.h>
#include <string.h>

int ScaleRounded(int a, int b, int c) {
    if (c == 0) return -1;
    long long n = (long long)a * b;
    long long d = c;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Half the divisor is added to the magnitude, so halves move away from zero: 5 / 2 gives 3 and
    // -5 / 2 gives -3.
    long long q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    if (q > 0x7fffffffLL || q < -0x7fffffffLL - 1) return -1;
    return (int)q;
}

void ParseFontDescription(const char* text, FontDescription& font, int pixelsPerInch) {
    memset(&font, 0, sizeof font);
    const char* p = text;
    while (*p == ' ') p++;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        p++;
    }
    int size = 0;
    while (*p >= '0' && *p <= '9') {
        if (size < 100000) size = size * 10 + (*p - '0');
        p++;
    }
    if (*p == 'B') {
        font.weight = FontBoldWeight;
        p++;
        if (*p == 'I') {
            font.italic = 1;
            p++;
        }
    }
    while (*p == ' ') p++;
    font.charSet = FontDefaultCharSet;
    if (*p == '(') {
        p++;
        int set = 0;
        while (*p >= '0' && *p <= '9') {
            set = (set * 10 + (*p - '0')) & 0xffff;
            p++;
        }
        font.charSet = (unsigned char)set;
        const char* close = strchr(p, ')');
        p = close ? close + 1 : p + strlen(p);
    }
    strncpy(font.faceName, p, sizeof font.faceName - 1);
    font.faceName[sizeof font.faceName - 1] = 0;
    if (pixelsPerInch <= 0) pixelsPerInch = FontPixelsPerInch;
    int height = ScaleRounded(size, pixelsPerInch, 72);
    font.height = negative ? -height : height;
    font.outPrecision = FontRasterPrecision;
    font.quality = FontProofQuality;
}

static int Print(char* out, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatText(out, size, format, args);
    va_end(args);
    return n;
}

int PrintFontDescription(const FontDescription& font, char* out, int size, int pixelsPerInch) {
    if (pixelsPerInch <= 0) pixelsPerInch = FontPixelsPerInch;
    char face[sizeof font.faceName];
    memcpy(face, font.faceName, sizeof face);
    face[sizeof face - 1] = 0;
    return Print(out, size, "%d%s%s (%d)%s", ScaleRounded((int)font.height, 72, pixelsPerInch),
                 font.weight > 600 ? "B" : "", font.italic ? "I" : "", font.charSet, face);
}

int ScaleToDpi(int pixels, int pixelsPerInch) {
    if (pixelsPerInch <= 0 || pixelsPerInch == FontPixelsPerInch) return pixels;
    return ScaleRounded(pixels, pixelsPerInch, FontPixelsPerInch);
}
