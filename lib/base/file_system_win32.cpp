/*
 * Carries out the zfile file calls with Win32. A Handle is a HANDLE cast to the portable type, and
 * H casts it back. Most paths pass through Wide, which yields UTF-16 and the long form where
 * needed. The last error is the thread's own Win32 one, so code that makes further system calls
 * after a failure saves the number first and puts it back, and Fail then tidies it. Recycle goes
 * through the shell instead and so takes its paths from ShellPath.
 */
#include "lib/base/file_system.h"
#include <windows.h>
#include <shellapi.h>

namespace zfile {

namespace {

HANDLE H(Handle h) { return reinterpret_cast<HANDLE>(h); }

// The calling thread's last error, with the few numbers that mean the same
// thing folded into one.
bool Fail() {
    DWORD e = ::GetLastError();
    if (e == ERROR_ALREADY_EXISTS) e = ERROR_FILE_EXISTS;
    // A failure that left no code would look like success to a caller who checks LastError, so it
    // gets a number of its own.
    if (e == 0) e = ERROR_WRITE_FAULT;
    ::SetLastError(e);
    return false;
}

// Success leaves the last error alone, as the system's calls do, so that a
// trace line written between a failure and its report does not hide it.
bool Done() { return true; }

// Converts from UTF-8 or the system's ANSI code page. A length of -1 makes the count include the
// closing zero: "abc" gives n = 4, and the last resize cuts the string back to 3. Failed
// conversions give an empty string.
std::wstring Widen(const char* text, bool utf8) {
    UINT cp = utf8 ? CP_UTF8 : CP_ACP;
    int n = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(cp, 0, text, -1, &wide[0], n);
    wide.resize(size_t(n - 1));
    return wide;
}

// The way back from Widen, with the same handling of the closing zero.
std::string Narrow(const wchar_t* text, bool utf8) {
    UINT cp = utf8 ? CP_UTF8 : CP_ACP;
    int n = WideCharToMultiByte(cp, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(cp, 0, text, -1, &s[0], n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

// The wide form of a path. Past MAX_PATH only the "\\?\" form reaches a
// file; that form skips the system's clean-up of the name, so the path is
// made full and its "/" turned into "\" first.
std::wstring Wide(const Path& path) {
    std::wstring w = Widen(path.text, path.utf8);
    // The limit is 12 below MAX_PATH, that is 248, because CreateDirectoryW refuses longer names
    // already. A path of 247 characters is used as it is. One that already has the prefix must not
    // get a second.
    if (w.size() < MAX_PATH - 12 || w.compare(0, 4, L"\\\\?\\") == 0) return w;
    // With no buffer the call returns the size needed including the closing zero; the second call
    // returns the length without it, which is what full is cut to.
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, &full[0], nullptr);
    full.resize(n);
    // A network path changes its start: \\server\share\x becomes \\?\UNC\server\share\x, so its
    // own two backslashes are dropped.
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Both sides count 100 ns ticks from the same start, so joining the two 32-bit halves is enough.
FileTime FromFt(const FILETIME& ft) { return (FileTime(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME ToFt(FileTime t) {
    FILETIME ft;
    ft.dwLowDateTime = DWORD(t);
    ft.dwHighDateTime = DWORD(t >> 32);
    return ft;
}

// SetFileTime leaves a time alone when its pointer is null, which gives 0 the meaning "do not
// change". The result points into store, which must live until the call is done.
const FILETIME* OrNull(FileTime t, FILETIME* store) {
    if (!t) return nullptr;
    *store = ToFt(t);
    return store;
}

void FillInfo(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& c, const FILETIME& a,
              const FILETIME& m, Info* out) {
    // Attribute bits outside this set are dropped, so callers see the same few kAttr values
    // whatever the file system reports.
    out->attributes = attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive |
                                    kAttrNormal | kAttrTemporary | kAttrLink);
    if (!out->attributes) out->attributes = kAttrNormal;
    // The high half is widened before the shift: high 1 and low 5 make 4294967301.
    out->size = attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : (uint64_t(sizeHigh) << 32) | sizeLow;
    out->times.created = FromFt(c);
    out->times.accessed = FromFt(a);
    out->times.modified = FromFt(m);
}

}  // namespace

uint32_t LastError() { return ::GetLastError(); }
void SetLastError(uint32_t code) { ::SetLastError(code); }

FileTime FromLocalDosTime(unsigned dosDate, unsigned dosTime) {
    FILETIME local, utc;
    // Fields that form no valid date, such as a month of 0, give the Unix epoch instead of an
    // error.
    if (!DosDateTimeToFileTime(WORD(dosDate), WORD(dosTime), &local) || !LocalFileTimeToFileTime(&local, &utc))
        return kUnixEpoch;
    return FromFt(utc);
}

// Goes by way of UTF-16, since Windows has no direct conversion between two byte encodings. A null
// pointer gives an empty string.
std::string SystemToUtf8(const char* text) { return Narrow(Widen(text ? text : "", false).c_str(), true); }

unsigned long ProcessId() { return GetCurrentProcessId(); }

Handle Open(const Path& path, Access access, unsigned flags) {
    // Read and write is the default that kRead narrows; the cases set the disposition, and an
    // unknown access returns before it is used.
    DWORD rights = GENERIC_READ | GENERIC_WRITE, disposition;
    switch (access) {
    case kRead: rights = GENERIC_READ; disposition = OPEN_EXISTING; break;
    case kReadWrite: disposition = OPEN_EXISTING; break;
    case kCreateAlways: disposition = CREATE_ALWAYS; break;
    case kCreateNew: disposition = CREATE_NEW; break;
    case kOpenAlways: disposition = OPEN_ALWAYS; break;
    default: ::SetLastError(ERROR_INVALID_PARAMETER); return kNoHandle;
    }
    DWORD attributes = 0;
    if (flags & kHidden) attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (flags & kTemporary) attributes |= FILE_ATTRIBUTE_TEMPORARY;
    // FILE_ATTRIBUTE_NORMAL is valid only without other attributes, so it is added before the
    // FILE_FLAG bits, which may go with it.
    if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;
    if (flags & kWriteThrough) attributes |= FILE_FLAG_WRITE_THROUGH;
    if (flags & kSequential) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    // kShareNone wins over kShareRead; with neither, others may both read and write. Delete
    // sharing is not granted, so the file cannot be deleted or renamed while this handle is open.
    DWORD share = flags & kShareNone ? 0 : flags & kShareRead ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE h = CreateFileW(Wide(path).c_str(), rights, share, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        Fail();
        return kNoHandle;
    }
    // Names such as NUL or CON open devices, and this turns them away along with pipes. The handle
    // is closed before the error is set, so that CloseHandle cannot disturb the code.
    if ((flags & kPlainFile) && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        ::SetLastError(ERROR_ACCESS_DENIED);
        return kNoHandle;
    }
    // Appending here means starting at the end; this program is the file's
    // only writer.
    if (flags & kAppend) SetFilePointer(h, 0, nullptr, FILE_END);
    Done();
    return reinterpret_cast<Handle>(h);
}

// ReadFile takes a 32-bit count, so one call asks for at most 0x10000000 bytes (256 MiB). A larger
// request comes back short, and the caller has to go on reading; 0 means the end of the file.
int64_t Read(Handle h, void* buffer, size_t count) {
    DWORD chunk = count > 0x10000000 ? 0x10000000 : DWORD(count), n = 0;
    if (!ReadFile(H(h), buffer, chunk, &n, nullptr)) {
        Fail();
        return -1;
    }
    return int64_t(n);
}

// Fills the whole buffer or fails. The offset travels in OVERLAPPED as two 32-bit halves, and on a
// synchronous handle ReadFile still moves the file position, so Seek before the next plain Read.
bool ReadAt(Handle h, uint64_t offset, void* buffer, size_t count) {
    char* p = static_cast<char*>(buffer);
    while (count > 0) {
        OVERLAPPED at = {};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD chunk = count > 0x10000000 ? 0x10000000 : DWORD(count), n = 0;
        // With an OVERLAPPED offset, a read at the end of the file fails with ERROR_HANDLE_EOF
        // instead of returning 0 bytes. Both ways of running out of data are reported as
        // ERROR_READ_FAULT.
        if (!ReadFile(H(h), p, chunk, &n, &at)) return ::GetLastError() == ERROR_HANDLE_EOF
                                                           ? (::SetLastError(ERROR_READ_FAULT), false)
                                                           : Fail();
        if (n == 0) {
            ::SetLastError(ERROR_READ_FAULT);
            return false;
        }
        p += n;
        count -= n;
        offset += n;
    }
    return Done();
}

// Writes in pieces of at most 256 MiB until everything is out. After a failure the earlier pieces
// stay in the file.
bool Write(Handle h, const void* buffer, size_t count) {
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        DWORD chunk = count > 0x10000000 ? 0x10000000 : DWORD(count), n = 0;
        if (!WriteFile(H(h), p, chunk, &n, nullptr)) {
            // Two system codes stand for a full disk; they are folded into ERROR_DISK_FULL so that
            // callers need to test for one.
            DWORD e = ::GetLastError();
            ::SetLastError(e == ERROR_HANDLE_DISK_FULL ? ERROR_DISK_FULL : e ? e : ERROR_WRITE_FAULT);
            return false;
        }
        if (n == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        p += n;
        count -= n;
    }
    return Done();
}

// Origins 0, 1 and 2 count from the start, the current position and the end; the check up front
// lets the last choice below stand for 2 alone.
int64_t Seek(Handle h, int64_t offset, int origin) {
    if (origin < 0 || origin > 2) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    LARGE_INTEGER dist, pos;
    dist.QuadPart = offset;
    DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(H(h), dist, &pos, method)) {
        Fail();
        return -1;
    }
    Done();
    return pos.QuadPart;
}

int64_t Size(Handle h) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(H(h), &size)) {
        Fail();
        return -1;
    }
    Done();
    return size.QuadPart;
}

// The file is cut or extended at the current position, so Seek comes first.
bool SetEnd(Handle h) { return SetEndOfFile(H(h)) ? Done() : Fail(); }
bool Flush(Handle h) { return FlushFileBuffers(H(h)) ? Done() : Fail(); }

// The cache manager's lazy writer already writes dirty pages behind the
// writer; there is nothing to start.
bool StartWriteBack(Handle, uint64_t, uint64_t) { return Done(); }
bool Close(Handle h) { return CloseHandle(H(h)) ? Done() : Fail(); }

// Takes an exclusive lock whatever access the handle has and does not wait for another holder to
// let go.
bool Lock(Handle h, uint64_t offset, uint64_t count) {
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    if (LockFileEx(H(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, DWORD(count), DWORD(count >> 32),
                   &at))
        return Done();
    // A range held by someone else can also be reported as a pending operation. As nothing waits
    // here, that is a lock violation like the usual one.
    if (::GetLastError() == ERROR_IO_PENDING) ::SetLastError(ERROR_LOCK_VIOLATION);
    return Fail();
}

// The system releases a range only as it was locked, so offset and count must match those given to
// Lock.
bool Unlock(Handle h, uint64_t offset, uint64_t count) {
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return UnlockFileEx(H(h), 0, DWORD(count), DWORD(count >> 32), &at) ? Done() : Fail();
}

bool GetTimes(Handle h, Times* out) {
    FILETIME c, a, m;
    if (!GetFileTime(H(h), &c, &a, &m)) return Fail();
    out->created = FromFt(c);
    out->accessed = FromFt(a);
    out->modified = FromFt(m);
    return Done();
}

bool SetTimes(Handle h, const Times& t) {
    FILETIME c, a, m;
    return SetFileTime(H(h), OrNull(t.created, &c), OrNull(t.accessed, &a), OrNull(t.modified, &m)) ? Done()
                                                                                                     : Fail();
}

bool SetPathTimes(const Path& path, const Times& t) {
    // Backup semantics open directories; the reparse flag keeps a link's
    // own times instead of its target's.
    HANDLE h = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    bool ok = SetTimes(reinterpret_cast<Handle>(h), t);
    // CloseHandle may change the last error, so the code from SetTimes is carried across it.
    DWORD e = ::GetLastError();
    CloseHandle(h);
    ::SetLastError(e);
    return ok;
}

// For a link this returns the link's own data, as the call does not follow it.
bool GetInfo(const Path& path, Info* out) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &d)) return Fail();
    FillInfo(d.dwFileAttributes, d.nFileSizeHigh, d.nFileSizeLow, d.ftCreationTime, d.ftLastAccessTime,
             d.ftLastWriteTime, out);
    return Done();
}

bool SetAttributes(const Path& path, uint32_t attributes) {
    // Directory and link bits describe what an entry is and cannot be set. If nothing else
    // remains, FILE_ATTRIBUTE_NORMAL clears the settable attributes.
    DWORD a = attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | kAttrTemporary);
    return SetFileAttributesW(Wide(path).c_str(), a ? a : FILE_ATTRIBUTE_NORMAL) ? Done() : Fail();
}

