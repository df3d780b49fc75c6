// Copying between the panels: the size pass, downloads and uploads of files
// and whole trees with the overwrite question, temporary copies, the
// single-file download and background copies. Everything here runs on the
// remote worker; ConnReset unwinds to it.
#include <stdio.h>
#include <atomic>
#include <string.h>
#include "app/ftp_panels/byte_count_text.h"
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_panels/local_listing.h"
#include "lib/base/file_system.h"

using namespace zinet;

namespace {

bool IsSafeName(const Entry& e) { return IsSafeLocalName(e.name); }

// How many directory levels the running walk is inside. Every job runs on a
// thread of its own and a thread runs one walk at a time, so a counter per
// thread is a counter per walk: a local size pass beside a remote copy
// (two workers of one window) never counts into the other's depth.
thread_local int walkDepth = 0;

// One level deeper for as long as it lives.
struct Deeper {
    Deeper() { walkDepth++; }
    ~Deeper() { walkDepth--; }
};

// One directory's rows in the size pass: files are counted, and walk(name)
// goes into each folder; the summary follows every row.
template <class Walk>
void Tally(const EntryArray& rows, int& files, int64_t& bytes, const FtpCore& core, Walk walk) {
    FtpFrontEnd* frontEnd = core.FrontEnd();
    for (const Entry& e : rows) {
        if (core.Stopped()) return;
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
    // Creation and modification both get the given time; the last access time is not set here.
    zfile::Times times;
    times.created = time;
    times.modified = time;
    zfile::SetPathTimes(zfile::Path(localPath), times);  // failure is ignored
}

void FtpCore::ReportSkipped() {
    std::string text;
    auto shown = [](const std::string& n) {
        std::string out;
        for (unsigned char c : n) out += c < 32 || c == 127 ? '?' : char(c);
        return out;
    };
    if (!failedNames.empty()) {
        const size_t kListed = 30;
        text = "These were not copied:";
        for (size_t i = 0; i < failedNames.size() && i < kListed; i++) text += "\r" + shown(failedNames[i]);
        if (failedNames.size() > kListed) text += "\rand " + std::to_string(failedNames.size() - kListed) + " more";
    }
    auto block = [&](const std::vector<std::string>& names, const char* heading) {
        if (names.empty()) return;
        if (!text.empty()) text += "\r\r";
        size_t start = text.size();
        text += heading;
        for (const std::string& n : names) {
            text += "\r" + shown(n);
            if (text.size() - start > 400) {
                text += "\r...";
                break;
            }
        }
    };
    block(skippedNames, "These remote names can't be local file names and were not copied:");
    block(unreadableNames, "These remote names are not valid in the server's character set and were not copied:");
    block(unsendableNames, "These local names can't be written in the server's character set and were not copied:");
    skippedNames.clear();
    failedNames.clear();
    unreadableNames.clear();
    unsendableNames.clear();
    if (!text.empty()) Ask(text.c_str(), kBoxOk | kBoxWarning);
}

namespace {
const char* RemoteLeaf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}
}  // namespace

SString FtpCore::RemoteTemporaryName(const char* name) {
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".part-%u-%u", unsigned(zfile::ProcessId()), ++counter);
    return SString(("." + std::string(name) + suffix).c_str());
}

void FtpCore::DropUploadLeftover() {
    if (uploadLeftover.empty()) return;
    HINTERNET c = Connection();
    if (c && (FtpDeleteFile(c, uploadLeftover.c_str()) || LastError() != ERROR_INTERNET_CONNECTION_RESET))
        uploadLeftover.clear();
}

void FtpCore::StartCopyCommand() {
    overwritePolicy = kPolicyAsk;
    settled.clear();
}

static bool IsNewerFile(const Entry& incoming, const Entry& existing) {
    if (incoming.time != existing.time) return incoming.time > existing.time;
    return incoming.size != existing.size;  // the same time: only another size tells them apart
}

int FtpCore::DecideOverwrite(int& policy, Entry* existing, const Entry& incoming) {
    if (Stopped()) return kOverwriteCancel;
    if (policy == kPolicySkipAll) return kOverwriteSkip;
    int answer = policy == kPolicyNewer ? int(kOverwriteNewer) : frontEnd->AskOverwrite(existing, incoming);
    switch (answer) {
    case kOverwriteSkipAll: policy = kPolicySkipAll; return kOverwriteSkip;
    case kOverwriteNewer:
        policy = kPolicyNewer;
        return IsNewerFile(incoming, *existing) ? kOverwrite : kOverwriteSkip;
    default: return answer;
    }
}

