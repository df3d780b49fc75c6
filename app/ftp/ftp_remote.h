// Connections of another file-transfer protocol behind the same handle
// functions (SFTP, app/sftp). The handle layer makes the TCP connection
// (status callbacks, the address fall-back, time-outs, abort) and hands the
// connected socket to the protocol's factory; from then on every call on
// the connection handle goes to the RemoteConnection, and find handles,
// the status callback, the last reply and closing work as for FTP. A
// module above app/ftp registers its factory, so app/ftp needs nothing of
// it.
#pragma once
#include <atomic>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "app/ftp/ftp_listing.h"
#include "app/ftp/ftp_partial.h"

namespace zinet {

namespace net {
class Socket;
}
struct Timeouts;

class RemoteConnection {
public:
    virtual ~RemoteConnection() {}
    // Transfers report the bytes moved so far through this (the status
    // callback's 31 and 41 with a count, as FTP's transfers do).
    class Progress {
    public:
        virtual void Sent(size_t count) = 0;
        virtual void Received(size_t count) = 0;

    protected:
        ~Progress() {}
    };
    // Every call returns false with the thread's last error set; a refusal
    // by the server is ERROR_INTERNET_EXTENDED_ERROR with the reply in the
    // thread's last response ("550 ..." for a missing or refused file, so
    // callers that read FTP replies read these alike).
    // A directory's items (path empty: the current directory); "." and ".."
    // and names no directory entry can have are left out.
    virtual bool List(const std::string& path, std::vector<FtpListItem>* items) = 0;
    virtual bool SetDirectory(const std::string& path) = 0;
    virtual bool GetDirectory(std::string* path) = 0;
    // As FtpGetFileSized: written beside newFile, moved into place when
    // whole; flags FTP_TRANSFER_KEEP_PARTIAL and FTP_TRANSFER_RESUME.
    virtual bool Get(const std::string& remote, const std::string& local, bool failIfExists, DWORD attributes,
                     DWORD flags, int64_t knownSize, Progress* progress) = 0;
    // The remote file's size and time as a partial records them.
    virtual bool Identity(const std::string& remote, RemoteIdentity* identity) = 0;
    virtual bool Put(const std::string& local, const std::string& remote, Progress* progress) = 0;
    virtual bool MakeDirectory(const std::string& path) = 0;
    virtual bool RemoveDirectory(const std::string& path) = 0;
    virtual bool Delete(const std::string& path) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool ModifiedTime(const std::string& path, uint64_t* utc) = 0;
    // The protection shown for the connection, as short as "TLS 1.3"
    // ("SSH-2").
    virtual std::string Security() = 0;
    // The owner's orderly end before the socket closes.
    virtual void Close() = 0;
};

// Makes the protocol's connection on a connected socket, or fails with the
// error set (null). The socket, abort flag and time-outs belong to the
// handle and outlive the RemoteConnection. options: the caller's, as given
// to RemoteConnect (null through InternetConnect).
typedef RemoteConnection* (*RemoteFactory)(net::Socket* socket, const std::atomic<bool>* abort,
                                           const Timeouts* timeouts, const char* host, unsigned short port,
                                           const char* user, const char* password, const void* options);

// InternetConnect with the service takes the factory (port 0: the default
// port).
void RegisterRemoteService(DWORD service, RemoteFactory factory, unsigned short defaultPort);
// InternetConnect for a registered service with the caller's options.
HINTERNET RemoteConnect(HINTERNET session, const char* server, unsigned short port, const char* user,
                        const char* password, DWORD service, DWORD_PTR context, const void* options);

// The calling thread's last reply, for a protocol that is not FTP.
void SetLastResponse(DWORD code, const std::string& text);

}  // namespace zinet
