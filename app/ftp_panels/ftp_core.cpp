// The core's life, its worker slots, connecting and logging in, errors,
// transfer mode and notices. Listings, directory changes and copies are in
// ftp_listings.cpp and ftp_copy.cpp.
#include "app/ftp_panels/ftp_core.h"
#include "app/sftp/sftp_client.h"
#include "lib/base/net_address.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <new>
#include "app/ftp_panels/ftp_entry.h"
#include "app/ftp_panels/ftp_error_text.h"
#include "app/ftp_panels/ftp_paths.h"
#include "lib/base/file_system.h"
#include "lib/base/text.h"
#include "lib/settings/settings.h"

using namespace zinet;

namespace {

// Guards both the handle and the user count, so that opening, closing and reading the session
// can't interleave between window and worker threads.
std::mutex sessionLock;
HINTERNET session = nullptr;
int sessionUsers = 0;

// Written without the dot; CheckBinaryType compares them with what follows the last dot of a name,
// ignoring case.
const char* const kBinaryExtensions[] = {
    "exe", "com", "dll", "vxd", "vbx", "zip", "arj", "lha", "lzh", "zoo", "gif", "jpg", "jpeg", "jpe", "tif",
    "tiff", "pic", "bmp", "dib", "png", "fif", "jfif", "pcx", "wav", "au", "snd", "obj", "lib", "bin",
};

// Text of the server's last reply, or an empty string when the call fails. The length is clipped
// to 511 so that the string never reads past the buffer.
std::string LastReply() {
    char buf[512];
    DWORD code = 0, length = sizeof buf;
    if (!InternetGetLastResponseInfo(&code, buf, &length)) return std::string();
    return std::string(buf, length < sizeof buf ? length : sizeof buf - 1);
}

}  // namespace

FtpCore::FtpCore(const Site& s, FtpFrontEnd* fe, int m)
    : SClassList<FtpCore>(this), frontEnd(fe), mode(m) {
    site.Copy(s);
    // Private copies: the worker owns site from here on.
    site.name = SString(s.name.Text());
    site.host = SString(s.host.Text());
    site.ftpHost = SString(s.ftpHost.Text());
    site.login = SString(s.login.Text());
    site.password = SString(s.password.Text());
    site.localDir = SString(s.localDir.Text());
    site.remoteDir = SString(s.remoteDir.Text());
    site.certificate = SString(s.certificate.Text());
    // What a window of a stored site decided for good (the certificate it
    // trusts, a clear login allowed) was stored with the site: another
    // window of it, a duplicate or a background copy, starts from that and
    // does not ask again.
    if (!s.name.IsEmpty() && Site::Exists(s.name)) {
        SString section = SiteSection(s.name);
        site.certificate = GetOption(section, "certificate", s.certificate.Text());
        site.plainLoginOk = GetIntOption(section, "plain login ok", s.plainLoginOk);
    }
    siteName = s.name.Text();
    windowSite.Copy(s);
    const char* host = s.ftpHost.IsEmpty() ? s.host.Text() : s.ftpHost.Text();
    serverName = host;
    if (mode == MODE_NORMAL) {
        SString remote(s.remoteDir.Text());
        ToForwardSlashes(remote);
        remoteDirectory = remote.Text();
        SString local(s.localDir.Text());
#ifdef _WIN32
        ToBackSlashes(local);
#endif
        localDirectory = IsAbsoluteHere(local) ? NormalizeLocalPath(local).Text() : local.Text();
    }
    std::lock_guard<std::mutex> lock(sessionLock);
    if (sessionUsers++ == 0) {
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        // Set on the session, the callback is there while a connection is
        // being made, so that resolving and connecting can be shown.
        if (session) InternetSetStatusCallback(session, StatusCallback);
    }
    if (!session) {
        // Told by the connect job, when the window is there to own the box.
        sessionFailed = true;
        sessionError = LastError();
    }
}

FtpCore::~FtpCore() {
    Close();
    JoinWorkerThread(remoteJob.thread);
    JoinWorkerThread(localJob.thread);
    RemoveTemporaryCopies();
    std::lock_guard<std::mutex> lock(sessionLock);
    if (--sessionUsers == 0 && session) {
        InternetCloseHandle(session);
        session = nullptr;
    }
}

