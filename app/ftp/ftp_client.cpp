// The handle table and the platform-client functions that work on handles
// as such: sessions, options, the status callback, the last reply, opening
// and closing connections.
#include "app/ftp/ftp_client.h"
#include <algorithm>
#include <limits.h>
#include <memory>
#include <string.h>
#include "app/ftp/ftp_connection.h"
#include "lib/base/file_system.h"

namespace zinet {

namespace {

// Upper bound for each wait of the goodbye in CloseAnyHandle, so closing a handle cannot hang for
// the full time-out. A shorter receive time-out is kept: 30000 becomes 2000, 500 stays 500.
const int kQuitTimeoutMs = 2000;
const unsigned short kImplicitTlsPort = 990;

// Guards the set of live handles. Lookup and reference count change under one hold of it, see
// Acquire.
std::mutex registryMutex;
// The set is allocated once and not freed, so a handle closed while static objects are being
// destroyed still finds it.
std::set<Handle*>& Registry() {
    static std::set<Handle*>* live = new std::set<Handle*>;
    return *live;
}

}  // namespace

void SetError(DWORD code) { zfile::SetLastError(code); }

// Returns false so a caller can set the code and leave in one statement, return Fail(code).
bool Fail(DWORD code) {
    SetError(code);
    return false;
}

LastResponse& ThreadResponse() {
    thread_local LastResponse last;
    return last;
}

FtpCertificate& ThreadCertificate() {
    thread_local FtpCertificate last;
    return last;
}

// Kept apart from the certificate itself: Connect clears this flag before it opens a socket, which
// hides the certificate of an earlier connect without wiping it.
bool& ThreadCertificatePresent() {
    thread_local bool present = false;
    return present;
}

BOOL FtpLastCertificate(FtpCertificate* out) {
    if (!out) return Fail(ERROR_INVALID_PARAMETER);
    if (!ThreadCertificatePresent()) return FALSE;
    *out = ThreadCertificate();
    return TRUE;
}

// Takes a reference only, not callMutex, so it does not wait for a call that is running on the
// connection. Either output pointer may be null.
BOOL FtpGetSecurity(HINTERNET connection, std::string* protocol, bool* dataProtected) {
    Ref<Connection> c(connection, kConnection);
    if (!c) return FALSE;
    if (protocol) *protocol = c->remote ? c->remote->Security() : c->tlsVersion;
    if (dataProtected) *dataProtected = c->remote ? true : c->protectData;
    return TRUE;
}

BOOL FtpGetCharset(HINTERNET connection, std::string* name) {
    Ref<Connection> c(connection, kConnection);
    if (!c) return FALSE;
    if (!name) return Fail(ERROR_INVALID_PARAMETER);
    *name = c->utf8 ? "UTF-8" : std::to_string(c->codePage);
    return TRUE;
}

// Inserting adds no reference. The count the handle was created with stands for its place in the
// set and is given back by CloseAnyHandle.
HINTERNET Register(Handle* h) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Registry().insert(h);
    return h;
}

// fetch_sub returns the count before the subtraction: 1 means this was the last user and the
// object goes, 2 means someone still holds it.
void Release(Handle* h) {
    if (h && h->refs.fetch_sub(1) == 1) delete h;
}

// Turns a caller's handle into a counted pointer. The value is only compared with the set until it
// is found there, so a closed or made-up handle fails without being dereferenced. Each success
// must be paired with a Release.
Handle* Acquire(HINTERNET handle, HandleType type) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Handle* h = static_cast<Handle*>(handle);
    if (!h || !Registry().count(h)) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Type 0 accepts a handle of any kind; the option and callback functions use it and then
    // branch on h->type.
    if (type && h->type != type) {
        Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    // Must happen before the lock is dropped: otherwise another thread could unregister the handle
    // and release the last reference between the lookup and this line.
    h->refs++;
    return h;
}

// Of two threads closing the same handle only one erases it; the other gets null. The set's
// reference passes to the caller, who must Release it.
Handle* Unregister(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Handle* h = static_cast<Handle*>(handle);
    if (!h || !Registry().erase(h)) return nullptr;
    return h;
}

// Returns a pointer into this object, so setting and querying share one mapping from option to
// field; null means the option is not a time-out.
int* Timeouts::Option(DWORD option) {
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return &connect;
    case INTERNET_OPTION_SEND_TIMEOUT: return &send;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: return &receive;
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: return &dataSend;
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: return &dataReceive;
    default: return nullptr;
    }
}

