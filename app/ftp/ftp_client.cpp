#include "app/ftp/ftp_client.h"
#include <algorithm>
#include <atomic>
#include <limits.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string.h>
#include <string>
#include <time.h>
#include <vector>
#include "app/ftp/ftp_listing.h"
#include "app/ftp/ftp_reply.h"
#include "app/ftp/ftp_socket.h"
#include "app/ftp/ftp_system.h"

namespace zinet {

namespace {

const int kDefaultTimeoutMs = 60000;
const size_t kTransferBuffer = 256 * 1024;
const size_t kMaxLine = 64 * 1024;
const size_t kMaxListing = 512u * 1024 * 1024;
const int kQuitTimeoutMs = 2000;
const uint32_t kMagic = 0x5a465450;  // "ZFTP"

enum HandleType { kSession = 1, kConnection, kFind };

// The reply text of the calling thread's last server reply.
thread_local std::string lastResponse;
thread_local DWORD lastResponseCode = 0;

bool Fail(DWORD code) {
    ftpsys::SetError(code);
    return false;
}

struct Handle {
    explicit Handle(HandleType t) : type(t) {}
    virtual ~Handle() { magic = 0; }
    uint32_t magic = kMagic;
    HandleType type;
    std::atomic<int> refs{1};  // the registry's reference plus one per running call
};

std::mutex registryMutex;
std::set<Handle*>& Registry() {
    static std::set<Handle*>* live = new std::set<Handle*>;
    return *live;
}

HINTERNET Register(Handle* h) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Registry().insert(h);
    return h;
}

void Release(Handle* h) {
    if (h && h->refs.fetch_sub(1) == 1) delete h;
}

// A counted reference to a live handle of the given type, or null with the
// error set.
Handle* Acquire(HINTERNET handle, HandleType type) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Handle* h = static_cast<Handle*>(handle);
    if (!h || !Registry().count(h)) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (type && h->type != type) {
        Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    h->refs++;
    return h;
}

// Takes the handle out of the registry; the caller owns the registry's
// reference afterwards.
Handle* Unregister(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(registryMutex);
    Handle* h = static_cast<Handle*>(handle);
    if (!h || !Registry().erase(h)) return nullptr;
    return h;
}

template <class T>
struct Ref {
    explicit Ref(HINTERNET handle, HandleType type) : p(static_cast<T*>(Acquire(handle, type))) {}
    ~Ref() { Release(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    T* p;
};

struct Timeouts {
    int connect = kDefaultTimeoutMs;
    int send = kDefaultTimeoutMs;
    int receive = kDefaultTimeoutMs;
    int dataSend = kDefaultTimeoutMs;
    int dataReceive = kDefaultTimeoutMs;
    int* Option(DWORD option) {
        switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT: return &connect;
        case INTERNET_OPTION_SEND_TIMEOUT: return &send;
        case INTERNET_OPTION_RECEIVE_TIMEOUT: return &receive;
        case INTERNET_OPTION_DATA_SEND_TIMEOUT: return &dataSend;
        case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: return &dataReceive;
        default: return nullptr;
        }
    }
};

struct Connection;

struct Session : Handle {
    Session() : Handle(kSession) {}
    std::string agent;
    std::mutex mutex;  // guards timeouts and callback
    Timeouts timeouts;
    INTERNET_STATUS_CALLBACK callback = nullptr;
    // Connections still logging in: closing the session aborts them.
    std::set<Connection*> connecting;
};

struct Find;

bool HasLineBreak(const char* s) { return strchr(s, '\r') || strchr(s, '\n'); }

struct Connection : Handle {
    Connection() : Handle(kConnection) {
        ctrl.SetAbortFlag(&abort);
        data.SetAbortFlag(&abort);
    }
    ~Connection() override {}

    std::mutex callMutex;  // one call at a time on a connection
    std::mutex sockMutex;  // closing a socket against another thread's Shutdown
    std::atomic<bool> abort{false};
    std::atomic<INTERNET_STATUS_CALLBACK> callback{nullptr};
    DWORD_PTR context = 0;
    Timeouts timeouts;
    ftpnet::Socket ctrl, data;
    ftpnet::Address peer;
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

