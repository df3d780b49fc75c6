#include "lib/net/host.h"
#include "lib/base/utf16_win32.h"
#include <winsock2.h>
#include <ws2tcpip.h>
#include <string.h>
#include <new>
#include <string>
#include "lib/base/list_walk.h"
#include "lib/base/net_sockaddr.h"
#include "lib/net/winsocket.h"
#include "lib/base/fatal.h"

struct LookupJob {
    HANDLE task;
    HWND window;
    std::string name;  // the thread's own copy (SString is not shared across threads)
    int(WSAAPI* getaddrinfo)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    void(WSAAPI* freeaddrinfo)(struct addrinfo*);
    // The answer, read by the user-interface thread once the thread has
    // posted its completion.
    std::vector<NetAddress> addresses;
    std::string canonical;
};

namespace {
// Jobs of lookups that were destroyed while their thread ran. The thread
// still writes its answer into one, so each is freed only when the
// completion of its task arrives.
std::vector<LookupJob*> orphans;
unsigned long lastTask = 0;

DWORD WINAPI LookupThread(void* parameter) {
    LookupJob* job = static_cast<LookupJob*>(parameter);
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    int code = job->getaddrinfo(job->name.c_str(), nullptr, &hints, &list);
    if (code == 0) {
        for (addrinfo* ai = list; ai; ai = ai->ai_next) {
            NetAddress a;
            if (ai->ai_addr && FromSockaddr(ai->ai_addr, &a)) job->addresses.push_back(a);
            if (ai->ai_canonname && job->canonical.empty()) job->canonical = ai->ai_canonname;
        }
        if (list) job->freeaddrinfo(list);
        if (job->addresses.empty()) code = WSANO_DATA;
    }
    // The last touch of the job: from here on it belongs to the
    // user-interface thread.
    PostMessageW(job->window, WM_WINSOCK_HOST, WPARAM(job->task), WSAMAKEASYNCREPLY(0, code));
    return 0;
}

// "::1, 127.0.0.1": the addresses as the trace shows them.
std::string AddressList(const std::vector<NetAddress>& addresses) {
    if (addresses.empty()) return "0.0.0.0";
    std::string out;
    for (const NetAddress& a : addresses) {
        if (!out.empty()) out += ", ";
        out += a.Text();
    }
    return out;
}
}  // namespace

void DNS::ReleaseOrphan(HANDLE task) {
    for (size_t i = 0; i < orphans.size(); i++) {
        if (orphans[i]->task == task) {
            delete orphans[i];
            orphans.erase(orphans.begin() + long(i));
            return;
        }
    }
}

// ---- Host ----

Host::Host() : SClassList<Host>(this), address(0), lookup(nullptr), error(0) {}

Host::~Host() {
    ListWalk<Host>::Leaving(this);
    lookup = nullptr;  // the lookup stays in the cache
}

void Host::Resolved(int success) {}

int Host::SetName(const char* text) {
    lookup = nullptr;
    name = text;
    addresses.clear();
    unsigned long a = Winsock.table.inet_addr(name.Text());
    address = a == INADDR_NONE ? 0 : a;
    NetAddress literal;
    if (address) {
        literal.family = 4;
        memcpy(literal.bytes, &address, 4);
        addresses.push_back(literal);
    } else if (strchr(name.Text(), ':') && ParseNetAddress(name.Text(), &literal)) {
        // An IPv6 literal, bare or in brackets, is its own address too.
        // (Dotted IPv4 stays the library's to read, as before: while the
        // library is not started its inet_addr knows none, and the name
        // waits for the library like any other.)
        addresses.push_back(literal);
    }
    if (address || addresses.empty())
        NETLOG("Host set: %.200s %lx", name.Text(), address);
    else
        NETLOG("Host set: %.200s %s", name.Text(), literal.Text().c_str());
    return Resolve();
}

int Host::SetLocal() {
    if (!Winsock.started) return 0;
    char buffer[256];
    if (Winsock.table.gethostname(buffer, sizeof buffer) != 0) {
        error = Winsock.table.WSAGetLastError();
        return -1;
    }
    buffer[sizeof buffer - 1] = 0;
    return SetName(buffer);
}

