// SshSession: one SSH session without its window, beside TelnetSession. It
// keeps a private copy of the site, owns the terminal, resolves the host,
// connects, and runs libssh2 in non-blocking mode over a small transport:
// the library's reads and writes go through the session's buffers, so the
// session only moves as far as the bytes received allow and never waits on
// the network. Every step is taken on the caller's thread, from the
// transport's notices (Resolved, Connected, Received, Closed) and the
// window's Tick. Trust and secrets are the user's: the front end is asked
// about an unknown or changed host key before authentication, and for
// passphrases, passwords and keyboard-interactive answers; none of them is
// kept beyond the attempt that used it.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "app/site/site.h"
#include "app/terminal/terminal.h"
#include "lib/base/net_address.h"
#include "lib/base/sbuffer.h"
#include "lib/base/sstring.h"

struct _LIBSSH2_SESSION;
struct _LIBSSH2_CHANNEL;
class KnownHosts;

// The SSH library's text for the last error of a session ("" without one).
std::string SshLibraryError(_LIBSSH2_SESSION* ssh);

// What the session asks of the network; the same seam as the Telnet
// session's. The answers come back through Resolved, Connected, Received
// and Closed.
class SshTransport {
public:
    // 1 when the addresses are known now, 0 when Resolved will tell, -1
    // when the name cannot be looked up at all.
    virtual int ResolveHost(const char* host) = 0;
    // Every address found, IPv4 and IPv6, in the order to try them.
    virtual std::vector<NetAddress> HostAddresses() = 0;
    // Starts connecting to the first of them that answers; false when no
    // attempt could be started.
    virtual bool ConnectTo(const std::vector<NetAddress>& addresses, int port) = 0;
    // Queues bytes for the host; returns the count queued.
    virtual int SendBytes(const void* bytes, int n) = 0;
    virtual void DisconnectNow() = 0;

protected:
    ~SshTransport() {}
};

struct SshHostKeyQuestion {
    std::string host;
    int port = 22;
    std::string keyType;       // "ssh-ed25519", "ecdsa-sha2-nistp256", ...
    std::string fingerprint;   // "SHA256:..." of the key the host showed
    bool changed = false;      // the host's key differs from the one on record
    std::string storedFingerprint;  // for changed: the key on record
};

// What the session asks of its window. The questions are answered before
// the call returns (a modal dialog; the test's answer); meanwhile the
// session takes no step.
class SshFrontEnd {
public:
    enum HostKeyAnswer { AcceptAndRemember, ConnectOnce, Cancel };

    virtual void StateChanged(int state) = 0;
    virtual void ConnectionStarted() = 0;
    virtual void ConnectionEnded() = 0;
    virtual void Warning(const char* text) = 0;
    virtual void Beep() = 0;
    // An unknown or changed host key. For a changed key "Accept and
    // remember" is not offered, and the session takes it as Cancel.
    virtual HostKeyAnswer AskHostKey(const SshHostKeyQuestion& question) = 0;
    // One secret or answer: a password, a key's passphrase, a
    // keyboard-interactive prompt (echo: the answer may be shown). False:
    // the user cancelled.
    virtual bool AskText(const std::string& title, const std::string& instruction, const std::string& prompt,
                         bool echo, std::string* answer) = 0;

protected:
    ~SshFrontEnd() {}
};

class SshSession {
public:
    enum State { Idle = 0, Resolving = 1, Connecting = 2, Online = 3 };
    // The steps after the TCP connection (Phase), for tests and the trace.
    enum Phase {
        NotConnected, Handshake, HostKey, AuthList, AuthPublicKey, AuthAgent, AuthKeyboard, AuthPassword,
        OpenChannel, RequestPty, StartShell, Running, Closing, Finished
    };
    enum { ControlId = 100, ReceiveSlice = 32768, DefaultKeepalive = 60 };

    SshSession(const Site& site, SshTransport* transport, SshFrontEnd* frontEnd, TerminalView* view = nullptr);
    ~SshSession();
    SshSession(const SshSession&) = delete;
    SshSession& operator=(const SshSession&) = delete;

