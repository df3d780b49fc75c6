#include "lib/net/host.h"
#include "lib/base/list_walk.h"
#include "lib/net/winsocket.h"
#include "lib/base/fatal.h"
#include "lib/base/heap.h"
#include <string.h>

namespace {
// Buffers of lookups that were cancelled while running. The library may still
// be writing the answer into one (not every library can stop a running
// lookup), so each is freed only when the completion of its task arrives.
struct Orphan {
    HANDLE task;
    char* buffer;
};
enum { MaxOrphans = 64 };
Orphan orphans[MaxOrphans];
}  // namespace

void DNS::ReleaseOrphan(HANDLE task) {
    for (int i = 0; i < MaxOrphans; i++) {
        if (orphans[i].buffer && orphans[i].task == task) {
            SFree(orphans[i].buffer);
            orphans[i] = Orphan{nullptr, nullptr};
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
    unsigned long a = Winsock.table.inet_addr(name.Text());
    address = a == INADDR_NONE ? 0 : a;
    NETLOG("Host set: %.200s %lx", name.Text(), address);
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
    if (name.IsEmpty() && address == 0) return -1;
    if (!name.IsEmpty() && address != 0) return 1;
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
        return 1;
    }
    // A cached failure is reported now; no event would ever come for it.
    address = 0;
    Resolved(0);
    return 0;
}

// ---- DNS ----

DNS::DNS(const char* text)
    : SClassList<DNS>(this), requestedName(text), name(text), address(0), task(nullptr),
      hostBuffer(nullptr), error(0) {
    NETLOG("DNS by name: %.200s", text);
    hostBuffer = static_cast<char*>(SAlloc(BufferSize));
    if (!hostBuffer) Fatal("No memory");
}

DNS::~DNS() {
    ListWalk<DNS>::Leaving(this);
    NETLOG("DNS destructor %.200s %lx", name.Text(), address);
    if (task) {
        if (Winsock.table.WSACancelAsyncRequest(task) != 0)
            NETLOG("DNS cancel failed: err=%d", Winsock.table.WSAGetLastError());
        else
            NETLOG("DNS canceled");
        for (int i = 0; i < MaxOrphans && hostBuffer; i++) {
            if (!orphans[i].buffer) {
                orphans[i] = Orphan{task, hostBuffer};
                hostBuffer = nullptr;
            }
        }
        // With no free slot the buffer is left to the library: a lost
        // kilobyte is better than a write into freed memory.
        hostBuffer = nullptr;
        task = nullptr;
    }
    if (hostBuffer) {
        NETLOG("DNS frees %lx", (unsigned long)(UINT_PTR)hostBuffer);
        SFree(hostBuffer);
        hostBuffer = nullptr;
    }
    // No host may keep waiting for a lookup that is gone (a later lookup
    // could be made at the same address).
    for (Host* h = Host::first; h; h = h->SClassList<Host>::next)
        if (h->lookup == this) h->lookup = nullptr;
}

void DNS::StartLookup() {
    if (Winsock.started && !name.IsEmpty())
        task = Winsock.table.WSAAsyncGetHostByName(Winsock.window, WM_WINSOCK_HOST, name.Text(),
                                                   hostBuffer, BufferSize);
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
        if (d->task || !d->hostBuffer || d->requestedName.IsEmpty()) continue;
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
    if (code == 0 && hostBuffer) {
        const hostent* h = reinterpret_cast<const hostent*>(hostBuffer);
        if (h->h_addr_list && h->h_addr_list[0] && h->h_length >= 4)
            memcpy(&address, h->h_addr_list[0], 4);
        if (h->h_name) name = h->h_name;
    }
    task = nullptr;
    if (hostBuffer) {
        NETLOG("DNS frees %lx", (unsigned long)(UINT_PTR)hostBuffer);
        SFree(hostBuffer);
        hostBuffer = nullptr;
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
    NETLOG("Host resolved: %.200s = %d.%d.%d.%d (err=%d)", name.Text(), b[0], b[1], b[2], b[3], code);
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
        }
        h->Resolved(code == 0);
    }
}
