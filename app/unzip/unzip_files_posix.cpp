/*
 * Implements the archive reader and the destination tree on POSIX descriptors and turns errno into
 * result numbers: 9 or 29 for opening the archive, 28 or 50 for writing. CreateOutput gives an
 * OutputFile its handle and path; Write then works on that handle until Close or Discard sets it
 * back to -1. Relative paths go through Full, which puts the trimmed root in front. MakeRoot
 * follows links on the way to the root, while the calls below it refuse or do not follow a link in
 * the last part.
 */
#include "app/unzip/unzip_files.h"
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int64_t DosTimeToUnix(unsigned dosDate, unsigned dosTime) {
    struct tm t = {};
    // DOS years count from 1980 and tm_year from 1900, hence 80. Date 0x5921 splits into 44, 9 and
    // 1, which is 1 September 2024.
    t.tm_year = int((dosDate >> 9) & 0x7F) + 80;
    t.tm_mon = int((dosDate >> 5) & 0x0F) - 1;
    t.tm_mday = int(dosDate & 0x1F);
    t.tm_hour = int((dosTime >> 11) & 0x1F);
    t.tm_min = int((dosTime >> 5) & 0x3F);
    t.tm_sec = int(dosTime & 0x1F) * 2;
    // -1 lets mktime work out whether daylight saving time held on that date.
    t.tm_isdst = -1;
    return int64_t(mktime(&t));
}

int ArchiveFile::Open(const char* path) {
    Close();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 9 : 29;
    struct stat st;
    // Opening a directory read-only succeeds, so only this check turns it away. It asks the
    // descriptor, so it describes the very file that was opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 29;
    }
    handle = fd;
    size = uint64_t(st.st_size);
    return 0;
}

void ArchiveFile::Close() {
    if (handle != -1) ::close(int(handle));
    handle = -1;
    size = 0;
}

bool ArchiveFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
    char* p = static_cast<char*>(buffer);
    while (count > 0) {
        // pread takes the position with each call, so no seek is needed. A short read just moves
        // all three values on and loops.
        ssize_t n = pread(int(handle), p, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

static int WriteError() {
    return errno == ENOSPC || errno == EDQUOT ? 50 : 28;
}

int OutputFile::Write(const void* data, size_t count) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = ::write(int(handle), p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? 50 : WriteError();
        p += n;
        count -= size_t(n);
    }
    return 0;
}

int OutputFile::Close(const UnzipTime* modified) {
    if (handle == -1) return 28;
    int result = 0;
    if (modified) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        // UTIME_OMIT leaves the access time as it is; only times[1], the modification time, is
        // set.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(modified->seconds);
        times[1].tv_nsec = modified->nanoseconds;
        futimens(int(handle), times);
    }
    // Some file systems report a failed write only at close, so its result counts as a write
    // error.
    if (::close(int(handle)) != 0) result = WriteError();
    handle = -1;
    return result;
}

void OutputFile::Discard() {
    // After Close the handle is -1, so the destructor's call leaves the completed file in place.
    if (handle == -1) return;
    ::close(int(handle));
    handle = -1;
    unlink(path.c_str());
}

Destination::Destination(const char* r) : root(r ? r : "") {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty()) root = ".";
}

std::string Destination::Full(const std::string& relative) const {
    return relative.empty() ? root : root + "/" + relative;
}

// Makes one directory; an existing directory (not a link to one) is fine.
static int MakeOne(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return 0;
    struct stat st;
    // lstat does not follow a link, so a link to a directory gives 28 here.
    if (errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return 28;
}

int Destination::MakeRoot() {
    for (size_t i = 1; i <= root.size(); i++) {
        // Starting at 1 skips the leading "/" of an absolute root: "/a/b" is tried as "/a", then
        // "/a/b".
        if (i == root.size() || root[i] == '/') {
            std::string part = root.substr(0, i);
            struct stat st;
            if (stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            if (mkdir(part.c_str(), 0777) != 0) return 28;
        }
    }
    return 0;
}

int Destination::MakeDirectory(const std::string& relative) {
    for (size_t i = 0; i <= relative.size(); i++) {
        if (i == relative.size() || relative[i] == '/') {
            // An empty relative path names the root and creates nothing.
            if (i == 0) continue;
            int r = MakeOne(Full(relative.substr(0, i)));
            if (r != 0) return r;
        }
    }
    return 0;
}

int Destination::CreateOutput(const std::string& relative, OutputFile* out) {
    std::string path = Full(relative);
    // O_NOFOLLOW: an existing link at the name is not a way out.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? 50 : 28;
    out->handle = fd;
    out->path = path;
    return 0;
}

void Destination::SetDirectoryTime(const std::string& relative, const UnzipTime& modified) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(modified.seconds);
    times[1].tv_nsec = modified.nanoseconds;
    utimensat(AT_FDCWD, Full(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
}
