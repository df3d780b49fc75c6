/*
 * Provides local file access with the Win32 calls, whose error codes are passed on nearly
 * unchanged. A LocalFile owns one handle, kept as an integer in which -1 stands for closed, and
 * opening another file closes the one before. A new file is not shared with anyone while it is
 * open, so it has to be closed before MoveInto can give it its final name.
 */
#include <windows.h>
#include <atomic>
#include <stdio.h>
#include "app/ftp/ftp_system.h"

namespace ftpsys {

// This is the thread's real last error, so a Win32 call made between SetError and GetError may
// change it.
uint32_t GetError() { return ::GetLastError(); }
void SetError(uint32_t code) { ::SetLastError(code); }

namespace {

HANDLE Raw(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

bool LocalFile::OpenRead(const char* path, uint32_t* error) {
    Close();
    // Others may read the file meanwhile, but opening it for writing is refused until it is
    // closed. A directory fails here by itself, as CreateFile opens one only with a special flag.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
        return false;
    }
    handle = reinterpret_cast<intptr_t>(h);
    return true;
}

bool LocalFile::CreateNew(const char* path, bool through, uint32_t* error) {
    Close();
    // Write-through applies to every write, and Close flushes once more.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | (through ? FILE_FLAG_WRITE_THROUGH : 0);
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
        // Windows has two codes for an existing file; both are returned as kErrFileExists so that
        // callers need to test only one.
        if (*error == ERROR_ALREADY_EXISTS) *error = kErrFileExists;
        return false;
    }
    handle = reinterpret_cast<intptr_t>(h);
    writeThrough = through;
    return true;
}

long LocalFile::Read(void* buffer, unsigned long count) {
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with got at 0, so 0 and -1 stay distinct.
    if (!ReadFile(Raw(handle), buffer, count, &got, nullptr)) return -1;
    return static_cast<long>(got);
}

bool LocalFile::WriteAll(const void* buffer, unsigned long count, uint32_t* error) {
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        DWORD done = 0;
        // A write that succeeds but moves nothing is treated as a failure, since the loop would
        // otherwise never end.
        if (!WriteFile(Raw(handle), p, count, &done, nullptr) || done == 0) {
            *error = ::GetLastError();
            // Keeps a failure from being reported with code 0, which reads as success.
            if (*error == 0) *error = kErrWriteFault;
            return false;
        }
        p += done;
        count -= done;
    }
    return true;
}

bool LocalFile::Close(uint32_t* error) {
    if (handle == -1) return true;
    bool ok = true;
    if (writeThrough && !FlushFileBuffers(Raw(handle))) {
        if (error) *error = ::GetLastError();
        ok = false;
    }
    // The handle is closed even after a failed flush, but the flush error is the one reported.
    if (!CloseHandle(Raw(handle)) && ok) {
        if (error) *error = ::GetLastError();
        ok = false;
    }
    handle = -1;
    writeThrough = false;
    return ok;
}

// Directories count as existing too, since only the presence of attributes is tested.
bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool RemoveFile(const char* path) { return DeleteFileA(path) != 0; }

bool MoveInto(const char* from, const char* to, bool replace, uint32_t* error) {
    // Copying is not allowed by these flags, so a file cannot be moved to another volume; a
    // temporary beside its target avoids that.
    DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExA(from, to, flags)) return true;
    *error = ::GetLastError();
    if (*error == ERROR_ALREADY_EXISTS) *error = kErrFileExists;
    return false;
}

std::string TemporaryBeside(const char* path) {
    static std::atomic<unsigned> counter{0};
    std::string p = path;
    // Windows accepts both separators, so the last of either kind ends the directory part.
    size_t slash = p.find_last_of("\\/");
    std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    char tail[64];
    snprintf(tail, sizeof tail, ".part-%lu-%u", GetCurrentProcessId(), counter.fetch_add(1));
    // For "C:\d\f.txt" in process 123 the first call gives "C:\d\~f.txt.part-123-0". Only the name
    // is made here; CreateNew still fails if such a file exists.
    return dir + "~" + name + tail;
}

}  // namespace ftpsys
