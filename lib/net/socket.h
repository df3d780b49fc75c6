// Socket: an outgoing TCP connection that never blocks the user interface.
// It connects asynchronously, collects what the peer sends in readBuffer,
// queues what its owner writes in writeBuffer and sends it as the network
// takes it, and tells its owner what happened through the virtual events.
// Every event arrives as a message on the event window of Winsock; the
// application timer ticks it to re-poll and to watch for a time-out.
#pragma once
#include <winsock2.h>
#include "lib/base/sbuffer.h"
#include "lib/base/sclasslist.h"
#include "lib/base/sstream.h"
#include "lib/win/message_loop.h"

class Socket : public SClassList<Socket>, public SIStream, public SOStream, public Timer {
public:
    enum State { StateIdle = 0, StateConnecting = 1, StateConnected = 2, StateDisconnecting = 4, StateClosed = 5 };
    // A connection with no event for this long is given up.
    enum : unsigned long { TimeoutMs = 300000 };
    enum { ReceiveSize = 8192, SendLimit = 65536, PassLimit = 262144 };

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
    // Closes now; unsent bytes are dropped.
    void Disconnect();
    // Reading stops while readBuffer holds readLimit bytes or more (0: no
    // limit), so a peer that sends faster than the owner handles its bytes
    // is held back by the network; the owner resumes when it has taken some.
    void ResumeReading();

    // A message from the event window (lParam: event bits and error).
    void Event(LPARAM lParam);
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
    unsigned long peerAddress;
    int peerPort;
    long bytesRead;
    long bytesWritten;
    int readLimit;
    // When the close began to wait for the peer's last bytes (0: not).
    unsigned long closeWaitStart;

private:
    void Establish();
    void ReadPass();
    void WritePass();
    void CloseProcessing(bool drain);
    void StopCloseWait();
    void Post(int event);
    bool draining;  // closing: everything left is read, whatever the limits
};