HINTERNET FtpCore::Session() {
    std::lock_guard<std::mutex> lock(sessionLock);
    return session;
}

// ---- slots -----------------------------------------------------------------

int FtpCore::StartRemoteJob(int code, const char* text, int number, const char* subject) {
    return StartJob(remoteJob, RemoteWorker, code, text, number, nullptr, subject);
}

int FtpCore::StartLocalJob(int code, const char* text, int number, const char* subject) {
    // A download writes into the local directory.
    if (remoteJob.busy && (remoteJob.code == JOB_DOWNLOAD || remoteJob.code == JOB_DOWNLOAD_TO)) return 0;
    return StartJob(localJob, LocalWorker, code, text, number, nullptr, subject);
}

int FtpCore::StartUploadPaths(const std::vector<std::string>& paths, const char* remoteSubdirectory) {
    // The remote subdirectory travels as the job's text. The paths are copied into the slot, so
    // the caller's vector may go once this returns.
    return StartJob(remoteJob, RemoteWorker, JOB_UPLOAD_PATHS, remoteSubdirectory, 0, &paths);
}

int FtpCore::StartJob(JobSlot& slot, void (*worker)(void*), int code, const char* text, int number,
                      const std::vector<std::string>* paths, const char* subject) {
    if (slot.busy || closing) return 0;
    if (!Busy()) stopping = false;  // a Stop ends with the jobs it stopped
    JoinWorkerThread(slot.thread);  // the previous job has ended
    slot.thread = kNoWorker;
    slot.code = code;
    slot.text = SString(text ? text : "");
    slot.number = number;
    slot.paths = paths ? *paths : std::vector<std::string>();
    slot.subject = subject ? subject : "";
    slot.busy = true;  // before the thread can run
    slot.thread = StartWorkerThread(worker, this);
    if (slot.thread == kNoWorker) {
        slot.busy = false;
        return 0;
    }
    return 1;
}

// An idle slot may still have a thread on its last steps, since SlotEnded clears busy before it
// tells the window. The join waits for those steps.
void FtpCore::ReapWorkers() {
    if (!remoteJob.busy && remoteJob.thread) {
        JoinWorkerThread(remoteJob.thread);
        remoteJob.thread = kNoWorker;
    }
    if (!localJob.busy && localJob.thread) {
        JoinWorkerThread(localJob.thread);
        localJob.thread = kNoWorker;
    }
}

void FtpCore::SlotEnded(JobSlot& slot) {
    // Every end is told: the window looks at both slots itself (two jobs
    // ending at once could each see the other still busy). The destructor
    // joins this thread, so the window is still there for the message.
    FtpFrontEnd* fe = frontEnd;
    // From here on the window's thread may start another job in this slot and overwrite its
    // fields, so nothing may read the slot after this line.
    slot.busy = false;
    fe->JobsEnded();
}

void FtpCore::RemoteWorker(void* p) {
    FtpCore* core = static_cast<FtpCore*>(p);
    SString text(core->remoteJob.text.Text());
    int code = core->remoteJob.code, number = core->remoteJob.number;
    for (;;) {
        try {
            core->DropUploadLeftover();
            core->RunRemoteJob(code, text, number);
            break;
        } catch (const ConnReset& lost) {
            core->countDownload = core->countUpload = false;
            if (lost.error != ERROR_INTERNET_CONNECTION_RESET) {
                core->Report(lost.error, kBoxWarning, "FTP connection closed");
                break;
            }
            // The detail is the reset itself, whatever ran since it came.
            int answer = core->Report(lost.error, kBoxYesNo | kBoxQuestion, "FTP connection reset be peer. Reconnect ?");
            if (answer != kAnswerYes) break;
            try {
                if (!core->ConnectFtp(true)) break;
            } catch (const ConnReset&) {
                break;  // the reconnect itself was cut
            }
            core->rerunning = true;  // the same job with the answers given
        } catch (const std::bad_alloc&) {
            // The job ends; the slot must still become free.
            core->Report(8, kBoxWarning, "Not enough memory");
            break;
        }
    }
    core->rerunning = false;
    if (core->stopping && !core->closing) {
        // Stop aborted the connection: log in again for the next command.
        core->countDownload = core->countUpload = false;
        core->frontEnd->SetProgress(0, 0);
        try {
            if (core->ConnectFtp(true)) core->DropUploadLeftover();  // an upload cut by Stop
        } catch (const ConnReset&) {
        }
        core->frontEnd->SetStatusText("Stopped");
    }
    core->SlotEnded(core->remoteJob);
}

