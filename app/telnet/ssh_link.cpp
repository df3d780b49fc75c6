/*
 * Carries a Telnet session over SSH: calls from the Telnet session go down to the network or into
 * the SSH channel, and the network's notices pass through the SSH session on their way up.
 * Decrypted output gathers in fromHost until the Telnet session takes it. shellRunning holds back
 * the Telnet session's Connected until the SSH shell runs.
 */
#include "app/telnet/ssh_link.h"

SshLink::SshLink(const Site& site, SshTransport* n, SshFrontEnd* a)
    : ssh(site, n, this), network(n), asks(a), toTelnet(this) {
    ssh.dataOutput = &toTelnet;
}

int SshLink::ToTelnet::Write(const void* bytes, int n) { return link->fromHost.Write(bytes, n); }

int SshLink::ResolveHost(const char* host) { return network ? network->ResolveHost(host) : -1; }

std::vector<NetAddress> SshLink::HostAddresses() {
    return network ? network->HostAddresses() : std::vector<NetAddress>();
}

bool SshLink::ConnectTo(const std::vector<NetAddress>& addresses, int port) {
    shellRunning = false;
    return network && network->ConnectTo(addresses, port);
}

int SshLink::SendBytes(const void* bytes, int n) {
    // Send gives no count back, so all n bytes are reported as taken.
    ssh.Send(bytes, n);
    return n;
}

void SshLink::DisconnectNow() {
    if (ssh.CurrentPhase() != SshSession::NotConnected)
        ssh.Disconnect();
    else if (network)
        network->DisconnectNow();
}

void SshLink::Resolved(bool success) {
    if (telnet) telnet->Resolved(success);
}

void SshLink::Connected() {
    ssh.Connected();
    ShellStarted();
}

// Called after each notice that can bring the phase to Running; shellRunning lets Connected
// through once until ConnectTo or Closed clears it.
void SshLink::ShellStarted() {
    // The Telnet session is connected (lamp, clock, typing) once the shell
    // runs: before, its keys would have nowhere to go.
    if (!shellRunning && ssh.CurrentPhase() == SshSession::Running && telnet) {
        shellRunning = true;
        telnet->Connected();
    }
}

bool SshLink::Received(SBuffer& readBuffer) {
    bool more = ssh.Received(readBuffer);
    ShellStarted();
    // The call stands left of || so that output is delivered even when more is already true.
    if (telnet && !fromHost.IsEmpty()) more = telnet->Received(fromHost) || more;
    return more || !fromHost.IsEmpty();
}

void SshLink::Closed(SBuffer* unhandled) {
    // The last bytes must reach SSH before Closed, as they may still hold output.
    if (unhandled && !unhandled->IsEmpty()) ssh.Received(*unhandled);
    ssh.Closed();
    if (!telnet) return;
    if (!shellRunning) {
        // Never got as far as a shell: the Telnet session never connected
        // and shows nothing; the failure was told by Warning.
        telnet->Closed(nullptr);
        return;
    }
    shellRunning = false;
    telnet->Closed(&fromHost);
}

void SshLink::Warning(const char* text) {
    if (asks) asks->Warning(text);
}

SshFrontEnd::HostKeyAnswer SshLink::AskHostKey(const SshHostKeyQuestion& question) {
    // With nobody to ask, the key is refused.
    return asks ? asks->AskHostKey(question) : Cancel;
}

bool SshLink::AskText(const std::string& title, const std::string& instruction, const std::string& prompt, bool echo,
                      std::string* answer) {
    return asks && asks->AskText(title, instruction, prompt, echo, answer);
}
