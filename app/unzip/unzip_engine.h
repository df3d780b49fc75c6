// The unpacking engine: every entry of a ZIP archive whose name matches the
// pattern is written below the destination directory with its relative
// path, directories made as needed, modification times set from the
// archive. Progress and the outcome of each entry go to two callbacks;
// either may cancel by returning non-zero.
//
// Entries that are not written: an encrypted entry (41), an unknown
// compression method (42), a name that would reach outside the destination
// (absolute, a drive letter, a device name, ".." climbing out: 28), a file
// that cannot be created (28), bad data (39). Each is skipped and the rest
// go on; the result is the first such number. A full disk (50) and a cancel
// (40) stop at once. A symbolic link is written as a plain file holding
// the link's target, never as a link. A file that fails half-way is removed.
#pragma once
#include <stdint.h>

struct UnzipParams {
    const char* archive = nullptr;      // the archive's path (system code page)
    const char* pattern = nullptr;      // null, "*" or "*.*": every entry
    const char* destination = nullptr;  // made when missing

    // The current item (its name in UTF-8) and how far the whole run is,
    // 0 to 100, never going back; the last call says 100.
    int (*progress)(void* user, const char* item, int percent) = nullptr;
    void* progressUser = nullptr;
    // After each entry: its name and its own result (0 when written).
    int (*entryDone)(void* user, const char* item, int result) = nullptr;
    void* entryUser = nullptr;
};

// 0 when every selected entry was written, otherwise a result number:
// 2 unexpected end, 3 invalid structure, 4 out of memory, 9 archive not
// found, 11 no files,
// 28 an output file cannot be created, 29 archive cannot be opened, 39 bad
// data or CRC, 40 cancelled, 41 encrypted entry skipped, 42 unknown method
// skipped, 50 disk full.
int UnzipRun(const UnzipParams& params);
