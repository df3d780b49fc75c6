// The system's definitions of the types the FTP client's interface uses:
// only the headers that declare them, not the whole of <windows.h>.
#pragma once
#include <windef.h>
#include <winerror.h>
#include <minwinbase.h>

#ifndef FILE_FLAG_WRITE_THROUGH
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#endif

namespace zinet {
using ::BOOL;
using ::DWORD;
using ::DWORD_PTR;
using ::FILETIME;
typedef ::WIN32_FIND_DATAA FIND_DATA;
}  // namespace zinet
