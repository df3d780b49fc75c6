// The operating system's files, one layer for the whole program: open, read
// and write at 64-bit offsets, rename with and without replace, directory
// listings with attributes, sizes and times, file times, temporary files,
// locks, free space and the drive list. SFile, the FTP client's transfers,
// the unpacker and the trace log all reach files through here.
//
// Paths are UTF-8, as all text inside the program (zfile::Utf8Path says so
// where a caller wants it seen; zfile::AnsiPath marks bytes in the system's
// code page); on Windows they are converted to UTF-16 and a long absolute
// path takes the "\\?\" form, so every name the system can hold is
// reachable. Elsewhere the bytes are used as they are.
//
// Errors use one vocabulary, the Win32 numbers, in both builds: a failing
// call returns false (or kNoHandle, or -1) and leaves the reason in the
// calling thread's last error (success leaves it alone), zfile::LastError() (the thread's Win32 last
// error in the Windows build, a thread-local value elsewhere).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace zfile {

// The platform's file handle: a HANDLE in the Windows build, a descriptor
// elsewhere.
typedef intptr_t Handle;
const Handle kNoHandle = -1;

enum Error : uint32_t {
    kErrNone = 0,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNotEnoughMemory = 8,
    kErrNotSameDevice = 17,
    kErrWriteFault = 29,
    kErrReadFault = 30,
    kErrSharingViolation = 32,
    kErrLockViolation = 33,
    kErrHandleDiskFull = 39,
    kErrNotSupported = 50,
    kErrFileExists = 80,
    kErrInvalidParameter = 87,
    kErrDiskFull = 112,
    kErrDirNotEmpty = 145,
    kErrAlreadyExists = 183,
    kErrFilenameTooLong = 206,
};

uint32_t LastError();
void SetLastError(uint32_t code);

// A path and how its bytes are to be read.
struct Path {
    Path(const char* t) : text(t ? t : ""), utf8(true) {}
    Path(const std::string& t) : text(t.c_str()), utf8(true) {}
    const char* text;
    bool utf8;
};
inline Path Utf8Path(const char* text) {
    Path p(text);
    p.utf8 = true;
    return p;
}
inline Path Utf8Path(const std::string& text) { return Utf8Path(text.c_str()); }
inline Path AnsiPath(const char* text) {
    Path p(text);
    p.utf8 = false;
    return p;
}

enum Access {
    kRead,          // existing file, reading
    kReadWrite,     // existing file, reading and writing
    kCreateAlways,  // created or emptied, reading and writing
    kCreateNew,     // created; fails with kErrFileExists when the name exists
    kOpenAlways,    // created if missing, reading and writing, position at 0
};

enum OpenFlags : unsigned {
    kWriteThrough = 1,  // Flush reaches the disk; Windows writes through the cache
    kSequential = 2,    // read or written front to back
    kNoFollow = 4,      // a symbolic link at the name is refused (POSIX)
    kHidden = 8,        // Windows: created hidden (a file the panels leave out)
    kTemporary = 16,    // Windows: created with the temporary attribute
    kShareNone = 32,    // Windows: nobody else may open it meanwhile
    kPlainFile = 64,    // anything but a file on disk (device, pipe) is refused
    kAppend = 128,      // every write goes to the end of the file
    kShareRead = 256,   // Windows: others may read meanwhile, but not write
};

// A directory is never opened as a file (kErrAccessDenied).
Handle Open(const Path& path, Access access, unsigned flags = 0);
// Bytes read (0 at the end) or -1.
int64_t Read(Handle h, void* buffer, size_t count);
// Reads exactly count bytes at offset, leaving the position alone; false on
// an error or the end of the file.
bool ReadAt(Handle h, uint64_t offset, void* buffer, size_t count);
// Writes every byte; false with kErrDiskFull when the disk fills.
bool Write(Handle h, const void* buffer, size_t count);
// origin 0 start, 1 current, 2 end; the new position or -1.
int64_t Seek(Handle h, int64_t offset, int origin);
int64_t Size(Handle h);
// Sets the end of the file at the current position.
bool SetEnd(Handle h);
// Pushes written data to the disk.
bool Flush(Handle h);
// Starts writing count bytes from offset to the disk and returns without
// waiting, so that a later Flush finds most of the file already there (a
// hint: Flush still reports any failure). On Windows the cache's lazy
// writer does this by itself and the call does nothing.
bool StartWriteBack(Handle h, uint64_t offset, uint64_t count);
bool Close(Handle h);

