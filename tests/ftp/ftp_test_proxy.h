// A loopback proxy for the control connection, to make faults on demand: it
// relays between the client and a real server and, once the server has sent
// a given text (or a number of bytes), either cuts both sides or stops
// passing on what the server says. Data connections go to the server
// directly, as its passive replies name it.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "app/ftp/ftp_socket.h"

class FtpFaultProxy {
public:
    enum Action { Cut, Stall, Pass };

    // trigger: text seen in the server's replies ("" = after count bytes).
    FtpFaultProxy(unsigned short serverPort, Action action, const std::string& trigger, size_t count = 0);
    ~FtpFaultProxy();
    unsigned short Port() const { return port; }
    bool Triggered() const { return triggered; }
    // Answers EPSV itself with a refusal, as a server without it would, and
    // turns the address of PASV replies into 0.0.0.0, as a server behind NAT
    // that does not know its own address may.
    void HidePassiveAddress() { hidePassive = true; }

private:
    void Run();
    void Relay(zinet::net::Socket* client);
    unsigned short serverPort;
    Action action;
    std::string trigger;
    size_t count;
    zinet::net::Socket listener;
    unsigned short port = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> triggered{false};
    std::atomic<bool> hidePassive{false};
    std::thread thread;
};
