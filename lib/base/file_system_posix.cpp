/*
 * Carries out the zfile file calls with POSIX system calls. A Handle is the file descriptor
 * itself: Open and CreateTemporary hand it out, the handle calls pass it to the system, and the
 * caller ends it with Close. Failures become one of the kErr codes in a per-thread last error,
 * mostly through Fail, which translates errno, so errno must survive from the failed call to that
 * point. Success does not clear the code, so LastError means something after a failure alone. File
 * times pass through FromSpec and ToSpec, and GetInfo and ListDirectory share FillInfo, so both
 * describe an entry alike.
 */
#include "lib/base/file_system.h"
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace zfile {

namespace {

// Kept per thread, like errno, so a failure on one thread does not overwrite the code another is
// about to read.
thread_local uint32_t lastError = 0;

// Many values fold into one code: ENOSPC, EDQUOT and EFBIG all read as a full disk, so the exact
// errno is lost from here on. A value without a case of its own, such as EIO, becomes
// kErrWriteFault.
uint32_t FromErrno(int e) {
    switch (e) {
    case 0: return kErrNone;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNotEnoughMemory;
    case EXDEV: return kErrNotSameDevice;
    case EEXIST: return kErrFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case ENOTEMPTY: return kErrDirNotEmpty;
    case ENAMETOOLONG: return kErrFilenameTooLong;
    case EINVAL: return kErrInvalidParameter;
    case EAGAIN: return kErrLockViolation;
    default: return kErrWriteFault;
    }
}

// Has to run before any other call that may change errno. The constant false lets callers write
// "return Fail()".
bool Fail() {
    lastError = FromErrno(errno);
    return false;
}

// Success leaves the last error alone, as the Win32 calls do.
bool Done() { return true; }

FileTime FromSpec(const struct timespec& t) { return FromUnix(int64_t(t.tv_sec), int32_t(t.tv_nsec)); }

// The inverse of FromSpec for the calls that set times. Ticks are 100 ns long, ten million to the
// second.
struct timespec ToSpec(FileTime t) {
    struct timespec s;
    // A time of 0 means "leave this one alone": with UTIME_OMIT the system keeps the stored time
    // and ignores tv_sec.
    if (t == 0) {
        s.tv_sec = 0;
        s.tv_nsec = UTIME_OMIT;
        return s;
    }
    int64_t ticks = int64_t(t - kUnixEpoch);
    int64_t sec = ticks / 10000000, rest = ticks % 10000000;
    // Division rounds toward zero, but tv_nsec may not be negative, so times before 1970 borrow a
    // second. One tick before the epoch gives sec 0 and rest -1, which becomes sec -1 and rest
    // 9999999, or 999999900 ns.
    if (rest < 0) sec--, rest += 10000000;
    s.tv_sec = time_t(sec);
    s.tv_nsec = long(rest * 100);
    return s;
}

// Expects st from lstat, so for a link it describes the link itself; targetIsDirectory adds what
// the link leads to. A link to a directory thus carries both kAttrLink and kAttrDirectory.
void FillInfo(const struct stat& st, bool link, bool targetIsDirectory, const char* name, Info* out) {
    out->attributes = 0;
    if (S_ISDIR(st.st_mode) || targetIsDirectory) out->attributes |= kAttrDirectory;
    if (link) out->attributes |= kAttrLink;
    // Read-only means that nobody has a write bit: mode 0444 sets it, 0644 does not. It does not
    // tell whether the current user may write.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) out->attributes |= kAttrReadOnly;
    if (name && name[0] == '.') out->attributes |= kAttrHidden;
    // kAttrNormal stands alone, for an entry with no other attribute.
    if (!out->attributes) out->attributes = kAttrNormal;
    out->size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    out->times.created = FromSpec(st.st_ctim);
    out->times.accessed = FromSpec(st.st_atim);
    out->times.modified = FromSpec(st.st_mtim);
}

const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Open-file-description locks belong to the handle, not the process, so two
// handles of one process exclude each other as on Windows. A handle opened
// for reading takes a shared lock, which still keeps every writer out.
bool SetLock(Handle h, uint64_t offset, uint64_t count, bool lock) {
    // The lock type follows the mode the handle was opened with, since the system refuses a write
    // lock on a descriptor that is not open for writing.
    int mode = fcntl(int(h), F_GETFL);
    if (mode < 0) return Fail();
    struct flock fl = {};
    fl.l_type = !lock ? F_UNLCK : (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    // A length of 0 locks from the offset to the end of the file, however far it grows.
    fl.l_len = off_t(count);
    // The open-file-description lock calls require l_pid to be 0.
    fl.l_pid = 0;
    if (fcntl(int(h), F_OFD_SETLK, &fl) == 0) return Done();
    // F_OFD_SETLK does not wait. A conflict may come back as EACCES, which FromErrno would report
    // as access denied, so both values are caught before Fail.
    if (errno == EAGAIN || errno == EACCES) {
        lastError = kErrLockViolation;
        return false;
    }
    return Fail();
}

}  // namespace

uint32_t LastError() { return lastError; }
void SetLastError(uint32_t code) { lastError = code; }

// Unpacks the two 16-bit DOS fields. Date 0x586F holds year 44, month 3, day 15, which is 15 March
// 2024; time 0x6B35 holds 13, 25 and 21, which is 13:25:42, as seconds are stored halved.
FileTime FromLocalDosTime(unsigned dosDate, unsigned dosTime) {
    struct tm t = {};
    t.tm_year = int((dosDate >> 9) & 0x7F) + 80;
    t.tm_mon = int((dosDate >> 5) & 0x0F) - 1;
    t.tm_mday = int(dosDate & 0x1F);
    t.tm_hour = int((dosTime >> 11) & 0x1F);
    t.tm_min = int((dosTime >> 5) & 0x3F);
    t.tm_sec = int(dosTime & 0x1F) * 2;
    // A negative value makes mktime work out for itself whether daylight saving time held on that
    // date.
    t.tm_isdst = -1;
    return FromUnix(int64_t(mktime(&t)), 0);
}

// The bytes pass through unchanged; a null pointer gives an empty string.
std::string SystemToUtf8(const char* text) { return text ? text : ""; }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

Handle Open(const Path& path, Access access, unsigned flags) {
    int f;
    switch (access) {
    case kRead: f = O_RDONLY; break;
    case kReadWrite: f = O_RDWR; break;
    case kCreateAlways: f = O_RDWR | O_CREAT | O_TRUNC; break;
    case kCreateNew: f = O_RDWR | O_CREAT | O_EXCL; break;
    case kOpenAlways: f = O_RDWR | O_CREAT; break;
    default: lastError = kErrInvalidParameter; return kNoHandle;
    }
    // With O_NOFOLLOW a link as the last part of the path fails with ELOOP, reported as
    // kErrAccessDenied. Links earlier in the path are still followed.
    if (flags & kNoFollow) f |= O_NOFOLLOW;
    if (flags & kAppend) f |= O_APPEND;
    int fd;
    // O_CLOEXEC keeps the descriptor out of programs started by exec. A signal can interrupt the
    // open, which is then simply tried again.
    do fd = open(path.text, f | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail();
        return kNoHandle;
    }
    // A directory opens for reading here (the other kinds of access refuse
    // it) but is no file to read.
    struct stat st;
    // kPlainFile widens the check to pipes, devices and other non-regular files. The descriptor
    // has to be closed here because the caller gets kNoHandle.
    if ((access == kRead || (flags & kPlainFile)) && fstat(fd, &st) == 0 &&
        (S_ISDIR(st.st_mode) || ((flags & kPlainFile) && !S_ISREG(st.st_mode)))) {
        close(fd);
        lastError = kErrAccessDenied;
        return kNoHandle;
    }
    if ((flags & kSequential) && access == kRead) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Done();
    return fd;
}

// One read that may return fewer bytes than asked for; 0 means the end of the file and -1 a
// failure.
int64_t Read(Handle h, void* buffer, size_t count) {
    for (;;) {
        ssize_t n = read(int(h), buffer, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Fail();
            return -1;
        }
        return int64_t(n);
    }
}

// All or nothing, and pread leaves the file position alone. Asking for 100 bytes at offset 50 of a
// 120-byte file reads 70, then gets 0 and fails with kErrReadFault; the buffer has been partly
// filled by then.
bool ReadAt(Handle h, uint64_t offset, void* buffer, size_t count) {
    char* p = static_cast<char*>(buffer);
    while (count > 0) {
        ssize_t n = pread(int(h), p, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail();
        if (n == 0) {
            lastError = kErrReadFault;
            return false;
        }
        p += n;
        count -= size_t(n);
        offset += uint64_t(n);
    }
    return Done();
}

// write may take part of the data, so the loop goes on from where it stopped. After a failure some
// of the bytes may already be in the file.
bool Write(Handle h, const void* buffer, size_t count) {
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = write(int(h), p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail();
        if (n == 0) {
            lastError = kErrDiskFull;
            return false;
        }
        p += n;
        count -= size_t(n);
    }
    return Done();
}

// Origins 0, 1 and 2 count from the start, the current position and the end. Returns the new
// position from the start of the file.
int64_t Seek(Handle h, int64_t offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        lastError = kErrInvalidParameter;
        return -1;
    }
    off_t pos = lseek(int(h), off_t(offset), whence);
    if (pos < 0) {
        Fail();
        return -1;
    }
    Done();
    return int64_t(pos);
}

int64_t Size(Handle h) {
    struct stat st;
    if (fstat(int(h), &st) != 0) {
        Fail();
        return -1;
    }
    Done();
    return int64_t(st.st_size);
}

// Cuts or extends the file to the current position, so Seek there first.
bool SetEnd(Handle h) {
    off_t pos = lseek(int(h), 0, SEEK_CUR);
    if (pos < 0 || ftruncate(int(h), pos) != 0) return Fail();
    return Done();
}

// fdatasync waits for the data and the metadata needed to read it back, such as a new size, but
// may leave out the file times.
bool Flush(Handle h) { return fdatasync(int(h)) == 0 ? Done() : Fail(); }

// Starts writing the range's dirty pages without waiting for them to reach the disk, so it does
// not replace Flush.
bool StartWriteBack(Handle h, uint64_t offset, uint64_t count) {
#ifdef __linux__
    if (sync_file_range(int(h), off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE) != 0) return Fail();
#else
    // No way to start write-back alone here; Flush does all of it.
    if (fcntl(int(h), F_GETFL) < 0) return Fail();
    (void)offset;
    (void)count;
#endif
    return Done();
}

bool Close(Handle h) { return close(int(h)) == 0 ? Done() : Fail(); }

bool Lock(Handle h, uint64_t offset, uint64_t count) { return SetLock(h, offset, count, true); }
bool Unlock(Handle h, uint64_t offset, uint64_t count) { return SetLock(h, offset, count, false); }

bool GetTimes(Handle h, Times* out) {
    struct stat st;
    if (fstat(int(h), &st) != 0) return Fail();
    out->created = FromSpec(st.st_ctim);
    out->accessed = FromSpec(st.st_atim);
    out->modified = FromSpec(st.st_mtim);
    return Done();
}

// The creation time is the system's own here and cannot be set.
bool SetTimes(Handle h, const Times& t) {
    // The system takes the access time first and the modification time second.
    struct timespec times[2] = {ToSpec(t.accessed), ToSpec(t.modified)};
    return futimens(int(h), times) == 0 ? Done() : Fail();
}

bool SetPathTimes(const Path& path, const Times& t) {
    struct timespec times[2] = {ToSpec(t.accessed), ToSpec(t.modified)};
    return utimensat(AT_FDCWD, path.text, times, AT_SYMLINK_NOFOLLOW) == 0 ? Done() : Fail();
}

bool GetInfo(const Path& path, Info* out) {
    struct stat st, target;
    if (lstat(path.text, &st) != 0) return Fail();
    bool link = S_ISLNK(st.st_mode);
    // stat follows the link, and a dangling one makes it fail; target is then not looked at and
    // the entry counts as no directory.
    bool targetDir = link && stat(path.text, &target) == 0 && S_ISDIR(target.st_mode);
    FillInfo(st, link, targetDir, BaseName(path.text), out);
    return Done();
}

// Leaves the file as it is and reports success.
bool SetAttributes(const Path&, uint32_t) { return true; }

// Looks at the name itself, so a link whose target is gone still exists.
bool Exists(const Path& path) {
    struct stat st;
    return lstat(path.text, &st) == 0 ? Done() : Fail();
}

// A link to a directory answers false here, although GetInfo gives it kAttrDirectory. For
// something that exists but is no directory the last error is not changed.
bool IsDirectory(const Path& path) {
    struct stat st;
    if (lstat(path.text, &st) != 0) return Fail();
    Done();
    return S_ISDIR(st.st_mode);
}

bool ListDirectory(const Path& directory, std::vector<Entry>* out) {
    out->clear();
    int dfd = open(directory.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return Fail();
    // From here the stream owns dfd: closedir closes it too, so it is closed by hand only if
    // fdopendir fails.
    DIR* d = fdopendir(dfd);
    if (!d) {
        close(dfd);
        return Fail();
    }
    // readdir returns null both at the end and on an error, and errno alone tells them apart.
    errno = 0;
    while (struct dirent* de = readdir(d)) {
        const char* name = de->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
        struct stat st, target;
        if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        bool link = S_ISLNK(st.st_mode);
        bool targetDir = link && fstatat(dfd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        Entry e;
        e.name = name;
        FillInfo(st, link, targetDir, name, &e.info);
        out->push_back(std::move(e));
        errno = 0;
    }
    // Saved first because closedir may overwrite errno.
    int err = errno;
    closedir(d);
    if (err) {
        errno = err;
        return Fail();
    }
    return Done();
}

bool Remove(const Path& path) { return unlink(path.text) == 0 ? Done() : Fail(); }

// With replace, rename swaps the target in one step. Nothing is copied, so a move to another file
// system fails with kErrNotSameDevice.
bool Rename(const Path& from, const Path& to, bool replace) {
    if (replace) return rename(from.text, to.text) == 0 ? Done() : Fail();
#ifdef SYS_renameat2
    // RENAME_NOREPLACE: one atomic step that never overwrites.
    if (syscall(SYS_renameat2, AT_FDCWD, from.text, AT_FDCWD, to.text, 1u) == 0) return Done();
    // EINVAL and ENOSYS mean that the file system or kernel lacks the call; other errors, an
    // existing target among them, are final.
    if (errno != EINVAL && errno != ENOSYS) return Fail();
#endif
    // A file system without it: link() refuses an existing target as well.
    if (link(from.text, to.text) != 0) return Fail();
    unlink(from.text);
    return Done();
}

bool MakeDirectory(const Path& path, bool existingOk) {
    if (mkdir(path.text, 0777) == 0) return Done();
    // lstat below may overwrite errno, and the caller should hear why mkdir failed. A link to a
    // directory does not count as an existing one.
    int e = errno;
    struct stat st;
    if (e == EEXIST && existingOk && lstat(path.text, &st) == 0 && S_ISDIR(st.st_mode)) return Done();
    errno = e;
    return Fail();
}

bool RemoveEmptyDirectory(const Path& path) { return rmdir(path.text) == 0 ? Done() : Fail(); }

// Either result pointer may be null. f_bavail counts the blocks open to ordinary users in units of
// f_frsize: 1000 blocks of 4096 bytes give 4096000. The cast comes first so that the product is 64
// bits wide.
bool FreeSpace(const Path& path, uint64_t* available, uint64_t* total) {
    struct statvfs v;
    if (statvfs(path.text, &v) != 0) return Fail();
    if (available) *available = uint64_t(v.f_bavail) * v.f_frsize;
    if (total) *total = uint64_t(v.f_blocks) * v.f_frsize;
    return Done();
}

std::vector<std::string> Drives() { return {"/"}; }

Handle CreateTemporary(const std::string& directory, const std::string& prefix, std::string* path,
                       bool deleteOnClose) {
    std::string dir = directory;
    if (dir.empty()) {
        const char* t = getenv("TMPDIR");
        dir = t && *t ? t : "/tmp";
    }
    if (dir.back() != '/') dir += '/';
    // mkostemp needs the six X at the very end and overwrites them in place, so name holds the
    // real path afterwards. With deleteOnClose the caller still gets that path, though nothing is
    // left under it.
    std::string name = dir + prefix + "XXXXXX";
    int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0) {
        Fail();
        path->clear();
        return kNoHandle;
    }
    *path = name;
    // The open handle keeps the file; without a name nothing is left behind
    // however the process ends.
    if (deleteOnClose) unlink(name.c_str());
    Done();
    return fd;
}


// No desktop Recycle Bin is reached from here: deletes are for good.
bool HasRecycleBin(const Path&) { return false; }

bool Recycle(const Path&) {
    SetLastError(kErrNotSupported);
    return false;
}

}  // namespace zfile
