// The working half of one FTP window, free of any window system: its copy
// of the site, the FTP connection, the two worker slots (remote: everything
// that talks to the server, copies in both directions included; local: the
// local file system), both panels, the copy walks and the notices that keep
// every window's panels current. The window (FtpFrontEnd) only shows what
// the core decides and forwards commands to it.
//
// Threads: the window's thread creates, starts jobs, applies notices and
// destroys; each job runs on a fresh thread. Panels change only on the
// window's thread (workers hand rows over with RunOnWindowThread); texts
// cross threads only as private copies.
#pragma once
#include <stdint.h>
#include <atomic>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "app/ftp_panels/ftp_front_end.h"
#include "app/ftp_panels/ftp_jobs.h"
#include "app/ftp_panels/ftp_notify.h"
#include "app/ftp_panels/panel_model.h"
#include "app/ftp_panels/worker_thread.h"
#include "app/site/site.h"
#include "lib/base/sclasslist.h"

// Thrown by remote operations when the server connection was lost; the
// remote worker catches it and offers to reconnect (after a reset), or says
// why the server was given up (a reply line past the client's limit, which
// a reconnect would only repeat).
struct ConnReset {
    uint32_t error = zinet::ERROR_INTERNET_CONNECTION_RESET;
};

// The client's TLS options for a site's "Encryption", trusted certificate
// and clear-login answer.
zinet::FtpTlsOptions TlsOptionsOf(const Site& site);

class FtpCore;

// One worker slot: a job runs on a fresh thread; the slot refuses a new job
// while busy.
struct JobSlot {
    std::atomic<bool> busy{false};
    int code = 0;
    SString text;
    int number = 0;
    std::vector<std::string> paths;  // JOB_UPLOAD_PATHS: the local files
    std::string subject;  // JOB_RENAME, JOB_MKDIR: the row's name (number is where it was)
    WorkerThread thread = kNoWorker;
};

class FtpCore : public SClassList<FtpCore> {
public:
    FtpCore(const Site& site, FtpFrontEnd* frontEnd, int mode = MODE_NORMAL);
    // The workers must have ended (Close, then wait until !Busy()).
    ~FtpCore();
    FtpCore(const FtpCore&) = delete;
    FtpCore& operator=(const FtpCore&) = delete;

    // The one client session all FTP windows share; opened by the first
    // core, closed with the last. Null when it could not be opened.
    static zinet::HINTERNET Session();

    // Jobs. 1 started, 0 refused (slot busy; a local job also while the
    // remote worker downloads into the local directory).
    // subject names the row a rename or new directory is about: rows may
    // move before the worker runs, so the worker finds it by that name.
    int StartRemoteJob(int code, const char* text = "", int number = 0, const char* subject = "");
    int StartLocalJob(int code, const char* text = "", int number = 0, const char* subject = "");
    // JOB_UPLOAD_PATHS on the remote worker: files and directories by their
    // full local paths into the remote subdirectory (empty: the remote
    // directory itself).
    int StartUploadPaths(const std::vector<std::string>& paths, const char* remoteSubdirectory);
    bool RemoteBusy() const { return remoteJob.busy; }
    bool LocalBusy() const { return localJob.busy; }
    bool Busy() const { return RemoteBusy() || LocalBusy(); }
    int RemoteJobCode() const { return remoteJob.code; }
    // The window is closing: the running remote call is aborted, questions
    // are answered as Cancel from now on and no job starts any more.
    void Close();
    bool Closing() const { return closing; }
    // The Stop command (window's thread): the running jobs end at their
    // next step; the running remote call is aborted through the client
    // (a partial download is removed as on any failure, what was written
    // whole stays) and questions are answered as Cancel until they have
    // ended. The remote worker then logs in again, so the window stays
    // usable. Nothing happens while no job runs.
    void Stop();
    // A job should end now: the window is closing or Stop was given.
    bool Stopped() const { return closing || stopping; }
    // Joins the threads of idle slots (after JobsEnded).
    void ReapWorkers();

    // Connection and errors (remote worker).
    // reconnect: after a reset, the panel keeps its selection so that the
    // job that runs again finds the rows it was given.
    bool ConnectFtp(bool reconnect = false);
    // Writes one value of the window's site to its stored section (a trusted
    // certificate, the clear login allowed), when the site is a stored one.
    void StoreSiteValue(const char* valueName, const char* value);
    int ReportError(unsigned style, const char* format, ...);
    void CheckBinaryType(const char* name);
    void SetTransferMode(int text);
    int TextMode() const { return textMode; }
    // The site's ftpHost, or its host when that is empty ("host:port" may
    // name another port than 21).
    SString ServerName() const;
    unsigned short ServerPort() const;