    void Status(DWORD status, const void* info, DWORD length, DWORD_PTR ctx) {
        INTERNET_STATUS_CALLBACK cb = callback.load();
        if (cb) cb(this, ctx, status, const_cast<void*>(info), length);
    }
    void StatusCount(DWORD status, size_t count, DWORD_PTR ctx) {
        DWORD n = static_cast<DWORD>(count);
        Status(status, &n, sizeof n, ctx);
    }

    void CloseData() {
        std::lock_guard<std::mutex> lock(sockMutex);
        data.Close();
    }
    void CloseControl() {
        std::lock_guard<std::mutex> lock(sockMutex);
        ctrl.Close();
    }
    // Any thread: makes the running call fail at once.
    void Abort() {
        abort = true;
        std::lock_guard<std::mutex> lock(sockMutex);
        ctrl.Shutdown();
        data.Shutdown();
    }

    // The error for a socket result that ended a control or data exchange.
    // Anything but success leaves the control connection in an unknown
    // state, so it is given up.
    bool SocketFail(ftpnet::Result r) {
        if (r == ftpnet::Aborted || abort) return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
        broken = true;
        CloseData();
        CloseControl();
        return Fail(r == ftpnet::TimedOut ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CONNECTION_RESET);
    }

    bool Usable() {
        if (abort) return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
        if (broken || !ctrl.IsOpen()) return Fail(ERROR_INTERNET_CONNECTION_RESET);
        return true;
    }

    bool Send(const std::string& command) {
        if (!Usable()) return false;
        std::string line = command + "\r\n";
        ftpnet::Result r = ctrl.SendAll(line.data(), line.size(), timeouts.send);
        return r == ftpnet::Ok || SocketFail(r);
    }

    bool ReadLine(std::string* line) {
        for (;;) {
            size_t nl = input.find('\n', inputPos);
            if (nl != std::string::npos) {
                size_t end = nl;
                if (end > inputPos && input[end - 1] == '\r') end--;
                line->assign(input, inputPos, end - inputPos);
                inputPos = nl + 1;
                if (inputPos == input.size()) {
                    input.clear();
                    inputPos = 0;
                }
                return true;
            }
            if (input.size() - inputPos > kMaxLine) return SocketFail(ftpnet::Closed);
            if (inputPos > 0) {
                input.erase(0, inputPos);
                inputPos = 0;
            }
            char buf[4096];
            size_t got = 0;
            ftpnet::Result r = ctrl.Receive(buf, sizeof buf, &got, timeouts.receive);
            if (r != ftpnet::Ok) return SocketFail(r);
            input.append(buf, got);
        }
    }

    // Reads one reply. 421 (the server is closing) counts as a lost
    // connection; a reply in no known form too.
    bool ReadReply(FtpReply* reply) {
        std::string line;
        for (;;) {
            if (!ReadLine(&line)) return false;
            // Telnet commands have no place in a reply; drop them.
            if (!line.empty() && static_cast<unsigned char>(line[0]) == 255) {
                size_t i = 0;
                while (i + 1 < line.size() && static_cast<unsigned char>(line[i]) == 255) i += 2;
                line.erase(0, std::min(i, line.size()));
            }
            FtpReplyParser::State s = parser.FeedLine(line.data(), line.size(), reply);
            if (s == FtpReplyParser::NeedMore) continue;
            if (s == FtpReplyParser::Malformed) return SocketFail(ftpnet::Closed);
            lastResponse = reply->text;
            lastResponseCode = static_cast<DWORD>(reply->code);
            if (reply->code == 421) return SocketFail(ftpnet::Closed);
            return true;
        }
    }

    // Sends a command and reads its reply; false only when the connection
    // failed (the reply may still be a refusal).
    bool Command(const std::string& command, FtpReply* reply) {
        return Send(command) && ReadReply(reply);
    }