int Host::Resolve() {
    if (name.IsEmpty() && !Known()) return -1;
    if (!name.IsEmpty() && Known()) return 1;
    error = 0;
    lookup = nullptr;
    lookup = DNS::FindOrStart(name.Text(), error);
    if (!lookup) return -1;
    if (!Winsock.started || lookup->Pending()) return 0;
    if (!lookup->Finished()) {
        // Queued while the library was down and not yet started: it starts
        // with the library and Resolved follows.
        return 0;
    }
    // A finished lookup answers from the cache at once.
    DNS* cached = lookup;
    lookup = nullptr;
    error = cached->error;
    if (error == 0) {
        name = cached->name;
        address = cached->address;
        addresses = cached->addresses;
        return 1;
    }
    // A cached failure is reported now; no event would ever come for it.
    address = 0;
    addresses.clear();
    Resolved(0);
    return 0;
}

// ---- DNS ----

DNS::DNS(const char* text)
    : SClassList<DNS>(this), requestedName(text), name(text), address(0), task(nullptr), job(nullptr),
      error(0) {
    NETLOG("DNS by name: %.200s", text);
    job = new (std::nothrow) LookupJob();
    if (!job) Fatal("No memory");
}

DNS::~DNS() {
    ListWalk<DNS>::Leaving(this);
    NETLOG("DNS destructor %.200s %lx", name.Text(), address);
    if (task) {
        // A thread cannot be stopped half-way through getaddrinfo: its job
        // waits for the completion, and the answer goes nowhere.
        NETLOG("DNS canceled");
        orphans.push_back(job);
        job = nullptr;
        task = nullptr;
    }
    if (job) {
        NETLOG("DNS frees %lx", (unsigned long)(UINT_PTR)job);
        delete job;
        job = nullptr;
    }
    // No host may keep waiting for a lookup that is gone (a later lookup
    // could be made at the same address).
    for (Host* h = Host::first; h; h = h->SClassList<Host>::next)
        if (h->lookup == this) h->lookup = nullptr;
}

void DNS::StartLookup() {
    if (!Winsock.started || name.IsEmpty() || !job) return;
    // "[2001:db8::1]" is a literal in URL form: getaddrinfo takes it bare;
    // an internationalized name goes in its ASCII form.
    job->name = AsciiHostName(WithoutBrackets(name.Text()).c_str());
    job->window = Winsock.window;
    job->getaddrinfo = Winsock.table2.getaddrinfo;
    job->freeaddrinfo = Winsock.table2.freeaddrinfo;
    if (++lastTask == 0) lastTask = 1;
    job->task = reinterpret_cast<HANDLE>(UINT_PTR(lastTask));
    HANDLE thread = CreateThread(nullptr, 0x10000, LookupThread, job, 0, nullptr);
    if (!thread) {
        Winsock.table.WSASetLastError(int(GetLastError()));
        return;
    }
    CloseHandle(thread);
    task = job->task;
}

DNS* DNS::FindOrStart(const char* text, int& errorOut) {
    for (DNS* d = first; d; d = d->SClassList<DNS>::next)
        if (strcmp(d->name.Text(), text) == 0 || strcmp(d->requestedName.Text(), text) == 0)
            return d;
    DNS* d = new DNS(text);
    d->StartLookup();
    if (!Winsock.started || d->task) return d;
    errorOut = Winsock.table.WSAGetLastError();
    delete d;
    return nullptr;
}

void DNS::StartQueued() {
    // A failure below reaches hosts whose Resolved may destroy lookups.
    ListWalk<DNS> walk;
    while (DNS* d = walk.Take()) {
        if (d->task || !d->job || d->requestedName.IsEmpty()) continue;
        d->StartLookup();
        // A lookup the library refuses fails now, so that the hosts that
        // wait for it hear of it.
        if (!d->task) d->Completion(Winsock.table.WSAGetLastError());
    }
}

void DNS::DestroyAll() {
    while (first) delete first;
}

void DNS::Completion(int code) {
    error = code;
    if (code == 0 && job) {
        addresses = job->addresses;
        for (const NetAddress& a : addresses) {
            if (a.family == 4) {
                memcpy(&address, a.bytes, 4);
                break;
            }
        }
        if (!job->canonical.empty()) name = job->canonical.c_str();
    }
    task = nullptr;
    if (job) {
        NETLOG("DNS frees %lx", (unsigned long)(UINT_PTR)job);
        delete job;
        job = nullptr;
    }
    NETLOG("Host resolved: %.200s = %.250s (err=%d)", name.Text(), AddressList(addresses).c_str(), code);
    // Resolved may destroy any host (a message box runs a nested loop);
    // the walk moves on past those.
    ListWalk<Host> walk;
    while (Host* h = walk.Take()) {
        if (h->lookup != this) continue;
        h->error = code;
        h->lookup = nullptr;
        if (code == 0) {
            h->name = name;
            h->address = address;
            h->addresses = addresses;
        }
        h->Resolved(code == 0);
    }
}