    // Notices (window thread).
    void ApplyNotify(const Notify& notice);
    static void BroadcastNotify(const Notify& notice);

    // Listings. Remote ones run on the remote worker and throw ConnReset.
    int ReadRemoteDir(const char* path, EntryArray& target, bool allowCache);
    Entry LookupRemote(const char* path, bool allowCache);
    bool ListRemote(bool isRoot, bool keepSelection);
    bool ListLocal(const char* directory, bool keepSelection);
    void ChangeRemoteDir(const char* path, bool keepSelection = false);
    void ChangeLocalDir(const char* path);
    // Every change of the local directory comes here (a directory entered,
    // a folder chosen for a copy or an unpacking): the path box and the
    // local panel follow at once, on the calling thread, so that no command
    // acts on rows of a folder that is no longer the window's.
    // rows: the folder's rows when they were read already.
    void EnterLocalDirectory(const char* dir, const EntryArray* rows = nullptr);
    // The folder the local panel's rows were listed from (window's thread):
    // what a command on those rows works in.
    SString LocalListed() const { return SString(localListed.c_str()); }

    // Transfers (remote worker).
    void DownloadSelection(bool sizeOnly, const char* subdirectory);
    void UploadSelection(bool sizeOnly, const char* remoteSubdirectory);
    // Drag and drop (ftp_copy_paths.cpp): the remote panel's selection into
    // a local directory that need not be this window's (JOB_DOWNLOAD_TO),
    // and local paths from anywhere up into the remote subdirectory
    // (JOB_UPLOAD_PATHS).
    void DownloadSelectionTo(const char* localDirectory);
    void UploadPaths(const std::vector<std::string>& paths, const char* remoteSubdirectory);
    int DownloadEntry(const Entry& entry, const char* remotePrefix, const char* localDirectory, int& askOverwrite);
    int UploadEntry(const Entry& entry, const char* remotePrefix, const char* localDirectory, int& askOverwrite);
    void RemoteSizeWalk(const char* path, int& files, int64_t& bytes);
    void LocalSizeWalk(const char* path, int& files, int64_t& bytes);
    // A copy of the remote file in the window's own temporary folder (made
    // on first use below the system's temporary directory, so that nothing
    // of the user's there and no other window's copy is ever replaced); the
    // copy is remembered with its size and time. A changed copy of the same
    // name stays: the new one goes into a numbered folder beside it.
    SString DownloadToTemp(const Entry& entry);
    // Window's thread: every temporary copy whose size or time differs from
    // when it was fetched (or last sent back, or kept) is offered back to
    // where it came from: Yes sends it (JOB_UPLOAD_BACK), No discards it,
    // Cancel keeps it (it then stays when the window goes). closing: the
    // window is about to go; a copy that can't be sent now is kept. True
    // when an upload was started.
    bool OfferChangedCopies(bool closing);
    // The window's own temporary folder (empty until the first copy).
    SString PrivateTempDirectory() const;
    bool DownloadFile(const Entry& entry, const char* remotePath, const char* localFile);
    // One FtpGetFile with the "Loading" status line and progress counting
    // around it; the call's error comes back in *error. listedSize: the
    // row's size (0 or less: unknown), which a binary download must match.
    // flags: FTP_TRANSFER_KEEP_PARTIAL, FTP_TRANSFER_RESUME.
    bool FetchWithStatus(const char* name, const char* remotePath, const char* localFile, bool failIfExists,
                         int64_t listedSize, unsigned long* error, unsigned long flags = 0);
    // A cut download of remotePath left its first bytes beside localPath:
    // asks whether only the rest is fetched. 1 resume (*have: the bytes
    // kept), 0 from the start (also when there is nothing to resume), -1
    // Cancel.
    int AskResume(const char* remotePath, const char* localPath, uint64_t* have);
    void BackgroundDownload();
    void BackgroundUpload();
    // The Bg.Copy command (window's thread): the selected rows of one side
    // (0 remote, 1 local) go to a new window with its own connection.
    // askFolder: the single-panel window first asks where they go.
    void StartBackgroundCopy(int side, bool askFolder);
    // The site as the window was given it, for new windows of the same site.
    const Site& WindowSite() const { return windowSite; }

