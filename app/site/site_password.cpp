/*
 * Codes passwords and binary data as text and back. The scramble adds a running key to each
 * character modulo 128; Base64 packs three bytes into four characters. Each decoder mirrors its
 * encoder, so a change to the key steps on one side makes values already stored unreadable.
 */
#include "app/site/site_password.h"
#include <string.h>

const char ProtectedPasswordPrefix[] = "DPAPI:";

SString ScramblePassword(const char* plain) {
    SString out;
    int n = plain ? int(strlen(plain)) : 0;
    if (n == 0) return out;
    out.Spaces(n);
    char* w = out.Writable();
    unsigned k = unsigned(n) * PasswordScrambleMultiplier % 128;
    for (int i = 0; i < n; i++) {
        // The set high bit keeps every output byte nonzero, so strlen still finds the full length
        // when unscrambling.
        w[i] = char(((k + (unsigned char)plain[i]) % 128) | 0x80);
        k = k * PasswordScrambleMultiplier % 128;
    }
    return out;
}

SString UnscramblePassword(const char* scrambled) {
    SString out;
    int n = scrambled ? int(strlen(scrambled)) : 0;
    if (n == 0) return out;
    out.Spaces(n);
    char* w = out.Writable();
    // The first key comes from the length, so a shortened value decodes wrongly from its first
    // character.
    unsigned k = unsigned(n) * PasswordScrambleMultiplier % 128;
    int m = 0;
    for (int i = 0; i < n; i++) {
        unsigned c = ((unsigned char)scrambled[i] + 128 - k) % 128;
        if (c == 0) break;  // a damaged value: keep what came before
        w[m++] = char(c);
        k = k * PasswordScrambleMultiplier % 128;
    }
    return SString(out.Text(), m);
}

namespace {
const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    // strchr also matches the terminator, so without the test a zero character would count as
    // value 64.
    const char* p = c ? strchr(base64Alphabet, c) : nullptr;
    return p ? int(p - base64Alphabet) : -1;
}
}  // namespace

SString EncodeBase64(const unsigned char* data, int n) {
    SString out;
    if (n <= 0) return out;
    // Rounds up to whole groups: 4 bytes take (4 + 2) / 3 * 4 = 8 characters.
    out.Spaces((n + 2) / 3 * 4);
    char* w = out.Writable();
    for (int i = 0; i < n; i += 3) {
        unsigned v = unsigned(data[i]) << 16;
        if (i + 1 < n) v |= unsigned(data[i + 1]) << 8;
        if (i + 2 < n) v |= data[i + 2];
        *w++ = base64Alphabet[v >> 18 & 63];
        *w++ = base64Alphabet[v >> 12 & 63];
        *w++ = i + 1 < n ? base64Alphabet[v >> 6 & 63] : '=';
        *w++ = i + 2 < n ? base64Alphabet[v & 63] : '=';
    }
    return out;
}

int DecodeBase64(const char* text, unsigned char* out, int max) {
    int len = int(strlen(text));
    if (len % 4 != 0) return -1;
    int n = 0;
    for (int i = 0; i < len; i += 4) {
        int v[4];
        int pad = 0;
        for (int j = 0; j < 4; j++) {
            char c = text[i + j];
            if (c == '=' && i + 4 == len && j >= 2) {
                v[j] = 0;
                pad++;
            } else {
                if (pad) return -1;  // "=" only at the very end
                v[j] = Base64Value(c);
                if (v[j] < 0) return -1;
            }
        }
        unsigned bits = unsigned(v[0]) << 18 | unsigned(v[1]) << 12 | unsigned(v[2]) << 6 | unsigned(v[3]);
        // Each "=" drops one byte: "TQ==" has two and yields the single byte 0x4D.
        int bytes = 3 - pad;
        // Checked before the group is written, so out never overruns; on -1 it may already hold
        // earlier groups.
        if (n + bytes > max) return -1;
        out[n++] = (unsigned char)(bits >> 16);
        if (bytes > 1) out[n++] = (unsigned char)(bits >> 8);
        if (bytes > 2) out[n++] = (unsigned char)bits;
    }
    return n;
}
