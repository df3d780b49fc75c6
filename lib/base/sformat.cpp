/*
 * Expands a printf-style format in one pass over its characters. Ordinary characters go straight
 * to the bounded Out sink, while a '%' starts a fixed sequence: flags, width, precision, size
 * prefix, conversion letter. The order matters because a '*' takes its number from the same
 * argument list as the value that follows it. The sink keeps counting after the buffer is full, so
 * FormatLine can tell from the returned length that a result did not fit.
 */
#include "lib/base/sformat.h"
#include "lib/base/fatal.h"
#include <string.h>
#include <stdint.h>

namespace {

// Output that counts everything but stores only what fits.
struct Out {
    char* buf;
    int size;
    // Length of the full result so far, which may pass size; it stops at 0x7fffffff instead of
    // wrapping.
    int len;
    void Put(char c) {
        if (len < size - 1) buf[len] = c;
        if (len < 0x7fffffff) len++;
    }
    void Repeat(char c, int n) {
        for (; n > 0; n--) Put(c);
    }
    void Text(const char* s, int n) {
        for (int i = 0; i < n; i++) Put(s[i]);
    }
};

enum Size { SizeInt, SizeShort, SizeLong, SizeLongLong };

// Reads a width or precision, from the next int argument for '*', otherwise from digits. Once n
// reaches 100000 further digits are skipped but still consumed, so "1234567" gives 123456 and n
// cannot overflow.
int ReadNumber(const char*& p, va_list& args, bool& given) {
    given = false;
    if (*p == '*') {
        p++;
        given = true;
        return va_arg(args, int);
    }
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000) n = n * 10 + (*p - '0');
        given = true;
        p++;
    }
    return n;
}

}  // namespace

int FormatText(char* out, int size, const char* format, va_list argsIn) {
    va_list args;
    // Working on a copy leaves the caller's list where it was. A local va_list can also be passed
    // to ReadNumber by reference on platforms where it is an array type, which a parameter could
    // not.
    va_copy(args, argsIn);
    Out o{out, size, 0};
    for (const char* p = format ? format : ""; *p; p++) {
        if (*p != '%') {
            o.Put(*p);
            continue;
        }
        // Remembers the '%' so that an incomplete or unknown conversion can be copied out whole.
        const char* start = p++;
        bool left = false, zero = false, plus = false, space = false, alt = false;
        for (;; p++) {
            if (*p == '-') left = true;
            else if (*p == '0') zero = true;
            else if (*p == '+') plus = true;
            else if (*p == ' ') space = true;
            else if (*p == '#') alt = true;
            else break;
        }
        bool haveWidth, havePrec = false;
        int width = ReadNumber(p, args, haveWidth);
        if (width < 0) {
            // A negative '*' width means left alignment in the positive width: -8 acts like "%-8".
            left = true;
            width = -width;
        }
        int prec = 0;
        if (*p == '.') {
            p++;
            bool given;
            prec = ReadNumber(p, args, given);
            // A negative '*' precision counts as none given, while a bare '.' counts as precision
            // 0.
            havePrec = prec >= 0;
        }
        Size sz = SizeInt;
        if (*p == 'h') {
            sz = SizeShort;
            p++;
        } else if (*p == 'l') {
            sz = SizeLong;
            p++;
            if (*p == 'l') {
                sz = SizeLongLong;
                p++;
            }
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            sz = SizeLongLong;
            p += 3;
        }
        char conv = *p;
        if (conv == 0) {  // a lone '%' at the end is copied as it stands
            o.Text(start, int(p - start));
            // Leaving the loop here keeps its p++ from stepping past the terminator.
            break;
        }
        switch (conv) {
        case '%':
            o.Put('%');
            break;
        case 'c': {
            char c = char(va_arg(args, int));
            if (!left) o.Repeat(' ', width - 1);
            o.Put(c);
            if (left) o.Repeat(' ', width - 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            int n = 0;
            // With a precision the length is tested before the byte is read, so s needs no
            // terminator within its first prec bytes.
            if (havePrec) {
                while (n < prec && s[n]) n++;
            } else {
                n = int(strnlen(s, 0x7fffffff));
            }
            if (!left) o.Repeat(' ', width - n);
            o.Text(s, n);
            if (left) o.Repeat(' ', width - n);
            break;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'p': {
            bool isSigned = conv == 'd' || conv == 'i';
            uint64_t value;
            bool negative = false;
            if (conv == 'p') {
                value = uint64_t(uintptr_t(va_arg(args, void*)));
                alt = true;
            } else if (isSigned) {
                int64_t v;
                switch (sz) {
                case SizeLongLong: v = va_arg(args, long long); break;
                case SizeLong: v = va_arg(args, long); break;
                // A short arrives promoted to int; the cast cuts it back, so 70000 under %hd
                // prints 4464.
                case SizeShort: v = short(va_arg(args, int)); break;
                default: v = va_arg(args, int); break;
                }
                negative = v < 0;
                // Negating in unsigned arithmetic also gives the right magnitude for the lowest
                // 64-bit value, which has no positive counterpart.
                value = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            } else {
                switch (sz) {
                case SizeLongLong: value = va_arg(args, unsigned long long); break;
                case SizeLong: value = va_arg(args, unsigned long); break;
                case SizeShort: value = (unsigned short)(va_arg(args, unsigned)); break;
                default: value = va_arg(args, unsigned); break;
                }
            }
            unsigned base = (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : conv == 'o' ? 8 : 10;
            const char* digitsOf = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            // Digits are collected lowest first and printed backwards; the longest case, 64 bits
            // in octal, takes 22.
            char digits[24];
            int nd = 0;
            do {
                digits[nd++] = digitsOf[value % base];
                value /= base;
            } while (value);
            // Zero with an explicit precision of 0 prints no digits.
            if (havePrec && prec == 0 && nd == 1 && digits[0] == '0') nd = 0;
            int precZeros = havePrec && prec > nd ? prec - nd : 0;
            const char* prefix = "";
            if (negative) prefix = "-";
            else if (isSigned && plus) prefix = "+";
            else if (isSigned && space) prefix = " ";
            else if (alt && base == 16 && nd) prefix = conv == 'X' ? "0X" : "0x";
            else if (alt && base == 8 && !precZeros) prefix = "0";
            int plen = int(strlen(prefix));
            int body = plen + precZeros + nd;
            int pad = width > body ? width - body : 0;
            // Padding goes before the sign as spaces, after it as zeros, or behind the number. For
            // -42 under "%06d" the body is 3 and pad is 3, giving "-00042"; '-' or a precision
            // turns the zero flag off.
            if (!left && !(zero && !havePrec)) o.Repeat(' ', pad);
            o.Text(prefix, plen);
            if (!left && zero && !havePrec) o.Repeat('0', pad);
            o.Repeat('0', precZeros);
            while (nd) o.Put(digits[--nd]);
            if (left) o.Repeat(' ', pad);
            break;
        }
        default:  // unknown conversion: copied as it stands
            o.Text(start, int(p - start) + 1);
            break;
        }
    }
    // For size 8 and a length of 12 the terminator lands in out[7], the byte Put never fills.
    if (size > 0) out[o.len < size ? o.len : size - 1] = 0;
    va_end(args);
    return o.len;
}

int FormatLine(char (&line)[FormatLineSize], const char* format, va_list args) {
    int n = FormatText(line, FormatLineSize, format, args);
    if (n >= FormatLineSize) Fatal("Format line too long");
    return n;
}
