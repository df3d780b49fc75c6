// SshLoop: a plain socket under an SshSession, driven by poll (POSIX) or
// select (Winsock 2), for sshcmd and the tests; the program's window uses
// its Socket. The loop is ssh_loop.cpp; the system's calls under it are
// ssh_loop_sys.h.
#pragma once
#include <stdint.h>
#include <functional>
#include <vector>
#include "app/ssh/ssh_session.h"

class SshLoop : public SshTransport {
public:
    SshLoop() = default;
    ~SshLoop();
    // Whom the socket's notices go to: a session, or anything that stands
    // where one would (the SSH link under a Telnet session).
    struct Listener {
        std::function<void()> connected, closed, tick;
        std::function<bool(SBuffer&)> received;
        std::function<bool()> idle;
    };
    void Attach(SshSession* s) {
        listener.connected = [s] { s->Connected(); };
        listener.closed = [s] { s->Closed(); };
        listener.tick = [s] { s->Tick(); };
        listener.received = [s](SBuffer& b) { return s->Received(b); };
        listener.idle = [s] { return s->State() == SshSession::Idle; };
    }
    void Attach(const Listener& l) { listener = l; }
    // Runs the session until done() holds, the session is idle again, or
    // the time (seconds) runs out; true when done() held.
    bool Run(const std::function<bool()>& done, double seconds);
    // Runs for a while, handling whatever comes (a resize's answer).
    void RunFor(double seconds) { Run([] { return false; }, seconds); }

    // The longest single Received call so far (seconds): how long a key
    // press could have waited behind the host's output.
    double longestReceive = 0;
    // Every byte the session gave to the network.
    long long bytesSent = 0;

    int ResolveHost(const char* host) override;
    std::vector<NetAddress> HostAddresses() override { return addresses; }
    bool ConnectTo(const std::vector<NetAddress>& addresses, int port) override;
    int SendBytes(const void* bytes, int n) override;
    void DisconnectNow() override;

private:
    bool Flush();
    // Starts connecting to the next address; false when none is left.
    bool ConnectNext();
    Listener listener;
    std::vector<NetAddress> addresses, toTry;
    int toTryPort = 0;
    intptr_t fd = -1;
    bool connectPending = false;
    SBuffer out;
    SBuffer in;
    std::vector<char> receiveBuffer;
};
