// Copying between the panels: the size pass, downloads and uploads of files
// and whole trees with the overwrite question, temporary copies, the
// single-file download and background copies. Everything here runs on the
// remote worker; ConnReset unwinds to it.
#include <stdio.h>
#include <atomic>
#include <string.h>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_panels/local_listing.h"
#include "lib/base/file_system.h"

using namespace zinet;

namespace {

bool IsSafeName(const Entry& e) { return IsSafeLocalName(e.name); }

// One level deeper for as long as it lives.
struct Deeper {
    explicit Deeper(int& d) : depth(d) { depth++; }
    ~Deeper() { depth--; }
    int& depth;
};

// One directory's rows in the size pass: files are counted, and walk(name)
// goes into each folder; the summary follows every row.
template <class Walk>
void Tally(const EntryArray& rows, int& files, int64_t& bytes, FtpFrontEnd* frontEnd, Walk walk) {
    for (const Entry& e : rows) {
        if (e.type == E_FILE) {
            files++;
            bytes += e.size;
        } else if (e.type == E_DIR || e.type == E_DESKTOP || IsDriveType(e.type)) {
            walk(e.name.Text());
        }
        frontEnd->SetSummary(files, bytes, "");
    }
}

}  // namespace

namespace {
std::atomic<FtpCore::DownloadLanded> downloadLanded{nullptr};
}  // namespace

void FtpCore::SetDownloadLanded(DownloadLanded landed) { downloadLanded = landed; }

void FtpCore::Landed(const char* localPath, const char* remotePath) {
    DownloadLanded landed = downloadLanded;
    if (!landed) return;
    SString url = remotePath[0] == '/' ? MakeFtpUrl(serverName.c_str(), "", remotePath)
                                       : MakeFtpUrl(serverName.c_str(), RemoteDirectory(), remotePath);
    landed(localPath, serverName.c_str(), url);
}

