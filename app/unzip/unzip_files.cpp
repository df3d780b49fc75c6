#include "app/unzip/unzip_files.h"

namespace {

zfile::FileTime ToFileTime(const UnzipTime& t) { return zfile::FromUnix(t.seconds, t.nanoseconds); }

int WriteError() {
    uint32_t e = zfile::LastError();
    return e == zfile::kErrDiskFull || e == zfile::kErrHandleDiskFull ? 50 : 28;
}

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

}  // namespace

int64_t DosTimeToUnix(unsigned dosDate, unsigned dosTime) {
    return zfile::ToUnixSeconds(zfile::FromLocalDosTime(dosDate, dosTime));
}

int ArchiveFile::Open(const char* path) {
    Close();
    // The DLL's record gives paths in the system's code page.
    handle = zfile::Open(zfile::AnsiPath(path), zfile::kRead, zfile::kSequential | zfile::kPlainFile);
    if (handle == zfile::kNoHandle) {
        uint32_t e = zfile::LastError();
        return e == zfile::kErrFileNotFound || e == zfile::kErrPathNotFound ? 9 : 29;
    }
    int64_t n = zfile::Size(handle);
    if (n < 0) {
        Close();
        return 29;
    }
    size = uint64_t(n);
    return 0;
}

void ArchiveFile::Close() {
    if (handle != zfile::kNoHandle) zfile::Close(handle);
    handle = zfile::kNoHandle;
    size = 0;
}

bool ArchiveFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
    return zfile::ReadAt(handle, offset, buffer, count);
}

int OutputFile::Write(const void* data, size_t count) {
    return zfile::Write(handle, data, count) ? 0 : WriteError();
}

int OutputFile::Finish(const UnzipTime* modified) {
    if (handle == zfile::kNoHandle) return 28;
    if (modified) {
        zfile::Times t;
        t.modified = ToFileTime(*modified);
        zfile::SetTimes(handle, t);
    }
    int result = zfile::Close(handle) ? 0 : WriteError();
    handle = zfile::kNoHandle;
    if (result != 0) {
        zfile::Remove(zfile::Utf8Path(path));
        return result;
    }
    finished = true;
    return 0;
}

int OutputFile::Commit() {
    if (!finished) return 28;
    finished = false;
    // The temporary was hidden while it grew; the file is not. A directory
    // at the target's name refuses the rename (28).
    if (zfile::SetAttributes(zfile::Utf8Path(path), zfile::kAttrNormal) &&
        zfile::Rename(zfile::Utf8Path(path), zfile::Utf8Path(finalPath), true))
        return 0;
    zfile::Remove(zfile::Utf8Path(path));
    return 28;
}

int OutputFile::Close(const UnzipTime* modified) {
    int result = Finish(modified);
    return result != 0 ? result : Commit();
}

void OutputFile::Discard() {
    if (handle != zfile::kNoHandle) {
        zfile::Close(handle);
        handle = zfile::kNoHandle;
    } else if (!finished) {
        return;
    }
    finished = false;
    zfile::Remove(zfile::Utf8Path(path));
}

Destination::Destination(const char* r) : root(zfile::SystemToUtf8(r)) {
    size_t keep = root.size() >= 3 && root[1] == ':' ? 3 : 1;  // "C:\" and "/" stay
    while (root.size() > keep && IsSeparator(root.back())) root.pop_back();
    if (root.empty()) root = ".";
}

std::string Destination::Full(const std::string& relative) const {
    if (relative.empty()) return root;
    std::string path = root;
    if (!IsSeparator(path.back())) path += kSeparator;
    for (char c : relative) path += c == '/' ? kSeparator : c;
    return path;
}

// Walks the parts of the destination and makes the missing ones; on the way
// to the destination a link to a directory is the user's own and fine.
int Destination::MakeRoot() {
    zfile::Info info;
    if (zfile::GetInfo(zfile::Utf8Path(root), &info) && (info.attributes & zfile::kAttrDirectory)) return 0;
    size_t start = 1;
    if (root.size() >= 2 && root[1] == ':') start = 3;
    if (root.size() >= 2 && IsSeparator(root[0]) && IsSeparator(root[1])) {
        // \\server\share\ is there or not; only what follows it is made.
        size_t share = root.find_first_of("\\/", 2);
        start = share == std::string::npos ? root.size() : root.find_first_of("\\/", share + 1);
        if (start == std::string::npos) start = root.size();
    }
    for (size_t i = start; i <= root.size(); i++) {
        if (i < root.size() && !IsSeparator(root[i])) continue;
        std::string part = root.substr(0, i);
        if (zfile::GetInfo(zfile::Utf8Path(part), &info) && (info.attributes & zfile::kAttrDirectory)) continue;
        if (!zfile::MakeDirectory(zfile::Utf8Path(part), true)) return 28;
    }
    return 0;
}

// Below the destination a link is never taken for a directory: it could
// lead anywhere.
int Destination::MakeDirectory(const std::string& relative, std::vector<std::string>* made) {
    for (size_t i = 0; i <= relative.size(); i++) {
        if (i == relative.size() || relative[i] == '/') {
            if (i == 0) continue;
            std::string part = relative.substr(0, i);
            std::string full = Full(part);
            // Mostly there already: one look, and a directory made only
            // when it is missing.
            if (zfile::IsDirectory(zfile::Utf8Path(full))) continue;
            if (zfile::MakeDirectory(zfile::Utf8Path(full), false)) {
                if (made) made->push_back(part);
                continue;
            }
            if (!zfile::IsDirectory(zfile::Utf8Path(full))) return 28;
        }
    }
    return 0;
}

void Destination::RemoveIfEmpty(const std::string& relative) {
    zfile::RemoveEmptyDirectory(zfile::Utf8Path(Full(relative)));
}

int Destination::CreateOutput(const std::string& relative, OutputFile* out) {
    std::string path = Full(relative);
    // A fresh name, so nothing there (a link least of all) is written
    // through; the final rename replaces a link at the target, never
    // follows it.
    std::string temp = zfile::TemporaryBeside(path);
    zfile::Handle h = zfile::Open(zfile::Utf8Path(temp), zfile::kCreateNew,
                                  zfile::kSequential | zfile::kNoFollow | zfile::kShareNone | zfile::kHidden |
                                      zfile::kTemporary);
    if (h == zfile::kNoHandle) return WriteError();
    out->handle = h;
    out->path = temp;
    out->finalPath = path;
    return 0;
}

void Destination::SetDirectoryTime(const std::string& relative, const UnzipTime& modified) {
    zfile::Times t;
    t.modified = ToFileTime(modified);
    zfile::SetPathTimes(zfile::Utf8Path(Full(relative)), t);
}
