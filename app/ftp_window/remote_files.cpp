/*
 * Carries out the remote side of file work as WinINet-style calls on one connection handle, which
 * is used here and never closed. The calls that change something return 0 or the thread's last
 * error, while a listing returns a row count or a negative code. Error codes and the server's
 * reply are per-thread state, so each is fetched right after the call that failed.
 */
#include "app/ftp_window/remote_files.h"
#include <string.h>
#include <string>

using namespace zinet;

namespace {

unsigned Result(BOOL ok) { return ok ? 0 : unsigned(LastError()); }

uint64_t Time(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The name whole: the record cuts names past 259 characters, and a cut
// name may be another file's.
Entry FromFind(HINTERNET find, const FIND_DATA& fd) {
    Entry e;
    e.type = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? E_DIR : E_FILE;
    std::string whole;
    e.name = FtpFindFullName(find, &whole) ? whole.c_str() : fd.cFileName;
    e.time = Time(fd.ftLastWriteTime);
    e.size = e.type == E_FILE ? int64_t((uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow) : 0;
    return e;
}

}  // namespace

SString LastFtpResponse() {
    char buffer[512];
    DWORD code = 0, length = sizeof buffer;
    if (!InternetGetLastResponseInfo(&code, buffer, &length)) return SString();
    // A length that fills the buffer is cut to 511, so a length of 512 or more never reads past
    // the array.
    return SString(buffer, int(length < sizeof buffer ? length : sizeof buffer - 1));
}

unsigned ConnectionFiles::RemoveFile(const char* path) { return Result(FtpDeleteFile(connection, path)); }

unsigned ConnectionFiles::RemoveDir(const char* path, SString* response) {
    unsigned e = Result(FtpRemoveDirectory(connection, path));
    if (e) *response = LastFtpResponse();
    return e;
}

int ConnectionFiles::ReadDir(const char* path, EntryArray& rows) {
    FIND_DATA fd;
    HINTERNET find = FtpFindFirstFile(connection, path, &fd, INTERNET_FLAG_RELOAD, 0);
    if (!find) {
        DWORD e = LastError();
        if (e == FTP_ERROR_CONNECTION_RESET) return -2;
        return e == ERROR_NO_MORE_FILES ? 0 : -1;
    }
    int added = 0;
    do {
        // In a do-while, continue jumps to the condition, so the next entry is still fetched.
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0) continue;
        rows.Add(FromFind(find, fd));
        added++;
    } while (InternetFindNextFile(find, &fd));
    // Read before the handle is closed, since closing may replace the last error.
    DWORD e = LastError();
    InternetCloseHandle(find);
    if (e == FTP_ERROR_CONNECTION_RESET) return -2;
    return added;
}

unsigned ConnectionFiles::Rename(const char* from, const char* to) {
    return Result(FtpRenameFile(connection, from, to));
}

unsigned ConnectionFiles::MakeDirectory(const char* path) { return Result(FtpCreateDirectory(connection, path)); }
