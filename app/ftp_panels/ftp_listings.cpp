// Filling the panels: remote listings and lookups through the FTP client,
// local ones through the file layer, and the changes of directory that
// lead to them.
#include <string.h>
#include <string>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_panels/local_listing.h"
#include "app/ftp_panels/local_volumes.h"
#include "lib/base/file_system.h"

using namespace zinet;

namespace {

// The item the find handle gave last, its name whole (the record cuts
// names past 259 characters).
Entry FromFindData(HINTERNET find, const FIND_DATA& fd) {
    Entry e;
    e.type = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? E_DIR : E_FILE;
    std::string whole;
    e.name = SString(FtpFindFullName(find, &whole) ? whole.c_str() : fd.cFileName);
    e.time = (uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
    e.size = int64_t((uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    e.replacedName = (fd.dwReserved1 & FIND_DATA_NAME_REPLACED) != 0;
    return e;
}

// The first item of a remote listing of path (given back in *slashed, as
// it was sent: remote names keep their backslashes); the cache only when
// allowed.
HINTERNET FindFirst(HINTERNET connection, const char* path, bool allowCache, FIND_DATA* fd, SString* slashed) {
    *slashed = SString(path);
    DWORD flags = INTERNET_FLAG_RAW_DATA | (allowCache ? DWORD(0) : DWORD(INTERNET_FLAG_RELOAD));
    return FtpFindFirstFile(connection, *slashed, fd, flags, 0);
}

// Exactly a drive letter, colon and backslash: "C:\" matches, "C:" and "C:\a" don't.
bool IsDriveRoot(const char* dir) {
    return strlen(dir) == 3 && dir[1] == ':' && dir[2] == '\\';
}

}  // namespace

int FtpCore::ReadRemoteDir(const char* path, EntryArray& target, bool allowCache) {
    FIND_DATA fd;
    SString p;
    HINTERNET find = FindFirst(Connection(), path, allowCache, &fd, &p);
    if (!find) {
        DWORD error = LastError();
        Raise(error);
        // Past the client's limit: said in words, not shown as an empty
        // directory (the connection is still there).
        if (error == FTP_ERROR_LISTING_TOO_LARGE) Report(error, kBoxWarning, "Can't list remote directory");
        return error == ERROR_NO_MORE_FILES ? 0 : -1;
    }
    int added = 0;
    remoteTimesUtc = (fd.dwReserved1 & FIND_DATA_TIME_UTC) != 0;
    do {
        if (strcmp(fd.cFileName, ".") == 0 || strcmp(fd.cFileName, "..") == 0) continue;
        target.Add(FromFindData(find, fd));
        added++;
    } while (InternetFindNextFile(find, &fd));
    InternetCloseHandle(find);
    return added;
}

Entry FtpCore::LookupRemote(const char* path, bool allowCache) {
    FIND_DATA fd;
    SString p;
    HINTERNET find = FindFirst(Connection(), path, allowCache, &fd, &p);
    if (!find) {
        Raise();
        return Entry();
    }
    Entry found = FromFindData(find, fd);
    InternetCloseHandle(find);
    const char* last = strrchr(p.Text(), '/');
    last = last ? last + 1 : p.Text();
    if (CompareNoCase(found.name, last) != 0) {
        // The path named a directory whose contents were listed.
        Entry dir;
        dir.type = E_DIRPATH;
        dir.name = SString(last);
        return dir;
    }
    return found;
}

bool FtpCore::ListRemote(bool isRoot, bool keepSelection) {
    EntryArray rows;
    if (!isRoot) rows.Add(Entry());
    frontEnd->SetStatusText("loading directory ...");
    bool ok = ReadRemoteDir("", rows, !keepSelection) >= 0;
    frontEnd->SetStatusText("");
    if (!ok) rows.Clear();  // a failed listing leaves the panel empty
    HandOver(remotePanel, rows, keepSelection);
    return ok;
}

bool FtpCore::ReadLocalPanel(const char* directory, EntryArray& rows) {
    if (!*directory) {
        ReadLocalRoot(rows);
        return true;
    }
    Entry up;
    if (strcmp(directory, DesktopFolder()) == 0) up.type = E_MYCOMPUTER;
    rows.Add(up);
    if (ReadLocalDir(directory, rows) < 0) {
        rows.Clear();
        return false;
    }
    return true;
}

bool FtpCore::ListLocal(const char* directory, bool keepSelection) {
    EntryArray rows;
    bool ok = ReadLocalPanel(directory, rows);
    ShowLocalRows(directory, rows, keepSelection);
    return ok;
}

void FtpCore::ChangeRemoteDir(const char* path, bool keepSelection) {
    if (*path) {
        // As given: a row's name is the server's own, backslashes and all.
        SString p(path);
        frontEnd->SetStatusText("changing directory ...");
        if (!FtpSetCurrentDirectory(Connection(), p)) {
            Raise();
            DWORD error = LastError();
            // Some servers take only absolute paths. Our client reports
            // their refusal as an extended error, so a relative path is
            // resolved and tried again on that too.
            SString resolved = ResolveRemotePath(RemoteDirectory(), p);
            bool retry = error == ERROR_INVALID_PARAMETER ||
                         (error == ERROR_INTERNET_EXTENDED_ERROR && strcmp(resolved, p) != 0);
            if (retry && FtpSetCurrentDirectory(Connection(), resolved)) {
                error = 0;
            } else if (retry) {
                Raise();
                if (error == ERROR_INVALID_PARAMETER) {
                    ReportError(kBoxWarning, "Can't change remote directory");
                    error = 0;
                }
            }
            if (error && remoteJob.code == JOB_CONNECT) {
                Entry e = LookupRemote(p, false);
                if (e.type == E_FILE) {
                    SingleFileDownload(p);
                    return;
                }
                Report(error, kBoxWarning, ("Can't set remote directory: \"" + std::string(path) + "\"").c_str());
            }
        }
    }
    frontEnd->SetStatusText("getting current directory ...");
    char buf[260];
    DWORD length = sizeof buf;
    SString current;
    if (FtpGetCurrentDirectory(Connection(), buf, &length)) {
        current = SString(buf);
    } else {
        Raise();
        ReportError(kBoxWarning, "Can't get remote directory");
    }
    frontEnd->SetStatusText("");
    SetRemoteDirectory(current);
    frontEnd->RunOnWindowThread([&] { frontEnd->ShowRemoteDirectory(current); });
    ListRemote(strcmp(current, "/") == 0, keepSelection);
}

void FtpCore::ChangeLocalDir(const char* path) {
    WaitCursor wait(frontEnd);
    SString current = LocalDirectory();
    SString next;
    if (!*path) {
        next = "";
    } else if (strcmp(path, "..") == 0 && IsDriveRoot(current)) {
        next = "";
    } else if (strcmp(path, "..") == 0 && current.IsEmpty()) {
        next = DesktopFolder();
    } else {
        SString full = (IsAbsoluteHere(path) || current.IsEmpty()) ? SString(path) : JoinLocalPath(current, path);
        next = NormalizeLocalPath(full);
        // The directory must exist and be readable: a link to a directory
        // (a symbolic link, a junction such as a user's "Documents") is
        // entered like the directory itself, one that cannot be listed is
        // refused with the reason. Its rows are read once, here.
        zfile::Info info;
        EntryArray rows;
        bool isDirectory = zfile::GetInfo(zfile::Path(next.Text()), &info);
        if (isDirectory && !(info.attributes & zfile::kAttrDirectory)) {
            isDirectory = false;
            zfile::SetLastError(zfile::kErrPathNotFound);
        }
        if (!isDirectory || !ReadLocalPanel(next, rows)) {
            if (zfile::LastError() == 0) zfile::SetLastError(zfile::kErrPathNotFound);
            Report(zfile::LastError(), kBoxWarning, "Can't change local directory");
            return;
        }
        EnterLocalDirectory(next, &rows);
        return;
    }
    EnterLocalDirectory(next);
}

void FtpCore::EnterLocalDirectory(const char* dir, const EntryArray* rows) {
    SString next(dir);
    SetLocalDirectory(next);
    frontEnd->RunOnWindowThread([&] { frontEnd->ShowLocalDirectory(next); });
    if (rows) ShowLocalRows(next, *rows, false);
    else ListLocal(next, false);
}

void FtpCore::ShowLocalRows(const char* directory, const EntryArray& rows, bool keepSelection) {
    std::string listed(directory);
    frontEnd->RunOnWindowThread([&] {
        // A listing overtaken by a change of directory is not shown: the
        // change shows its own folder.
        if (listed != LocalDirectory().Text()) return;
        localListed = listed;
        localPanel.SetEntries(rows, keepSelection);
        // A new directory starts on its first row, as HandOver does.
        if (!keepSelection && localPanel.Count() > 0) localPanel.SelectItem(0);
    });
}

bool FtpCore::SingleFileDownload(const char* remotePath) {
    frontEnd->SetStatusText("loading file ...");
    Entry file = LookupRemote(remotePath, true);
    const char* name = strrchr(remotePath, '/');
    name = name ? name + 1 : remotePath;
    SString chosen;
    bool ok = false;
    // Tested after the lookup, so a window that began closing meanwhile opens no dialog. The mode
    // changes once a target is chosen; Cancel leaves it alone and returns false.
    if (!closing && frontEnd->AskSaveAs(name, LocalDirectory(), &chosen)) {
        mode = MODE_DOWNLOAD;
        frontEnd->ModeChanged(mode, remotePath, chosen);
        ok = DownloadFile(file, remotePath, chosen);
    }
    frontEnd->SetStatusText("");
    return ok;
}