bool Exists(const Path& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES ? Done() : Fail();
}

bool IsDirectory(const Path& path) {
    DWORD a = GetFileAttributesW(Wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return Fail();
    Done();
    // A junction or directory link carries both bits and answers false, so code that walks down a
    // tree by this test does not leave it through a link. A plain file also gives false, without a
    // new error code.
    return (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool ListDirectory(const Path& directory, std::vector<Entry>* out) {
    out->clear();
    std::wstring pattern = Wide(directory);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(pattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) {
        // An empty volume root has not even "." to list.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? Done() : Fail();
    }
    do {
        if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
        Entry e;
        // Names come back in the encoding of the directory's path, so the two can be joined into a
        // new Path.
        e.name = Narrow(fd.cFileName, directory.utf8);
        FillInfo(fd.dwFileAttributes, fd.nFileSizeHigh, fd.nFileSizeLow, fd.ftCreationTime, fd.ftLastAccessTime,
                 fd.ftLastWriteTime, &e.info);
        out->push_back(std::move(e));
    } while (FindNextFileW(find, &fd));
    // Read before FindClose can change it. The loop ends on errors too, and ERROR_NO_MORE_FILES
    // alone means that the list is complete; otherwise out keeps the entries found so far.
    DWORD e = ::GetLastError();
    FindClose(find);
    if (e != ERROR_NO_MORE_FILES) {
        ::SetLastError(e);
        return Fail();
    }
    return Done();
}

bool Remove(const Path& path) { return DeleteFileW(Wide(path).c_str()) ? Done() : Fail(); }

bool Rename(const Path& from, const Path& to, bool replace) {
    // Copying allows a file to move to another volume, where the system copies it and then deletes
    // the source. Such a move is not one atomic step.
    DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags) ? Done() : Fail();
}

bool MakeDirectory(const Path& path, bool existingOk) {
    std::wstring w = Wide(path);
    if (CreateDirectoryW(w.c_str(), nullptr)) return Done();
    // The attribute query below may overwrite this code, and the caller should hear why the
    // creation failed. An existing directory is accepted, a link to one is not.
    DWORD e = ::GetLastError();
    DWORD a = GetFileAttributesW(w.c_str());
    if (e == ERROR_ALREADY_EXISTS && existingOk && a != INVALID_FILE_ATTRIBUTES &&
        (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT))
        return Done();
    ::SetLastError(e);
    return Fail();
}

bool RemoveEmptyDirectory(const Path& path) { return RemoveDirectoryW(Wide(path).c_str()) ? Done() : Fail(); }

namespace {

// The full path without the "\\?\" form, which the shell does not take.
std::wstring ShellPath(const Path& path) {
    std::wstring w = Widen(path.text, path.utf8);
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, &full[0], nullptr);
    full.resize(n);
    return full;
}

}  // namespace

bool HasRecycleBin(const Path& path) {
    std::wstring full = ShellPath(path);
    wchar_t root[MAX_PATH + 1];
    // The volume's root is needed because both the drive type and the bin are asked for by root,
    // which may also be a mount point folder.
    if (full.size() >= MAX_PATH || !GetVolumePathNameW(full.c_str(), root, MAX_PATH)) return false;
    // Removable and network drives keep no Recycle Bin: the shell would
    // delete for good there.
    if (GetDriveTypeW(root) != DRIVE_FIXED) return false;
    SHQUERYRBINFO info = {};
    info.cbSize = sizeof info;
    // The contents of info are not used: that the query succeeds is the answer.
    return SHQueryRecycleBinW(root, &info) == S_OK;
}

bool Recycle(const Path& path) {
    // Asked first because the shell would otherwise delete for good where there is no bin.
    if (!HasRecycleBin(path)) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    std::wstring from = ShellPath(path);
    if (from.size() >= MAX_PATH) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // pFrom is a list of names with a zero after each and one more at its end. This adds the
    // first, and c_str supplies the second.
    from.push_back(L'\0');  // the list ends with two
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FOF_ALLOWUNDO is what sends the file to the bin; the other flags keep the shell from showing
    // dialogs or progress.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    int r = SHFileOperationW(&op);
    // The shell can return 0 although the operation was aborted, so both are checked. Its nonzero
    // results are numbers of its own, not system error codes, and are mapped below instead of
    // passed on.
    if (r == 0 && !op.fAnyOperationsAborted) return Done();
    ::SetLastError(r == 0 ? ERROR_CANCELLED : (r == 0x7C /* DE_INVALIDFILES */ ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED));
    return false;
}

// The first figure is what the calling user may still use, which a quota can make smaller than the
// free space of the disk. Either result pointer may be null.
bool FreeSpace(const Path& path, uint64_t* available, uint64_t* total) {
    ULARGE_INTEGER avail, all;
    if (!GetDiskFreeSpaceExW(Wide(path).c_str(), &avail, &all, nullptr)) return Fail();
    if (available) *available = avail.QuadPart;
    if (total) *total = all.QuadPart;
    return Done();
}

std::vector<std::string> Drives() {
    std::vector<std::string> out;
    DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; i++) {
        if (!(mask & (1u << i))) continue;
        char root[4] = {char('A' + i), ':', '\\', 0};
        out.push_back(root);
    }
    return out;
}