DWORD LastError() { return zfile::LastError(); }

namespace {

HINTERNET Open(const char* agent) {
    Session* s = new Session;
    s->agent = agent ? agent : "";
    SetError(0);
    return Register(s);
}

}  // namespace

HINTERNET InternetOpen(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                       DWORD flags) {
    return Guarded<HINTERNET>(nullptr, [&] { return Open(agent); });
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback) {
    Handle* h = Acquire(handle, HandleType(0));
    // Failure is -1 because null is a valid answer: no callback was set before.
    if (!h) return reinterpret_cast<INTERNET_STATUS_CALLBACK>(-1);
    INTERNET_STATUS_CALLBACK old = nullptr;
    if (h->type == kSession) {
        Session* s = static_cast<Session*>(h);
        // Connect copies the callback and the time-outs under this same mutex.
        std::lock_guard<std::mutex> lock(s->mutex);
        old = s->callback;
        s->callback = callback;
    } else if (h->type == kConnection) {
        old = static_cast<Connection*>(h)->callback.exchange(callback);
    }
    Release(h);
    return old;
}

BOOL InternetSetOption(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
    Handle* h = Acquire(handle, HandleType(0));
    if (!h) return FALSE;
    bool ok = true;
    Timeouts* t = nullptr;
    // Stays empty for a connection. For a session it must outlive the branch that fills it, since
    // the slot is written further down.
    std::unique_lock<std::mutex> lock;
    if (h->type == kSession) {
        lock = std::unique_lock<std::mutex>(static_cast<Session*>(h)->mutex);
        t = &static_cast<Session*>(h)->timeouts;
    } else if (h->type == kConnection) {
        t = &static_cast<Connection*>(h)->timeouts;
    }
    int* slot = t ? t->Option(option) : nullptr;
    if (!slot) {
        ok = Fail(ERROR_INTERNET_INVALID_OPTION);
    } else if (!buffer || length != sizeof(DWORD)) {
        ok = Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    } else {
        // Time-outs are held as int, so 0 and anything above INT_MAX are stored as INT_MAX: 30000
        // stays 30000, 0xFFFFFFFF becomes 2147483647. The copy through memcpy puts no alignment
        // demand on the caller's buffer.
        DWORD ms;
        memcpy(&ms, buffer, sizeof ms);
        *slot = ms == 0 || ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
    // The mutex lives in the session, and Release may delete that session if it was closed
    // meanwhile, so the lock has to go first.
    if (lock.owns_lock()) lock.unlock();
    Release(h);
    return ok;
}

BOOL InternetQueryOption(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
    Handle* h = Acquire(handle, HandleType(0));
    if (!h) return FALSE;
    bool ok = true;
    // The query works on a copy, so the session's mutex is held just for the assignment.
    Timeouts t;
    if (h->type == kSession) {
        std::lock_guard<std::mutex> lock(static_cast<Session*>(h)->mutex);
        t = static_cast<Session*>(h)->timeouts;
    } else if (h->type == kConnection) {
        t = static_cast<Connection*>(h)->timeouts;
    }
    // A find handle leaves t at its defaults; without this test they would be reported as if they
    // were settings.
    int* slot = h->type == kFind ? nullptr : t.Option(option);
    if (!slot) {
        ok = Fail(ERROR_INTERNET_INVALID_OPTION);
    } else if (!length || !buffer || *length < sizeof(DWORD)) {
        if (length) *length = sizeof(DWORD);
        ok = Fail(ERROR_INSUFFICIENT_BUFFER);
    } else {
        DWORD ms = static_cast<DWORD>(*slot);
        memcpy(buffer, &ms, sizeof ms);
        *length = sizeof ms;
    }
    Release(h);
    return ok;
}

BOOL InternetGetLastResponseInfo(DWORD* error, char* buffer, DWORD* length) {
    if (!length) return Fail(ERROR_INVALID_PARAMETER);
    if (error) *error = ThreadResponse().code;
    DWORD need = static_cast<DWORD>(ThreadResponse().text.size());
    // The terminator needs room too. For a 6-character text a length of 6 fails and comes back as
    // 7; a length of 7 succeeds and comes back as 6, the terminator not counted.
    if (!buffer || *length <= need) {
        *length = need + 1;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(buffer, ThreadResponse().text.c_str(), need + 1);
    *length = need;
    return TRUE;
}

void SetLastResponse(DWORD code, const std::string& text) {
    ThreadResponse().code = code;
    ThreadResponse().text = text;
}

namespace {

struct RemoteService {
    DWORD service;
    RemoteFactory factory;
    unsigned short port;
};
std::mutex servicesMutex;
std::vector<RemoteService>& Services() {
    static std::vector<RemoteService>* list = new std::vector<RemoteService>;
    return *list;
}

// Copies the entry out, so the caller can run the factory after the lock is gone and a later
// registration cannot change it underneath.
bool FindService(DWORD service, RemoteService* out) {
    std::lock_guard<std::mutex> lock(servicesMutex);
    for (const RemoteService& r : Services())
        if (r.service == service) {
            *out = r;
            return true;
        }
    return false;
}

// Common path of the connecting functions: check the arguments, copy the session's settings, open
// the control socket, then log in or hand over to the factory. The handle is registered last, so
// every failure before that destroys the connection and the caller never sees a half-made one.
HINTERNET Connect(HINTERNET session, const char* server, unsigned short port, const char* user,
                  const char* password, DWORD service, DWORD_PTR context, const FtpTlsOptions& tls,
                  const void* remoteOptions = nullptr) {
    Ref<Session> s(session, kSession);
    if (!s) return nullptr;
    RemoteService remote{0, nullptr, 0};
    // FTP is not looked up, so remote.factory stays null for it; that null selects the FTP route
    // below.
    if (service != INTERNET_SERVICE_FTP && !FindService(service, &remote)) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Commands are lines: a break inside a user name or password would end the command early and
    // send the rest as another one.
    if (!server || !*server || HasLineBreak(server) || (user && HasLineBreak(user)) ||
        (password && HasLineBreak(password))) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<Connection> c(new Connection);
    {
        // A snapshot: changing the session's time-outs or callback later does not reach this
        // connection.
        std::lock_guard<std::mutex> lock(s->mutex);
        c->timeouts = s->timeouts;
        c->callback = s->callback;
    }
    c->context = context;
    c->tlsOptions = tls;
    c->host = server;
    // SFTP names are UTF-8 whatever the site's set for FTP says.
    if (!c->ChooseCharset(remote.factory ? "UTF-8" : tls.charset)) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ThreadCertificatePresent() = false;
    // Lists the connection with its session while it is connecting, so closing the session from
    // another thread can abort it. Declared after c, it is destroyed first: on a failed connect
    // the pointer leaves the set before the connection is deleted.
    struct Pending {
        Session* s;
        Connection* c;
        Pending(Session* session, Connection* conn) : s(session), c(conn) {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->connecting.insert(c);
        }
        ~Pending() {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->connecting.erase(c);
        }
    } pending(s.p, c.get());
    if (remote.factory) {
        if (port == 0) port = remote.port;
        if (!c->ConnectControl(server, port)) return nullptr;
        // The factory is given pointers to members of this connection, so the connection must stay
        // at its address while the remote uses them.
        c->remote.reset(remote.factory(&c->ctrl, &c->abort, &c->timeouts, server, port, user, password,
                                       remoteOptions));
        if (!c->remote) {
            // Read before CloseControl, which might change the code. If the factory left 0, the
            // caller still gets a reason.
            DWORD e = LastError();
            c->CloseControl();
            Fail(e ? e : ERROR_INTERNET_LOGIN_FAILURE);
            return nullptr;
        }
        SetError(0);
        return Register(c.release());
    }
    bool implicit = tls.mode == FTP_TLS_IMPLICIT;
    // Only implicit mode defaults to 990; explicit and automatic TLS begin on the ordinary port
    // 21.
    if (port == 0) port = implicit ? kImplicitTlsPort : static_cast<unsigned short>(INTERNET_DEFAULT_FTP_PORT);
    if (!c->ConnectControl(server, port)) return nullptr;
    // Has to come before Login, because an implicit server expects TLS from the first byte, ahead
    // of its greeting.
    if (implicit && !c->StartControlTls()) return nullptr;
    if (!c->Login(user, password)) return nullptr;
    SetError(0);
    return Register(c.release());
}

// Unregistering comes first, so no new call can acquire the handle; calls already inside keep the
// object alive through their own references.
BOOL CloseAnyHandle(HINTERNET handle) {
    Handle* h = Unregister(handle);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    if (h->type == kConnection) {
        Connection* c = static_cast<Connection*>(h);
        DWORD_PTR ctx = c->context;
        c->Status(INTERNET_STATUS_CLOSING_CONNECTION, nullptr, 0, ctx);
        // A running call holds callMutex. Waiting for it could take as long as that call, so a
        // failed try leads to Abort instead.
        std::unique_lock<std::mutex> lock(c->callMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            // Nobody is using it: say goodbye properly, briefly.
            if (c->remote) {
                // The goodbye may set an error and a reply of its own; both are put back so the
                // caller still reads those of its last real call.
                DWORD saved = zfile::LastError();
                LastResponse savedResponse = ThreadResponse();
                c->timeouts.send = c->timeouts.receive = std::min(c->timeouts.receive, kQuitTimeoutMs);
                if (!c->broken && c->ctrl.IsOpen()) c->remote->Close();
                // The remote uses the control socket as its transport, so it goes before that
                // socket is closed.
                c->remote.reset();
                SetError(saved);
                ThreadResponse() = savedResponse;
            } else if (!c->broken && c->ctrl.IsOpen()) {
                c->timeouts.send = c->timeouts.receive = std::min(c->timeouts.receive, kQuitTimeoutMs);
                FtpReply reply;
                DWORD saved = zfile::LastError();
                LastResponse savedResponse = ThreadResponse();
                c->Command("QUIT", &reply);
                SetError(saved);
                ThreadResponse() = savedResponse;
            }
            c->CloseData();
            c->CloseControl();
            // Unlocked here so that callMutex is not held while the final status is reported.
            lock.unlock();
        } else {
            c->Abort();
        }
        c->Status(INTERNET_STATUS_CONNECTION_CLOSED, nullptr, 0, ctx);
    }
    if (h->type == kSession) {
        Session* s = static_cast<Session*>(h);
        std::lock_guard<std::mutex> lock(s->mutex);
        // Reaches connects still under way; finished connections have left the set and stay open.
        // Holding the mutex keeps Pending from removing a connection, and so from letting it be
        // deleted, during Abort.
        for (Connection* c : s->connecting) c->Abort();
    }
    Release(h);
    return TRUE;
}

}  // namespace

HINTERNET InternetConnect(HINTERNET session, const char* server, unsigned short port, const char* user,
                          const char* password, DWORD service, DWORD flags, DWORD_PTR context) {
    FtpTlsOptions plain;
    return Guarded<HINTERNET>(nullptr,
                              [&] { return Connect(session, server, port, user, password, service, context, plain); });
}

HINTERNET FtpConnectTls(HINTERNET session, const char* server, unsigned short port, const char* user,
                        const char* password, DWORD flags, DWORD_PTR context, const FtpTlsOptions& options) {
    // mode is a plain DWORD, so values past the last mode can arrive: 3 passes, 4 is refused
    // before the session is looked at.
    if (options.mode > FTP_TLS_AUTO) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Guarded<HINTERNET>(nullptr, [&] {
        return Connect(session, server, port, user, password, INTERNET_SERVICE_FTP, context, options);
    });
}

// Registering a service again replaces its factory and port for later connects; connections
// already made keep the remote they have.
void RegisterRemoteService(DWORD service, RemoteFactory factory, unsigned short defaultPort) {
    std::lock_guard<std::mutex> lock(servicesMutex);
    for (RemoteService& r : Services())
        if (r.service == service) {
            r.factory = factory;
            r.port = defaultPort;
            return;
        }
    Services().push_back(RemoteService{service, factory, defaultPort});
}

// options goes to the factory untouched, so its real type is a matter between the caller and the
// factory registered for service.
HINTERNET RemoteConnect(HINTERNET session, const char* server, unsigned short port, const char* user,
                        const char* password, DWORD service, DWORD_PTR context, const void* options) {
    FtpTlsOptions plain;
    return Guarded<HINTERNET>(
        nullptr, [&] { return Connect(session, server, port, user, password, service, context, plain, options); });
}

BOOL InternetCloseHandle(HINTERNET handle) {
    return Guarded<BOOL>(FALSE, [&] { return CloseAnyHandle(handle); });
}

}  // namespace zinet
