// Transfers: FtpGetFile into a temporary file beside the target that is
// moved into place only after the server's final reply, and FtpPutFile;
// text type converts line ends in the native build.
#include <string>
#include <vector>
#include "app/ftp/ftp_connection.h"
#include "lib/base/file_system.h"

namespace zinet {

namespace {

// A remote connection's transfer reports through the status callback as
// FTP's does.
struct StatusProgress : RemoteConnection::Progress {
    StatusProgress(Connection* conn, DWORD_PTR ctx) : c(conn), context(ctx) {}
    void Sent(size_t count) override { c->StatusCount(INTERNET_STATUS_REQUEST_SENT, count, context); }
    void Received(size_t count) override { c->StatusCount(INTERNET_STATUS_RESPONSE_RECEIVED, count, context); }
    Connection* c;
    DWORD_PTR context;
};

const size_t kTransferBuffer = 256 * 1024;
// FTP keeps partials of files from this size on.
const uint64_t kPartialFrom = 1 << 20;

// The remote file as a partial records it: SIZE and MDTM (its digits,
// YYYYMMDDHHMMSS, as the stamp). No MDTM answer: time 0, nothing is kept.
// False only when the connection failed.
bool IdentifyRemote(Connection* c, const char* remoteFile, RemoteIdentity* id) {
    bool known = false;
    uint64_t size = 0;
    if (!c->RemoteSize(remoteFile, &size, &known)) return false;
    FtpReply reply;
    if (!c->Command(std::string("MDTM ") + remoteFile, &reply)) return false;
    if (!known || reply.code != 213 || reply.text.size() < 18) return true;
    uint64_t stamp = 0;
    for (size_t i = 4; i < 18; i++) {
        char d = reply.text[i];
        if (d < '0' || d > '9') return true;
        stamp = stamp * 10 + uint64_t(d - '0');
    }
    id->size = size;
    id->time = stamp;
    return true;
}

// Local text ends lines with LF in this build; the network with CR LF.
#ifdef _WIN32
const bool kConvertText = false;
#else
const bool kConvertText = true;
#endif

// A local file of a transfer, closed when it goes; errors in the file
// layer's numbering.
class LocalFile {
public:
    LocalFile() {}
    ~LocalFile() { Close(); }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    bool OpenRead(const char* path, uint32_t* error) {
        handle = zfile::Open(zfile::Utf8Path(path), zfile::kRead, zfile::kSequential);
        if (handle == zfile::kNoHandle) *error = zfile::LastError();
        return handle != zfile::kNoHandle;
    }
    // A new file that must not exist yet, hidden on Windows (the panels
    // leave it out). durable puts the data on the disk before Close
    // returns; the disk writes run behind the transfer rather than after
    // it (no write-through, which on Windows makes every write wait). Such
    // a file is not marked temporary either: Windows keeps temporary files
    // in the cache, which would leave all the writing to the final flush.
    bool CreateNew(const std::string& path, bool durable, uint32_t* error) {
        unsigned flags = zfile::kSequential | zfile::kShareNone | zfile::kHidden | (durable ? 0u : unsigned(zfile::kTemporary));
        handle = zfile::Open(zfile::Utf8Path(path), zfile::kCreateNew, flags);
        if (handle == zfile::kNoHandle) *error = zfile::LastError();
        flushOnClose = durable;
        return handle != zfile::kNoHandle;
    }
    // An open file taken over (a claimed partial), written on from its end.
    void Adopt(zfile::Handle h, bool durable, uint64_t length) {
        handle = h;
        flushOnClose = durable;
        written = writeBackFrom = length & ~uint64_t(kWriteBackAlign - 1);
    }
    zfile::Handle* Raw() { return &handle; }
    long Read(void* buffer, unsigned long count) { return long(zfile::Read(handle, buffer, count)); }
    bool WriteAll(const void* buffer, unsigned long count, uint32_t* error) {
        if (!zfile::Write(handle, buffer, count)) {
            *error = zfile::LastError();
            return false;
        }
        written += count;
        // Whole megabytes only, so that the page the next write goes on to
        // is never being written out. Only a hint: a failing disk shows at
        // the flush in Close.
        uint64_t end = written & ~uint64_t(kWriteBackAlign - 1);
        if (flushOnClose && end - writeBackFrom >= kWriteBackStep) {
            uint32_t kept = zfile::LastError();
            zfile::StartWriteBack(handle, writeBackFrom, end - writeBackFrom);
            zfile::SetLastError(kept);
            writeBackFrom = end;
        }
        return true;
    }
    bool Close(uint32_t* error = nullptr) {
        if (handle == zfile::kNoHandle) return true;
        bool ok = !flushOnClose || zfile::Flush(handle);
        if (!ok && error) *error = zfile::LastError();
        if (!zfile::Close(handle) && ok) {
            if (error) *error = zfile::LastError();
            ok = false;
        }
        handle = zfile::kNoHandle;
        return ok;
    }

private:
    // Write-back is started for every few megabytes written, so that the
    // disk works while the network does.
    static const uint64_t kWriteBackStep = 8 << 20, kWriteBackAlign = 1 << 20;
    zfile::Handle handle = zfile::kNoHandle;
    bool flushOnClose = false;
    uint64_t written = 0, writeBackFrom = 0;
};

BOOL GetFile(HINTERNET connection, const char* remoteFile, const char* newFile, BOOL failIfExists,
             DWORD attributes, DWORD flags, DWORD_PTR context, int64_t knownSize) {
    Call call(connection);
    if (!call.conn || !call.conn->CheckName(remoteFile, false)) return FALSE;
    if (!newFile || !*newFile) return Fail(ERROR_INVALID_PARAMETER);
    Connection* c = call.conn.p;
    if (!c->Usable()) return FALSE;
    // Decided before any byte is written, and again at the final move.
    if (failIfExists && zfile::Exists(zfile::Utf8Path(newFile))) return Fail(ERROR_FILE_EXISTS);
    if (c->remote) {
        StatusProgress progress(c, context);
        if (!c->remote->Get(remoteFile, newFile, failIfExists != FALSE, attributes, flags, knownSize, &progress))
            return FALSE;
        SetError(0);
        return TRUE;
    }
    bool ascii = (flags & 3) == FTP_TRANSFER_TYPE_ASCII;
    // Memory first: running out of it must not leave a transfer half-begun.
    std::vector<char> buf(kTransferBuffer);
    bool finished;
    if (!c->SetType(ascii ? 'A' : 'I')) return FALSE;
    // The size the whole file must have (binary type only: text changes its
    // line ends on the way): the caller's listed one, else the server's.
    bool sizeKnown = false, sizeFromServer = false;
    uint64_t expected = 0;
    if (!ascii) {
        if (knownSize > 0) {
            expected = uint64_t(knownSize);
            sizeKnown = true;
        } else {
            if (!c->RemoteSize(remoteFile, &expected, &sizeKnown)) return FALSE;
            sizeFromServer = sizeKnown;
        }
    }
    // Partials (binary type, files of some size: for small ones the two
    // questions would cost more than a resume saves).
    RemoteIdentity identity;
    if (!ascii && (flags & (FTP_TRANSFER_KEEP_PARTIAL | FTP_TRANSFER_RESUME)) && sizeKnown &&
        expected >= kPartialFrom && !IdentifyRemote(c, remoteFile, &identity))
        return FALSE;
    bool durable = (attributes & FILE_FLAG_WRITE_THROUGH) != 0;
    std::string temp = zfile::TemporaryBeside(newFile);
    LocalFile file;
    uint32_t error = 0;
    uint64_t resumeFrom = 0;
    if ((flags & FTP_TRANSFER_RESUME) && identity.time) {
        unsigned openFlags = zfile::kSequential | zfile::kShareNone;
        zfile::Handle h = ClaimPartial(newFile, temp, identity, openFlags, &resumeFrom);
        if (h != zfile::kNoHandle) file.Adopt(h, durable, resumeFrom);
    }
    if (!resumeFrom && !file.CreateNew(temp, durable, &error)) return Fail(error);
    // keepable: a failure from now on is a cut download whose bytes are
    // kept for a resume (not when the local disk failed, nor when more
    // came than the file has).
    uint64_t received = resumeFrom;
    bool keepable = (flags & FTP_TRANSFER_KEEP_PARTIAL) && identity.time;
    struct Cleanup {
        LocalFile& f;
        std::string& path;
        const char* target;
        const RemoteIdentity& identity;
        const uint64_t& received;
        bool& keepable;
        bool keep = false;
        ~Cleanup() {
            if (keep) return;
            if (keepable && received > 0 && received < identity.size &&
                KeepPartial(f.Raw(), path, target, received, identity))
                return;
            f.Close();
            zfile::Remove(zfile::Utf8Path(path));
        }
    } cleanup{file, temp, newFile, identity, received, keepable};

    if (!c->OpenData()) return FALSE;
    if (resumeFrom) {
        // The rest from the partial's end where the server takes REST
        // (350); a server that refuses sends all of it, from the start.
        FtpReply reply;
        if (!c->Command("REST " + std::to_string(resumeFrom), &reply)) return FALSE;
        if (reply.code != 350) {
            if (zfile::Seek(*file.Raw(), 0, 0) != 0 || !zfile::SetEnd(*file.Raw())) return Fail(zfile::LastError());
            file.Adopt(*file.Raw(), durable, 0);
            received = resumeFrom = 0;
        }
    }
    if (!c->StartTransfer(std::string("RETR ") + remoteFile, &finished)) return FALSE;
    bool pendingCR = false;  // text mode: a CR at the end of the last block
    uint32_t localError = 0;
    while (!finished) {
        size_t got = 0;
        net::Result r = c->data.Receive(buf.data(), buf.size(), &got, c->timeouts.dataReceive);
        if (r == net::Closed) break;
        // A reset is no end of the file, whatever the server says after it.
        if (r != net::Ok) return c->DataFailed(r);
        c->StatusCount(INTERNET_STATUS_RESPONSE_RECEIVED, got, context);
        received += got;
        const char* out = buf.data();
        size_t n = got;
        if (ascii && kConvertText) {
            // CR LF becomes LF; a lone CR stays.
            char* w = buf.data();
            size_t k = 0;
            std::string lead;
            if (pendingCR && (got == 0 || buf[0] != '\n')) lead = "\r";
            pendingCR = false;
            for (size_t i = 0; i < got; i++) {
                char ch = buf[i];
                if (ch == '\r') {
                    if (i + 1 == got) {
                        pendingCR = true;
                        continue;
                    }
                    if (buf[i + 1] == '\n') continue;
                }
                w[k++] = ch;
            }
            if (!lead.empty() && !file.WriteAll(lead.data(), 1, &localError)) {
                c->CloseData();
                continue;
            }
            n = k;
        }
        if (n && !file.WriteAll(out, static_cast<unsigned long>(n), &localError)) {
            // The local disk failed: stop the data and keep reading replies.
            c->CloseData();
        }
        if (localError) {
            keepable = false;
            break;
        }
    }
    c->CloseData();
    if (pendingCR && !localError) file.WriteAll("\r", 1, &localError);
    bool done = finished || c->FinishTransfer();
    if (localError) return Fail(localError);
    if (!done) return FALSE;
    if (sizeKnown && received != expected) {
        // Cut short (or run long) whatever the server said. A listed size
        // may be older than the file: the server's own answer decides.
        bool confirmed = false;
        if (!sizeFromServer) {
            uint64_t now = 0;
            bool known = false;
            if (!c->RemoteSize(remoteFile, &now, &known)) return FALSE;
            confirmed = known && now == received;
        }
        if (!confirmed) {
            keepable = keepable && received < expected;
            return Fail(ERROR_INTERNET_CONNECTION_RESET);
        }
    }
    keepable = false;
    if (!file.Close(&error)) return Fail(error);
    // The file takes the caller's attributes (the temporary's hidden and
    // temporary ones would otherwise go with it).
    uint32_t keep = attributes & (zfile::kAttrReadOnly | zfile::kAttrHidden | zfile::kAttrSystem | zfile::kAttrArchive);
    if (!zfile::SetAttributes(zfile::Utf8Path(temp), keep ? keep : zfile::kAttrNormal)) return Fail(zfile::LastError());
    if (!zfile::Rename(zfile::Utf8Path(temp), zfile::Utf8Path(newFile), !failIfExists)) return Fail(zfile::LastError());
    cleanup.keep = true;
    // The target is whole: a partial of it left by an earlier cut is of
    // no more use.
    RemovePartial(newFile);
    SetError(0);
    return TRUE;
}

BOOL PutFile(HINTERNET connection, const char* localFile, const char* newRemoteFile, DWORD flags,
             DWORD_PTR context) {
    Call call(connection);
    if (!call.conn || !call.conn->CheckName(newRemoteFile, false)) return FALSE;
    if (!localFile || !*localFile) return Fail(ERROR_INVALID_PARAMETER);
    Connection* c = call.conn.p;
    if (!c->Usable()) return FALSE;
    if (c->remote) {
        StatusProgress progress(c, context);
        if (!c->remote->Put(localFile, newRemoteFile, &progress)) return FALSE;
        SetError(0);
        return TRUE;
    }
    LocalFile file;
    uint32_t error = 0;
    if (!file.OpenRead(localFile, &error)) return Fail(error);
    bool ascii = (flags & 3) == FTP_TRANSFER_TYPE_ASCII;
    c->cache.Clear();
    std::vector<char> buf(kTransferBuffer);
    std::vector<char> text;
    if (ascii && kConvertText) text.reserve(2 * kTransferBuffer);
    bool finished;
    if (!c->SetType(ascii ? 'A' : 'I') || !c->OpenData() ||
        !c->StartTransfer(std::string("STOR ") + newRemoteFile, &finished))
        return FALSE;
    // A server that is done before any data came has refused it after all.
    if (finished) return Fail(ERROR_INTERNET_CONNECTION_ABORTED);
    bool lastCR = false;
    for (;;) {
        long n = file.Read(buf.data(), static_cast<unsigned long>(buf.size()));
        if (n < 0) {
            c->CloseData();
            c->FinishTransfer();
            return Fail(zfile::kErrReadFault);
        }
        if (n == 0) break;
        const char* out = buf.data();
        size_t count = static_cast<size_t>(n);
        if (ascii && kConvertText) {
            // LF becomes CR LF unless it already has its CR.
            text.clear();
            for (long i = 0; i < n; i++) {
                char ch = buf[i];
                if (ch == '\n' && !lastCR) text.push_back('\r');
                text.push_back(ch);
                lastCR = ch == '\r';
            }
            out = text.data();
            count = text.size();
        }
        net::Result r = c->data.SendAll(out, count, c->timeouts.dataSend);
        if (r != net::Ok) {
            if (r == net::Closed && !c->abort) {
                // The server ended the data connection: its reply says why.
                c->CloseData();
                if (c->FinishTransfer()) return Fail(ERROR_INTERNET_CONNECTION_ABORTED);
                return FALSE;
            }
            return c->SocketFail(r);
        }
        c->StatusCount(INTERNET_STATUS_REQUEST_SENT, static_cast<size_t>(n), context);
    }
    c->EndData();
    if (!c->FinishTransfer()) return FALSE;
    SetError(0);
    return TRUE;
}

}  // namespace

BOOL FtpGetFile(HINTERNET connection, const char* remoteFile, const char* newFile, BOOL failIfExists,
                DWORD attributes, DWORD flags, DWORD_PTR context) {
    return Guarded<BOOL>(FALSE, [&] {
        return GetFile(connection, remoteFile, newFile, failIfExists, attributes, flags, context, -1);
    });
}

BOOL FtpGetFileSized(HINTERNET connection, const char* remoteFile, const char* newFile, BOOL failIfExists,
                     DWORD attributes, DWORD flags, DWORD_PTR context, int64_t knownSize) {
    return Guarded<BOOL>(FALSE, [&] {
        return GetFile(connection, remoteFile, newFile, failIfExists, attributes, flags, context, knownSize);
    });
}

BOOL FtpResumableBytes(HINTERNET connection, const char* remoteFile, const char* newFile, uint64_t* bytes) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (!bytes || !newFile || !*newFile) return Fail(ERROR_INVALID_PARAMETER);
        *bytes = 0;
        Call call(connection);
        if (!call.conn || !call.conn->CheckName(remoteFile, false)) return FALSE;
        Connection* c = call.conn.p;
        if (!c->Usable()) return FALSE;
        // Only a partial on the disk is worth asking the server about.
        std::string partial = PartialBeside(newFile);
        if (!partial.empty() && zfile::Exists(zfile::Utf8Path(partial))) {
            RemoteIdentity id;
            // (Binary type first: some servers answer SIZE in no other.)
            if (c->remote ? !c->remote->Identity(remoteFile, &id)
                          : !c->SetType('I') || !IdentifyRemote(c, remoteFile, &id))
                return FALSE;
            *bytes = PartialLength(newFile, id);
        }
        SetError(0);
        return TRUE;
    });
}

BOOL FtpPutFile(HINTERNET connection, const char* localFile, const char* newRemoteFile, DWORD flags,
                DWORD_PTR context) {
    return Guarded<BOOL>(FALSE, [&] { return PutFile(connection, localFile, newRemoteFile, flags, context); });
}

}  // namespace zinet
