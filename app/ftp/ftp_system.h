// What the FTP client needs from the local system: the calling thread's
// last-error code (the thread's Win32 last error in the Windows build, a
// thread-local value elsewhere) and 64-bit local file access with error
// numbers in the Win32 numbering.
#pragma once
#include <stdint.h>
#include <string>

namespace ftpsys {

uint32_t GetError();
void SetError(uint32_t code);

// Win32 error numbers the client hands out for local files.
enum : uint32_t {
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrAccessDenied = 5,
    kErrFileExists = 80,
    kErrDiskFull = 112,
    kErrWriteFault = 29,
    kErrReadFault = 30,
};

class LocalFile {
public:
    LocalFile() {}
    ~LocalFile() { Close(); }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    // false with *error set on failure.
    bool OpenRead(const char* path, uint32_t* error);
    // Creates a new file that must not exist yet (the temporary beside a
    // download's target); writeThrough asks for data on disk before Close.
    bool CreateNew(const char* path, bool writeThrough, uint32_t* error);
    // Bytes read (0 at the end) or -1.
    long Read(void* buffer, unsigned long count);
    bool WriteAll(const void* buffer, unsigned long count, uint32_t* error);
    // Flushes to disk when the file was created write-through; closes.
    bool Close(uint32_t* error = nullptr);
    bool IsOpen() const { return handle != -1; }

private:
    intptr_t handle = -1;
    bool writeThrough = false;
};

bool FileExists(const char* path);
bool RemoveFile(const char* path);
// Moves from onto to; with replace false fails with kErrFileExists when to
// exists, so that a file made meanwhile is not overwritten.
bool MoveInto(const char* from, const char* to, bool replace, uint32_t* error);
// A name for a temporary file in the directory of path, unique to this
// process and call.
std::string TemporaryBeside(const char* path);

}  // namespace ftpsys