    // Directories, as private copies.
    SString LocalDirectory() const;
    SString RemoteDirectory() const;
    void SetLocalDirectory(const char* dir);
    void SetRemoteDirectory(const char* dir);
    SString TempDirectory() const { return SString(tempDirectory.c_str()); }
    void SetTempDirectory(const char* dir) { tempDirectory = dir; }
    std::vector<std::string> TemporaryFiles();
    int Mode() const { return mode; }
    void SetBackgroundRows(const EntryArray& rows);

    // Progress of the running transfer, read by the window on PostProgress.
    int64_t ProgressDone() const { return progressDone; }
    int64_t ProgressTotal() const { return progressTotal; }
    void ProgressShown() { progressPosted = false; }

    FtpFrontEnd* FrontEnd() const { return frontEnd; }
    // How deep the copy and size walks go: a link loop or an endless remote
    // tree stops there instead of running the stack out.
    static constexpr int kMaxDepth = 64;
    const char* SiteName() const { return siteName.c_str(); }

    PanelModel remotePanel;
    PanelModel localPanel;
    // Whether the server's listings give their times in UTC (machine facts);
    // otherwise they are the server's own clock, shown as they come.
    const std::atomic<bool>* RemoteTimesUtc() const { return &remoteTimesUtc; }

    // Jobs the core does not run itself (rename, new directory, delete)
    // go to the window module's runner once it is set; side 0 remote, 1 local.
    typedef void (*FileJobRunner)(FtpCore& core, int side, int code, const SString& text, int number,
                                  const char* subject);
    static void SetFileJobRunner(FileJobRunner runner);
    // Told of every file a download has just written (copies, the
    // single-file download, the copies of Open and View), with the server
    // and the URL it came from: the window marks the ones that run code.
    typedef void (*DownloadLanded)(const char* localPath, const char* server, const char* url);
    static void SetDownloadLanded(DownloadLanded landed);

private:
    friend class FtpFileJobs;
    static void RemoteWorker(void* core);
    static void LocalWorker(void* core);
    static void StatusCallback(zinet::HINTERNET handle, zinet::DWORD_PTR context, zinet::DWORD status,
                               void* information, zinet::DWORD length);
    int StartJob(JobSlot& slot, void (*worker)(void*), int code, const char* text, int number,
                 const std::vector<std::string>* paths = nullptr, const char* subject = "");
    // The size pass and the copy of rows, shared by the copy commands: the
    // remote rows into target (empty: the size pass only); the local rows,
    // each from the directory beside it, into the remote subdirectory
    // (deselect: clear the copied rows in the local panel).
    void DownloadRows(const EntryArray& rows, bool sizeOnly, const char* target);
    void UploadRows(const EntryArray& rows, const std::vector<std::string>& dirs, bool sizeOnly,
                    const char* remoteSubdirectory, bool deselect);
    void RunRemoteJob(int code, const SString& text, int number);
    void RunLocalJob(int code, const SString& text, int number);
    void JobConnect();
    void JobClose();
    void SlotEnded(JobSlot& slot);
    int Ask(const char* text, unsigned style);
    int Report(uint32_t error, unsigned style, const char* message);
    zinet::HINTERNET Connection();
    void CloseConnection();
    // Throws ConnReset when the error (the last one by default) says reset.
    void Raise(uint32_t error);
    void Raise() { Raise(zinet::LastError()); }
    void HandOver(PanelModel& panel, const EntryArray& rows, bool keepSelection);
    // The rows the local panel shows for directory (the root view when
    // empty); false, with no rows, when it cannot be listed.
    bool ReadLocalPanel(const char* directory, EntryArray& rows);
    void Collect(PanelModel& panel, EntryArray& rows, bool forTransfer);
    void Deselect(PanelModel& panel, const char* name);
    void SendNotify(int add, const char* server, const char* dir, const Entry& entry);
    // The one message at the end of a copy: what failed (the first few
    // dozen, then how many more) and the names that can't be local names.
    void ReportSkipped();
    // A copy command begins (not its rerun after a reconnect): it asks
    // before replacing files, and nothing of it is settled yet.
    void StartCopyCommand();
    // The answer for an existing file under the command's policy, asking
    // the window when the policy says so; Skip All and Overwrite if newer
    // change the policy for the rest of the command.
    int DecideOverwrite(int& policy, Entry* existing, const Entry& incoming);
    bool SingleFileDownload(const char* remotePath);
    // A background copy starts in the window's remote directory; false
    // (with the message shown) when the server refuses it.
    bool EnterRemoteDirectory();
    void SetFileTimes(const char* localPath, uint64_t time);
    // The local panel shows the rows of directory, unless the local
    // directory has changed meanwhile; they are then the rows of LocalListed.
    void ShowLocalRows(const char* directory, const EntryArray& rows, bool keepSelection);
    // A download wrote localPath from remotePath (relative to the remote
    // directory, or from the root).
    void Landed(const char* localPath, const char* remotePath);
    // A downloaded file takes the remote file's time only where that time is
    // known in UTC: the listing's when it came as machine facts (MLSD), else
    // the server's MDTM. A LIST time is the server's own clock in a zone
    // nobody was told, so without MDTM the file keeps the time it was written.
    void StampDownload(const char* localPath, const char* remotePath, uint64_t listed);
    // The temporary copies (ftp_temp_copies.cpp).
    SString MakePrivateTempDirectory();
    void ForgetEmptyTempDirectory();
    SString FreeTempPath(const char* folder, const char* name);
    void RememberCopy(const char* path, const char* remoteDirectory, const char* name);
    void UploadBack(const std::vector<std::string>& paths);
    void RemoveTemporaryCopies();
    // Uploads over an existing file go under this name beside it first.
    static SString RemoteTemporaryName(const char* name);
    // Deletes the temporary file a cut upload left on the server (kept
    // until a connection can delete it).
    void DropUploadLeftover();