// Has no retry loop like RemoteWorker: jobs in this slot work on the local file system, so there
// is no connection to restore.
void FtpCore::LocalWorker(void* p) {
    FtpCore* core = static_cast<FtpCore*>(p);
    SString text(core->localJob.text.Text());
    try {
        core->RunLocalJob(core->localJob.code, text, core->localJob.number);
    } catch (const std::bad_alloc&) {
        core->Report(8, kBoxWarning, "Not enough memory");
    }
    core->SlotEnded(core->localJob);
}

namespace {
// One runner for all cores. Atomic, because workers of any window may read it while it is being
// set.
std::atomic<FtpCore::FileJobRunner> fileJobRunner{nullptr};
}  // namespace

void FtpCore::SetFileJobRunner(FileJobRunner runner) { fileJobRunner = runner; }

void FtpCore::RunRemoteJob(int code, const SString& text, int number) {
    switch (code) {
    case JOB_CONNECT: JobConnect(); break;
    case JOB_REFRESH: ListRemote(strcmp(RemoteDirectory(), "/") == 0, true); break;
    case JOB_CHDIR: {
        // A path typed into the path box may be written with backslashes;
        // rows' names, opened directly, are used exactly as listed.
        SString typed(text.Text());
        ToForwardSlashes(typed);
        ChangeRemoteDir(typed);
        break;
    }
    case JOB_SORT: frontEnd->RunOnWindowThread([&] { remotePanel.SortByColumn(number); }); break;
    case JOB_DOWNLOAD: DownloadSelection(false, text); break;
    case JOB_UPLOAD: UploadSelection(false, text); break;
    case JOB_DOWNLOAD_TO: DownloadSelectionTo(text); break;
    case JOB_UPLOAD_PATHS: UploadPaths(remoteJob.paths, text); break;  // the slot keeps them while busy
    case JOB_UPLOAD_BACK: UploadBack(remoteJob.paths); break;
    case JOB_SIZE: DownloadSelection(true, ""); break;
    case JOB_CLOSE: JobClose(); break;
    default:  // open, view, unpack and file management come with the window
        // The slot keeps its subject while busy.
        if (FileJobRunner run = fileJobRunner) run(*this, 0, code, text, number, remoteJob.subject.c_str());
        break;
    }
    frontEnd->PostUpdate();
}

void FtpCore::RunLocalJob(int code, const SString& text, int number) {
    switch (code) {
    case JOB_CONNECT:
        if (mode == MODE_NORMAL) {
            SString dir = LocalDirectory();
            frontEnd->RunOnWindowThread([&] { frontEnd->ShowLocalDirectory(dir); });
            ListLocal(dir, false);
        }
        break;
    case JOB_REFRESH: ListLocal(LocalDirectory(), true); break;
    case JOB_CHDIR: ChangeLocalDir(text); break;
    case JOB_SORT: frontEnd->RunOnWindowThread([&] { localPanel.SortByColumn(number); }); break;
    case JOB_SIZE: UploadSelection(true, ""); break;
    default:
        if (FileJobRunner run = fileJobRunner) run(*this, 1, code, text, number, localJob.subject.c_str());
        break;
    }
    frontEnd->PostUpdate();
}

// closing must be set before the connection is closed. A worker whose call then fails finds the
// flag set, so Raise doesn't throw and Ask answers without a window, and ConnectFtp can't store a
// new connection behind Close's back.
void FtpCore::Close() {
    closing = true;
    CloseConnection();  // aborts the call that runs on it
}