void FtpCore::StampDownload(const char* localPath, const char* remotePath, uint64_t listed) {
    if (remoteTimesUtc && listed) {
        SetFileTimes(localPath, listed);
        return;
    }
    if (noMdtm) return;
    FILETIME utc;
    if (FtpGetModifiedTime(Connection(), remotePath, &utc)) {
        SetFileTimes(localPath, (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime);
        return;
    }
    Raise();
    noMdtm = true;  // asked once: a server without it is not asked for every file
}

void FtpCore::SetFileTimes(const char* localPath, uint64_t time) {
    zfile::Times times;
    times.created = time;
    times.modified = time;
    zfile::SetPathTimes(zfile::Path(localPath), times);  // failure is ignored
}

void FtpCore::ReportSkipped() {
    if (skippedNames.empty()) return;
    std::string text = "These remote names can't be local file names and were not copied:";
    for (const std::string& n : skippedNames) {
        std::string shown;
        for (unsigned char c : n) shown += c < 32 || c == 127 ? '?' : char(c);
        text += "\r" + shown;
        if (text.size() > 400) {
            text += "\r...";
            break;
        }
    }
    skippedNames.clear();
    Ask(text.c_str(), kBoxOk | kBoxWarning);
}

// ---- size pass ---------------------------------------------------------------

void FtpCore::RemoteSizeWalk(const char* path, int& files, int64_t& bytes) {
    Deeper level(depth);
    if (depth > kMaxDepth) return;
    EntryArray rows;
    ReadRemoteDir(path, rows, true);
    Tally(rows, files, bytes, frontEnd,
          [&](const char* name) { RemoteSizeWalk(JoinRemotePath(path, name), files, bytes); });
}

void FtpCore::LocalSizeWalk(const char* path, int& files, int64_t& bytes) {
    Deeper level(depth);
    if (depth > kMaxDepth) return;
    EntryArray rows;
    ReadLocalDir(path, rows);
    Tally(rows, files, bytes, frontEnd,
          [&](const char* name) { LocalSizeWalk(JoinLocalPath(path, name), files, bytes); });
}

// ---- selections ----------------------------------------------------------------

void FtpCore::DownloadSelection(bool sizeOnly, const char* subdirectory) {
    EntryArray rows;
    Collect(remotePanel, rows, !sizeOnly);
    SString local = LocalDirectory();
    // The root view is nothing to copy into: the size pass only.
    SString target = local.IsEmpty() ? SString() : JoinLocalPath(local, subdirectory);
    DownloadRows(rows, sizeOnly, target);
}

void FtpCore::DownloadRows(const EntryArray& rows, bool sizeOnly, const char* target) {
    skippedNames.clear();  // a rerun after a reset starts afresh
    int files = 0;
    int64_t bytes = 0;
    for (const Entry& e : rows) {
        if (e.type == E_FILE) {
            files++;
            bytes += e.size;
        } else {
            RemoteSizeWalk(e.name, files, bytes);
        }
        frontEnd->SetSummary(files, bytes, "");
    }
    frontEnd->SetSummary(files, bytes, "Total:");
    if (sizeOnly || !*target) return;
    progressDone = 0;
    progressTotal = bytes;
    int askOverwrite = 1;
    for (const Entry& e : rows) {
        int r = DownloadEntry(e, "", target, askOverwrite);
        if (r < 0) break;
        if (r == 1) Deselect(remotePanel, e.name);
    }
    ReportSkipped();
    frontEnd->SetProgress(0, 0);
}

void FtpCore::UploadSelection(bool sizeOnly, const char* remoteSubdirectory) {
    EntryArray rows;
    Collect(localPanel, rows, !sizeOnly);
    std::vector<std::string> dirs(size_t(rows.Count()), LocalDirectory().Text());
    UploadRows(rows, dirs, sizeOnly, remoteSubdirectory, true);
}

void FtpCore::UploadRows(const EntryArray& rows, const std::vector<std::string>& dirs, bool sizeOnly,
                         const char* remoteSubdirectory, bool deselect) {
    int files = 0;
    int64_t bytes = 0;
    for (int i = 0; i < rows.Count(); i++) {
        const Entry& e = rows[i];
        if (e.type == E_FILE) {
            files++;
            bytes += e.size;
        } else {
            // Drive rows and the desktop (in the root view, an empty
            // directory) carry their full path as the name.
            LocalSizeWalk(JoinLocalPath(dirs[size_t(i)].c_str(), e.name), files, bytes);
        }
        frontEnd->SetSummary(files, bytes, "");
    }
    frontEnd->SetSummary(files, bytes, "Total:");
    if (sizeOnly) return;
    progressDone = 0;
    progressTotal = bytes;
    int askOverwrite = 1;
    for (int i = 0; i < rows.Count(); i++) {
        int r = UploadEntry(rows[i], remoteSubdirectory, dirs[size_t(i)].c_str(), askOverwrite);
        if (r < 0) break;
        if (r == 1 && deselect) Deselect(localPanel, rows[i].name);
    }
    frontEnd->SetProgress(0, 0);
}

// ---- one row ---------------------------------------------------------------------

int FtpCore::DownloadEntry(const Entry& entry, const char* remotePrefix, const char* localDirectory,
                           int& askOverwrite) {
    if (entry.type != E_FILE && entry.type != E_DIR) return 0;
    if (!IsSafeName(entry)) {
        // The name would reach outside the target or name a device.
        skippedNames.push_back(entry.name.Text());
        return 0;
    }
    SString remotePath = JoinRemotePath(remotePrefix, entry.name);
    SString localPath = JoinLocalPath(localDirectory, entry.name);
    if (entry.type == E_DIR) {
        Deeper level(depth);
        if (depth > kMaxDepth) {
            skippedNames.push_back(std::string(remotePath.Text()) + " (nested too deep)");
            return 0;
        }
        if (zfile::MakeDirectory(zfile::Path(localPath.Text()), false)) {
            SendNotify(1, "", localDirectory, entry);
        } else if (zfile::LastError() != zfile::kErrAlreadyExists || !zfile::IsDirectory(zfile::Path(localPath.Text()))) {
            Report(zfile::LastError(), kBoxWarning,
                   ("Can't create local directory \"" + std::string(localPath.Text()) + "\"").c_str());
            return -1;
        }
        EntryArray children;
        ReadRemoteDir(remotePath, children, true);
        for (const Entry& child : children)
            if (DownloadEntry(child, remotePath, localPath, askOverwrite) < 0) return -1;
        return 1;
    }
    BOOL failIfExists = askOverwrite ? TRUE : FALSE;
    for (;;) {
        if (textMode) CheckBinaryType(entry.name);
        unsigned long error = 0;
        bool ok = FetchWithStatus(entry.name.Text(), remotePath, localPath, failIfExists != FALSE, &error);
        if (ok) break;
        Raise(error);
        if (error == ERROR_FILE_EXISTS) {
            Entry existing = LookupLocal(localPath);
            if (existing.type == E_DIR) {
                // A directory of that name is in the way; the dialog only
                // compares files.
                Report(error, kBoxWarning, ("Can't copy remote file \"" + std::string(remotePath.Text()) +
                                            "\" to \"" + localPath.Text() + "\"").c_str());
                return 0;
            }
            int answer = closing ? kOverwriteCancel : frontEnd->AskOverwrite(&existing, entry);
            switch (answer) {
            case kOverwriteCancel: return -1;
            case kOverwrite: failIfExists = FALSE; continue;
            case kOverwriteSkip: return 0;
            case kOverwriteRename:
                if (!IsSafeLocalName(existing.name)) return 0;
                localPath = JoinLocalPath(localDirectory, existing.name);
                continue;
            case kOverwriteAll: failIfExists = FALSE; askOverwrite = 0; continue;
            default: return 0;
            }
        }
        char message[1200];
        snprintf(message, sizeof message, "Can't copy remote file \"%s\" to \"%s\"", remotePath.Text(), localPath.Text());
        int answer = Report(error, kBoxAbortRetryIgnore | kBoxWarning, message);
        if (answer == kAnswerAbort) return -1;
        if (answer != kAnswerRetry) return 0;
    }
    StampDownload(localPath, remotePath, entry.time);
    Landed(localPath, remotePath);
    Entry made = LookupLocal(localPath);
    SendNotify(1, "", localDirectory, made);
    return 1;
}

int FtpCore::UploadEntry(const Entry& entry, const char* remotePrefix, const char* localDirectory,
                         int& askOverwrite) {
    if (entry.type != E_FILE && entry.type != E_DIR) return 0;  // shortcut files stay behind
    SString remotePath = JoinRemotePath(remotePrefix, entry.name);
    SString localPath = JoinLocalPath(localDirectory, entry.name);
    // A prefix from the root (a copy sent back where it came from) is the
    // directory itself.
    SString noticeDir = remotePrefix[0] == '/' ? SString(remotePrefix) : JoinRemotePath(RemoteDirectory(), remotePrefix);
    if (entry.type == E_DIR) {
        Deeper level(depth);
        if (depth > kMaxDepth) {
            Report(zfile::kErrFilenameTooLong, kBoxWarning,
                   ("Can't copy local directory \"" + std::string(localPath.Text()) + "\": nested too deep").c_str());
            return 0;
        }
        if (FtpCreateDirectory(Connection(), remotePath)) {
            SendNotify(1, serverName.c_str(), noticeDir, entry);
        } else {
            Raise();
            DWORD error = LastError();
            char reply[512];
            DWORD code = 0, length = sizeof reply;
            bool exists = error == ERROR_INTERNET_EXTENDED_ERROR && InternetGetLastResponseInfo(&code, reply, &length) &&
                          length >= 3 && strncmp(reply, "550", 3) == 0;
            if (!exists) {
                Report(error, kBoxWarning, "Can't create remote directory");
                return -1;
            }
        }
        EntryArray children;
        ReadLocalDir(localPath, children);
        for (const Entry& child : children)
            if (UploadEntry(child, remotePath, localPath, askOverwrite) < 0) return -1;
        return 1;
    }
    int ask = askOverwrite;
    Entry incoming = PrivateCopy(entry);
    for (;;) {
        if (ask) {
            Entry existing = LookupRemote(remotePath, true);
            if (existing.type == E_FILE) {
                int answer = closing ? kOverwriteCancel : frontEnd->AskOverwrite(&existing, incoming);
                switch (answer) {
                case kOverwriteCancel: return -1;
                case kOverwrite: ask = 0; continue;
                case kOverwriteSkip: return 0;
                case kOverwriteRename: remotePath = JoinRemotePath(remotePrefix, existing.name); continue;
                case kOverwriteAll: ask = 0; askOverwrite = 0; continue;
                default: return 0;
                }
            }
        }
        if (textMode) CheckBinaryType(entry.name);
        char status[300];
        snprintf(status, sizeof status, "Sending %s", entry.name.Text());
        frontEnd->SetStatusText(status);
        countUpload = true;
        BOOL ok = FtpPutFile(Connection(), localPath, remotePath,
                             textMode ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY, DWORD_PTR(this));
        DWORD error = LastError();
        countUpload = false;
        frontEnd->SetStatusText("");
        if (ok) break;
        Raise(error);
        char message[1200];
        snprintf(message, sizeof message, "Can't copy local file \"%s\" to \"%s\"", localPath.Text(), remotePath.Text());
        int answer = Report(error, kBoxAbortRetryIgnore | kBoxWarning, message);
        if (answer == kAnswerAbort) return -1;
        if (answer != kAnswerRetry) return 0;
    }
    Entry made = LookupRemote(remotePath, false);
    if (made.type == E_NONE) made = incoming;  // the server cannot list it: show what was sent
    SendNotify(1, serverName.c_str(), noticeDir, made);
    return 1;
}

// ---- temporary and single downloads ------------------------------------------------

SString FtpCore::DownloadToTemp(const Entry& entry) {
    if (!IsSafeName(entry)) {
        skippedNames.push_back(entry.name.Text());
        ReportSkipped();
        return SString();
    }
    SString folder = MakePrivateTempDirectory();
    if (folder.IsEmpty()) {
        Report(zfile::LastError(), kBoxWarning, "Can't get remote file");
        return SString();
    }
    SString localPath = FreeTempPath(folder, entry.name);
    if (textMode) CheckBinaryType(entry.name);
    progressDone = 0;
    progressTotal = entry.size;
    char status[300];
    snprintf(status, sizeof status, "Loading %s", entry.name.Text());
    frontEnd->SetStatusText(status);
    countDownload = true;
    BOOL ok = FtpGetFile(Connection(), entry.name, localPath, FALSE, 0,
                         textMode ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY, DWORD_PTR(this));
    DWORD error = LastError();
    countDownload = false;
    frontEnd->SetStatusText("");
    frontEnd->SetProgress(0, 0);
    if (!ok) {
        Raise(error);
        Report(error, kBoxWarning, "Can't get remote file");
        return SString();
    }
    RememberCopy(localPath, RemoteDirectory(), entry.name);
    Landed(localPath, entry.name);
    return localPath;
}

bool FtpCore::FetchWithStatus(const char* name, const char* remotePath, const char* localFile, bool failIfExists,
                              unsigned long* error) {
    char status[300];
    snprintf(status, sizeof status, "Loading %s", name);
    frontEnd->SetStatusText(status);
    countDownload = true;
    // A download that replaces a file is on the disk before it takes the
    // file's name, so that a crash cannot leave the old file lost and the new
    // one empty; a new file has nothing to lose and is written as any copy.
    DWORD durable = zfile::Exists(localFile) ? FILE_FLAG_WRITE_THROUGH : 0;
    BOOL ok = FtpGetFile(Connection(), remotePath, localFile, failIfExists ? TRUE : FALSE, durable,
                         textMode ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY, DWORD_PTR(this));
    *error = LastError();
    countDownload = false;
    frontEnd->SetStatusText("");
    return ok != FALSE;
}

bool FtpCore::DownloadFile(const Entry& entry, const char* remotePath, const char* localFile) {
    if (textMode) CheckBinaryType(remotePath);
    progressDone = 0;
    progressTotal = entry.size;
    unsigned long error = 0;
    bool ok = FetchWithStatus(entry.name.Text(), remotePath, localFile, false, &error);
    if (!ok) {
        Raise(error);
        char message[1200];
        snprintf(message, sizeof message, "Can't copy remote file \"%s\" to \"%s\"", remotePath, localFile);
        Report(error, kBoxWarning, message);
        return false;
    }
    StampDownload(localFile, remotePath, entry.time);
    Landed(localFile, remotePath);
    SendNotify(1, "", LocalParent(localFile), LookupLocal(localFile));
    return true;
}

// ---- background copies ---------------------------------------------------------------

bool FtpCore::EnterRemoteDirectory() {
    SString remote = RemoteDirectory();
    ToForwardSlashes(remote);
    frontEnd->SetStatusText("changing directory ...");
    if (!FtpSetCurrentDirectory(Connection(), remote)) {
        Raise();
        ReportError(kBoxWarning, "Can't change remote directory");
        return false;
    }
    frontEnd->SetStatusText("calculating size ...");
    return true;
}

void FtpCore::BackgroundDownload() {
    skippedNames.clear();
    if (!EnterRemoteDirectory()) return;
    int files = 0;
    int64_t bytes = 0;
    for (const Entry& e : backgroundRows) {
        if (e.type == E_FILE) bytes += e.size;
        else RemoteSizeWalk(e.name, files, bytes);
    }
    frontEnd->SetStatusText("");
    progressDone = 0;
    progressTotal = bytes;
    SString local = LocalDirectory();
    int askOverwrite = 1;
    for (const Entry& e : backgroundRows)
        if (DownloadEntry(e, "", local, askOverwrite) < 0) break;
    ReportSkipped();
}

void FtpCore::BackgroundUpload() {
    if (!EnterRemoteDirectory()) return;
    SString local = LocalDirectory();
    int files = 0;
    int64_t bytes = 0;
    for (const Entry& e : backgroundRows) {
        if (e.type == E_FILE) bytes += e.size;
        else LocalSizeWalk(JoinLocalPath(local, e.name), files, bytes);
    }
    frontEnd->SetStatusText("");
    progressDone = 0;
    progressTotal = bytes;
    int askOverwrite = 1;
    for (const Entry& e : backgroundRows)
        if (UploadEntry(e, "", local, askOverwrite) < 0) break;
}

void FtpCore::StartBackgroundCopy(int side, bool askFolder) {
    EntryArray rows;
    (side == 0 ? remotePanel : localPanel).CollectSelection(rows, false);
    if (rows.Count() == 0) return;
    if (askFolder) {
        SString folder;
        if (!frontEnd->AskFolder("Copy remote files to:", &folder)) return;
        EnterLocalDirectory(folder);
    }
    SString local = LocalDirectory();
    if (local.IsEmpty()) return;  // the root view is no destination
    SString remote = RemoteDirectory();
    if (!frontEnd->OpenBackgroundWindow(windowSite, rows, remote, local, side == 1 ? MODE_BG_UPLOAD : MODE_BG_DOWNLOAD)) {
        ReportError(kBoxWarning, "Can't open FTP window");
    }
}
