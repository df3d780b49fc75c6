// Dunzip32.dll, the unpacking component, as its callers see it.
//
// The program loads "Dunzip32.dll" by name, looks up "dunzip" and calls it
// with the address of a 142-byte command record:
//
//     typedef int32_t (__stdcall *DunzipEntry)(unsigned char* record);
//
// "dunzip" uses the standard Win32 convention (__stdcall): arguments pushed
// right to left, the callee removes its one 4-byte argument, the 32-bit
// result comes back in EAX; EBX, ESI, EDI and EBP are preserved. It is
// exported undecorated (no leading "_", no "@4"). It runs on the caller's
// thread and returns when the archive is done; the callbacks are called on
// that same thread. It keeps nothing between calls, so the DLL may be
// loaded and freed around every archive.
//
// The record: all values 32-bit little-endian, pointers 32-bit addresses,
// strings NUL-terminated bytes in the system's code page; every byte not
// listed is zero.
//
//     offset  value
//       0     142, the size of the record (anything else: result 47)
//       4     8, the command: extract (anything else: result 47)
//       8     the archive's path (null: result 47)
//      16     the pattern of the names to extract; "*.*" (or null) is all
//      20     -1 (read and ignored)
//      24     the destination directory, made when missing (null: 47)
//      36     1 (read and ignored)
//      52     1 (read and ignored)
//      60     MinorStatus callback, or 0     64  its user value
//      68     MajorStatus callback, or 0     72  its user value
//
// Both callbacks are
//
//     typedef int32_t (__stdcall *DunzipStatus)(const char* text, int32_t value, void* user);
//
// __stdcall as well: the callee removes the three arguments. A non-zero
// return cancels the run (result 40).
//   MajorStatus  text = the current item's name (system code page), value =
//                the run's progress in percent, 0 to 100, never going back;
//                called at least once for every entry, whenever the percent
//                changes within a large one, and a last time with 100.
//   MinorStatus  after each entry: text = its name, value = its own result
//                (0 when written, otherwise one of the numbers below).
//
// Results: 0 success; 2 unexpected end of the archive; 3 invalid structure;
// 4 out of memory; 9 archive not found; 11 no files (empty archive, or
// nothing matches the pattern); 28 an output file cannot be created, or an
// entry was skipped because its name would reach outside the destination
// (absolute, drive letter, device name, ".." climbing out); 29 the archive
// cannot be opened; 39 bad data or CRC; 40 cancelled by a callback; 41 an
// encrypted entry was skipped; 42 an entry with an unknown compression
// method was skipped; 47 a bad command record; 50 disk full. After a
// skipped entry the others are still unpacked and the first number is
// returned; 40 and 50 stop at once.
#pragma once
#include <stdint.h>

enum DunzipRecordField {
    DUNZIP_RECORD_SIZE = 142,
    DUNZIP_AT_SIZE = 0,
    DUNZIP_AT_COMMAND = 4,
    DUNZIP_AT_ARCHIVE = 8,
    DUNZIP_AT_PATTERN = 16,
    DUNZIP_AT_DESTINATION = 24,
    DUNZIP_AT_MINOR_STATUS = 60,
    DUNZIP_AT_MINOR_USER = 64,
    DUNZIP_AT_MAJOR_STATUS = 68,
    DUNZIP_AT_MAJOR_USER = 72,
};

enum { DUNZIP_COMMAND_EXTRACT = 8 };

#ifdef _WIN32
typedef int32_t(__stdcall* DunzipStatus)(const char* text, int32_t value, void* user);
typedef int32_t(__stdcall* DunzipEntry)(unsigned char* record);
#endif