void FtpCore::Stop() {
    if (closing || !Busy()) return;
    stopping = true;
    if (RemoteBusy()) CloseConnection();  // aborts the call that runs on it
}

// ---- connection ------------------------------------------------------------

HINTERNET FtpCore::Connection() {
    std::lock_guard<std::mutex> lock(connectionLock);
    return connection;
}

// Callable from the worker and from Close at once: the handle is taken out under the lock, so just
// one caller gets it and it is closed once. The closing itself runs outside the lock, as it can
// call back into StatusCallback.
void FtpCore::CloseConnection() {
    HINTERNET c;
    {
        std::lock_guard<std::mutex> lock(connectionLock);
        c = connection;
        connection = nullptr;
    }
    if (c) InternetCloseHandle(c);
}

void FtpCore::Raise(uint32_t error) {
    if (Stopped()) return;
    if (error == ERROR_INTERNET_CONNECTION_RESET || error == FTP_ERROR_LINE_TOO_LONG) throw ConnReset{error};
}

SString FtpCore::ServerName() const { return SString(serverName.c_str()); }

namespace {

// "host", "host:port", "[v6]:port" or a bare IPv6 literal (which keeps
// port 21). A malformed port leaves the whole text as the host, which then
// fails to resolve.
void SplitServer(const std::string& server, std::string* host, unsigned short* port) {
    *port = INTERNET_DEFAULT_FTP_PORT;
    if (!SplitHostPort(server.c_str(), host, port)) {
        *host = server;
        *port = INTERNET_DEFAULT_FTP_PORT;
    }
}

}  // namespace

unsigned short FtpCore::ServerPort() const {
    std::string host;
    unsigned short port;
    SplitServer(serverName, &host, &port);
    return port;
}

void FtpCore::JobConnect() {
    WaitCursor wait(frontEnd);
    if (sessionFailed && !closing) {
        sessionFailed = false;  // once; the connect below fails with its own message
        Report(sessionError ? sessionError : ERROR_INTERNET_INTERNAL_ERROR, kBoxWarning, "Can't initialize Internet");
    }
    SString login(site.login.Text());
    bool anonymous = EqualNoCase(login, "anonymous");
    // Over SFTP a missing password is asked by the connection itself, and
    // only when the server wants one (a key may be enough).
    bool sftp = site.ftpProtocol == SiteSftp;
    if (login.IsEmpty() || (!anonymous && !sftp && site.password.IsEmpty())) {
        if (closing || !frontEnd->AskPassword(&site.login, &site.password)) {
            JobClose();
            return;
        }
    }
    ConnectFtp();
    switch (mode) {
    case MODE_BG_DOWNLOAD: BackgroundDownload(); JobClose(); break;
    case MODE_BG_UPLOAD: BackgroundUpload(); JobClose(); break;
    case MODE_DOWNLOAD: JobClose(); break;
    default: break;
    }
}

FtpTlsOptions TlsOptionsOf(const Site& site) {
    FtpTlsOptions o;
    switch (site.encryption) {
    case kSiteEncryptionIfAvailable: o.mode = FTP_TLS_AUTO; break;
    case kSiteEncryptionExplicit: o.mode = FTP_TLS_EXPLICIT; break;
    case kSiteEncryptionImplicit: o.mode = FTP_TLS_IMPLICIT; break;
    default: o.mode = FTP_TLS_NONE; break;
    }
    o.trusted = site.certificate.Text();
    o.allowPlain = site.plainLoginOk != 0;
    return o;
}

void FtpCore::StoreSiteValue(const char* valueName, const char* value) {
    // Only a stored site keeps it; a one-off connection's answer lasts as
    // long as the window.
    if (site.name.IsEmpty() || !Site::Exists(site.name)) return;
    SString section = SiteSection(site.name);
    if (!strcmp(valueName, "plain login ok"))
        SetIntOption(section, valueName, atoi(value));
    else
        SetOption(section, valueName, value);
}

void FtpCore::JobClose() {
    CloseConnection();
    frontEnd->PostClose();
}

