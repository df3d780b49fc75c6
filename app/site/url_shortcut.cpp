#include "app/site/url_shortcut.h"
#include <string.h>
#include <string>
#include "lib/base/sfile.h"
#include "lib/settings/ini_file.h"

namespace {

// Windows-1252 bytes 0x80 .. 0x9F and the characters they stand for.
const unsigned short Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToAnsi(unsigned c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (int i = 0; i < 32; i++)
        if (Cp1252High[i] == c) return char(0x80 + i);
    return '?';
}

// Text saved as UTF-16 (either byte order) or UTF-8 with a byte-order mark
// is read in the system's 8-bit code page, as the system's profile reader
// reads it; anything else is taken as it is.
bool DecodeMarkedText(const unsigned char* p, size_t n, std::string& out) {
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        bool little = p[0] == 0xFF;
        for (size_t i = 2; i + 1 < n; i += 2) {
            unsigned c = little ? p[i] | unsigned(p[i + 1]) << 8 : unsigned(p[i]) << 8 | p[i + 1];
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
                unsigned d = little ? p[i + 2] | unsigned(p[i + 3]) << 8 : unsigned(p[i + 2]) << 8 | p[i + 3];
                if (d >= 0xDC00 && d <= 0xDFFF) i += 2;  // one character beyond the code page
            }
            out += ToAnsi(c);
        }
        return true;
    }
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        for (size_t i = 3; i < n;) {
            unsigned c = p[i], extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (c >= 0x80 && extra == 0) {  // a stray continuation byte
                out += '?';
                i++;
                continue;
            }
            if (extra) c &= 0x3F >> extra;
            size_t j = 1;
            for (; j <= extra && i + j < n && (p[i + j] & 0xC0) == 0x80; j++) c = c << 6 | (p[i + j] & 0x3F);
            out += j == extra + 1 ? ToAnsi(c) : '?';
            i += j;
        }
        return true;
    }
    return false;
}

}  // namespace

UrlShortcutResult ReadUrlShortcutFile(const char* path, SString& url) {
    url.Release();
    size_t n = path ? strlen(path) : 0;
    if (n < 4) return UrlShortcutNotShortcut;
    const char* ext = path + n - 4;
    if (ext[0] != '.' || (ext[1] | 32) != 'u' || (ext[2] | 32) != 'r' || (ext[3] | 32) != 'l')
        return UrlShortcutNotShortcut;
    // Read whole, as the profile reader does (which also gives up on a file
    // above 16 MB), so that its encoding can be seen first.
    SFile f;
    if (!f.Open(path, SFile::OpenRead)) return UrlShortcutUnknownStructure;
    int size = f.Size();
    std::string data;
    if (size > 0 && size <= (16 << 20)) {
        data.resize(size_t(size));
        int got = 0, r;
        while (got < size && (r = f.Read(&data[size_t(got)], size - got)) > 0) got += r;
        data.resize(size_t(got));
    }
    f.Close();
    return ReadUrlShortcutText(data.data(), data.size(), url);
}

UrlShortcutResult ReadUrlShortcutText(const char* data, size_t length, SString& url) {
    url.Release();
    std::string decoded;
    if (DecodeMarkedText(reinterpret_cast<const unsigned char*>(data), length, decoded)) {
        data = decoded.data();
        length = decoded.size();
    }
    // One character more than the longest address, to see a longer one.
    char buffer[UrlShortcutMax + 2];
    ReadIniText(data, length, "InternetShortcut", "URL", "", buffer, int(sizeof buffer));
    if (!buffer[0]) return UrlShortcutUnknownStructure;
    if (strlen(buffer) > size_t(UrlShortcutMax)) return UrlShortcutTooLong;
    url = buffer;
    return UrlShortcutRead;
}

const char* UrlShortcutMessage(UrlShortcutResult result) {
    switch (result) {
    case UrlShortcutNotShortcut: return "The file isn't an URL shortcut.";
    case UrlShortcutUnknownStructure: return "The file structure is unknown.";
    case UrlShortcutTooLong: return "The address in the file is too long (at most 4095 characters).";
    default: return "";
    }
}
