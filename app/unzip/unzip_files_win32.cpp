/*
 * Implements the archive reader and the destination tree on Win32 handles, with the same result
 * numbers as elsewhere in the unpacker: 9 or 29 for opening the archive, 28 or 50 for writing. The
 * constructor turns the root into a full wide path, and Full joins each relative UTF-8 path to it,
 * changing separators and adding the long-name prefix when needed. CreateOutput hands its handle
 * and path to an OutputFile, which is usable until Close or Discard resets the handle to -1.
 * Junctions are accepted as directories on the way to the root but not below it.
 */
#include "app/unzip/unzip_files.h"
#include <windows.h>

namespace {

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring Widen(const std::string& text, UINT codePage) {
    // MultiByteToWideChar fails for a length of zero, so empty text is answered before it is
    // called.
    if (text.empty()) return std::wstring();
    // The first call only measures; the second fills a string of exactly that length. As the
    // length is passed in, no terminator is counted.
    int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), &wide[0], n);
    return wide;
}

// 100-nanosecond steps since 1601 for a moment since 1970.
FILETIME ToFileTime(const UnzipTime& t) {
    // 11644473600 is the number of seconds from 1601 to 1970, so a time of 0 becomes
    // 116444736000000000 ticks. Nanoseconds lose whatever is below 100.
    ULONGLONG ticks = ULONGLONG(t.seconds + 11644473600LL) * 10000000ULL + ULONGLONG(t.nanoseconds / 100);
    FILETIME ft;
    ft.dwLowDateTime = DWORD(ticks);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    return ft;
}

int WriteError(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? 50 : 28;
}

// Below the destination a junction is not taken for a directory (it could
// lead anywhere); on the way to the destination it is the user's own.
bool IsDirectoryPath(const std::wstring& path, bool junctionsToo) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) &&
           (junctionsToo || !(a & FILE_ATTRIBUTE_REPARSE_POINT));
}

// Creating first and looking only after a failure means a directory that already exists, or that
// another process makes meanwhile, still counts as success.
int MakeOne(const std::wstring& path, bool junctionsToo) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return 0;
    return IsDirectoryPath(path, junctionsToo) ? 0 : 28;
}

}  // namespace

int64_t DosTimeToUnix(unsigned dosDate, unsigned dosTime) {
    FILETIME local, utc;
    // A date that does not convert, such as one with month 0, gives 0, the start of 1970. The
    // local conversion applies the daylight saving rule in force now, not the one of the stored
    // date.
    if (!DosDateTimeToFileTime(WORD(dosDate), WORD(dosTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc))
        return 0;
    ULONGLONG ticks = (ULONGLONG(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    return int64_t(ticks / 10000000ULL) - 11644473600LL;
}

int ArchiveFile::Open(const char* path) {
    Close();
    // Sharing for writing lets the archive open even while another program holds it open for
    // writing.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 9 : 29;
    }
    LARGE_INTEGER n;
    // Pipes and consoles can be opened by name too, but they have no size and cannot be read at an
    // offset.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &n)) {
        CloseHandle(h);
        return 29;
    }
    handle = reinterpret_cast<intptr_t>(h);
    size = uint64_t(n.QuadPart);
    return 0;
}

void ArchiveFile::Close() {
    if (handle != -1) CloseHandle(H(handle));
    handle = -1;
    size = 0;
}

bool ArchiveFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
    char* p = static_cast<char*>(buffer);
    while (count > 0) {
        // On a handle opened without FILE_FLAG_OVERLAPPED this structure only carries the start
        // position, split into two halves; the read still waits until it is done.
        OVERLAPPED at = {};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        // ReadFile counts in 32 bits, so large requests go in pieces of 256 MiB: 600 MiB is read
        // as 256, 256 and 88.
        DWORD chunk = count > 0x10000000 ? 0x10000000 : DWORD(count), n = 0;
        if (!ReadFile(H(handle), p, chunk, &n, &at) || n == 0) return false;
        p += n;
        count -= n;
        offset += n;
    }
    return true;
}

int OutputFile::Write(const void* data, size_t count) {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        DWORD chunk = count > 0x10000000 ? 0x10000000 : DWORD(count), n = 0;
        if (!WriteFile(H(handle), p, chunk, &n, nullptr)) return WriteError(GetLastError());
        // A successful write of no bytes would otherwise repeat this loop without end.
        if (n == 0) return 50;
        p += n;
        count -= n;
    }
    return 0;
}

