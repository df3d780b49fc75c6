// Host: a name and an IPv4 address that a client resolves without blocking;
// it learns the outcome through Resolved. DNS: one asynchronous lookup of one
// name. Lookups are shared by every host that asks for the same name and are
// kept after they finish, so the list of DNS objects is also the cache of
// resolved names until the socket library is cleaned up.
#pragma once
#include <windows.h>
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

    // Takes a new name (a dotted address needs no lookup) and resolves it.
    int SetName(const char* text);
    // The local machine's name; 0 while the library is not started, -1 when
    // the name cannot be had.
    int SetLocal();
    // 1 when the address is known now; 0 when Resolved will tell; -1 when
    // nothing can be done (error holds the library's code). A name whose
    // cached lookup failed gives 0 and Resolved(0) at once.
    int Resolve();

    SString name;
    unsigned long address;  // network byte order, 0 until resolved
    DNS* lookup;            // the lookup being waited for, or null
    int error;
};

class DNS : public SClassList<DNS> {
public:
    enum { BufferSize = 1024 };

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
    // frees the buffer the library was given.
    static void ReleaseOrphan(HANDLE task);

    bool Pending() const { return task != nullptr; }
    bool Finished() const { return hostBuffer == nullptr; }

    SString requestedName;
    SString name;           // the official name after a successful lookup
    unsigned long address;  // network byte order, 0 until found
    HANDLE task;            // the library's task while running
    char* hostBuffer;       // the library's host record while not finished
    int error;

private:
    // Asks the library; the task stays null when it refuses.
    void StartLookup();
};