Handle CreateTemporary(const std::string& directory, const std::string& prefix, std::string* path,
                       bool deleteOnClose) {
    // Cleared at the start, so each failure below leaves the caller with an empty path.
    path->clear();
    std::wstring dir;
    if (directory.empty()) {
        wchar_t buf[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, buf);
        // On a buffer that is too small the call returns the size it needs, so a result above
        // MAX_PATH means buf holds no usable path.
        if (n == 0 || n > MAX_PATH) {
            Fail();
            return kNoHandle;
        }
        dir = buf;
    } else {
        dir = Widen(directory.c_str(), true);
    }
    if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    std::wstring pre = Widen(prefix.c_str(), true);
    // CREATE_NEW makes the name ours; a taken name just moves on.
    static LONG counter = 0;
    for (int attempt = 0; attempt < 1000; attempt++) {
        wchar_t tail[40];
        // The process number keeps programs apart, the counter keeps calls and threads apart.
        // Process 0x1a2c with counter 1 and tick count 0x5000 gives 1a2c-5001.tmp. Two numbers of
        // up to 8 digits, the dash, ".tmp" and the closing zero take 22 characters at most.
        wsprintfW(tail, L"%lx-%lx.tmp", GetCurrentProcessId(), InterlockedIncrement(&counter) ^ GetTickCount());
        std::wstring name = dir + pre + tail;
        // Delete-on-close: the system removes the file with its last handle,
        // also when the process is killed.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | (deleteOnClose ? FILE_SHARE_DELETE : 0), nullptr,
                               CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                   (deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0),
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            *path = Narrow(name.c_str(), true);
            Done();
            return reinterpret_cast<Handle>(h);
        }
        // Another name helps only against a name that is taken; a missing directory or denied
        // access would fail the same way again. Fail then reports the last attempt's error.
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    Fail();
    return kNoHandle;
}

}  // namespace zfile
