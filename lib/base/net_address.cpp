#include "lib/base/net_address.h"
#include <stdio.h>
#include <string.h>

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four decimal numbers of 0-255 separated by dots, [p, end) exactly.
bool ParseIPv4(const char* p, const char* end, unsigned char out[4]) {
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            if (p >= end || *p != '.') return false;
            p++;
        }
        int value = 0, digits = 0;
        for (; p < end && *p >= '0' && *p <= '9'; p++) {
            value = value * 10 + (*p - '0');
            if (++digits > 3 || value > 255) return false;
        }
        if (!digits) return false;
        out[i] = (unsigned char)value;
    }
    return p == end;
}

// An IPv6 address without zone or brackets, [p, end) exactly.
bool ParseIPv6(const char* p, const char* end, unsigned char out[16]) {
    unsigned short groups[8] = {};
    int count = 0, gap = -1;
    if (end - p >= 2 && p[0] == ':' && p[1] == ':') {
        gap = 0;
        p += 2;
    } else if (p < end && *p == ':') {
        return false;
    }
    while (p < end) {
        // A trailing dotted IPv4 part fills the last two groups.
        const char* q = p;
        while (q < end && *q != ':') q++;
        if (q == end && memchr(p, '.', size_t(end - p))) {
            unsigned char v4[4];
            if (count > 6 || !ParseIPv4(p, end, v4)) return false;
            groups[count++] = (unsigned short)(v4[0] << 8 | v4[1]);
            groups[count++] = (unsigned short)(v4[2] << 8 | v4[3]);
            p = end;
            break;
        }
        int value = 0, digits = 0;
        for (; p < end && Hex(*p) >= 0; p++) {
            value = value * 16 + Hex(*p);
            if (++digits > 4) return false;
        }
        if (!digits || count == 8) return false;
        groups[count++] = (unsigned short)value;
        if (p == end) break;
        if (*p != ':') return false;
        p++;
        if (p < end && *p == ':') {
            if (gap >= 0) return false;  // "::" only once
            gap = count;
            p++;
        } else if (p == end) {
            return false;  // a single trailing ':'
        }
    }
    if (gap < 0 && count != 8) return false;
    if (gap >= 0 && count > 7) return false;
    unsigned short full[8] = {};
    if (gap < 0) {
        memcpy(full, groups, sizeof full);
    } else {
        int tail = count - gap;
        for (int i = 0; i < gap; i++) full[i] = groups[i];
        for (int i = 0; i < tail; i++) full[8 - tail + i] = groups[gap + i];
    }
    for (int i = 0; i < 8; i++) {
        out[2 * i] = (unsigned char)(full[i] >> 8);
        out[2 * i + 1] = (unsigned char)(full[i] & 0xFF);
    }
    return true;
}

bool ParsePort(const char* p, unsigned short* port) {
    if (!*p) return false;
    long value = 0;
    for (; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 65535) return false;
    }
    if (value == 0) return false;
    *port = (unsigned short)value;
    return true;
}

}  // namespace

bool NetAddress::IPv4(unsigned char out[4]) const {
    if (family != 4) return false;
    memcpy(out, bytes, 4);
    return true;
}

NetAddress NetAddress::FromIPv4(const unsigned char host[4], unsigned short p) {
    NetAddress a;
    a.family = 4;
    memcpy(a.bytes, host, 4);
    a.port = p;
    return a;
}

bool NetAddress::operator==(const NetAddress& o) const {
    return family == o.family && port == o.port && scope == o.scope && memcmp(bytes, o.bytes, 16) == 0;
}

