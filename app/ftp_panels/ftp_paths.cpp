/*
 * Builds, cleans and checks path strings as text alone, without asking the disk or the server
 * whether a path exists. Remote paths are split at "/" only, so ResolveRemotePath and MakeFtpUrl
 * both start from JoinRemotePath, while the local functions pick their separator by platform at
 * compile time. The two slash converters change their argument in place; the other path functions
 * return a new string. No state is kept between calls, so the order of calls does not matter.
 */
#include "app/ftp_panels/ftp_paths.h"
#include <string.h>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_entry.h"
#include "lib/base/file_system.h"
#include "lib/base/text.h"

namespace {

void Replace(SString& text, char from, char to) {
    // Text without the character is left alone, and Writable is not called for it.
    if (!strchr(text.Text(), from)) return;
    for (char* p = text.Writable(); *p; p++)
        if (*p == from) *p = to;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void ToForwardSlashes(SString& text) { Replace(text, '\\', '/'); }
void ToBackSlashes(SString& text) { Replace(text, '/', '\\'); }

SString JoinPath(const char* directory, const char* name) {
    SString out(directory);
    size_t n = strlen(directory);
    // The test of n comes first because directory[n - 1] would read before the start of an empty
    // string.
    if (n && !IsSeparator(directory[n - 1]) && *name && !IsSeparator(*name)) out += "\\";
    out += name;
    return out;
}

SString JoinRemotePath(const char* directory, const char* name) {
    // Only "/" separates on the server: a backslash is part of a name there
    // ("keep\important.txt" is one file) and is never turned into a
    // separator.
    SString out(directory);
    size_t n = strlen(directory);
    if (n && directory[n - 1] != '/' && *name && *name != '/') out += "/";
    out += name;
    return out;
}

bool IsAbsoluteLocalPath(const char* path) {
    if (path[0] == '\\' && path[1] == '\\') return true;
    // Whichever of ":" and "\" comes first decides: "C:\a" passes, while "C:a" and "dir\C:\a" do
    // not.
    const char* p = strpbrk(path, ":\\");
    return p && *p == ':' && p[1] == '\\';
}

SString ResolveRemotePath(const char* current, const char* path) {
    // Pieces are split at "/" only: "trash\..\keep" is one name.
    SString base = *path == '/' ? SString(path) : JoinRemotePath(current, path);
    const char* text = base.Text();
    bool rooted = *text == '/';
    // The pieces point into this buffer and kept stores only pointers, so rest must live until out
    // is built.
    std::string rest(rooted ? text + 1 : text);
    std::vector<char*> pieces(256);
    int count = SplitString(&rest[0], '/', pieces.data(), 256);
    std::vector<const char*> kept;
    for (int i = 0; i < count; i++) {
        if (strcmp(pieces[i], ".") == 0) continue;
        // From "/a/b", the path "../c" becomes "/a/b/../c"; ".." takes b away and "/a/c" results.
        // A ".." already kept is not taken away by the next one, so "../../x" keeps both.
        if (strcmp(pieces[i], "..") == 0 && !kept.empty() && strcmp(kept.back(), "..") != 0) {
            kept.pop_back();
            continue;
        }
        kept.push_back(pieces[i]);
    }
    SString out(rooted ? "/" : "");
    for (size_t i = 0; i < kept.size(); i++) {
        if (i) out += "/";
        out += kept[i];
    }
    return out;
}

SString MakeFtpUrl(const char* host, const char* remoteDirectory, const char* name) {
    SString joined = JoinRemotePath(remoteDirectory, name);
    SString url("ftp://");
    url += host;
    if (joined.At(0) != '/') url += "/";
    url += joined;
    return url;
}

SString JoinLocalPath(const char* directory, const char* name) {
#ifdef _WIN32
    return JoinPath(directory, name);
#else
    SString out(directory);
    size_t n = strlen(directory);
    if (n && directory[n - 1] != '/' && *name && *name != '/') out += "/";
    out += name;
    return out;
#endif
}

bool IsAbsoluteHere(const char* path) {
#ifdef _WIN32
    return IsAbsoluteLocalPath(path);
#else
    return *path == '/';
#endif
}

SString NormalizeLocalPath(const char* path) {
#ifdef _WIN32
    const char sep = '\\';
    SString copy(path);
    ToBackSlashes(copy);
    std::string text(copy.Text());
    std::string root;
    if (text.size() >= 2 && text[0] == sep && text[1] == sep) {
        // \\server\share stays the root of a network path
        size_t a = text.find(sep, 2);
        // For "\\srv\share\a" the root is "\\srv\share" and "a" is left to clean. With no share or
        // nothing after it, b is npos and the whole text becomes the root.
        size_t b = a == std::string::npos ? a : text.find(sep, a + 1);
        root = text.substr(0, b);
        text = b == std::string::npos ? "" : text.substr(b + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        // A drive root carries its separator, so the join below adds one only after a network
        // root.
        root = text.substr(0, 2) + "\\";
        text = text.substr(text.size() > 2 ? 3 : 2);
    }
#else
    const char sep = '/';
    std::string text(path), root("/");
    while (!text.empty() && text[0] == '/') text.erase(0, 1);
#endif
    std::vector<std::string> kept;
    size_t start = 0;
    // The bound includes text.size(), where substr still gives an empty piece, which is dropped;
    // start then passes the end and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        if (piece == "..") {
            // Unlike in ResolveRemotePath, a ".." with nothing before it vanishes, so
            // "C:\a\..\..\b" gives "C:\b" and the path can't climb above its root.
            if (!kept.empty()) kept.pop_back();
        } else if (!piece.empty() && piece != ".") {
            kept.push_back(piece);
        }
        start = end + 1;
    }
    std::string out = root;
    for (size_t i = 0; i < kept.size(); i++) {
        if (i || (!out.empty() && out.back() != sep)) out += sep;
        out += kept[i];
    }
    return SString(out.c_str());
}

SString LocalParent(const char* path) {
    const char* cut = strrchr(path, '\\');
#ifndef _WIN32
    const char* slash = strrchr(path, '/');
    // Here either separator may end the directory part, and the later one wins.
    if (!cut || (slash && slash > cut)) cut = slash;
#endif
    return cut ? SString(path, int(cut - path)) : SString();
}

size_t LocalNameLength(const char* name) {
#ifdef _WIN32
    // UTF-16 units: a character past the first plane takes two.
    size_t units = 0;
    // Counts UTF-8 lead bytes: a two-byte letter is one unit, a four-byte character (lead 0xF0 or
    // above) two.
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
        if ((*p & 0xC0) == 0x80) continue;  // a continuation byte
        units += *p >= 0xF0 ? 2 : 1;
    }
    return units;
#else
    return strlen(name);
#endif
}