// ---- size pass ---------------------------------------------------------------

void FtpCore::RemoteSizeWalk(const char* path, int& files, int64_t& bytes) {
    Deeper level;
    if (walkDepth > kMaxDepth || Stopped()) return;
    EntryArray rows;
    ReadRemoteDir(path, rows, true);
    Tally(rows, files, bytes, *this,
          [&](const char* name) { RemoteSizeWalk(JoinRemotePath(path, name), files, bytes); });
}

void FtpCore::LocalSizeWalk(const char* path, int& files, int64_t& bytes) {
    Deeper level;
    if (walkDepth > kMaxDepth || Stopped()) return;
    EntryArray rows;
    ReadLocalDir(path, rows);
    Tally(rows, files, bytes, *this,
          [&](const char* name) { LocalSizeWalk(JoinLocalPath(path, name), files, bytes); });
}

// ---- selections ----------------------------------------------------------------

void FtpCore::DownloadSelection(bool sizeOnly, const char* subdirectory) {
    EntryArray rows;
    Collect(remotePanel, rows, !sizeOnly);
    SString local = LocalDirectory();
    // The root view is nothing to copy into: the size pass only.
    SString target = local.IsEmpty() ? SString() : JoinLocalPath(local, subdirectory);
    // An empty target makes DownloadRows return once the totals are shown, just as sizeOnly does.
    DownloadRows(rows, sizeOnly, target);
}

void FtpCore::DownloadRows(const EntryArray& rows, bool sizeOnly, const char* target) {
    skippedNames.clear();  // a rerun after a reset starts afresh
    unreadableNames.clear();
    unsendableNames.clear();
    failedNames.clear();
    int files = 0;
    int64_t bytes = 0;
    for (const Entry& e : rows) {
        if (Stopped()) return;  // a closing window copies nothing more
        if (e.type == E_FILE) {
            files++;
            bytes += e.size;
        } else {
            RemoteSizeWalk(e.name, files, bytes);
        }
        frontEnd->SetSummary(files, bytes, "");
    }
    frontEnd->SetSummary(files, bytes, "Total:");
    if (sizeOnly || !*target || Stopped()) return;
    progressDone = 0;
    progressTotal = bytes;
    if (!rerunning) StartCopyCommand();
    int& askOverwrite = overwritePolicy;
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
    // UploadRows looks up each row's directory by the row's index, so dirs needs one element per
    // row; here they are all the panel's directory.
    std::vector<std::string> dirs(size_t(rows.Count()), LocalDirectory().Text());
    UploadRows(rows, dirs, sizeOnly, remoteSubdirectory, true);
}

