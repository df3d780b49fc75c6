// One FTP connection: the control channel (lines, replies, commands), the
// passive data channel, the listing cache and the status callback. Each
// piece's code lives in its own file: ftp_control.cpp, ftp_data.cpp,
// ftp_listings.cpp, ftp_transfer.cpp.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "app/ftp/ftp_handles.h"
#include "app/ftp/ftp_listing.h"
#include "app/ftp/ftp_reply.h"
#include "app/ftp/ftp_socket.h"

namespace zinet {

struct Find;

bool HasLineBreak(const char* s);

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
    // Listings by directory; the key tells the current directory apart by
    // its generation, which every change of directory moves on.
    unsigned cwdGeneration = 0;
    std::map<std::string, std::vector<FtpListItem>> cache;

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
    bool Usable();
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
    // Resolves the server and connects to the first address that answers.
    bool ConnectControl(const char* server, unsigned short port);
    // Greeting, USER / PASS and FEAT on a connected control channel.
    bool Login(const char* user, const char* password);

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

    // Listings (ftp_listings.cpp).
    bool ReadListing(const std::string& command, std::string* out);
    bool List(const std::string& path, bool reload, std::vector<FtpListItem>* items);
    bool ResolveLinks(const std::string& path, std::vector<FtpListItem>* items);
};

// Runs a call on a connection: takes a reference, waits for any other call
// on it to end.
struct Call {
    explicit Call(HINTERNET h) : conn(h, kConnection) {
        if (conn) lock = std::unique_lock<std::mutex>(conn->callMutex);
    }
    Ref<Connection> conn;
    std::unique_lock<std::mutex> lock;
};

// A path or name that would go into a command: none holding a line break.
bool CheckArgument(const char* s, bool allowEmpty);

}  // namespace zinet