bool FtpCore::ConnectFtp(bool reconnect) {
    CloseConnection();
    noMdtm = false;
    std::string host;
    unsigned short port;
    SplitServer(serverName, &host, &port);
    FtpTlsOptions tls = TlsOptionsOf(site);
    tls.charset = site.ftpCharset.Text();  // the names' character set, "" for Automatic
    // Implicit TLS has a port of its own.
    {
        std::string h;
        unsigned short given = 0;
        if (tls.mode == FTP_TLS_IMPLICIT && SplitHostPort(serverName.c_str(), &h, &given) && given == 0) port = 0;
    }
    for (;;) {
        if (closing) return false;
        frontEnd->SetStatusText("connecting server ...");
        bool anonymous = EqualNoCase(site.login, "anonymous");
        std::string user = anonymous ? "" : site.login.Text();
        std::string password = anonymous ? "" : site.password.Text();
        HINTERNET c;
        if (site.ftpProtocol == SiteSftp) {
            // The window's own questions, asked on its thread while this
            // worker waits; nothing is trusted without the user's answer.
            struct Questions : SftpQuestions {
                FtpFrontEnd* f;
                const std::atomic<bool>* closing;
                SshFrontEnd::HostKeyAnswer AskHostKey(const SshHostKeyQuestion& q) override {
                    return *closing ? SshFrontEnd::Cancel : f->AskHostKey(q);
                }
                bool AskText(const std::string& title, const std::string& instruction, const std::string& prompt,
                             bool echo, std::string* answer) override {
                    return !*closing && f->AskSshText(title, instruction, prompt, echo, answer);
                }
            } questions;
            questions.f = frontEnd;
            questions.closing = &closing;
            SftpOptions o;
            o.keyFile = site.keyFile.Text();
            o.questions = &questions;
            std::string h;
            unsigned short given = 0;
            SplitHostPort(serverName.c_str(), &h, &given);
            c = SftpConnect(Session(), host.c_str(), given, site.login.Text(), password.c_str(), DWORD_PTR(this), o);
        } else {
            c = FtpConnectTls(Session(), host.c_str(), port, user.c_str(), password.c_str(), 0, DWORD_PTR(this), tls);
        }
        DWORD error = LastError();
        frontEnd->SetStatusText("");
        if (c) {
            std::lock_guard<std::mutex> lock(connectionLock);
            if (closing) {
                InternetCloseHandle(c);
                return false;
            }
            connection = c;
            std::string protocol;
            FtpGetSecurity(c, &protocol, nullptr);
            frontEnd->ShowSecurity(protocol.c_str());
            break;
        }
        FtpCertificate cert;
        if ((error == ERROR_INTERNET_SEC_CERT_ERRORS || error == FTP_ERROR_CERT_CHANGED) && FtpLastCertificate(&cert) &&
            !cert.sha256.empty()) {
            // The user decides, seeing the certificate; nothing else does.
            int answer = closing ? kCertCancel : frontEnd->AskCertificate(cert, error == FTP_ERROR_CERT_CHANGED);
            if (answer == kCertCancel) return false;
            tls.trusted = cert.sha256;
            if (answer == kCertTrustSite) {
                site.certificate = SString(cert.sha256.c_str());
                StoreSiteValue("certificate", cert.sha256.c_str());
            }
            continue;
        }
        if (error == FTP_ERROR_TLS_REFUSED && tls.mode == FTP_TLS_AUTO && !tls.allowPlain) {
            bool dontAskAgain = false;
            if (closing || !frontEnd->AskPlainLogin(&dontAskAgain)) return false;
            tls.allowPlain = true;
            if (dontAskAgain) {
                site.plainLoginOk = 1;
                StoreSiteValue("plain login ok", "1");
            }
            continue;
        }
        if (error == ERROR_INTERNET_INCORRECT_PASSWORD || error == ERROR_INTERNET_INCORRECT_USER_NAME) {
            if (closing || !frontEnd->AskPassword(&site.login, &site.password)) return false;
            continue;
        }
        if (site.ftpProtocol == SiteSftp) {
            // The user's own Cancel of a host key ends it without a message.
            if (error == SFTP_ERROR_HOST_KEY_REFUSED && !closing) return false;
            SString text("Can't connect to SFTP server");
            if (!SftpLastFailure().empty()) {
                text += ": ";
                text.AppendFormat("%.300s", SftpLastFailure().c_str());
            }
            if (Report(error, kBoxRetryCancel | kBoxWarning, text) != kAnswerRetry) return false;
            continue;
        }
        if (Report(error, kBoxRetryCancel | kBoxWarning, "Can't connect to FTP server") != kAnswerRetry) return false;
    }
    if (mode == MODE_NORMAL) ChangeRemoteDir(RemoteDirectory(), reconnect);
    return true;
}

