// SshLink: SSH as the transport of a TelnetSession, so that an SSH site
// gets the same window, terminal, logging, history and UnixBar as a Telnet
// site and only the bytes' way differs. To the Telnet session it is the
// transport (resolve and connect go to the network as they are; the bytes
// go into the SSH channel); to the network it is the session to notify. It
// owns the SshSession that speaks SSH over the network and asks its window
// about host keys, passwords and prompts.
#pragma once
#include "app/ssh/ssh_session.h"
#include "app/telnet/telnet_session.h"

class SshLink : public TelnetTransport, private SshFrontEnd {
public:
    // network: the socket below; asks: the window's questions and warnings.
    SshLink(const Site& site, SshTransport* network, SshFrontEnd* asks);
    void Attach(TelnetSession* session) { telnet = session; }

    // What the Telnet session asks of its transport.
    int ResolveHost(const char* host) override;
    std::vector<NetAddress> HostAddresses() override;
    bool ConnectTo(const std::vector<NetAddress>& addresses, int port) override;
    int SendBytes(const void* bytes, int n) override;
    void DisconnectNow() override;

    // The network's notices, passed on by the window.
    void Resolved(bool success);
    void Connected();
    // True when more is waiting (the window calls again, as for Telnet).
    bool Received(SBuffer& readBuffer);
    void Closed(SBuffer* unhandled = nullptr);
    // About once a second: keepalives.
    void Tick() { ssh.Tick(); }
    // The terminal's size changed: the host's pty follows.
    void Resize(int columns, int rows) { ssh.ResizeTerminal(columns, rows); }

    SshSession ssh;

private:
    class ToTelnet : public SOStream {
    public:
        explicit ToTelnet(SshLink* l) : link(l) {}
        int Write(const void* bytes, int n) override;
        SshLink* link;
    };

    void StateChanged(int) override {}
    void ConnectionStarted() override {}
    void ConnectionEnded() override {}
    void Warning(const char* text) override;
    void Beep() override {}
    HostKeyAnswer AskHostKey(const SshHostKeyQuestion& question) override;
    bool AskText(const std::string& title, const std::string& instruction, const std::string& prompt, bool echo,
                 std::string* answer) override;
    void ShellStarted();

    SshTransport* network;
    SshFrontEnd* asks;
    TelnetSession* telnet = nullptr;
    ToTelnet toTelnet;
    // The host's output not yet handed to the Telnet session.
    SBuffer fromHost;
    bool shellRunning = false;
};
