// SFile: the program's file object, a stream over an open file of the file
// layer (lib/base/file_system.h), and the file-system helpers. Paths are
// byte strings in the system's code page.
#pragma once
#include "lib/base/sstream.h"

class SFile : public SIOStream {
public:
    // How Open treats the file.
    enum Mode {
        OpenRead,        // existing file, reading
        OpenReadWrite,   // existing file, reading and writing
        CreateWrite,     // created or emptied, reading and writing
        OpenAppend,      // created if missing, writing at its end; others may read, not write
    };

    explicit SFile(int h = -1) : handle(h) {}
    // Does not close the file: the owner calls Close.
    ~SFile() {}

    // Opens path in the given mode; nonzero on success. An open stream is
    // left as it is and the call fails.
    int Open(const char* path, Mode mode);
    // Creates a new empty file with a unique name beginning with prefix in
    // the temporary directory, open for reading and writing, and stores its
    // full name in path (size bytes); nonzero on success. The owner removes
    // the file when done with it, unless deleteOnClose asks the system to
    // (at Close or however the process ends).
    int OpenTemp(const char* prefix, char* path, int size, bool deleteOnClose = false);
    bool IsOpen() const { return handle != -1; }

    int Read(void* buffer, int count) override;
    int Seek(int offset, int origin) override;
    int Size() override;
    int Tell() override;
    int Lock(unsigned offset, unsigned count) override;
    int Unlock(unsigned offset, unsigned count) override;
    // Sets the end of the file at position (>= 0; fails unchanged when the
    // position cannot be reached exactly) or at the current position (< 0).
    int Truncate(int position) override;
    // 1 on success (handle becomes -1), 0 on failure (handle kept).
    int Close() override;
    int Write(const void* buffer, int count) override;

    int handle;  // the platform's file handle, -1 when closed
};

// Deletes a file; nonzero on success.
int RemoveFile(const char* path);
// The Truncate rule of SFile for a bare handle; nonzero on success.
int TruncateFile(int handle, int position);