void FtpCore::UploadRows(const EntryArray& rows, const std::vector<std::string>& dirs, bool sizeOnly,
                         const char* remoteSubdirectory, bool deselect) {
    skippedNames.clear();
    failedNames.clear();
    unreadableNames.clear();
    unsendableNames.clear();
    int files = 0;
    int64_t bytes = 0;
    for (int i = 0; i < rows.Count(); i++) {
        if (Stopped()) return;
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
    if (sizeOnly || Stopped()) return;
    progressDone = 0;
    progressTotal = bytes;
    if (!rerunning) StartCopyCommand();
    int& askOverwrite = overwritePolicy;
    for (int i = 0; i < rows.Count(); i++) {
        int r = UploadEntry(rows[i], remoteSubdirectory, dirs[size_t(i)].c_str(), askOverwrite);
        if (r < 0) break;
        if (r == 1 && deselect) Deselect(localPanel, rows[i].name);
    }
    ReportSkipped();
    frontEnd->SetProgress(0, 0);
}

// ---- one row ---------------------------------------------------------------------

int FtpCore::DownloadEntry(const Entry& entry, const char* remotePrefix, const char* localDirectory,
                           int& askOverwrite) {
    if (entry.type != E_FILE && entry.type != E_DIR) return 0;
    if (Stopped()) return -1;
    if (!IsSafeName(entry)) {
        // The name would reach outside the target or name a device.
        skippedNames.push_back(entry.name.Text());
        return 0;
    }
    SString remotePath = JoinRemotePath(remotePrefix, entry.name);
    SString localPath = JoinLocalPath(localDirectory, entry.name);
    if (entry.replacedName) {
        // The listed name is not what the server holds: no local file or
        // folder is made under it unless the user names the file.
        SString chosen;
        if (entry.type == E_DIR || closing || !frontEnd->AskSaveAs(entry.name, localDirectory, &chosen) ||
            chosen.IsEmpty()) {
            unreadableNames.push_back(remotePath.Text());
            return 0;
        }
        localPath = chosen;
    }
    if (entry.type == E_DIR) {
        Deeper level;
        if (walkDepth > kMaxDepth) {
            skippedNames.push_back(std::string(remotePath.Text()) + " (nested too deep)");
            return 0;
        }
        if (zfile::MakeDirectory(zfile::Path(localPath.Text()), false)) {
            SendNotify(1, "", localDirectory, entry);
        } else if (zfile::LastError() != zfile::kErrAlreadyExists || !zfile::IsDirectory(zfile::Path(localPath.Text()))) {
            Report(zfile::LastError(), kBoxWarning,
                   ("Can't create local directory \"" + std::string(localPath.Text()) + "\"").c_str());
            failedNames.push_back(remotePath.Text());
            return -1;
        }
        EntryArray children;
        if (ReadRemoteDir(remotePath, children, true) < 0) {
            // Nothing of it was copied: it stays selected and is named.
            failedNames.push_back(std::string(remotePath.Text()) + " (its listing failed)");
            return 0;
        }
        size_t before = NotCopied();
        for (const Entry& child : children)
            if (DownloadEntry(child, remotePath, localPath, askOverwrite) < 0) return -1;
        return NotCopied() > before ? 0 : 1;
    }
    // A rerun after a reconnect neither copies again nor asks again for a
    // file that this command already copied or was told to skip.
    std::string key = localPath.Text();
    BOOL failIfExists = askOverwrite != kPolicyOverwriteAll ? TRUE : FALSE;
    if (rerunning && settled.count(key)) {
        if (settled[key] != kSettledOverwrite) return settled[key];
        failIfExists = FALSE;  // the answer was Overwrite
    }
    auto settle = [&](int r) { return settled[key] = r; };
    // A download cut off here before (the connection lost, the window
    // closed, Stop) kept its bytes beside the target: the user may have
    // only the rest fetched.
    uint64_t resumed = 0;
    int resume = AskResume(remotePath, localPath, &resumed);
    if (resume < 0) return -1;
    for (;;) {
        if (textMode) CheckBinaryType(entry.name);
        unsigned long error = 0;
        DWORD flags = FTP_TRANSFER_KEEP_PARTIAL | (resume > 0 ? DWORD(FTP_TRANSFER_RESUME) : 0);
        if (resume > 0) progressDone += int64_t(resumed);
        bool ok = FetchWithStatus(entry.name.Text(), remotePath, localPath, failIfExists != FALSE, entry.size, &error,
                                  flags);
        if (ok) break;
        if (resume > 0) progressDone -= int64_t(resumed);
        Raise(error);
        if (error == ERROR_FILE_EXISTS) {
            Entry existing = LookupLocal(localPath);
            if (existing.type == E_DIR) {
                // A directory of that name is in the way; the dialog only
                // compares files.
                Report(error, kBoxWarning, ("Can't copy remote file \"" + std::string(remotePath.Text()) +
                                            "\" to \"" + localPath.Text() + "\"").c_str());
                failedNames.push_back(remotePath.Text());
                return 0;
            }
            int answer = DecideOverwrite(askOverwrite, &existing, entry);
            switch (answer) {
            case kOverwriteCancel: return -1;
            case kOverwrite:
                if (key == localPath.Text()) settle(kSettledOverwrite);
                failIfExists = FALSE;
                continue;
            case kOverwriteSkip: return settle(0);
            case kOverwriteRename:
                if (!IsSafeLocalName(existing.name)) return 0;
                localPath = JoinLocalPath(localDirectory, existing.name);
                continue;
            case kOverwriteAll: failIfExists = FALSE; askOverwrite = kPolicyOverwriteAll; continue;
            default: return 0;
            }
        }
        char message[1200];
        snprintf(message, sizeof message, "Can't copy remote file \"%s\" to \"%s\"", remotePath.Text(), localPath.Text());
        int answer = Report(error, kBoxAbortRetryIgnore | kBoxWarning, message);
        if (answer != kAnswerRetry) failedNames.push_back(remotePath.Text());
        if (answer == kAnswerAbort) return -1;
        if (answer != kAnswerRetry) return 0;
    }
    StampDownload(localPath, remotePath, entry.time);
    Landed(localPath, remotePath);
    Entry made = LookupLocal(localPath);
    SendNotify(1, "", localDirectory, made);
    return settle(1);
}

int FtpCore::UploadEntry(const Entry& entry, const char* remotePrefix, const char* localDirectory,
                         int& askOverwrite) {
    if (entry.type != E_FILE && entry.type != E_DIR) return 0;  // shortcut files stay behind
    if (Stopped()) return -1;
    SString remotePath = JoinRemotePath(remotePrefix, entry.name);
    SString localPath = JoinLocalPath(localDirectory, entry.name);
    if (!FtpNameFits(Connection(), remotePath) && LastError() == FTP_ERROR_NAME_NOT_REPRESENTABLE) {
        // Never sent under a name the server would make something else of.
        unsendableNames.push_back(localPath.Text());
        return 0;
    }
    // A prefix from the root (a copy sent back where it came from) is the
    // directory itself.
    SString noticeDir = remotePrefix[0] == '/' ? SString(remotePrefix) : JoinRemotePath(RemoteDirectory(), remotePrefix);
    if (entry.type == E_DIR) {
        Deeper level;
        if (walkDepth > kMaxDepth) {
            Report(zfile::kErrFilenameTooLong, kBoxWarning,
                   ("Can't copy local directory \"" + std::string(localPath.Text()) + "\": nested too deep").c_str());
            failedNames.push_back(std::string(localPath.Text()) + " (nested too deep)");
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
                failedNames.push_back(localPath.Text());
                return -1;
            }
        }
        EntryArray children;
        if (ReadLocalDir(localPath, children) < 0) {
            failedNames.push_back(std::string(localPath.Text()) + " (its listing failed)");
            return 0;
        }
        size_t before = NotCopied();
        for (const Entry& child : children)
            if (UploadEntry(child, remotePath, localPath, askOverwrite) < 0) return -1;
        return NotCopied() > before ? 0 : 1;
    }
    std::string key = remotePath.Text();
    int ask = askOverwrite != kPolicyOverwriteAll;
    if (rerunning && settled.count(key)) {
        if (settled[key] != kSettledOverwrite) return settled[key];
        ask = 0;  // the answer was Overwrite
    }
    auto settle = [&](int r) { return settled[key] = r; };
    Entry incoming = PrivateCopy(entry);
    SString leaf = entry.name;        // the target's name in remotePrefix
    int existingType = -1;            // what is there now; -1 not looked up
    for (;;) {
        if (ask) {
            Entry existing = LookupRemote(remotePath, true);
            existingType = existing.type;
            if (existing.type == E_FILE) {
                int answer = DecideOverwrite(askOverwrite, &existing, incoming);
                switch (answer) {
                case kOverwriteCancel: return -1;
                case kOverwrite:
                    if (key == remotePath.Text()) settle(kSettledOverwrite);
                    ask = 0;
                    continue;
                case kOverwriteSkip: return settle(0);
                case kOverwriteRename:
                    leaf = existing.name;
                    remotePath = JoinRemotePath(remotePrefix, leaf);
                    existingType = -1;
                    continue;
                case kOverwriteAll: ask = 0; askOverwrite = kPolicyOverwriteAll; continue;
                default: return 0;
                }
            }
        }
        break;
    }
    // A file that is replaced is sent under a temporary name beside it and
    // renamed onto it only after the server's 226, so a cut upload leaves
    // the old file whole. Where the server refuses the temporary name or
    // the rename, the file goes straight onto its name, as it must.
    if (existingType < 0) existingType = LookupRemote(remotePath, true).type;
    SString directory = JoinRemotePath(RemoteDirectory(), remotePrefix);
    bool viaTemporary = existingType == E_FILE && !noRenameDirs.count(directory.Text());
    for (;;) {
        if (textMode) CheckBinaryType(entry.name);
        SString sendTo = viaTemporary ? JoinRemotePath(remotePrefix, RemoteTemporaryName(leaf)) : remotePath;
        if (viaTemporary) uploadLeftover = JoinRemotePath(directory, RemoteLeaf(sendTo)).Text();
        char status[300];
        snprintf(status, sizeof status, "Sending %s", entry.name.Text());
        frontEnd->SetStatusText(status);
        countUpload = true;
        BOOL ok = FtpPutFile(Connection(), localPath, sendTo,
                             textMode ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY, DWORD_PTR(this));
        DWORD error = LastError();
        countUpload = false;
        frontEnd->SetStatusText("");
        if (ok && viaTemporary) {
            if (FtpRenameFile(Connection(), sendTo, remotePath)) {
                uploadLeftover.clear();
                break;
            }
            error = LastError();
            ok = FALSE;
        }
        if (ok) break;
        Raise(error);
        if (viaTemporary) {
            // Refused by the server (not a lost connection): no temporary
            // names or no renames here; the file goes straight onto its name.
            DropUploadLeftover();
            noRenameDirs.insert(directory.Text());
            viaTemporary = false;
            if (error == ERROR_INTERNET_EXTENDED_ERROR) continue;
        }
        char message[1200];
        snprintf(message, sizeof message, "Can't copy local file \"%s\" to \"%s\"", localPath.Text(), remotePath.Text());
        int answer = Report(error, kBoxAbortRetryIgnore | kBoxWarning, message);
        if (answer != kAnswerRetry) failedNames.push_back(localPath.Text());
        if (answer == kAnswerAbort) return -1;
        if (answer != kAnswerRetry) return 0;
    }
    Entry made = LookupRemote(remotePath, false);
    if (made.type == E_NONE) made = incoming;  // the server cannot list it: show what was sent
    SendNotify(1, serverName.c_str(), noticeDir, made);
    return settle(1);
}

