// The client's handles (session, connection, find) and the table of live
// ones: a handle is usable only while it is in the table, and it is freed
// when the table's reference and every running call's reference are gone.
#pragma once
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include "app/ftp/ftp_client.h"

namespace zinet {

enum HandleType { kAnyHandle = 0, kSession = 1, kConnection, kFind };

struct Handle {
    explicit Handle(HandleType t) : type(t) {}
    virtual ~Handle() { magic = 0; }
    uint32_t magic = 0x5a465450;  // "ZFTP"
    HandleType type;
    std::atomic<int> refs{1};  // the table's reference plus one per running call
};

// Puts a new handle in the table; the table owns its first reference.
HINTERNET Register(Handle* h);
// A counted reference to a live handle of the given type, or null with the
// error set.
Handle* Acquire(HINTERNET handle, HandleType type);
void Release(Handle* h);
// Takes the handle out of the table; the caller owns the table's reference
// afterwards.
Handle* Unregister(HINTERNET handle);

template <class T>
struct Ref {
    Ref(HINTERNET handle, HandleType type) : p(static_cast<T*>(Acquire(handle, type))) {}
    ~Ref() { Release(p); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    T* p;
};

// Sets the calling thread's last error; always false, for "return Fail(n)".
bool Fail(DWORD code);
void SetError(DWORD code);

// The calling thread's last server reply, for InternetGetLastResponseInfo.
struct LastResponse {
    std::string text;
    DWORD code = 0;
};
LastResponse& ThreadResponse();
// The certificate of the calling thread's last TLS connect.
FtpCertificate& ThreadCertificate();
bool& ThreadCertificatePresent();

const int kDefaultTimeoutMs = 60000;

struct Timeouts {
    int connect = kDefaultTimeoutMs;
    int send = kDefaultTimeoutMs;
    int receive = kDefaultTimeoutMs;
    int dataSend = kDefaultTimeoutMs;
    int dataReceive = kDefaultTimeoutMs;
    int* Option(DWORD option);
};

struct Connection;

struct Session : Handle {
    Session() : Handle(kSession) {}
    std::string agent;
    std::mutex mutex;  // guards timeouts, callback and connecting
    Timeouts timeouts;
    INTERNET_STATUS_CALLBACK callback = nullptr;
    // Connections still logging in: closing the session aborts them.
    std::set<Connection*> connecting;
};

}  // namespace zinet
