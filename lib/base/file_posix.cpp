/*
 * Carries out the small file interface with POSIX descriptors and plain int results. Open and
 * CreateTemp hand out a descriptor that the caller passes to the other calls and gives back to
 * Close; reads, writes and SetEnd work at the descriptor's own position. The reason for a failure
 * stays in errno.
 */
#include "lib/base/file_platform.h"
#include "lib/base/sfile.h"
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileplatform {

int Open(const char* path, int mode) {
    int flags;
    switch (mode) {
    case SFile::OpenRead: flags = O_RDONLY; break;
    case SFile::OpenReadWrite: flags = O_RDWR; break;
    case SFile::CreateWrite: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case SFile::OpenAppend: flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return -1;
    }
    int fd;
    // Restarted when a signal interrupts it; O_CLOEXEC keeps the descriptor out of programs
    // started by exec.
    do fd = open(path, flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

int Read(int handle, void* buffer, int count) {
    ssize_t n;
    do n = read(handle, buffer, size_t(count));
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int(n);
}

int Write(int handle, const void* buffer, int count) {
    const char* p = static_cast<const char*>(buffer);
    int done = 0;
    while (done < count) {
        ssize_t n = write(handle, p + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        // After a partial write the count so far is returned, not -1: 100 bytes asked with 60
        // written before the disk fills gives 60.
        if (n <= 0) return done ? done : -1;
        done += int(n);
    }
    return done;
}

long long Seek(int handle, long long offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t pos = lseek(handle, off_t(offset), whence);
    return pos < 0 ? -1 : (long long)pos;
}

long long Size(int handle) {
    struct stat st;
    if (fstat(handle, &st) != 0) return -1;
    return (long long)st.st_size;
}

int SetEnd(int handle) {
    off_t pos = lseek(handle, 0, SEEK_CUR);
    return pos >= 0 && ftruncate(handle, pos) == 0;
}

int Lock(int handle, unsigned offset, unsigned count, bool lock) {
    struct flock fl = {};
    fl.l_type = lock ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    // A count of 0 would lock through the end of the file, however far it grows.
    fl.l_len = off_t(count);
    return fcntl(handle, F_SETLK, &fl) == 0;
}

int Close(int handle) {
    return close(handle) == 0;
}

int Remove(const char* path) {
    return unlink(path) == 0;
}

int CreateTemp(const char* prefix, char* path, int size) {
    const char* dir = getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    int n = snprintf(path, size_t(size), "%s/%sXXXXXX", dir, prefix);
    // mkostemp needs the six X's at the very end, so a cut name is refused: "/tmp" with prefix
    // "ab" takes 13 characters and a size of at least 14.
    if (n < 0 || n >= size) {
        if (size > 0) path[0] = 0;
        return -1;
    }
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) path[0] = 0;
    return fd < 0 ? -1 : fd;
}

}  // namespace fileplatform