// Locks a byte range against other handles, including handles of this
// process; works on a handle opened for reading too. Fails at once with
// kErrLockViolation when another handle holds the range.
bool Lock(Handle h, uint64_t offset, uint64_t count);
bool Unlock(Handle h, uint64_t offset, uint64_t count);

// 100-nanosecond steps since 1601-01-01 UTC (a FILETIME); 0 for "not set".
typedef uint64_t FileTime;
const FileTime kUnixEpoch = 116444736000000000ULL;
inline FileTime FromUnix(int64_t seconds, int32_t nanoseconds) {
    return FileTime(seconds * 10000000LL + nanoseconds / 100) + kUnixEpoch;
}
inline int64_t ToUnixSeconds(FileTime t) { return int64_t(t / 10000000ULL) - 11644473600LL; }

// A DOS date and time (as archives store them) read as local time.
FileTime FromLocalDosTime(unsigned dosDate, unsigned dosTime);

struct Times {
    FileTime created = 0, accessed = 0, modified = 0;
};
bool GetTimes(Handle h, Times* out);
// Zero members are left as they are.
bool SetTimes(Handle h, const Times& times);
// The same for a path, without following a final symbolic link; works on
// directories too.
bool SetPathTimes(const Path& path, const Times& times);

enum Attributes : uint32_t {
    kAttrReadOnly = 0x1,
    kAttrHidden = 0x2,
    kAttrSystem = 0x4,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
    kAttrTemporary = 0x100,
    kAttrLink = 0x400,  // a symbolic link or another reparse point
};

struct Info {
    uint32_t attributes = 0;  // Attributes; a link to a directory is kAttrLink | kAttrDirectory
    uint64_t size = 0;
    Times times;
};
// What the name is, not following a final link (its target's kind shows in
// kAttrDirectory).
bool GetInfo(const Path& path, Info* out);
// Sets the read-only, hidden, system, archive and temporary bits (Windows;
// elsewhere a file is hidden by its name, and this does nothing).
bool SetAttributes(const Path& path, uint32_t attributes);
bool Exists(const Path& path);
bool IsDirectory(const Path& path);

struct Entry {
    std::string name;  // in the encoding of the listed path
    Info info;
};
// Every entry of a directory except "." and "..", in the system's order.
bool ListDirectory(const Path& directory, std::vector<Entry>* out);

bool Remove(const Path& path);
// Moves from onto to. Without replace an existing to is never overwritten
// (kErrFileExists), even one made meanwhile.
bool Rename(const Path& from, const Path& to, bool replace);
// Makes one directory; an existing directory is success only with
// existingOk (and only a real directory, not a link to one).
bool MakeDirectory(const Path& path, bool existingOk);
bool RemoveEmptyDirectory(const Path& path);
// Whether the volume of path keeps what is deleted there for the user to
// restore (Windows' Recycle Bin of a local fixed drive); false elsewhere.
bool HasRecycleBin(const Path& path);
// Moves a file or a whole directory tree into the Recycle Bin, where it can
// be restored (the shell's delete with undo; no questions, no progress
// window). Only where HasRecycleBin: elsewhere it fails with
// kErrNotSupported and nothing is deleted.
bool Recycle(const Path& path);

// Bytes free for this user and in all on the volume that holds path.
bool FreeSpace(const Path& path, uint64_t* available, uint64_t* total);
// The roots of the local volumes ("C:\", ...); "/" elsewhere.
std::vector<std::string> Drives();

// The longest name one directory entry may have on this system.
const size_t kMaxName = 255;
// A name for a temporary file beside path (same directory, so the final
// rename stays on one volume), unique to this process and call; hidden by
// its leading character. A target whose name leaves no room falls back to
// a short name.
std::string TemporaryBeside(const std::string& path);
// Creates a new, empty file with a unique name that starts with prefix in
// directory (the system's temporary directory when empty), open for reading
// and writing, hidden and temporary on Windows; its full name goes to *path.
// deleteOnClose: the system removes the file when its handle is closed or
// the process ends in any way (Windows: delete-on-close; POSIX: the name is
// unlinked at once, so *path names nothing any more).
Handle CreateTemporary(const std::string& directory, const std::string& prefix, std::string* path,
                       bool deleteOnClose = false);

// Text in the system's code page as UTF-8 (the same bytes elsewhere).
std::string SystemToUtf8(const char* text);

// The process's own id, for names that must not collide across processes.
unsigned long ProcessId();

}  // namespace zfile
