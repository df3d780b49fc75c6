#include "lib/settings/profile_file_win32.h"
#include <windows.h>
#include <string.h>
#include <vector>
#include "lib/base/file_system.h"
#include "lib/base/utf16_win32.h"

std::string ProfileFilePath(const char* file) {
    std::string name = file ? file : "";
    if (name.find_first_of("\\/:") != std::string::npos) return name;
    wchar_t dir[MAX_PATH + 1];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return name;
    std::string path = Utf8(dir, n);
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + name;
}

namespace {

bool WriteWhole(const std::string& path, const std::string& bytes, bool createNew) {
    zfile::Handle h = zfile::Open(path, createNew ? zfile::kCreateNew : zfile::kCreateAlways);
    if (h == zfile::kNoHandle) return false;
    bool ok = zfile::Write(h, bytes.data(), bytes.size()) && zfile::Flush(h);
    zfile::Close(h);
    return ok;
}

}  // namespace

bool PrepareUnicodeProfile(const char* file) {
    static const char Mark[] = "\xff\xfe";
    std::string path = ProfileFilePath(file);
    zfile::Handle h = zfile::Open(path, zfile::kRead);
    if (h == zfile::kNoHandle) {
        if (zfile::LastError() != zfile::kErrFileNotFound) return false;
        // Created with the mark before the first write, so that the first
        // write is already in Unicode. Another process may have made it
        // meanwhile; that file is examined on its next write.
        return WriteWhole(path, std::string(Mark, 2), true);
    }
    int64_t size = zfile::Size(h);
    std::string bytes;
    if (size > 0 && size < (int64_t(1) << 30)) {
        bytes.resize(size_t(size));
        if (!zfile::ReadAt(h, 0, &bytes[0], bytes.size())) bytes.clear(), size = -1;
    }
    zfile::Close(h);
    if (size < 0) return false;
    if (bytes.size() >= 2 && bytes.compare(0, 2, Mark, 2) == 0) return true;
    // An earlier version's file: its text in the ANSI code page (or UTF-8
    // after a UTF-8 mark), rewritten whole in UTF-16 LE after the mark.
    std::string text;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xef\xbb\xbf") == 0)
        text = bytes.substr(3);
    else
        text = CodePageToUtf8(bytes.data(), bytes.size());
    if (!bytes.empty() && text.empty()) return false;  // nothing could be read from it: left alone
    std::wstring wide = Utf16(text);
    std::string out(Mark, 2);
    out.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    std::string temp = zfile::TemporaryBeside(path);
    if (!WriteWhole(temp, out, true)) {
        zfile::Remove(temp);
        return false;
    }
    if (!zfile::Rename(temp, path, true)) {
        zfile::Remove(temp);
        return false;
    }
    return true;
}
