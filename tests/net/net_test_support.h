// Helpers for the network tests: a message pump with a deadline, a socket
// that records its events, and a loopback peer that runs a script on its own
// thread with plain blocking calls of the system's socket library.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "lib/net/socket.h"
#include "lib/net/winsocket.h"

// Dispatches messages until done() holds or ms pass; false on time-out.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000);
// Dispatches what is queued now and for ms more.
void PumpFor(int ms);

// Waits (without dispatching) until flag is set; false after ms.
bool WaitFor(const std::atomic<bool>& flag, int ms = 10000);

// Records every event as a word ("Connected", "Received 12", ...).
class RecordingSocket : public Socket {
public:
    void Connected() override { events.push_back("Connected"); }
    void Received(int count) override { events.push_back("Received " + std::to_string(count)); }
    void Sent() override { sent++; }
    void Closed() override { events.push_back("Closed"); }
    void EndOfInput() override { events.push_back("EndOfInput"); }
    bool Has(const std::string& e) const;
    std::vector<std::string> events;
    int sent = 0;
};

// A listener on 127.0.0.1 at a free port. Serve runs script(connection) on a
// thread for the next connection; the connection is closed after the script
// unless the script closed it and set it to INVALID_SOCKET.
class Peer {
public:
    // ipv6: listens on ::1 instead (port 0 when this machine has no ::1).
    explicit Peer(bool ipv6 = false);
    ~Peer();
    int Port() const { return port; }
    void Serve(std::function<void(SOCKET&)> script);
    // Waits for the script to end.
    void Join();

    SOCKET listener;
    int port;

private:
    std::thread thread;
};

unsigned long Loopback();  // 127.0.0.1 in network byte order
// A port on 127.0.0.1 that nothing listens on (bound, read back, closed).
int FreePort();
// Reads until the peer closes; returns everything.
std::string ReceiveAll(SOCKET s);
// Sends all of data, blocking.
bool SendAll(SOCKET s, const std::string& data);
