// The file operations of the FTP window reach the local file system and the
// server through these two interfaces: the window's workers give them their
// real forms (the file layer, the FTP connection), tests give them real
// directories and real servers. Results are 0 for success or the platform's
// error number.
#pragma once
#include "app/ftp_panels/ftp_entry.h"
#include "lib/base/sstring.h"

// Error numbers the operations look at.
enum : unsigned {
    FILE_ERROR_DIR_NOT_EMPTY = 145,
    FTP_ERROR_INVALID_PARAMETER = 87,
    FTP_ERROR_EXTENDED = 12003,          // the server refused; its reply says why
    FTP_ERROR_CONNECTION_RESET = 12031,  // the job ends; the worker offers to reconnect
};

class LocalFiles {
public:
    virtual ~LocalFiles() {}
    // 0 on success, else the error number.
    virtual unsigned RemoveFile(const char* path) = 0;
    virtual unsigned RemoveDir(const char* path) = 0;
    // A symbolic link or junction standing for a directory: it is removed
    // itself and never entered.
    virtual bool IsLink(const char* path) = 0;
    virtual unsigned RemoveLink(const char* path) = 0;
    // Appends the directory's rows (no up row); the number added, -1 on failure.
    virtual int ReadDir(const char* path, EntryArray& rows) = 0;
    virtual unsigned Rename(const char* from, const char* to) = 0;
    virtual unsigned MakeDirectory(const char* path) = 0;
    // Whether a directory exists and may be entered.
    virtual bool IsEnterableDirectory(const char* path) = 0;
    // Whether what is deleted in directory can go to a Recycle Bin, and the
    // move there of a file or a whole tree (0, or the error number).
    virtual bool CanRecycle(const char* directory) { return false; }
    virtual unsigned Recycle(const char* path) { return 50; }  // not supported
};

class RemoteFiles {
public:
    virtual ~RemoteFiles() {}
    virtual unsigned RemoveFile(const char* path) = 0;
    // response gets the server's last reply after a failure.
    virtual unsigned RemoveDir(const char* path, SString* response) = 0;
    // -2 when the connection dropped.
    virtual int ReadDir(const char* path, EntryArray& rows) = 0;
    virtual unsigned Rename(const char* from, const char* to) = 0;
    virtual unsigned MakeDirectory(const char* path) = 0;
};