int OutputFile::Close(const UnzipTime* modified) {
    if (handle == -1) return 28;
    if (modified) {
        FILETIME ft = ToFileTime(*modified);
        // The null pointers leave the creation and access times alone. The time is set after the
        // last write, since a later write could change it again.
        SetFileTime(H(handle), nullptr, nullptr, &ft);
    }
    int result = CloseHandle(H(handle)) ? 0 : WriteError(GetLastError());
    handle = -1;
    return result;
}

void OutputFile::Discard() {
    if (handle == -1) return;
    // The file was opened without sharing, so it has to be closed before DeleteFileW can remove
    // it.
    CloseHandle(H(handle));
    handle = -1;
    DeleteFileW(path.c_str());
}

Destination::Destination(const char* r) {
    std::wstring given = Widen(r ? r : "", CP_ACP);
    if (given.empty()) given = L".";
    // A full path, so that long names can take the "\\?\" form.
    DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    // The measuring call counts the terminator and the filling call does not: "C:\out" gives 7,
    // then 6. The resize drops the extra character.
    if (n > 0) {
        std::wstring full(n, L'\0');
        n = GetFullPathNameW(given.c_str(), n, &full[0], nullptr);
        full.resize(n);
        given = full;
    }
    while (given.size() > 3 && (given.back() == L'\\' || given.back() == L'/')) given.pop_back();
    // Trimming stopped at three characters, so a drive root such as "C:\" keeps its separator;
    // without it the path would mean the drive's current directory.
    root = given;
}

std::wstring Destination::Full(const std::string& relative) const {
    std::wstring path = root;
    if (!relative.empty()) {
        // Only a root such as "C:\" still ends in a separator here.
        if (path.back() != L'\\') path += L'\\';
        std::wstring rel = Widen(relative, CP_UTF8);
        // The "\\?\" form does not accept "/" as a separator, so each one has to be changed before
        // the prefix goes on.
        for (wchar_t& c : rel)
            if (c == L'/') c = L'\\';
        path += rel;
    }
    // Past MAX_PATH only the "\\?\" form reaches the file. The parts are
    // already checked, so skipping the system's name clean-up is safe.
    if (path.size() >= MAX_PATH - 12 && path.compare(0, 4, L"\\\\?\\") != 0) {
        // A share needs its own form: "\\srv\share\x" becomes "\\?\UNC\srv\share\x". The switch
        // comes at 248 characters, the limit CreateDirectoryW has for plain paths, rather than at
        // 260.
        if (path.compare(0, 2, L"\\\\") == 0)
            path = L"\\\\?\\UNC\\" + path.substr(2);
        else
            path = L"\\\\?\\" + path;
    }
    return path;
}

int Destination::MakeRoot() {
    if (IsDirectoryPath(root, true)) return 0;
    // Walk the parts after the drive or share and create the missing ones.
    size_t start = 0;
    // For "C:\a\b" the walk starts behind "C:\", so the first directory tried is "C:\a".
    if (root.size() >= 2 && root[1] == L':') start = 3;
    if (root.compare(0, 2, L"\\\\") == 0) {
        size_t share = root.find(L'\\', 2);
        // The walk starts at the end of the share name, because a server alone is not a directory:
        // for "\\srv\share\a" the first part tried is "\\srv\share".
        start = share == std::wstring::npos ? root.size() : root.find(L'\\', share + 1);
        if (start == std::wstring::npos) start = root.size();
    }
    for (size_t i = start; i <= root.size(); i++) {
        if (i == root.size() || root[i] == L'\\') {
            if (i == 0) continue;
            if (MakeOne(root.substr(0, i), true) != 0) return 28;
        }
    }
    return 0;
}

int Destination::MakeDirectory(const std::string& relative) {
    for (size_t i = 0; i <= relative.size(); i++) {
        if (i == relative.size() || relative[i] == '/') {
            if (i == 0) continue;
            // Parents come before children: "a/b" makes "a", then "a/b", and a junction at either
            // place gives 28.
            int r = MakeOne(Full(relative.substr(0, i)), false);
            if (r != 0) return r;
        }
    }
    return 0;
}

int Destination::CreateOutput(const std::string& relative, OutputFile* out) {
    std::wstring path = Full(relative);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return WriteError(GetLastError());
    out->handle = reinterpret_cast<intptr_t>(h);
    out->path = path;
    return 0;
}

void Destination::SetDirectoryTime(const std::string& relative, const UnzipTime& modified) {
    // A directory can be opened as a handle only with FILE_FLAG_BACKUP_SEMANTICS, and the right to
    // write attributes is enough to set its time.
    HANDLE h = CreateFileW(Full(relative).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    FILETIME ft = ToFileTime(modified);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}
