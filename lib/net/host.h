// Host: a name and its addresses (IPv4 and IPv6) that a client resolves
// without blocking; it learns the outcome through Resolved. DNS: one lookup
// of one name with getaddrinfo on a thread of its own, which posts the
// answer to the event window. Lookups are shared by every host that asks for
// the same name and are kept after they finish, so the list of DNS objects
// is also the cache of resolved names until the socket library is cleaned
// up.
#pragma once
#include <windows.h>
#include <vector>
#include "lib/base/net_address.h"
#include "lib/base/sclasslist.h"
#include "lib/base/sstring.h"

class DNS;

class Host : public SClassList<Host> {
public:
    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The lookup this host waited for has finished: success 1 (name and
    // address hold the result) or 0 (error holds the code).
    virtual void Resolved(int success);

    // Takes a new name (a dotted address or an IPv6 literal, with or
    // without brackets, needs no lookup) and resolves it.
    int SetName(const char* text);
    // The local machine's name; 0 while the library is not started, -1 when
    // the name cannot be had.
    int SetLocal();
    // 1 when the address is known now; 0 when Resolved will tell; -1 when
    // nothing can be done (error holds the library's code). A name whose
    // cached lookup failed gives 0 and Resolved(0) at once.
    int Resolve();

    // Resolved with at least one address.
    bool Known() const { return !addresses.empty(); }

    SString name;
    unsigned long address;  // the first IPv4 address, network byte order; 0 when none
    // Every address, in the order the system gives (RFC 6724), ports 0.
    std::vector<NetAddress> addresses;
    DNS* lookup;            // the lookup being waited for, or null
    int error;
};

// What a lookup thread works on: its own copy of the name, and the answer.
struct LookupJob;

class DNS : public SClassList<DNS> {
public:
    explicit DNS(const char* name);
    ~DNS();
    DNS(const DNS&) = delete;
    DNS& operator=(const DNS&) = delete;

    // The cached or running lookup of name (typed or official name), or a
    // new one; null when a lookup cannot be started (error takes the code).
    static DNS* FindOrStart(const char* name, int& error);
    // Starts every lookup that was asked for before the library started.
    static void StartQueued();
    // Destroys every lookup, cancelling those still running.
    static void DestroyAll();
    // The library's answer arrived (code 0: success).
    void Completion(int code);
    // The completion of a task whose lookup was destroyed while it ran:
    // frees what its thread worked on.
    static void ReleaseOrphan(HANDLE task);

    bool Pending() const { return task != nullptr; }
    bool Finished() const { return job == nullptr; }

    SString requestedName;
    SString name;           // the official name after a successful lookup
    unsigned long address;  // the first IPv4 address, network byte order; 0 when none
    std::vector<NetAddress> addresses;  // every address found
    HANDLE task;            // the lookup's task number while its thread runs
    LookupJob* job;         // the thread's work while not finished
    int error;

private:
    // Starts the thread; the task stays null when it cannot start.
    void StartLookup();
};
