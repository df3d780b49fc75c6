// The Win32 types and numbers that the FTP client's interface speaks in. The
// Windows build takes the system's own definitions (so that callers hand the
// find record and its times straight to the system); elsewhere they are
// re-created here, field for field.
#pragma once
#include <stdint.h>

#ifdef _WIN32
#include "app/ftp/ftp_types_win32.h"
#else
namespace zinet {
typedef int BOOL;
typedef uint32_t DWORD;
typedef uintptr_t DWORD_PTR;
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
// The platform's find record.
struct FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[260];
    char cAlternateFileName[14];
};

enum : DWORD {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NO_MORE_FILES = 18,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INSUFFICIENT_BUFFER = 122,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_FLAG_WRITE_THROUGH = 0x80000000u,
};
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
}  // namespace zinet
#endif

namespace zinet {
// Our own mark in the find record's dwReserved1: ftLastWriteTime is UTC (the
// server gave machine facts, MLSD or MLST). Without it the time is the
// server's own clock as its LIST showed it, in a time zone nobody was told.
enum : DWORD { FIND_DATA_TIME_UTC = 1 };
// Also in dwReserved1: the name as listed was not valid in the connection's
// character set; what it could not read shows as U+FFFD.
enum : DWORD { FIND_DATA_NAME_REPLACED = 2 };
}  // namespace zinet
