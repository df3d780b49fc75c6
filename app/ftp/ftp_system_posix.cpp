/*
 * Provides local file access with POSIX calls and reports failures in Win32 numbers. A LocalFile
 * owns one descriptor, and opening another file closes the one before. The parts fit together for
 * a download: TemporaryBeside gives a name, CreateNew makes the file, WriteAll fills it, Close
 * reports late errors and MoveInto puts it in place. The file functions report through their error
 * argument and leave the value behind GetError alone.
 */
#include "app/ftp/ftp_system.h"
#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ftpsys {

namespace {

// Each thread has its own value, which changes only through SetError and is separate from errno.
thread_local uint32_t lastError = 0;

// Several causes share one number, so EROFS and EISDIR both read as access denied. An errno not
// listed becomes kErrWriteFault, whichever call failed.
uint32_t FromErrno(int e) {
    switch (e) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrAccessDenied;
    case EEXIST: return kErrFileExists;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    default: return kErrWriteFault;
    }
}

}  // namespace

uint32_t GetError() { return lastError; }
void SetError(uint32_t code) { lastError = code; }

bool LocalFile::OpenRead(const char* path, uint32_t* error) {
    Close();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = FromErrno(errno);
        return false;
    }
    struct stat st;
    // Opening a directory for reading succeeds on POSIX and only the later read would fail, so it
    // is turned down here.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        *error = kErrAccessDenied;
        return false;
    }
    handle = fd;
    return true;
}

bool LocalFile::CreateNew(const char* path, bool through, uint32_t* error) {
    Close();
    // O_EXCL makes the test for an existing file and the creation one step, so two processes
    // cannot both get the name.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = FromErrno(errno);
        return false;
    }
    handle = fd;
    // Only remembered here; Close does the flushing.
    writeThrough = through;
    return true;
}

long LocalFile::Read(void* buffer, unsigned long count) {
    for (;;) {
        ssize_t n = read(static_cast<int>(handle), buffer, count);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

// A write may take only part of the data, so the loop goes on from where it stopped. After a
// failure the bytes written before it remain in the file.
bool LocalFile::WriteAll(const void* buffer, unsigned long count, uint32_t* error) {
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = write(static_cast<int>(handle), p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? FromErrno(errno) : kErrWriteFault;
            return false;
        }
        p += n;
        count -= static_cast<unsigned long>(n);
    }
    return true;
}

// The handle is given up even on failure, and the first error is the one kept. The destructor
// passes no error argument, so a caller that must know whether the data arrived has to call Close
// itself.
bool LocalFile::Close(uint32_t* error) {
    if (handle == -1) return true;
    bool ok = true;
    if (writeThrough && fdatasync(static_cast<int>(handle)) != 0) {
        if (error) *error = FromErrno(errno);
        ok = false;
    }
    if (close(static_cast<int>(handle)) != 0 && ok) {
        if (error) *error = FromErrno(errno);
        ok = false;
    }
    handle = -1;
    writeThrough = false;
    return ok;
}

bool FileExists(const char* path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return lstat(path, &st) == 0;
}

bool RemoveFile(const char* path) { return unlink(path) == 0; }

bool MoveInto(const char* from, const char* to, bool replace, uint32_t* error) {
    if (replace) {
        // rename works only within one file system, which a temporary in the target's own
        // directory satisfies.
        if (rename(from, to) == 0) return true;
        *error = FromErrno(errno);
        return false;
    }
    // link() refuses an existing target, so nothing made meanwhile is lost.
    if (link(from, to) == 0) {
        // The file has both names at this point, and dropping the old one completes the move.
        unlink(from);
        return true;
    }
    *error = FromErrno(errno);
    return false;
}

std::string TemporaryBeside(const char* path) {
    static std::atomic<unsigned> counter{0};
    std::string p = path;
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    char tail[64];
    snprintf(tail, sizeof tail, ".part-%ld-%u", static_cast<long>(getpid()), counter.fetch_add(1));
    // For "/a/b.txt" in process 123 the first call gives "/a/.b.txt.part-123-0" and the next ends
    // in "-1". Without a slash the directory part is empty and the name is relative.
    return dir + "." + name + tail;
}

}  // namespace ftpsys