    // A command that must succeed with a 2xx reply; otherwise the server's
    // refusal is the extended error.
    bool Simple(const std::string& command, FtpReply* reply = nullptr) {
        FtpReply local;
        if (!reply) reply = &local;
        if (!Command(command, reply)) return false;
        if (reply->code >= 200 && reply->code < 300) return true;
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }

    bool SetType(char t) {
        if (type == t) return true;
        if (!Simple(std::string("TYPE ") + t)) return false;
        type = t;
        return true;
    }

    // A passive data connection: EPSV, or PASV where the server has no EPSV.
    bool OpenData() {
        CloseData();
        ftpnet::Address target = peer;
        FtpReply reply;
        bool haveTarget = false;
        if (!epsvRefused) {
            if (!Command("EPSV", &reply)) return false;
            unsigned short port;
            if (reply.code == 229 && FtpParseEpsv(reply.text, &port)) {
                target.SetPort(port);
                haveTarget = true;
            } else {
                epsvRefused = true;
            }
        }
        if (!haveTarget) {
            if (peer.Family() != 4) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
            if (!Command("PASV", &reply)) return false;
            unsigned char host[4];
            unsigned short port;
            if (reply.code != 227 || !FtpParsePasv(reply.text, host, &port))
                return Fail(ERROR_INTERNET_EXTENDED_ERROR);
            target = ftpnet::Address::FromIPv4(host, port);
            if (Unroutable(host)) target = peer, target.SetPort(port);
        }
        ftpnet::Result r = data.Connect(target, timeouts.connect);
        if (r == ftpnet::Ok) return true;
        if (r == ftpnet::Aborted || abort) return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
        // The server waits for a connection that will not come; the control
        // connection itself is still fine.
        return Fail(r == ftpnet::TimedOut ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CANNOT_CONNECT);
    }

    // A PASV address that the control connection's peer cannot mean: none,
    // or a private, loopback or link-local one while the peer is public.
    bool Unroutable(const unsigned char h[4]) const {
        if (h[0] == 0) return true;
        unsigned char p[4];
        if (!peer.IPv4(p)) return false;
        auto local = [](const unsigned char a[4]) {
            return a[0] == 10 || a[0] == 127 || (a[0] == 172 && (a[1] & 0xf0) == 16) ||
                   (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254) ||
                   (a[0] == 100 && (a[1] & 0xc0) == 64);
        };
        return local(h) && !local(p);
    }

    // Sends the command that starts a transfer over the open data
    // connection and reads its preliminary reply.
    // *finished: the server answered with its final reply at once (some
    // send 226 for an empty file without any preliminary reply).
    bool StartTransfer(const std::string& command, bool* finished) {
        *finished = false;
        FtpReply reply;
        if (!Command(command, &reply)) return false;
        if (reply.code >= 100 && reply.code < 200) return true;
        CloseData();
        if (reply.code >= 200 && reply.code < 300) {
            *finished = true;
            return true;
        }
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }

    // The final reply of a transfer; a refusal (426 and the like) is the
    // extended error.
    bool FinishTransfer() {
        FtpReply reply;
        if (!ReadReply(&reply)) return false;
        if (reply.code >= 100 && reply.code < 200) {
            if (!ReadReply(&reply)) return false;
        }
        if (reply.code >= 200 && reply.code < 300) return true;
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }

