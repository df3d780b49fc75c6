#include "lib/base/sfile.h"
#include <limits.h>
#include <string.h>
#include <string>
#include "lib/base/file_system.h"

int SFile::Open(const char* path, Mode mode) {
    if (handle != -1 || !path) return 0;
    zfile::Access access;
    unsigned flags = 0;
    switch (mode) {
    case OpenRead: access = zfile::kRead; break;
    case OpenReadWrite: access = zfile::kReadWrite; break;
    case CreateWrite: access = zfile::kCreateAlways; break;
    // A log being appended to may be read by others but not written: their
    // output would interleave with ours.
    case OpenAppend: access = zfile::kOpenAlways, flags = zfile::kAppend | zfile::kShareRead; break;
    default: return 0;
    }
    handle = int(zfile::Open(path, access, flags));
    return handle != -1;
}

int SFile::OpenTemp(const char* prefix, char* path, int size, bool deleteOnClose) {
    if (handle != -1 || !prefix || !path || size <= 0) return 0;
    std::string name;
    zfile::Handle h = zfile::CreateTemporary("", prefix, &name, deleteOnClose);
    if (h == zfile::kNoHandle || name.size() >= size_t(size)) {
        if (h != zfile::kNoHandle) {
            zfile::Close(h);
            if (!deleteOnClose) zfile::Remove(name);
        }
        path[0] = 0;
        return 0;
    }
    memcpy(path, name.c_str(), name.size() + 1);
    handle = int(h);
    return 1;
}

int SFile::Read(void* buffer, int count) {
    if (handle == -1 || count < 0) return -1;
    return int(zfile::Read(handle, buffer, size_t(count)));
}

int SFile::Write(const void* buffer, int count) {
    if (handle == -1 || count < 0) return -1;
    return zfile::Write(handle, buffer, size_t(count)) ? count : -1;
}

int SFile::Seek(int offset, int origin) {
    if (handle == -1 || origin < 0 || origin > 2) return -1;
    int64_t pos = zfile::Seek(handle, offset, origin);
    return pos < 0 || pos > INT_MAX ? -1 : int(pos);
}

int SFile::Size() {
    if (handle == -1) return -1;
    int64_t size = zfile::Size(handle);
    // Sizes beyond int are reported as -1 rather than wrapped, so a file of 2147483648 bytes
    // counts as a failure.
    return size < 0 || size > INT_MAX ? -1 : int(size);
}

int SFile::Tell() {
    return Seek(0, 1);
}

int SFile::Lock(unsigned offset, unsigned count) {
    return handle != -1 && zfile::Lock(handle, offset, count);
}

int SFile::Unlock(unsigned offset, unsigned count) {
    return handle != -1 && zfile::Unlock(handle, offset, count);
}

int SFile::Truncate(int position) {
    return TruncateFile(handle, position);
}

int SFile::Close() {
    // A failed close keeps the handle, so the object still counts as open and Close can be called
    // again.
    if (handle == -1 || !zfile::Close(handle)) return 0;
    handle = -1;
    return 1;
}

int RemoveFile(const char* path) {
    return path && zfile::Remove(path);
}

int TruncateFile(int handle, int position) {
    if (handle == -1) return 0;
    // A negative position skips the seek, so the file is cut at its current position. Otherwise
    // the seek must land exactly on position before the end is set there.
    if (position >= 0 && zfile::Seek(handle, position, 0) != position) return 0;
    return zfile::SetEnd(handle);
}