    FtpFrontEnd* frontEnd;
    Site site;                 // touched by the remote worker only, after construction
    Site windowSite;           // the same, for the window's thread
    std::string siteName;      // for the window's thread
    std::string serverName;
    std::atomic<int> mode;
    std::atomic<int> textMode{0};
    std::atomic<bool> closing{false};
    // The client session could not be opened for this window (its error):
    // the connect job says so.
    uint32_t sessionError = 0;
    bool sessionFailed = false;
    std::atomic<bool> stopping{false};

    std::mutex connectionLock;  // guards connection between the worker and Close
    zinet::HINTERNET connection = nullptr;

    mutable std::mutex dirLock;  // guards the directories and temporary files
    std::string localDirectory, remoteDirectory, tempDirectory;
    // A copy of Open or View: where it came from, and its size and time as
    // fetched (or as last sent back or kept).
    struct TemporaryCopy {
        std::string path, remoteDirectory, name;
        uint64_t size = 0, time = 0;
        bool kept = false;  // the user keeps it: it stays when the window goes
    };
    std::vector<TemporaryCopy> temporaryCopies;
    std::string privateTemp;
    bool offering = false;  // window's thread: OfferChangedCopies is asking
    EntryArray backgroundRows;  // read by the remote worker only
    std::string localListed;    // window's thread: the local panel's folder

    JobSlot remoteJob, localJob;

    std::atomic<int64_t> progressDone{0}, progressTotal{0};
    std::atomic<bool> countDownload{false}, countUpload{false};
    std::atomic<bool> progressPosted{false};
    std::vector<std::string> skippedNames;  // remote worker: unsafe names of this command
    std::vector<std::string> failedNames;   // remote worker: what this command failed to copy
    // Remote worker: names the server's character set does not carry, never
    // copied under some other name: remote ones listed with U+FFFD that the
    // user gave no local name for, and local ones its set cannot write.
    std::vector<std::string> unreadableNames, unsendableNames;
    // How many rows of this command were not copied so far (failed or
    // skipped as unsafe): a directory with more after its walk stays
    // selected.
    size_t NotCopied() const {
        return skippedNames.size() + failedNames.size() + unreadableNames.size() + unsendableNames.size();
    }
    std::atomic<bool> remoteTimesUtc{false};
    bool noMdtm = false;  // remote worker: the server refused MDTM once
    // Remote worker: the temporary upload not yet renamed (absolute path),
    // and the directories whose server refused the temporary name or the
    // rename onto the file.
    std::string uploadLeftover;
    std::set<std::string> noRenameDirs;
    // The copy command's answers, kept for its rerun after a reconnect:
    // the overwrite policy (kPolicy...) and the result of every file it
    // copied (1) or skipped (0), by destination path.
    int overwritePolicy = kPolicyAsk;
    static const int kSettledOverwrite = 2;  // answered Overwrite, not copied yet
    std::map<std::string, int> settled;
    bool rerunning = false;  // the remote job runs again after a reconnect
};