    bool ReadListing(const std::string& command, std::string* out);
    bool List(const std::string& path, bool reload, std::vector<FtpListItem>* items);
    bool ResolveLinks(const std::string& path, std::vector<FtpListItem>* items);
};

struct Find : Handle {
    Find() : Handle(kFind) {}
    ~Find() override {
        if (connection) {
            Find* self = this;
            connection->openFind.compare_exchange_strong(self, nullptr);
            Release(connection);
        }
    }
    Connection* connection = nullptr;  // counted
    std::vector<FtpListItem> items;
    size_t next = 0;
};

bool Connection::ReadListing(const std::string& command, std::string* out) {
    out->clear();
    bool finished;
    if (!OpenData()) return false;
    if (!StartTransfer(command, &finished)) return false;
    if (finished) return true;
    char buf[65536];
    for (;;) {
        size_t got = 0;
        ftpnet::Result r = data.Receive(buf, sizeof buf, &got, timeouts.dataReceive);
        if (r == ftpnet::Closed) break;
        if (r != ftpnet::Ok) return SocketFail(r);
        if (out->size() + got > kMaxListing) return SocketFail(ftpnet::Closed);
        out->append(buf, got);
    }
    CloseData();
    return FinishTransfer();
}

FtpToday Today() {
    time_t now = time(nullptr);
    struct tm t;
#ifdef _WIN32
    gmtime_s(&t, &now);
#else
    gmtime_r(&now, &t);
#endif
    return FtpToday{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

void ParseListing(const std::string& text, bool mlsd, std::vector<FtpListItem>* items) {
    FtpToday today = Today();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t len = end - pos;
        if (len > 0 && text[pos + len - 1] == '\r') len--;
        FtpListItem item;
        bool ok = mlsd ? FtpParseMlsdLine(text.data() + pos, len, &item)
                       : FtpParseListLine(text.data() + pos, len, today, &item);
        if (ok) items->push_back(std::move(item));
        pos = end + 1;
    }
}

std::string JoinRemote(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// A link's listing does not say what it points to: entering it tells.
bool Connection::ResolveLinks(const std::string& path, std::vector<FtpListItem>* items) {
    std::string home;
    bool haveHome = false;
    for (FtpListItem& item : *items) {
        if (!item.link || item.linkKnown) continue;
        if (!haveHome) {
            FtpReply pwd;
            if (!Simple("PWD", &pwd)) return false;
            if (!FtpParseQuoted(pwd.text, &home)) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
            haveHome = true;
        }
        FtpReply reply;
        if (!Command("CWD " + JoinRemote(path, item.name), &reply)) return false;
        item.directory = reply.code >= 200 && reply.code < 300;
        item.linkKnown = true;
        if (item.directory && !Simple("CWD " + home)) return false;
    }
    return true;
}

bool Connection::List(const std::string& path, bool reload, std::vector<FtpListItem>* items) {
    std::string key = path.size() && path[0] == '/' ? path : std::to_string(cwdGeneration) + ":" + path;
    if (!reload) {
        auto it = cache.find(key);
        if (it != cache.end()) {
            *items = it->second;
            return true;
        }
    }
    items->clear();
    std::string text;
    if (mlsd) {
        if (!ReadListing(path.empty() ? "MLSD" : "MLSD " + path, &text)) {
            if (ftpsys::GetError() != ERROR_INTERNET_EXTENDED_ERROR || path.empty()) return false;
            // MLSD lists directories only; MLST describes a file.
            FtpReply reply;
            if (!Simple("MLST " + path, &reply)) return false;
            size_t pos = 0;
            while (pos < reply.text.size()) {
                size_t nl = reply.text.find("\r\n", pos);
                if (nl == std::string::npos) break;
                if (reply.text[pos] == ' ') {
                    FtpListItem item;
                    if (FtpParseMlsdLine(reply.text.data() + pos, nl - pos, &item)) items->push_back(item);
                }
                pos = nl + 2;
            }
        } else {
            ParseListing(text, true, items);
        }
    } else {
        if (!ReadListing(path.empty() ? "LIST" : "LIST " + path, &text)) return false;
        ParseListing(text, false, items);
    }
    if (!ResolveLinks(path, items)) return false;
    cache[key] = *items;
    return true;
}

void FillFindData(const FtpListItem& item, FIND_DATA* fd) {
    memset(fd, 0, sizeof *fd);
    fd->dwFileAttributes = item.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    fd->ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(item.time);
    fd->ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(item.time >> 32);
    fd->ftCreationTime = fd->ftLastWriteTime;
    fd->nFileSizeLow = static_cast<DWORD>(item.size);
    fd->nFileSizeHigh = static_cast<DWORD>(item.size >> 32);
    size_t n = std::min(item.name.size(), sizeof fd->cFileName - 1);
    memcpy(fd->cFileName, item.name.data(), n);
}

// Runs a call on a connection: takes a reference, waits for any other call
// on it to end and clears the last error.
struct Call {
    explicit Call(HINTERNET h) : conn(h, kConnection) {
        if (conn) lock = std::unique_lock<std::mutex>(conn->callMutex);
    }
    Ref<Connection> conn;
    std::unique_lock<std::mutex> lock;
};

// A path or name that would go into a command: none holding a line break.
bool CheckArgument(const char* s, bool allowEmpty) {
    if (!s || HasLineBreak(s) || (!allowEmpty && !*s)) return Fail(ERROR_INVALID_PARAMETER);
    return true;
}

// Local text ends lines with LF in this build; the network with CR LF.
#ifdef _WIN32
const bool kConvertText = false;
#else
const bool kConvertText = true;
#endif

}  // namespace

DWORD LastError() { return ftpsys::GetError(); }

HINTERNET InternetOpen(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                       DWORD flags) {
    Session* s = new Session;
    s->agent = agent ? agent : "";
    ftpsys::SetError(0);
    return Register(s);
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback) {
    Handle* h = Acquire(handle, HandleType(0));
    if (!h) return reinterpret_cast<INTERNET_STATUS_CALLBACK>(-1);
    INTERNET_STATUS_CALLBACK old = nullptr;
    if (h->type == kSession) {
        Session* s = static_cast<Session*>(h);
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
        DWORD ms;
        memcpy(&ms, buffer, sizeof ms);
        *slot = ms == 0 || ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
    if (lock.owns_lock()) lock.unlock();
    Release(h);
    return ok;
}

BOOL InternetQueryOption(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
    Handle* h = Acquire(handle, HandleType(0));
    if (!h) return FALSE;
    bool ok = true;
    Timeouts t;
    if (h->type == kSession) {
        std::lock_guard<std::mutex> lock(static_cast<Session*>(h)->mutex);
        t = static_cast<Session*>(h)->timeouts;
    } else if (h->type == kConnection) {
        t = static_cast<Connection*>(h)->timeouts;
    }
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
    if (error) *error = lastResponseCode;
    DWORD need = static_cast<DWORD>(lastResponse.size());
    if (!buffer || *length <= need) {
        *length = need + 1;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(buffer, lastResponse.c_str(), need + 1);
    *length = need;
    return TRUE;
}

HINTERNET InternetConnect(HINTERNET session, const char* server, unsigned short port, const char* user,
                          const char* password, DWORD service, DWORD flags, DWORD_PTR context) {
    Ref<Session> s(session, kSession);
    if (!s) return nullptr;
    if (service != INTERNET_SERVICE_FTP) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!server || !*server || HasLineBreak(server) || (user && HasLineBreak(user)) ||
        (password && HasLineBreak(password))) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<Connection> c(new Connection);
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        c->timeouts = s->timeouts;
        c->callback = s->callback;
    }
    c->context = context;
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
    if (port == 0) port = INTERNET_DEFAULT_FTP_PORT;
    std::string name = server;

    c->Status(INTERNET_STATUS_RESOLVING_NAME, name.c_str(), static_cast<DWORD>(name.size() + 1), context);
    std::vector<ftpnet::Address> addresses;
    if (ftpnet::Resolve(server, port, &addresses) != ftpnet::Ok) {
        Fail(ERROR_INTERNET_NAME_NOT_RESOLVED);
        return nullptr;
    }
    std::string first = addresses[0].Text();
    c->Status(INTERNET_STATUS_NAME_RESOLVED, first.c_str(), static_cast<DWORD>(first.size() + 1), context);
    ftpnet::Result r = ftpnet::Refused;
    for (const ftpnet::Address& a : addresses) {
        std::string text = a.Text();
        c->Status(INTERNET_STATUS_CONNECTING_TO_SERVER, text.c_str(), static_cast<DWORD>(text.size() + 1),
                  context);
        r = c->ctrl.Connect(a, c->timeouts.connect);
        if (r == ftpnet::Ok) {
            c->peer = a;
            c->Status(INTERNET_STATUS_CONNECTED_TO_SERVER, text.c_str(), static_cast<DWORD>(text.size() + 1),
                      context);
            break;
        }
    }
    if (r != ftpnet::Ok) {
        Fail(r == ftpnet::Aborted  ? ERROR_INTERNET_OPERATION_CANCELLED
             : r == ftpnet::TimedOut ? ERROR_INTERNET_TIMEOUT
                                     : ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }

    FtpReply reply;
    do {
        if (!c->ReadReply(&reply)) return nullptr;
    } while (reply.code >= 100 && reply.code < 200);
    if (reply.code != 220) {
        Fail(ERROR_INTERNET_EXTENDED_ERROR);
        return nullptr;
    }
    bool anonymous = (!user || !*user) && (!password || !*password);
    std::string u = anonymous ? "anonymous" : (user ? user : "");
    std::string p = anonymous ? "zavirev@" : (password ? password : "");
    if (!c->Command("USER " + u, &reply)) return nullptr;
    if (reply.code == 331 || reply.code == 332) {
        if (!c->Command("PASS " + p, &reply)) return nullptr;
        if (reply.code == 530) {
            Fail(ERROR_INTERNET_INCORRECT_PASSWORD);
            return nullptr;
        }
        if (reply.code == 332) {
            Fail(ERROR_INTERNET_LOGIN_FAILURE);
            return nullptr;
        }
    } else if (reply.code == 530) {
        Fail(ERROR_INTERNET_INCORRECT_USER_NAME);
        return nullptr;
    }
    if (reply.code < 200 || reply.code >= 300) {
        Fail(ERROR_INTERNET_EXTENDED_ERROR);
        return nullptr;
    }
    // The features decide the listing command; a server without FEAT has
    // none of them.
    if (!c->Command("FEAT", &reply)) return nullptr;
    if (reply.code == 211) {
        size_t pos = 0;
        while (pos < reply.text.size()) {
            size_t nl = reply.text.find("\r\n", pos);
            if (nl == std::string::npos) break;
            std::string line = reply.text.substr(pos, nl - pos);
            size_t a = line.find_first_not_of(' ');
            if (pos > 0 && a != std::string::npos && line.size() >= a + 4) {
                std::string f = line.substr(a, 4);
                for (char& ch : f) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
                if (f == "MLST") c->mlsd = true;
            }
            pos = nl + 2;
        }
    }
    ftpsys::SetError(0);
    return Register(c.release());
}

BOOL InternetCloseHandle(HINTERNET handle) {
    Handle* h = Unregister(handle);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    if (h->type == kConnection) {
        Connection* c = static_cast<Connection*>(h);
        DWORD_PTR ctx = c->context;
        c->Status(INTERNET_STATUS_CLOSING_CONNECTION, nullptr, 0, ctx);
        std::unique_lock<std::mutex> lock(c->callMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            // Nobody is using it: say goodbye properly, briefly.
            if (!c->broken && c->ctrl.IsOpen()) {
                c->timeouts.send = c->timeouts.receive = std::min(c->timeouts.receive, kQuitTimeoutMs);
                FtpReply reply;
                DWORD saved = ftpsys::GetError();
                std::string savedResponse = lastResponse;
                DWORD savedCode = lastResponseCode;
                c->Command("QUIT", &reply);
                ftpsys::SetError(saved);
                lastResponse = savedResponse;
                lastResponseCode = savedCode;
            }
            c->CloseData();
            c->CloseControl();
            lock.unlock();
        } else {
            c->Abort();
        }
        c->Status(INTERNET_STATUS_CONNECTION_CLOSED, nullptr, 0, ctx);
    }
    if (h->type == kSession) {
        Session* s = static_cast<Session*>(h);
        std::lock_guard<std::mutex> lock(s->mutex);
        for (Connection* c : s->connecting) c->Abort();
    }
    Release(h);
    return TRUE;
}

HINTERNET FtpFindFirstFile(HINTERNET connection, const char* search, FIND_DATA* data, DWORD flags,
                           DWORD_PTR context) {
    Call call(connection);
    if (!call.conn) return nullptr;
    Connection* c = call.conn.p;
    std::string path = search ? search : "";
    if (HasLineBreak(path.c_str())) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (c->openFind.load()) {
        Fail(ERROR_FTP_TRANSFER_IN_PROGRESS);
        return nullptr;
    }
    if (!c->Usable()) return nullptr;
    std::unique_ptr<Find> f(new Find);
    if (!c->List(path, (flags & INTERNET_FLAG_RELOAD) != 0, &f->items)) return nullptr;
    if (f->items.empty()) {
        Fail(ERROR_NO_MORE_FILES);
        return nullptr;
    }
    if (data) FillFindData(f->items[0], data);
    f->next = 1;
    c->refs++;
    f->connection = c;
    c->openFind = f.get();
    ftpsys::SetError(0);
    return Register(f.release());
}

BOOL InternetFindNextFile(HINTERNET find, void* data) {
    Ref<Find> f(find, kFind);
    if (!f) return FALSE;
    if (f->next >= f->items.size()) return Fail(ERROR_NO_MORE_FILES);
    if (data) FillFindData(f->items[f->next], static_cast<FIND_DATA*>(data));
    f->next++;
    return TRUE;
}

BOOL FtpSetCurrentDirectory(HINTERNET connection, const char* directory) {
    Call call(connection);
    if (!call.conn || !CheckArgument(directory, false)) return FALSE;
    Connection* c = call.conn.p;
    FtpReply reply;
    if (!c->Command(std::string("CWD ") + directory, &reply)) return FALSE;
    c->cwdGeneration++;
    if (reply.code < 200 || reply.code >= 300) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    return TRUE;
}

BOOL FtpGetCurrentDirectory(HINTERNET connection, char* directory, DWORD* length) {
    Call call(connection);
    if (!call.conn) return FALSE;
    if (!directory || !length) return Fail(ERROR_INVALID_PARAMETER);
    FtpReply reply;
    if (!call.conn->Simple("PWD", &reply)) return FALSE;
    std::string dir;
    if (!FtpParseQuoted(reply.text, &dir)) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    if (dir.size() + 1 > *length) {
        *length = static_cast<DWORD>(dir.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(directory, dir.c_str(), dir.size() + 1);
    *length = static_cast<DWORD>(dir.size());
    return TRUE;
}

BOOL FtpGetFile(HINTERNET connection, const char* remoteFile, const char* newFile, BOOL failIfExists,
                DWORD attributes, DWORD flags, DWORD_PTR context) {
    Call call(connection);
    if (!call.conn || !CheckArgument(remoteFile, false)) return FALSE;
    if (!newFile || !*newFile) return Fail(ERROR_INVALID_PARAMETER);
    Connection* c = call.conn.p;
    if (!c->Usable()) return FALSE;
    // Decided before any byte is written, and again at the final move.
    if (failIfExists && ftpsys::FileExists(newFile)) return Fail(ERROR_FILE_EXISTS);
    bool ascii = (flags & 3) == FTP_TRANSFER_TYPE_ASCII;
    std::string temp = ftpsys::TemporaryBeside(newFile);
    ftpsys::LocalFile file;
    uint32_t error = 0;
    if (!file.CreateNew(temp.c_str(), (attributes & FILE_FLAG_WRITE_THROUGH) != 0, &error)) return Fail(error);
    struct Cleanup {
        ftpsys::LocalFile& f;
        std::string& path;
        bool keep = false;
        ~Cleanup() {
            if (!keep) {
                f.Close();
                ftpsys::RemoveFile(path.c_str());
            }
        }
    } cleanup{file, temp};

    bool finished;
    if (!c->SetType(ascii ? 'A' : 'I') || !c->OpenData() ||
        !c->StartTransfer(std::string("RETR ") + remoteFile, &finished))
        return FALSE;
    std::vector<char> buf(kTransferBuffer);
    bool pendingCR = false;  // text mode: a CR at the end of the last block
    uint32_t localError = 0;
    while (!finished) {
        size_t got = 0;
        ftpnet::Result r = c->data.Receive(buf.data(), buf.size(), &got, c->timeouts.dataReceive);
        if (r == ftpnet::Closed) break;
        if (r != ftpnet::Ok) return c->SocketFail(r);
        c->StatusCount(INTERNET_STATUS_RESPONSE_RECEIVED, got, context);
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
        if (localError) break;
    }
    c->CloseData();
    if (pendingCR && !localError) file.WriteAll("\r", 1, &localError);
    bool done = finished || c->FinishTransfer();
    if (localError) return Fail(localError);
    if (!done) return FALSE;
    if (!file.Close(&error)) return Fail(error);
    if (!ftpsys::MoveInto(temp.c_str(), newFile, !failIfExists, &error)) return Fail(error);
    cleanup.keep = true;
    ftpsys::SetError(0);
    return TRUE;
}

BOOL FtpPutFile(HINTERNET connection, const char* localFile, const char* newRemoteFile, DWORD flags,
                DWORD_PTR context) {
    Call call(connection);
    if (!call.conn || !CheckArgument(newRemoteFile, false)) return FALSE;
    if (!localFile || !*localFile) return Fail(ERROR_INVALID_PARAMETER);
    Connection* c = call.conn.p;
    if (!c->Usable()) return FALSE;
    ftpsys::LocalFile file;
    uint32_t error = 0;
    if (!file.OpenRead(localFile, &error)) return Fail(error);
    bool ascii = (flags & 3) == FTP_TRANSFER_TYPE_ASCII;
    c->cache.clear();
    bool finished;
    if (!c->SetType(ascii ? 'A' : 'I') || !c->OpenData() ||
        !c->StartTransfer(std::string("STOR ") + newRemoteFile, &finished))
        return FALSE;
    // A server that is done before any data came has refused it after all.
    if (finished) return Fail(ERROR_INTERNET_CONNECTION_ABORTED);
    std::vector<char> buf(kTransferBuffer);
    std::vector<char> text;
    bool lastCR = false;
    for (;;) {
        long n = file.Read(buf.data(), static_cast<unsigned long>(buf.size()));
        if (n < 0) {
            c->CloseData();
            c->FinishTransfer();
            return Fail(ftpsys::kErrReadFault);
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
        ftpnet::Result r = c->data.SendAll(out, count, c->timeouts.dataSend);
        if (r != ftpnet::Ok) {
            if (r == ftpnet::Closed && !c->abort) {
                // The server ended the data connection: its reply says why.
                c->CloseData();
                if (c->FinishTransfer()) return Fail(ERROR_INTERNET_CONNECTION_ABORTED);
                return FALSE;
            }
            return c->SocketFail(r);
        }
        c->StatusCount(INTERNET_STATUS_REQUEST_SENT, static_cast<size_t>(n), context);
    }
    c->CloseData();
    if (!c->FinishTransfer()) return FALSE;
    ftpsys::SetError(0);
    return TRUE;
}

namespace {

BOOL Modify(HINTERNET connection, const char* command, const char* arg) {
    Call call(connection);
    if (!call.conn || !CheckArgument(arg, false)) return FALSE;
    call.conn->cache.clear();
    if (!call.conn->Simple(std::string(command) + " " + arg)) return FALSE;
    ftpsys::SetError(0);
    return TRUE;
}

}  // namespace

BOOL FtpCreateDirectory(HINTERNET connection, const char* directory) { return Modify(connection, "MKD", directory); }
BOOL FtpRemoveDirectory(HINTERNET connection, const char* directory) { return Modify(connection, "RMD", directory); }
BOOL FtpDeleteFile(HINTERNET connection, const char* fileName) { return Modify(connection, "DELE", fileName); }

BOOL FtpRenameFile(HINTERNET connection, const char* existing, const char* newName) {
    Call call(connection);
    if (!call.conn || !CheckArgument(existing, false) || !CheckArgument(newName, false)) return FALSE;
    Connection* c = call.conn.p;
    c->cache.clear();
    FtpReply reply;
    if (!c->Command(std::string("RNFR ") + existing, &reply)) return FALSE;
    if (reply.code != 350) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    if (!c->Simple(std::string("RNTO ") + newName)) return FALSE;
    ftpsys::SetError(0);
    return TRUE;
}

}  // namespace zinet