// ---- messages --------------------------------------------------------------

int FtpCore::Ask(const char* text, unsigned style) {
    if (Stopped()) {
        // Nobody is there to answer: the cautious button of each kind.
        switch (style & 0xF) {
        case kBoxAbortRetryIgnore: return kAnswerAbort;
        case kBoxYesNo: return kAnswerNo;
        case kBoxRetryCancel:
        case kBoxOkCancel:
        case kBoxYesNoCancel: return kAnswerCancel;
        default: return kAnswerOk;
        }
    }
    return frontEnd->Ask(text, style);
}

int FtpCore::ReportError(unsigned style, const char* format, ...) {
    uint32_t error = LastError();  // before anything else can change it
    char message[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters.
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    return Report(error, style, message);
}

int FtpCore::Report(uint32_t error, unsigned style, const char* message) {
    // The server's own words are fetched for this error alone, as it is the one that says a reply
    // is there to read.
    std::string reply = error == ERROR_INTERNET_EXTENDED_ERROR ? LastReply() : std::string();
    return Ask(ComposeErrorReport(message, error, reply).c_str(), style);
}

void FtpCore::SetTransferMode(int text) { textMode = text ? 1 : 0; }

// Offers to leave text mode when the name looks like a binary file. Only the last extension
// counts: "a.tar.zip" is checked as "zip", and a name without a dot asks nothing.
void FtpCore::CheckBinaryType(const char* name) {
    const char* dot = strrchr(name, '.');
    if (!dot) return;
    for (const char* ext : kBinaryExtensions) {
        if (CompareNoCase(dot + 1, ext) != 0) continue;
        if (Ask("Change transfer mode to binary ?", kBoxYesNo | kBoxQuestion) == kAnswerYes) {
            SetTransferMode(0);
            frontEnd->PostUpdate();
        }
        return;
    }
}

void FtpCore::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, void* information, DWORD length) {
    FtpCore* core = reinterpret_cast<FtpCore*>(context);
    if (!core) return;
    const char* text = nullptr;
    switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME: text = "Resolving host ..."; break;
    case INTERNET_STATUS_NAME_RESOLVED: text = "Host resolved"; break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER: text = "Connecting to server..."; break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
        // The address reached, when the client names it ("[::1]:21"): a
        // host with several addresses may have answered on any of them.
        if (information && length > 1 && !core->closing) {
            std::string reached("Connected to server (");
            reached.append(static_cast<const char*>(information), strnlen(static_cast<const char*>(information), length));
            reached += ")";
            core->frontEnd->PostStatusCopy(reached);
            return;
        }
        text = "Connected to server";
        break;
    case INTERNET_STATUS_CLOSING_CONNECTION: text = "Closing connection"; break;
    case INTERNET_STATUS_CONNECTION_CLOSED: text = "Connection closed"; break;
    case INTERNET_STATUS_REQUEST_COMPLETE: text = "Request complete"; break;
    case INTERNET_STATUS_REDIRECT: text = "Redirect request"; break;
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RESPONSE_RECEIVED: {
        bool counting = status == INTERNET_STATUS_REQUEST_SENT ? core->countUpload : core->countDownload;
        if (!counting || !information || length < sizeof(DWORD)) return;
        DWORD bytes;
        memcpy(&bytes, information, sizeof bytes);
        core->progressDone += bytes;
        // One message in flight at a time: a fast copy is not slowed by a
        // queue full of progress updates.
        if (!core->progressPosted.exchange(true)) core->frontEnd->PostProgress();
        return;
    }
    default: return;
    }
    if (!core->closing) core->frontEnd->PostStatus(text);
}

