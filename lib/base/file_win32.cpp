/*
 * Carries out file operations on Win32 handles, which callers hold as plain ints with -1 meaning
 * no file. Open and CreateTemp produce that int, H turns it back into a HANDLE for the other
 * calls, and Close ends its use. Calls that yield a handle, count, position or size report failure
 * as -1, while the rest return 1 or 0. No state is kept here between calls, so the current
 * position lives in the system's file object.
 */
#include "lib/base/file_platform.h"
#include "lib/base/sfile.h"
#include <windows.h>

namespace fileplatform {

static HANDLE H(int handle) {
    // Widening through INT_PTR sign-extends, so in a 64-bit build -1 becomes INVALID_HANDLE_VALUE
    // again.
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
}

int Open(const char* path, int mode) {
    DWORD access, disposition;
    switch (mode) {
    case SFile::OpenRead: access = GENERIC_READ; disposition = OPEN_EXISTING; break;
    case SFile::OpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; disposition = OPEN_EXISTING; break;
    case SFile::CreateWrite: access = GENERIC_READ | GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
    case SFile::OpenAppend: access = GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    default: return -1;
    }
    // A log being appended to may be read by others but not written: their
    // output would interleave with ours.
    DWORD share = mode == SFile::OpenAppend ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE h = CreateFileA(path, access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    if (mode == SFile::OpenAppend) SetFilePointer(h, 0, nullptr, FILE_END);
    return static_cast<int>(reinterpret_cast<INT_PTR>(h));
}

int Read(int handle, void* buffer, int count) {
    DWORD n = 0;
    // At end of file ReadFile succeeds with n left at 0, so 0 means no more data and -1 means an
    // error.
    if (!ReadFile(H(handle), buffer, DWORD(count), &n, nullptr)) return -1;
    return int(n);
}

int Write(int handle, const void* buffer, int count) {
    DWORD n = 0;
    if (!WriteFile(H(handle), buffer, DWORD(count), &n, nullptr)) return -1;
    return int(n);
}

long long Seek(int handle, long long offset, int origin) {
    LARGE_INTEGER dist, pos;
    dist.QuadPart = offset;
    DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(H(handle), dist, &pos, method)) return -1;
    return pos.QuadPart;
}

long long Size(int handle) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(H(handle), &size)) return -1;
    return size.QuadPart;
}

int SetEnd(int handle) {
    return SetEndOfFile(H(handle)) != 0;
}

int Lock(int handle, unsigned offset, unsigned count, bool lock) {
    // The zeros are the high halves of the 64-bit offset and length. LockFile fails at once
    // instead of waiting when the range is taken.
    return lock ? LockFile(H(handle), offset, 0, count, 0) != 0
                : UnlockFile(H(handle), offset, 0, count, 0) != 0;
}

int Close(int handle) {
    return CloseHandle(H(handle)) != 0;
}

int Remove(const char* path) {
    return DeleteFileA(path) != 0;
}

int CreateTemp(const char* prefix, char* path, int size) {
    // GetTempFileNameA with 0 creates the file, so the name is ours.
    char dir[MAX_PATH + 1], name[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n > MAX_PATH || !GetTempFileNameA(dir, prefix, 0, name) ||
        lstrlenA(name) >= size) {
        if (size > 0) path[0] = 0;
        return -1;
    }
    lstrcpyA(path, name);
    // TRUNCATE_EXISTING opens the file GetTempFileNameA has just made and fails if it is gone,
    // rather than creating another.
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        path[0] = 0;
        return -1;
    }
    return static_cast<int>(reinterpret_cast<INT_PTR>(h));
}

}  // namespace fileplatform
