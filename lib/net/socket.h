// Socket: an outgoing TCP connection that never blocks the user interface.
// It connects asynchronously, collects what the peer sends in readBuffer,
// queues what its owner writes in writeBuffer and sends it as the network
// takes it, and tells its owner what happened through the virtual events.
// Every event arrives as a message on the event window of Winsock; the
// application timer ticks it to re-poll and to watch for a time-out.
#pragma once
#include <winsock2.h>
#include <vector>
#include "lib/base/net_address.h"
#include "lib/base/sbuffer.h"
#include "lib/base/sclasslist.h"
#include "lib/base/sstream.h"
#include "lib/win/message_loop.h"

class Socket : public SClassList<Socket>, public SIStream, public SOStream, public Timer {
public:
    enum State { StateIdle = 0, StateConnecting = 1, StateConnected = 2, StateDisconnecting = 4, StateClosed = 5 };
    // A connection with no event for this long is given up.
    enum : unsigned long { TimeoutMs = 300000 };
    enum { ReceiveSize = 8192, SendLimit = 65536, PassLimit = 262144, StaggerMs = 250 };

    Socket();
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Every tick of the application timer: the time-out watch, and a fresh
    // look for data to send and to read.
    void Tick(DWORD now) override;
    virtual void Connected();
    virtual void Received(int count);
    virtual void Sent();
    virtual void Closed();
    virtual void EndOfInput();
    int Read(void* buffer, int count) override;
    // Queues bytes for sending, in any state; returns the count queued.
    int Write(const void* buffer, int count) override;

    // address in network byte order, port in host byte order; 1 when the
    // attempt is under way (or made), 0 when it failed at once.
    int Connect(unsigned long address, int port);
    // Connects to the first of the addresses (either family) that answers:
    // they are tried in order, each StaggerMs after the one before unless
    // that one has failed already (the "happy eyeballs" of RFC 8305); the
    // first connection made is kept and the other attempts are closed. The
    // time-out watch covers the whole attempt. An address with a port of
    // its own keeps it; the others take port. 1 when an attempt is under
    // way (or made), 0 when none could be started.
    int Connect(const std::vector<NetAddress>& addresses, int port);
    // Closes now; unsent bytes are dropped.
    void Disconnect();
    // Reading stops while readBuffer holds readLimit bytes or more (0: no
    // limit), so a peer that sends faster than the owner handles its bytes
    // is held back by the network; the owner resumes when it has taken some.
    void ResumeReading();

    // A message from the event window (lParam: event bits and error).
    void Event(LPARAM lParam);
    // An event of one of the connection attempts still under way.
    void AttemptEvent(SOCKET attempt, LPARAM lParam);
    // True while s is one of this socket's connection attempts.
    bool HasAttempt(SOCKET s) const;
    // The event window's timer for starting the next address.
    void StaggerTimer();
    // The id of that timer: odd, so that it never equals a socket handle
    // (a multiple of 4), which names the close wait's timer.
    UINT_PTR StaggerTimerId() const { return UINT_PTR(this) | 1; }
    // Closes every open socket at library clean-up, each with its Closed.
    static void ShutdownAll();
    // The event window's timer for a close that waits for the peer's last
    // bytes.
    void CloseWaitTimer();

    int state;
    int error;
    int endOfInput;
    SOCKET handle;
    unsigned long activity;  // tick count of the last event, 0: no watch
    SBuffer readBuffer;
    SBuffer writeBuffer;
    unsigned long peerAddress;  // IPv4 only, network byte order; 0 for an IPv6 peer
    int peerPort;
    NetAddress peer;            // the peer of either family, with its port
    long bytesRead;
    long bytesWritten;
    int readLimit;
    // When the close began to wait for the peer's last bytes (0: not).
    unsigned long closeWaitStart;

private:
    // Starts attempts on the next addresses until one is under way (1) or
    // made at once (2), or none is left (0).
    int StartNextAttempt();
    void CloseAttempts(SOCKET keep);
    void Establish();
    void ReadPass();
    void WritePass();
    void CloseProcessing(bool drain);
    void StopCloseWait();
    void Post(int event);
    bool draining;  // closing: everything left is read, whatever the limits
    // The addresses to try and the next one; the attempts under way (handle
    // is the newest of them while connecting).
    std::vector<NetAddress> candidates;
    size_t nextCandidate;
    std::vector<SOCKET> attempts;
    bool staggerTimer;
};
