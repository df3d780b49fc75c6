#include "app/ftp_panels/ftp_paths.h"
#include <string.h>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_entry.h"
#include "lib/base/text.h"

namespace {

void Replace(SString& text, char from, char to) {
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
    if (n && !IsSeparator(directory[n - 1]) && *name && !IsSeparator(*name)) out += "\\";
    out += name;
    return out;
}

SString JoinRemotePath(const char* directory, const char* name) {
    SString out = JoinPath(directory, name);
    ToForwardSlashes(out);
    return out;
}

bool IsAbsoluteLocalPath(const char* path) {
    if (path[0] == '\\' && path[1] == '\\') return true;
    const char* p = strpbrk(path, ":\\");
    return p && *p == ':' && p[1] == '\\';
}

SString ResolveRemotePath(const char* current, const char* path) {
    SString base = IsSeparator(*path) ? SString(path) : JoinPath(current, path);
    ToForwardSlashes(base);
    const char* text = base.Text();
    bool rooted = *text == '/';
    std::string rest(rooted ? text + 1 : text);
    std::vector<char*> pieces(256);
    int count = SplitString(&rest[0], '/', pieces.data(), 256);
    std::vector<const char*> kept;
    for (int i = 0; i < count; i++) {
        if (strcmp(pieces[i], ".") == 0) continue;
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

SString LocalParent(const char* path) {
    const char* cut = strrchr(path, '\\');
#ifndef _WIN32
    const char* slash = strrchr(path, '/');
    if (!cut || (slash && slash > cut)) cut = slash;
#endif
    return cut ? SString(path, int(cut - path)) : SString();
}

bool IsSafeLocalName(const char* name) {
    if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p < 32 || *p == 127 || *p == '/' || *p == '\\' || *p == ':') return false;
    // Windows opens the device for these names, whatever the extension.
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    std::string stem(name, strcspn(name, "."));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* d : kDevices)
        if (CompareNoCase(stem.c_str(), d) == 0) return false;
    if (stem.size() == 4 && (CompareNoCase(stem.substr(0, 3).c_str(), "COM") == 0 ||
                             CompareNoCase(stem.substr(0, 3).c_str(), "LPT") == 0) &&
        stem[3] >= '1' && stem[3] <= '9')
        return false;
    return true;
}
