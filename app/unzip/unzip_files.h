// The file system as the unpacker sees it: the archive read at any offset,
// and a destination directory that files and directories are made below.
// Paths handed in from outside (the archive, the destination) are byte
// strings in the system's code page; paths below the destination are UTF-8
// with "/" between their parts (already made safe by SafeRelativePath). All
// of it goes through the file layer, which writes UTF-8 names with the
// wide-character calls on Windows, so every name survives.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "lib/base/file_system.h"

// A moment as seconds and nanoseconds since 1970-01-01 UTC.
struct UnzipTime {
    int64_t seconds;
    int32_t nanoseconds;
};

// Seconds since 1970 UTC for a DOS date and time, read as local time.
int64_t DosTimeToUnix(unsigned dosDate, unsigned dosTime);

class ArchiveFile {
public:
    ArchiveFile() {}
    ~ArchiveFile() { Close(); }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // 0 when open; 9 when the file does not exist, 29 when it cannot be
    // opened or is not a plain file.
    int Open(const char* path);
    void Close();
    uint64_t Size() const { return size; }
    // Reads exactly count bytes at offset; false on an error or the end.
    bool ReadAt(uint64_t offset, void* buffer, size_t count);

private:
    zfile::Handle handle = zfile::kNoHandle;
    uint64_t size = 0;
};

// A file being unpacked: written under a temporary name beside its target
// and moved onto the target only when Commit (or Close) is called, so that
// a damaged entry never touches a file that is already there.
class OutputFile {
public:
    OutputFile() {}
    ~OutputFile() { Discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return handle != zfile::kNoHandle; }
    // 0, or 50 when the disk is full, 28 on any other failure.
    int Write(const void* data, size_t count);
    // Sets the modification time (when given) and closes the temporary,
    // which stays under its hidden name: 0, 28 or 50 (the temporary is
    // deleted then).
    int Finish(const UnzipTime* modified);
    // Puts a finished temporary in place of its target: 0 or 28 (the
    // temporary is deleted then).
    int Commit();
    // Finish and Commit.
    int Close(const UnzipTime* modified);
    // Closes and deletes a temporary that is not to be kept; the target
    // stays.
    void Discard();

private:
    friend class Destination;
    zfile::Handle handle = zfile::kNoHandle;
    bool finished = false;  // closed, the temporary still there
    std::string path;       // the temporary, UTF-8
    std::string finalPath;  // the target, UTF-8
};

class Destination {
public:
    explicit Destination(const char* root);

    // Creates the destination itself (and missing parents); 0 or 28.
    int MakeRoot();
    // Creates every missing directory of relative (itself included); 0, or
    // 28 when a part exists as something else or cannot be made. When made
    // is given, the directories this call made are added to it, the
    // outermost first.
    int MakeDirectory(const std::string& relative, std::vector<std::string>* made = nullptr);
    // Removes a directory MakeDirectory made, when it is empty.
    void RemoveIfEmpty(const std::string& relative);
    // Starts the file relative (replacing any file there once complete);
    // 0, 28 or 50.
    int CreateOutput(const std::string& relative, OutputFile* out);
    // Best effort: a directory's time only matters to the eye.
    void SetDirectoryTime(const std::string& relative, const UnzipTime& modified);

private:
    std::string Full(const std::string& relative) const;
    std::string root;  // UTF-8, without a trailing separator
};
