// One FTP connection: the control channel (lines, replies, commands), the
// passive data channel, the listing cache and the status callback. Each
// piece's code lives in its own file: ftp_control.cpp, ftp_data.cpp,
// ftp_listings.cpp, ftp_transfer.cpp.
#pragma once
#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <vector>
#include "app/ftp/ftp_handles.h"
#include "app/ftp/ftp_listing.h"
#include "app/ftp/ftp_remote.h"
#include "app/ftp/ftp_reply.h"
#include "app/ftp/ftp_socket.h"
#include "app/ftp/ftp_tls.h"
#include "lib/base/code_page.h"

namespace zinet {

struct Find;

bool HasLineBreak(const char* s);

// One directory's items, shared by the cache and the find handles that
// hand them out, so a listing is held once however many use it.
typedef std::shared_ptr<const std::vector<FtpListItem>> Listing;

// The last listings of a connection by directory, newest first. Bounded by
// directories and by items; what falls out is freed once no find handle
// holds it.
class ListingCache {
public:
    static const size_t kMaxDirectories = 32;
    static const size_t kMaxItems = 200000;

    Listing Find(const std::string& directory);
    void Put(const std::string& directory, Listing items);
    void Clear();
    size_t Items() const { return items; }

private:
    std::list<std::pair<std::string, Listing>> entries;
    size_t items = 0;
};

struct Connection : Handle {
    Connection() : Handle(kConnection) {
        ctrl.SetAbortFlag(&abort);
        data.SetAbortFlag(&abort);
    }

    std::mutex callMutex;  // one call at a time on a connection
    std::mutex sockMutex;  // closing a socket against another thread's Shutdown
    std::atomic<bool> abort{false};
    std::atomic<INTERNET_STATUS_CALLBACK> callback{nullptr};
    DWORD_PTR context = 0;
    Timeouts timeouts;
    net::Socket ctrl, data;
    net::Address peer;
    std::string input;  // control bytes received and not yet taken as lines
    size_t inputPos = 0;
    FtpReplyParser parser;
    bool broken = false;
    bool mlsd = false;
    bool epsvRefused = false;
    char type = 0;  // the transfer type last set, 0 when unknown
    std::atomic<Find*> openFind{nullptr};
    // The current directory as the server last named it; unknown after a
    // change of directory until the next PWD.
    std::string cwd;
    bool cwdKnown = false;
    ListingCache cache;
    // TLS: what was asked for, the host name the certificate must carry,
    // and once running the protocol, whether the data is protected (PROT
    // P) and the session data connections resume.
    FtpTlsOptions tlsOptions;
    std::string host;
    std::string tlsVersion;  // empty while the control connection is plain
    std::string certificate;  // the control connection's certificate fingerprint
    bool protectData = false;
    // Names: UTF-8 on the wire (utf8) or the code page of names. Until the
    // login has decided, Automatic reads replies as the ANSI code page.
    enum CharsetChoice { kAutomatic, kUtf8, kCodePage };
    CharsetChoice charsetChoice = kAutomatic;
    bool utf8 = false;
    int codePage = 1252;
    std::unique_ptr<CodePageConverter> converter;
    // Listed names that did not decode, by the text shown for them, and the
    // bytes they came as: a command naming one sends those bytes again.
    std::map<std::string, std::string> replacedNames;
    static const size_t kMaxReplacedNames = 100000;
    // While greeting and login run: the moment by which they must be done.
    bool haveDeadline = false;
    std::chrono::steady_clock::time_point deadline;
    // A connection of another protocol (ftp_remote.h): every call goes to
    // it; the control socket is its transport.
    std::unique_ptr<RemoteConnection> remote;

    void Status(DWORD status, const void* info, DWORD length, DWORD_PTR ctx);
    void StatusCount(DWORD status, size_t count, DWORD_PTR ctx);
    void CloseData();
    void CloseControl();
    // Any thread: makes the running call fail at once.
    void Abort();

