#include "app/ftp_window/remote_files.h"
#include <string.h>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"

using namespace zinet;

namespace {

unsigned Result(BOOL ok) { return ok ? 0 : unsigned(LastError()); }

uint64_t Time(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

Entry FromFind(const FIND_DATA& fd) {
    Entry e;
    e.type = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? E_DIR : E_FILE;
    e.name = fd.cFileName;
    e.time = Time(fd.ftLastWriteTime);
    e.size = e.type == E_FILE ? int64_t((uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow) : 0;
    return e;
}

const char* LastPiece(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

SString LastFtpResponse() {
    char buffer[512];
    DWORD code = 0, length = sizeof buffer;
    if (!InternetGetLastResponseInfo(&code, buffer, &length)) return SString();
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
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0) continue;
        rows.Add(FromFind(fd));
        added++;
    } while (InternetFindNextFile(find, &fd));
    DWORD e = LastError();
    InternetCloseHandle(find);
    if (e == FTP_ERROR_CONNECTION_RESET) return -2;
    return added;
}

unsigned ConnectionFiles::Rename(const char* from, const char* to) {
    return Result(FtpRenameFile(connection, from, to));
}

unsigned ConnectionFiles::MakeDirectory(const char* path) { return Result(FtpCreateDirectory(connection, path)); }

Entry LookupRemoteEntry(HINTERNET connection, const char* path, unsigned* error) {
    *error = 0;
    Entry result;
    FIND_DATA fd;
    HINTERNET find = FtpFindFirstFile(connection, path, &fd, INTERNET_FLAG_RELOAD, 0);
    if (!find) {
        *error = unsigned(LastError());
        return result;
    }
    InternetCloseHandle(find);
    SString slashed(path);
    ToForwardSlashes(slashed);
    const char* last = LastPiece(slashed);
    if (CompareNoCase(fd.cFileName, last) != 0) {
        result.type = E_DIRPATH;
        result.name = last;
        return result;
    }
    return FromFind(fd);
}

RemoteChdirOutcome ChangeRemoteDirectory(HINTERNET connection, const char* current, const char* given,
                                         bool connectJob) {
    RemoteChdirOutcome o;
    auto warn = [&o](const char* message, unsigned error) {
        if (o.warningCount < 2) o.warnings[o.warningCount++] = {SString(message), error};
    };
    if (*given) {
        SString path(given);
        ToForwardSlashes(path);
        unsigned e = Result(FtpSetCurrentDirectory(connection, path));
        if (e == FTP_ERROR_CONNECTION_RESET) {
            o.kind = RemoteChdirOutcome::RESET;
            return o;
        }
        // Some servers take only absolute paths. Our client reports their
        // refusal as an extended error, so a relative path is resolved and
        // tried again on that too.
        SString resolved = ResolveRemotePath(current, path);
        bool retry = e == FTP_ERROR_INVALID_PARAMETER || (e == FTP_ERROR_EXTENDED && strcmp(resolved, path) != 0);
        if (e && retry) {
            unsigned again = Result(FtpSetCurrentDirectory(connection, resolved));
            if (again == FTP_ERROR_CONNECTION_RESET) {
                o.kind = RemoteChdirOutcome::RESET;
                return o;
            }
            if (!again) e = 0;
            else if (e == FTP_ERROR_INVALID_PARAMETER) {
                warn(kMsgCantChangeRemoteDir, again);
                e = 0;  // reported
            }
        }
        if (e) {
            if (connectJob) {
                unsigned le = 0;
                Entry found = LookupRemoteEntry(connection, path, &le);
                if (le == FTP_ERROR_CONNECTION_RESET) {
                    o.kind = RemoteChdirOutcome::RESET;
                    return o;
                }
                if (found.type == E_FILE) {
                    o.kind = RemoteChdirOutcome::DOWNLOAD_FILE;
                    o.file = found;
                    return o;
                }
                SString m;
                m.Format(kMsgCantSetRemoteDir, given);
                warn(m, e);
            }
            // Elsewhere a refused change keeps the current directory quietly.
        }
    }
    char buffer[260];
    DWORD length = sizeof buffer;
    unsigned e = Result(FtpGetCurrentDirectory(connection, buffer, &length));
    if (e == FTP_ERROR_CONNECTION_RESET) {
        o.kind = RemoteChdirOutcome::RESET;
        return o;
    }
    if (e) warn(kMsgCantGetRemoteDir, e);
    else o.directory = buffer;
    return o;
}