// ---- notices ---------------------------------------------------------------

void FtpCore::SendNotify(int add, const char* server, const char* dir, const Entry& entry) {
    Notify n;
    n.add = add;
    n.server = SString(server);
    n.dir = SString(dir);
    // The notice goes to another thread, so the entry's texts must not be shared with the worker's
    // row.
    n.entry = PrivateCopy(entry);
    frontEnd->SendNotify(n);
}

void FtpCore::ApplyNotify(const Notify& notice) {
    if (mode != MODE_NORMAL) return;
    PanelModel* panel;
    // An empty server marks a change on the local side. The directory must match the shown one
    // exactly, case included, or the notice is not for this panel.
    if (notice.server.IsEmpty()) {
        if (strcmp(notice.dir, LocalDirectory()) != 0) return;
        panel = &localPanel;
    } else {
        if (strcmp(notice.server, serverName.c_str()) != 0 || strcmp(notice.dir, RemoteDirectory()) != 0) return;
        panel = &remotePanel;
    }
    int row = panel->FindByName(notice.entry.name);
    // The old row goes first, whatever the notice says. For add 1 the entry is then appended, so a
    // file that was overwritten shows once, with its new data; for other values it stays removed.
    if (row >= 0) panel->RemoveEntry(row);
    if (notice.add == 1) panel->AppendEntry(notice.entry);
    frontEnd->PostUpdate();
}

void FtpCore::BroadcastNotify(const Notify& notice) {
    // Reaches every core in the list, the sender's included. No lock is taken, so it must run on
    // the window's thread, where cores are also created and destroyed.
    for (FtpCore* c = SClassList<FtpCore>::First(); c; c = c->SClassList<FtpCore>::next) c->ApplyNotify(notice);
}

// ---- directories -------------------------------------------------------------

SString FtpCore::LocalDirectory() const {
    std::lock_guard<std::mutex> lock(dirLock);
    return SString(localDirectory.c_str());
}

SString FtpCore::RemoteDirectory() const {
    std::lock_guard<std::mutex> lock(dirLock);
    return SString(remoteDirectory.c_str());
}

void FtpCore::SetLocalDirectory(const char* dir) {
    std::lock_guard<std::mutex> lock(dirLock);
    localDirectory = dir;
}

void FtpCore::SetRemoteDirectory(const char* dir) {
    std::lock_guard<std::mutex> lock(dirLock);
    remoteDirectory = dir;
}

void FtpCore::SetBackgroundRows(const EntryArray& rows) {
    // No lock guards these rows: set them before the job that reads them starts.
    backgroundRows.Clear();
    for (const Entry& e : rows) backgroundRows.Add(PrivateCopy(e));
}

// ---- panel hand-over ---------------------------------------------------------

void FtpCore::HandOver(PanelModel& panel, const EntryArray& rows, bool keepSelection) {
    frontEnd->RunOnWindowThread([&] {
        panel.SetEntries(rows, keepSelection);
        // A new directory starts on its first row, so Enter and the
        // commands work at once.
        if (!keepSelection && panel.Count() > 0) panel.SelectItem(0);
    });
}

void FtpCore::Collect(PanelModel& panel, EntryArray& rows, bool forTransfer) {
    // The lambda fills the caller's rows by reference and the caller reads them right afterwards,
    // so this relies on RunOnWindowThread returning only once the lambda has run. HandOver borrows
    // its rows in the same way.
    frontEnd->RunOnWindowThread([&] { panel.CollectSelection(rows, forTransfer); });
}

void FtpCore::Deselect(PanelModel& panel, const char* name) {
    // Finding the row and clearing it happen in one visit to the window's thread, so a sort or a
    // notice can't move the row in between.
    frontEnd->RunOnWindowThread([&] { panel.SetSelected(panel.FindByName(name), false); });
}