std::string NetAddress::Text() const {
    char buf[64];
    if (family == 4) {
        snprintf(buf, sizeof buf, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        return buf;
    }
    if (family != 6) return "";
    unsigned groups[8];
    for (int i = 0; i < 8; i++) groups[i] = unsigned(bytes[2 * i]) << 8 | bytes[2 * i + 1];
    std::string out;
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (memcmp(bytes, mapped, 12) == 0) {
        snprintf(buf, sizeof buf, "::ffff:%u.%u.%u.%u", bytes[12], bytes[13], bytes[14], bytes[15]);
        out = buf;
    } else {
        // The longest run of two or more zero groups becomes "::" (the first
        // of equal runs), as RFC 5952 writes it.
        int best = -1, bestLength = 1;
        for (int i = 0; i < 8;) {
            if (groups[i]) {
                i++;
                continue;
            }
            int j = i;
            while (j < 8 && !groups[j]) j++;
            if (j - i > bestLength) {
                best = i;
                bestLength = j - i;
            }
            i = j;
        }
        for (int i = 0; i < 8; i++) {
            if (i == best) {
                out += "::";
                i += bestLength - 1;
                continue;
            }
            if (!out.empty() && out.back() != ':') out += ':';
            snprintf(buf, sizeof buf, "%x", groups[i]);
            out += buf;
        }
    }
    if (scope) {
        snprintf(buf, sizeof buf, "%%%u", unsigned(scope));
        out += buf;
    }
    return out;
}

std::string NetAddress::TextWithPort() const {
    return JoinHostPort(Text(), port);
}

bool ParseNetAddress(const char* text, NetAddress* out) {
    if (!text) return false;
    std::string s = text;
    if (!s.empty() && s[0] == '[') {
        if (s.size() < 2 || s.back() != ']') return false;
        s = s.substr(1, s.size() - 2);
    }
    const char* p = s.c_str();
    const char* end = p + s.size();
    NetAddress a;
    if (!strchr(p, ':')) {
        if (s.size() != strlen(text) || !ParseIPv4(p, end, a.bytes)) return false;  // no brackets on IPv4
        a.family = 4;
        *out = a;
        return true;
    }
    const char* zone = strchr(p, '%');
    if (zone) {
        // Only a numeric zone is a literal; an interface name needs the system.
        unsigned long value = 0;
        const char* z = zone + 1;
        if (!*z) return false;
        for (; *z; z++) {
            if (*z < '0' || *z > '9') return false;
            value = value * 10 + unsigned(*z - '0');
            if (value > 0xFFFFFFFFul) return false;
        }
        a.scope = uint32_t(value);
        end = zone;
    }
    if (!ParseIPv6(p, end, a.bytes)) return false;
    a.family = 6;
    *out = a;
    return true;
}

std::string WithoutBrackets(const char* host) {
    if (!host) return "";
    size_t n = strlen(host);
    if (n >= 2 && host[0] == '[' && host[n - 1] == ']') return std::string(host + 1, n - 2);
    return host;
}

bool IsBareIPv6(const char* text) {
    if (!text || text[0] == '[') return false;
    const char* first = strchr(text, ':');
    return first && strchr(first + 1, ':');
}

bool SplitHostPort(const char* text, std::string* host, unsigned short* port) {
    if (!text) text = "";
    if (text[0] == '[') {
        const char* close = strchr(text, ']');
        if (!close || close == text + 1) return false;
        std::string inside(text + 1, size_t(close - text - 1));
        if (close[1] == ':') {
            unsigned short p;
            if (!ParsePort(close + 2, &p)) return false;
            *port = p;
        } else if (close[1]) {
            return false;
        }
        *host = inside;
        return true;
    }
    if (IsBareIPv6(text)) {
        *host = text;
        return true;
    }
    const char* colon = strchr(text, ':');
    if (!colon) {
        *host = text;
        return true;
    }
    unsigned short p;
    if (!ParsePort(colon + 1, &p)) return false;
    *host = std::string(text, size_t(colon - text));
    *port = p;
    return true;
}

std::string JoinHostPort(const std::string& host, unsigned short port) {
    std::string out = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    out += ':';
    out += std::to_string(port);
    return out;
}