bool IsSafeLocalName(const char* name) {
    if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p < 32 || *p == 127 || *p == '/' || *p == '\\' || *p == ':') return false;
    // Characters Windows refuses in names (or takes for wildcards).
    if (strpbrk(name, "<>|?*\"")) return false;
    // Longer than one directory entry may be: it cannot be a local file.
    if (LocalNameLength(name) > zfile::kMaxName) return false;
    // Windows strips trailing dots and spaces: the file would get another name.
    char last = name[strlen(name) - 1];
    if (last == '.' || last == ' ') return false;
    // Windows opens the device for these names, whatever the extension.
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    // The stem ends at the first dot, so "con.tar.gz" is tested as "con"; trailing spaces go too,
    // which catches "CON .txt".
    std::string stem(name, strcspn(name, "."));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* d : kDevices)
        if (CompareNoCase(stem.c_str(), d) == 0) return false;
    // Exactly four characters with a digit from 1 to 9: "com1.txt" is refused, "COM0" and "COM10"
    // pass.
    if (stem.size() == 4 && (CompareNoCase(stem.substr(0, 3).c_str(), "COM") == 0 ||
                             CompareNoCase(stem.substr(0, 3).c_str(), "LPT") == 0) &&
        stem[3] >= '1' && stem[3] <= '9')
        return false;
    return true;
}