// ---- temporary and single downloads ------------------------------------------------

SString FtpCore::DownloadToTemp(const Entry& entry) {
    if (!IsSafeName(entry) || entry.replacedName) {
        (entry.replacedName ? unreadableNames : skippedNames).push_back(entry.name.Text());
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
    BOOL ok = FtpGetFileSized(Connection(), entry.name, localPath, FALSE, 0,
                              textMode ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY, DWORD_PTR(this), entry.size);
    DWORD error = LastError();
    countDownload = false;
    frontEnd->SetStatusText("");
    frontEnd->SetProgress(0, 0);
    if (!ok) {
        ForgetEmptyTempDirectory();  // a first copy that failed leaves no empty folder behind
        Raise(error);
        Report(error, kBoxWarning, "Can't get remote file");
        return SString();
    }
    RememberCopy(localPath, RemoteDirectory(), entry.name);
    Landed(localPath, entry.name);
    return localPath;
}

int FtpCore::AskResume(const char* remotePath, const char* localPath, uint64_t* have) {
    *have = 0;
    // FTP resumes binary downloads only (text changes on the way); SFTP
    // moves bytes in either mode.
    if (textMode && site.ftpProtocol != SiteSftp) return 0;
    if (!FtpResumableBytes(Connection(), remotePath, localPath, have) || *have == 0) {
        Raise();
        return 0;
    }
    std::string amount = ByteCountText(*have);
    if (*have >= 1024) amount += " (" + std::to_string(*have) + " bytes)";
    char text[1600];
    snprintf(text, sizeof text,
             "The download of \"%s\" to \"%s\" was cut off after %s.\r\r"
             "Resume it and fetch only the rest?\r(No downloads it again from the start.)",
             remotePath, localPath, amount.c_str());
    switch (Ask(text, kBoxYesNoCancel | kBoxQuestion)) {
    case kAnswerYes: return 1;
    case kAnswerNo: return 0;
    default: return -1;
    }
}

bool FtpCore::FetchWithStatus(const char* name, const char* remotePath, const char* localFile, bool failIfExists,
                              int64_t listedSize, unsigned long* error, unsigned long flags) {
    char status[300];
    snprintf(status, sizeof status, "Loading %s", name);
    frontEnd->SetStatusText(status);
    countDownload = true;
    // A download that replaces a file is on the disk before it takes the
    // file's name, so that a crash cannot leave the old file lost and the new
    // one empty; a new file has nothing to lose and is written as any copy.
    DWORD durable = zfile::Exists(localFile) ? FILE_FLAG_WRITE_THROUGH : 0;
    // A file that arrives shorter or longer than its listed size (or the
    // server's SIZE) fails as a reset and leaves the old file in place.
    BOOL ok = FtpGetFileSized(Connection(), remotePath, localFile, failIfExists ? TRUE : FALSE, durable,
                              (textMode ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY) | flags,
                              DWORD_PTR(this), listedSize);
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
    bool ok = FetchWithStatus(entry.name.Text(), remotePath, localFile, false, entry.size, &error);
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
    SString remote = RemoteDirectory();  // the server's own text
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
    failedNames.clear();
    unreadableNames.clear();
    unsendableNames.clear();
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
    if (!rerunning) StartCopyCommand();
    int& askOverwrite = overwritePolicy;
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
    if (!rerunning) StartCopyCommand();
    int& askOverwrite = overwritePolicy;
    skippedNames.clear();
    failedNames.clear();
    unreadableNames.clear();
    unsendableNames.clear();
    for (const Entry& e : backgroundRows)
        if (UploadEntry(e, "", local, askOverwrite) < 0) break;
    ReportSkipped();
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
