#include "lib/base/sfile.h"
#include "lib/base/file_platform.h"
#include <limits.h>

int SFile::Open(const char* path, Mode mode) {
    if (handle != -1 || !path) return 0;
    handle = fileplatform::Open(path, mode);
    return handle != -1;
}

int SFile::OpenTemp(const char* prefix, char* path, int size) {
    if (handle != -1 || !prefix || !path || size <= 0) return 0;
    handle = fileplatform::CreateTemp(prefix, path, size);
    return handle != -1;
}

int SFile::Read(void* buffer, int count) {
    if (handle == -1 || count < 0) return -1;
    return fileplatform::Read(handle, buffer, count);
}

int SFile::Write(const void* buffer, int count) {
    if (handle == -1 || count < 0) return -1;
    return fileplatform::Write(handle, buffer, count);
}

int SFile::Seek(int offset, int origin) {
    if (handle == -1 || origin < 0 || origin > 2) return -1;
    long long pos = fileplatform::Seek(handle, offset, origin);
    return pos < 0 || pos > INT_MAX ? -1 : int(pos);
}

int SFile::Size() {
    if (handle == -1) return -1;
    long long size = fileplatform::Size(handle);
    return size < 0 || size > INT_MAX ? -1 : int(size);
}

int SFile::Tell() {
    return Seek(0, 1);
}

int SFile::Lock(unsigned offset, unsigned count) {
    return handle != -1 && fileplatform::Lock(handle, offset, count, true);
}

int SFile::Unlock(unsigned offset, unsigned count) {
    return handle != -1 && fileplatform::Lock(handle, offset, count, false);
}

int SFile::Truncate(int position) {
    return TruncateFile(handle, position);
}

int SFile::Close() {
    if (handle == -1 || !fileplatform::Close(handle)) return 0;
    handle = -1;
    return 1;
}

int RemoveFile(const char* path) {
    return path && fileplatform::Remove(path);
}

int TruncateFile(int handle, int position) {
    if (handle == -1) return 0;
    if (position >= 0 && fileplatform::Seek(handle, position, 0) != position) return 0;
    return fileplatform::SetEnd(handle);
}