    // The private key file and the keepalive interval in seconds (0: none),
    // from the site; the known_hosts file (the user's by default); a command
    // run instead of the shell, without a pty (sshcmd).
    std::string keyFile;
    int keepaliveSeconds = DefaultKeepalive;
    // Whether the keys of the running OpenSSH agent are offered (after the
    // site's key file): SSH_AUTH_SOCK natively, the Windows OpenSSH agent's
    // pipe on Windows. A login by one of them reports "agent".
    bool useAgent = true;
    std::string knownHostsPath;
    std::string command;
    bool wantPty = true;

    void Start();
    // The transport's notices.
    void Resolved(bool success);
    void Connected();
    // Takes what the socket received (all of it) and shows at most a
    // slice of the host's output; true when more is waiting (call again).
    bool Received(SBuffer& readBuffer);
    void Closed();
    // Called about once a second: keepalives and writes that had to wait.
    void Tick();

    // The user closes the connection: no " Connection closed " follows.
    void Disconnect();
    // The window's terminal changed size: the terminal and the host follow.
    void ResizeTerminal(int columns, int rows);
    // Typed as if by the user.
    void Paste(const char* text);
    // Bytes for the host's terminal, as they are (from a terminal above
    // this session's own: the SSH link).
    void Send(const void* bytes, int n);

    int State() const { return state; }
    int CurrentPhase() const { return phase; }
    bool IsConnected() const { return state == Online; }
    bool WasConnected() const { return wasConnected; }
    const Site& CurrentSite() const { return site; }
    // "SSH " and the site name.
    SString Title() const;
    const std::string& TerminalType() const { return terminalType; }
    // The algorithms agreed on in the key exchange (after the handshake):
    // "kex hostkey cipher mac".
    const std::string& Negotiated() const { return negotiated; }
    // The authentication that succeeded ("publickey", "password", ...).
    const std::string& AuthMethod() const { return authMethod; }
    // For a command: its exit status once the channel closed (-1 unknown).
    int ExitStatus() const { return exitStatus; }
    // The text of the failure that ended the session, if any.
    const std::string& Failure() const { return failure; }

    // Where the host's output goes instead of the terminal (sshcmd prints
    // it as it comes); its standard error stream likewise.
    SOStream* dataOutput = nullptr;
    SOStream* errorOutput = nullptr;

    Terminal terminal;

private:
    class ChannelStream : public SOStream {
    public:
        explicit ChannelStream(SshSession* s) : session(s) {}
        int Write(const void* bytes, int n) override;
        SshSession* session;
    };
    friend class ChannelStream;
    friend struct SshCallbacks;

    void SetState(int newState);
    void Fail(const std::string& text);
    void Pump();
    bool Step();
    bool StepHostKey();
    bool StepAuthentication();
    bool ReadChannel(int budget);
    void FlushOutgoing();
    void EndSession();
    std::string LastError() const;
    std::string Methods() const;

    Site site;
    SshTransport* transport;
    SshFrontEnd* frontEnd;
    ChannelStream channelStream;
    std::string terminalType;
    _LIBSSH2_SESSION* ssh = nullptr;
    _LIBSSH2_CHANNEL* channel = nullptr;
    // What the network gave and libssh2 has not read yet.
    // libssh2 takes it a packet (16 KiB or so) at a time: with large blocks
    // the unread rest is moved to the front once per MiB read, not after
    // every packet, and the storage is not shrunk and grown again.
    class Inbox : public SBuffer {
    public:
        int BlockSize() override { return 1 << 20; }
    };
    Inbox incoming;
    // What the terminal sent and the channel has not taken yet.
    SBuffer outgoing;
    bool transportClosed = false;
    int state = Idle;
    int phase = NotConnected;
    bool wasConnected = false;
    bool pumping = false;
    bool moreOutput = false;
    bool resizePending = false;
    // Authentication: the methods the server still allows, and what was
    // tried already.
    std::string authMethods;
    std::string authMethod;
    bool triedKey = false, triedAgent = false, triedKeyboard = false, keyboardCancelled = false;
    // The agent while its keys are tried, and the key offered last.
    struct _LIBSSH2_AGENT* agent = nullptr;
    struct libssh2_agent_publickey* agentKey = nullptr;
    bool NextAgentKey();
    void EndAgent();
    std::string lastAuthFailure;
    int passwordTries = 0;
    std::string secret;   // the password or passphrase of the attempt under way
    bool secretAsked = false;
    int exitStatus = -1;
    std::string negotiated;
    std::string failure;
    int ticks = 0;
};