    // Control channel (ftp_control.cpp).
    // The error for a socket result that ended a control or data exchange.
    // Anything but success leaves the control connection in an unknown
    // state, so it is given up.
    bool SocketFail(net::Result r);
    // Gives the connection up (closed, later calls fail with a reset) and
    // fails with error. The status callback hears "connection closed" once.
    bool GiveUp(DWORD error);
    bool Usable();
    // The time-out for the next wait: timeout, or less when the deadline is
    // nearer; 0 when it has passed.
    int WaitLimit(int timeout) const;
    // The character set asked for; false when the system has no such set.
    bool ChooseCharset(const std::string& name);
    // After FEAT: OPTS UTF8 ON where offered, and the decision for
    // Automatic. features: FEAT's 211 reply, or null without FEAT.
    bool SettleCharset(const std::string* features);
    // UTF-8 text into the bytes of the wire, and back. Encode fails (with
    // FTP_ERROR_NAME_NOT_REPRESENTABLE) for a character the set lacks;
    // Decode returns false when something became U+FFFD.
    bool Encode(const std::string& text, std::string* wire);
    bool Decode(const std::string& wire, std::string* text);
    // A name or path as an argument: no line break, and one the set can carry.
    bool CheckName(const char* s, bool allowEmpty);
    // Decodes a listed item's name, keeping the bytes of one that did not
    // survive.
    void DecodeItem(FtpListItem* item);
    bool Send(const std::string& command);
    bool ReadLine(std::string* line);
    // Reads one reply. 421 (the server is closing) counts as a lost
    // connection; a reply in no known form too.
    bool ReadReply(FtpReply* reply);
    // Sends a command and reads its reply; false only when the connection
    // failed (the reply may still be a refusal).
    bool Command(const std::string& command, FtpReply* reply);
    // A command that must succeed with a 2xx reply; otherwise the server's
    // refusal is the extended error.
    bool Simple(const std::string& command, FtpReply* reply = nullptr);
    bool SetType(char t);
    // SIZE: *known is false when the server has no answer (no SIZE
    // command, or a refusal); false only when the connection failed.
    bool RemoteSize(const std::string& path, uint64_t* size, bool* known);
    // Resolves the server and connects to the first address that answers.
    bool ConnectControl(const char* server, unsigned short port);
    // Greeting, USER / PASS and FEAT on a connected control channel,
    // within the connection time-out in total.
    bool Login(const char* user, const char* password);
    bool Greet(const char* user, const char* password);
    // TLS on the control connection, and the certificate decision: a
    // certificate that fails its checks is taken only when it is the one
    // the caller trusts.
    bool StartControlTls();
    bool Accept(const net::Certificate& cert);

    // Data channel (ftp_data.cpp).
    // A passive data connection: EPSV, or PASV where the server has no EPSV.
    bool OpenData();
    // Sends the command that starts a transfer over the open data
    // connection and reads its preliminary reply. *finished: the server
    // answered with its final reply at once (some send 226 for an empty
    // file without any preliminary reply).
    bool StartTransfer(const std::string& command, bool* finished);
    // The final reply of a transfer; a refusal (426 and the like) is the
    // extended error.
    bool FinishTransfer();
    // The data connection failed part-way (reset, error): what came may be
    // cut short. Takes the server's final reply so the control channel stays
    // in step, and fails with ERROR_INTERNET_CONNECTION_RESET whatever it
    // said; a time-out or an abort ends the connection as on the control
    // channel.
    bool DataFailed(net::Result r);
    // Under PROT P: the data connection's TLS handshake after the command
    // that starts the transfer, resuming the control connection's
    // session. A server may answer the command on the control connection
    // before, after or instead of the handshake; *replied and *reply hold
    // the reply when it came first.
    bool SecureData(bool* replied, FtpReply* reply);
    // The end of an upload: close_notify under TLS, then the socket closed.
    void EndData();

    // Listings (ftp_listings.cpp).
    // Reads a listing over the data channel and parses it as it arrives.
    bool ReadListing(const std::string& command, std::vector<FtpListItem>* items);
    bool List(const std::string& path, bool reload, Listing* items);
    bool ResolveLinks(const std::string& path, std::vector<FtpListItem>* items);
    // The directory a listing of path shows, as the cache's key; empty when
    // the server cannot tell the current directory.
    bool ListingKey(const std::string& path, std::string* key);
};

// Runs a call on a connection: takes a reference, waits for any other call
// on it to end. A call left by an exception (memory ran out) may have left
// the server half-way through an exchange, so the connection is given up.
struct Call {
    explicit Call(HINTERNET h) : conn(h, kConnection), exceptions(std::uncaught_exceptions()) {
        if (conn) lock = std::unique_lock<std::mutex>(conn->callMutex);
    }
    ~Call() {
        if (!conn || std::uncaught_exceptions() <= exceptions) return;
        conn->broken = true;
        conn->CloseData();
        conn->CloseControl();
    }
    Ref<Connection> conn;
    int exceptions;
    std::unique_lock<std::mutex> lock;
};

// A path or name that would go into a command: none holding a line break.
bool CheckArgument(const char* s, bool allowEmpty);

// Runs the body of an exported function; an allocation failure inside ends
// the call with ERROR_NOT_ENOUGH_MEMORY instead of the process.
template <class T, class F>
T Guarded(T onFailure, F body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return onFailure;
    }
}

}  // namespace zinet
