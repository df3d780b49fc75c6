/*
 * Runs one SSH terminal session over non-blocking libssh2 as a state machine. Arriving bytes go
 * into incoming, and Pump repeats Step until it has to wait; the library takes its input from that
 * buffer and sends through the transport by way of the callbacks. The phases lead from handshake,
 * host key and authentication to a channel, where outgoing feeds the host and the host's output
 * reaches the terminal. Pump does not nest: methods called from inside a step leave the teardown
 * to it, and it ends the session after its loop.
 */
#include "app/ssh/ssh_session.h"
#include "app/ssh/ssh_socket.h"
#include <errno.h>
#include <libssh2.h>
#include <string.h>
#include "app/ssh/ssh_known_hosts.h"
#include "lib/base/file_system.h"

namespace {

// A size out of range gives the fallback, not the nearest limit: 300 columns become 80, not 256.
int ScreenSize(int n, int fallback) { return n >= 1 && n <= 256 ? n : fallback; }

Site Checked(const Site& s) {
    Site c = s;
    c.width = ScreenSize(c.width, 80);
    c.height = ScreenSize(c.height, 25);
    // Ports 0 and 70000 both become 22, so later code can rely on a port from 1 to 65535.
    if (c.port <= 0 || c.port > 65535) c.port = 22;
    return c;
}

// libssh2 reads and writes through the session's callbacks, never through
// this value; the handshake only wants something that is not "no socket".
const libssh2_socket_t NoRealSocket = libssh2_socket_t(0x3FFFFFF0);

// libssh2_init runs once for the process, and its result is kept for later sessions.
bool LibraryReady() {
    static bool ready = libssh2_init(0) == 0;
    return ready;
}


void Wipe(std::string& s) {
    for (char& c : s) c = 0;
    s.clear();
}

}  // namespace

// The library's hooks: network through the session's buffers, and the
// keyboard-interactive prompts through the front end.
struct SshCallbacks {
    static ssize_t Send(libssh2_socket_t socket, const void* buffer, size_t length, int flags, void** abstract) {
        // The agent's socket, which libssh2 opened itself, goes through the
        // same hook.
        if (socket != NoRealSocket) return ssize_t(SshSocketSend(intptr_t(socket), buffer, length, flags));
        // abstract points at the pointer given to libssh2_session_init_ex, which Connected sets to
        // the session itself.
        SshSession* s = static_cast<SshSession*>(*abstract);
        // The library takes a negated errno value as the hook's failure.
        if (s->transportClosed || !s->transport) return -ECONNRESET;
        int n = s->transport->SendBytes(buffer, int(length));
        return n < 0 ? -ECONNRESET : ssize_t(n);
    }
    static ssize_t Recv(libssh2_socket_t socket, void* buffer, size_t length, int flags, void** abstract) {
        if (socket != NoRealSocket) return ssize_t(SshSocketRecv(intptr_t(socket), buffer, length, flags));
        SshSession* s = static_cast<SshSession*>(*abstract);
        // Buffered bytes are handed out before the end is reported, so data that came just before
        // the close is still read. -EAGAIN makes the library call under way return, to be repeated
        // by a later Pump.
        if (s->incoming.IsEmpty()) return s->transportClosed ? 0 : -EAGAIN;
        int n = s->incoming.Length() < int(length) ? s->incoming.Length() : int(length);
        return ssize_t(s->incoming.Read(buffer, n));
    }
    // Runs inside libssh2_userauth_keyboard_interactive_ex, and so inside a step. The callback has
    // no way to stop the exchange: after a cancel the remaining prompts get empty answers without
    // being shown, and StepAuthentication acts on keyboardCancelled afterwards.
    static void Keyboard(const char* name, int nameLength, const char* instruction, int instructionLength,
                         int count, const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                         LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract) {
        SshSession* s = static_cast<SshSession*>(*abstract);
        // The name and the instruction come with lengths, which are used instead of relying on a
        // terminator.
        std::string title(name ? name : "", name ? size_t(nameLength) : 0);
        std::string text(instruction ? instruction : "", instruction ? size_t(instructionLength) : 0);
        if (title.empty()) title = "SSH login";
        for (int i = 0; i < count; ++i) {
            std::string answer;
            std::string prompt(reinterpret_cast<const char*>(prompts[i].text), size_t(prompts[i].length));
            if (!s->keyboardCancelled && s->frontEnd &&
                !s->frontEnd->AskText(title, text, prompt, prompts[i].echo != 0, &answer))
                s->keyboardCancelled = true;
            // The library frees the answer with its allocator (malloc).
            responses[i].text = static_cast<char*>(malloc(answer.size() + 1));
            if (responses[i].text) memcpy(responses[i].text, answer.c_str(), answer.size() + 1);
            // When malloc fails the length must be 0 too, or the library would read through a null
            // pointer.
            responses[i].length = responses[i].text ? decltype(responses[i].length)(answer.size()) : 0;
            Wipe(answer);
        }
    }
};

// The sizes pass through ScreenSize here and again in Checked, so terminal and site start out
// equal.
SshSession::SshSession(const Site& s, SshTransport* t, SshFrontEnd* f, TerminalView* view)
    : terminal(&channelStream, ControlId, ScreenSize(s.width, 80), ScreenSize(s.height, 25), view),
      site(Checked(s)),
      transport(t),
      frontEnd(f),
      channelStream(this) {
    terminal.normalColour = site.normalColor;
    terminal.reverseColour = site.reverseColor;
    terminal.localEcho = site.localEcho != 0;
    terminal.mapCRtoNL = site.mapCrToNl != 0;
    terminal.mapBStoDel = site.mapBsToDel != 0;
    terminal.xterm = site.emulation == SiteEmulationXterm;
    terminal.vt100 = site.emulation == SiteEmulationVt100;
    terminal.noWrap = terminal.vt100 && !terminal.xterm;
    terminal.ResetTerminal();
    if (!site.charset.IsEmpty()) terminal.SetCharset(site.charset);
    // The pty's type names the emulation, as TERM on the host.
    terminalType = terminal.xterm ? "xterm-256color" : terminal.vt100 ? "vt100" : "ansi";
    knownHostsPath = DefaultKnownHostsPath();
    keyFile = site.keyFile.Text();
    // A negative interval counts as 0, which switches keepalives off.
    keepaliveSeconds = site.keepalive > 0 ? site.keepalive : 0;
}

// The pointers are cleared before EndSession so that the teardown cannot call into the front end
// or the transport; with transportClosed set, whatever libssh2 still tries to send fails at once.
// The log goes first, as EndSession may write a closing line to the terminal.
SshSession::~SshSession() {
    terminal.SetLogFile(nullptr);
    frontEnd = nullptr;
    transport = nullptr;
    transportClosed = true;
    EndSession();
    Wipe(secret);
}

SString SshSession::Title() const { return SString("SSH ") + site.name; }

void SshSession::SetState(int newState) {
    state = newState;
    if (frontEnd) frontEnd->StateChanged(state);
}

void SshSession::Start() {
    if (site.host.IsEmpty()) {
        SetState(Idle);
        return;
    }
    failure.clear();
    SetState(Resolving);
    int known = transport ? transport->ResolveHost(WithoutBrackets(site.host).c_str()) : -1;
    // 0 means the lookup is still under way and the state stays Resolving until Resolved is
    // called; any other result is handled at once, a positive one as success.
    if (known != 0) Resolved(known > 0);
}

void SshSession::Resolved(bool success) {
    // An answer that comes after Disconnect has set Idle is dropped.
    if (state != Resolving) return;
    if (success && transport && transport->ConnectTo(transport->HostAddresses(), site.port)) {
        SetState(Connecting);
        return;
    }
    SetState(Idle);
    if (frontEnd) frontEnd->Warning("Can't find host");
}

void SshSession::Connected() {
    // Also when another session looked the host up and connected (the SSH
    // link under a Telnet session's window).
    if (ssh || (state != Connecting && state != Idle)) return;
    // Null allocators leave the library on malloc and free, which Keyboard depends on for its
    // answers. The last argument is what the callbacks get back through abstract.
    if (!LibraryReady() || !(ssh = libssh2_session_init_ex(nullptr, nullptr, nullptr, this))) {
        Fail("The SSH library could not start");
        return;
    }
    // A blocking call would wait on the socket value, which is no real socket, while the bytes can
    // only arrive through Received.
    libssh2_session_set_blocking(ssh, 0);
#if LIBSSH2_VERSION_NUM >= 0x010b01
    libssh2_session_callback_set2(ssh, LIBSSH2_CALLBACK_SEND, (libssh2_cb_generic*)&SshCallbacks::Send);
    libssh2_session_callback_set2(ssh, LIBSSH2_CALLBACK_RECV, (libssh2_cb_generic*)&SshCallbacks::Recv);
#else
    libssh2_session_callback_set(ssh, LIBSSH2_CALLBACK_SEND, (void*)&SshCallbacks::Send);
    libssh2_session_callback_set(ssh, LIBSSH2_CALLBACK_RECV, (void*)&SshCallbacks::Recv);
#endif
    // The same object can connect again, so everything left from an earlier connection is reset,
    // including the count of login attempts.
    transportClosed = false;
    failure.clear();
    lastAuthFailure.clear();
    incoming.Reset();
    outgoing.Reset();
    triedKey = triedAgent = triedKeyboard = false;
    passwordTries = 0;
    authMethod.clear();
    exitStatus = -1;
    wasConnected = true;
    phase = Handshake;
    if (frontEnd) frontEnd->ConnectionStarted();
    SetState(Online);
    // Starts the handshake now, without waiting for the host's first bytes.
    Pump();
}

// Takes all of readBuffer. True means the read budget ran out with output possibly still waiting;
// the caller should call again even with nothing new, since that output may already be inside
// libssh2 and no network event would announce it.
bool SshSession::Received(SBuffer& readBuffer) {
    if (!readBuffer.IsEmpty()) {
        incoming.Write(readBuffer.Data(), readBuffer.Length());
        readBuffer.Reset();
    }
    Pump();
    return moreOutput && ssh != nullptr;
}

void SshSession::Closed() {
    transportClosed = true;
    if (pumping) return;  // the step under way ends the session afterwards
    if (!ssh) {
        // The connection was never made (refused, unreachable).
        if (state != Idle) {
            SetState(Idle);
            if (frontEnd) frontEnd->ConnectionEnded();
        }
        return;
    }
    // Bytes received before the close may still hold output or the host's end of the session, so
    // they are worked through before the teardown. Pump may already have ended the session itself.
    Pump();
    if (ssh) EndSession();
}

void SshSession::Tick() {
    if (!ssh || pumping) return;
    if (phase == Running && keepaliveSeconds > 0) {
        int next = 0;
        // The library sends only when the interval set after the handshake has passed, so Tick may
        // come more often than that.
        libssh2_keepalive_send(ssh, &next);
    }
    Pump();
}

void SshSession::Disconnect() {
    if (!ssh) {
        if (transport && state != Idle) transport->DisconnectNow();
        SetState(Idle);
        return;
    }
    wasConnected = false;  // the user's close: no message
    // The SSH disconnect message has to go out before the transport closes, because it is sent
    // through it. Inside a step the library is in the middle of a call, so both the message and
    // the teardown are left out here.
    if (!pumping) libssh2_session_disconnect(ssh, "Closed by the user");
    if (transport) transport->DisconnectNow();
    transportClosed = true;
    if (!pumping) EndSession();
}

void SshSession::ResizeTerminal(int columns, int rows) {
    terminal.ResizeTerminal(ScreenSize(columns, 80), ScreenSize(rows, 25));
    // Copied from the terminal rather than from the arguments, so that site holds the size
    // actually in use.
    site.width = terminal.width;
    site.height = terminal.height;
    // The pty request, when it is still to come, takes the new size.
    if (phase == Running && wantPty) {
        resizePending = true;
        Pump();
    }
}

void SshSession::Paste(const char* text) { terminal.SendText(text); }

void SshSession::Send(const void* bytes, int n) {
    if (n > 0 && ssh) channelStream.Write(bytes, n);
}

// Queues the bytes and takes them all, whatever the host's window allows. A write made during a
// step, for example while the terminal handles output, is only queued; the Running step goes round
// again for it.
int SshSession::ChannelStream::Write(const void* bytes, int n) {
    session->outgoing.Write(bytes, n);
    if (!session->pumping) session->Pump();
    return n;
}

std::string SshLibraryError(_LIBSSH2_SESSION* ssh) {
    char* text = nullptr;
    int length = 0;
    if (!ssh) return std::string();
    // The last argument leaves the text in the library's ownership, so it is copied and not freed.
    libssh2_session_last_error(ssh, &text, &length, 0);
    return text ? std::string(text, size_t(length)) : std::string();
}

std::string SshSession::LastError() const { return SshLibraryError(ssh); }

std::string SshSession::Methods() const {
    if (!ssh) return std::string();
    std::string out;
    const int methods[] = {LIBSSH2_METHOD_KEX, LIBSSH2_METHOD_HOSTKEY, LIBSSH2_METHOD_CRYPT_CS, LIBSSH2_METHOD_MAC_CS};
    for (int m : methods) {
        const char* name = libssh2_session_methods(ssh, m);
        if (!out.empty()) out += ' ';
        // A "?" holds the place of a method without a name, so the order of key exchange, host
        // key, cipher and MAC stays readable.
        out += name ? name : "?";
    }
    return out;
}

// The text must not be empty: a non-empty failure is what stops Pump's loop and makes it end the
// session. Outside a step the session ends here at once.
void SshSession::Fail(const std::string& text) {
    failure = text;
    if (transport && !transportClosed) transport->DisconnectNow();
    transportClosed = true;
    if (frontEnd) frontEnd->Warning(text.c_str());
    if (!pumping) EndSession();
}

void SshSession::EndAgent() {
    if (agent) {
        libssh2_agent_disconnect(agent);
        libssh2_agent_free(agent);
    }
    agent = nullptr;
    // The key belongs to the agent's list, so the pointer is dropped along with the agent.
    agentKey = nullptr;
}

// A null agentKey asks for the first identity, otherwise for the one after it. False at the end of
// the list or on an error, with agentKey unchanged.
bool SshSession::NextAgentKey() {
    libssh2_agent_publickey* next = nullptr;
    if (libssh2_agent_get_identity(agent, &next, agentKey) != 0) return false;
    agentKey = next;
    return true;
}

// The agent and the channel are freed before the session they were made from. Calling this again
// when idle does nothing, so the front end hears of one end only once.
void SshSession::EndSession() {
    Wipe(secret);
    EndAgent();
    if (ssh) {
        if (channel) {
            libssh2_channel_free(channel);
            channel = nullptr;
        }
        // In non-blocking mode the free can answer EAGAIN and want another call; ten tries keep a
        // dead connection from holding the program here.
        for (int i = 0; i < 10 && libssh2_session_free(ssh) == LIBSSH2_ERROR_EAGAIN; ++i) {
        }
        ssh = nullptr;
    } else if (state == Idle) {
        return;
    }
    phase = NotConnected;
    moreOutput = false;
    // False after the user's own close or a refused host key, which therefore end without the line
    // and the beep.
    if (wasConnected) {
        terminal.Write("\r\n", 2);
        terminal.SetCurrentAttribute(0x4E);
        terminal.Write(" Connection closed ", 19);
        if (frontEnd) frontEnd->Beep();
    }
    wasConnected = false;
    SetState(Idle);
    if (frontEnd) frontEnd->ConnectionEnded();
}

void SshSession::Pump() {
    if (pumping || !ssh) return;
    pumping = true;
    moreOutput = false;
    // A step can set failure and still return true, so both are tested.
    while (ssh && failure.empty() && Step()) {
    }
    pumping = false;
    // Losing the transport before the shell runs is an error. In Running it is not handled here:
    // unread output may remain, and that step moves to Finished itself once it is read.
    if (ssh && (!failure.empty() || (transportClosed && phase != Running))) {
        // LastError reads from ssh, so the message is built before EndSession frees it.
        if (failure.empty() && phase != Finished) failure = "The host closed the connection: " + LastError();
        EndSession();
    } else if (ssh && phase == Finished) {
        EndSession();
    }
}

// One step of the session; true when it moved and another may follow.
bool SshSession::Step() {
    // On EAGAIN the phase stays as it is and false is returned; the library remembers how far it
    // got, and the next Pump repeats the same call.
    switch (phase) {
    case Handshake: {
        int rc = libssh2_session_handshake(ssh, NoRealSocket);
        if (rc == LIBSSH2_ERROR_EAGAIN) return false;
        if (rc) {
            Fail("SSH negotiation failed: " + LastError());
            return false;
        }
        // The 1 asks the host to answer each keepalive.
        if (keepaliveSeconds > 0) libssh2_keepalive_config(ssh, 1, unsigned(keepaliveSeconds));
        negotiated = Methods();
        phase = HostKey;
        return true;
    }
    case HostKey:
        return StepHostKey();
    case AuthList:
    case AuthPublicKey:
    case AuthAgent:
    case AuthKeyboard:
    case AuthPassword:
        return StepAuthentication();
    case OpenChannel:
        channel = libssh2_channel_open_session(ssh);
        if (!channel) {
            // A null channel stands for both "not yet" and a refusal; only the error number tells
            // them apart.
            if (libssh2_session_last_errno(ssh) == LIBSSH2_ERROR_EAGAIN) return false;
            Fail("The host refused a session channel: " + LastError());
            return false;
        }
        phase = wantPty ? RequestPty : StartShell;
        return true;
    case RequestPty: {
        // No terminal modes are sent, and the zeros leave the size in pixels open.
        int rc = libssh2_channel_request_pty_ex(channel, terminalType.c_str(), unsigned(terminalType.size()),
                                                nullptr, 0, terminal.width, terminal.height, 0, 0);
        if (rc == LIBSSH2_ERROR_EAGAIN) return false;
        if (rc) {
            Fail("The host refused a terminal: " + LastError());
            return false;
        }
        phase = StartShell;
        return true;
    }
    case StartShell: {
        // A command runs in place of the login shell.
        int rc = command.empty() ? libssh2_channel_shell(channel)
                                 : libssh2_channel_exec(channel, command.c_str());
        if (rc == LIBSSH2_ERROR_EAGAIN) return false;
        if (rc) {
            Fail("The host refused the shell: " + LastError());
            return false;
        }
        phase = Running;
        return true;
    }
    case Running: {
        FlushOutgoing();
        if (resizePending) {
            int rc = libssh2_channel_request_pty_size(channel, terminal.width, terminal.height);
            // A refusal clears the request as well, so it is not sent again at each pump.
            if (rc != LIBSSH2_ERROR_EAGAIN) resizePending = false;
        }
        bool moved = ReadChannel(ReceiveSlice);
        // The budget is used up: return to the caller before looking for the end, so that the
        // remaining output is shown first.
        if (moreOutput) return false;
        if (libssh2_channel_eof(channel)) {
            phase = Closing;
            return true;
        }
        if (transportClosed) {
            // The connection went away without an end of file from the host. Finished makes Pump
            // end the session without a failure text.
            phase = Finished;
            return false;
        }
        // Another round is needed only when the output just read left something to send, such as a
        // reply from the terminal.
        return moved && !outgoing.IsEmpty();
    }
    case Closing: {
        int rc = libssh2_channel_close(channel);
        if (rc == LIBSSH2_ERROR_EAGAIN) return false;
        rc = libssh2_channel_wait_closed(channel);
        // With the transport closed no further bytes can come, so waiting longer would never
        // finish.
        if (rc == LIBSSH2_ERROR_EAGAIN && !transportClosed) return false;
        // Read after the wait, because the host sends the status before it closes the channel.
        exitStatus = libssh2_channel_get_exit_status(channel);
        // The last chance to show output, hence a budget that amounts to no limit.
        ReadChannel(1 << 30);
        libssh2_session_disconnect(ssh, "Session finished");
        phase = Finished;
        return false;
    }
    default:
        return false;
    }
}

bool SshSession::StepHostKey() {
    size_t length = 0;
    int type = 0;
    const char* key = libssh2_session_hostkey(ssh, &length, &type);
    if (!key) {
        Fail("The host showed no host key");
        return false;
    }
    // known_hosts names an IPv6 literal without its brackets ("[::1]:2222"
    // off port 22 has brackets of its own).
    std::string host = WithoutBrackets(site.host);
    KnownHosts known(ssh);
    SshHostKeyQuestion q;
    q.host = host;
    q.port = site.port;
    q.keyType = SshKeyTypeName(key, length);
    q.fingerprint = SshFingerprint(key, length);
    // An unreadable file ends the login. Going on as if it were empty would make a changed key
    // look like an unknown one.
    if (!knownHostsPath.empty() && !known.Load(knownHostsPath)) {
        Fail("Can't read " + knownHostsPath);
        return false;
    }
    // Without a path there is no record to compare with, so the user is asked at each connection.
    KnownHosts::Result r = knownHostsPath.empty() ? KnownHosts::Unknown
                                                  : known.Check(host, site.port, key, length, &q.storedFingerprint);
    if (r == KnownHosts::Failed) {
        Fail("The host's key cannot be checked (" + q.keyType + ")");
        return false;
    }
    if (r != KnownHosts::Match) {
        q.changed = r == KnownHosts::Changed;
        // With no front end to ask, only a key that matches the record gets through.
        SshFrontEnd::HostKeyAnswer a = frontEnd ? frontEnd->AskHostKey(q) : SshFrontEnd::Cancel;
        if (!ssh) return false;
        // A changed key is never stored over the old one.
        if (a == SshFrontEnd::Cancel || (q.changed && a == SshFrontEnd::AcceptAndRemember)) {
            // Set directly instead of through Fail, so no warning follows the answer the user just
            // gave. The disconnect message goes out before the transport closes, and Pump ends the
            // session after this step. A changed key can pass only when accepted without being
            // remembered.
            failure = q.changed ? "The host key has changed: connection refused" : "Host key not accepted";
            libssh2_session_disconnect(ssh, "Host key not accepted");
            if (transport && !transportClosed) transport->DisconnectNow();
            transportClosed = true;
            wasConnected = false;
            return false;
        }
        // Failing to store the key only warns: the user has accepted it, so the login goes on.
        if (a == SshFrontEnd::AcceptAndRemember && !known.Add(host, site.port, key, length) && frontEnd)
            frontEnd->Warning(("Can't write " + knownHostsPath).c_str());
    }
    phase = AuthList;
    return true;
}

// AuthList picks a method and the other phases carry it out, returning to AuthList when it fails.
// The tried flags and passwordTries limit each method, so the choice runs out in the end.
bool SshSession::StepAuthentication() {
    std::string user = site.login.Text();
    unsigned userLength = unsigned(user.size());
    if (phase == AuthList) {
        // The library finds the list by trying the "none" method, so a null list can also mean
        // that the host let the user in without any proof.
        char* list = libssh2_userauth_list(ssh, user.c_str(), userLength);
        if (!list) {
            if (libssh2_userauth_authenticated(ssh)) {
                authMethod = "none";
                phase = OpenChannel;
                return true;
            }
            if (libssh2_session_last_errno(ssh) == LIBSSH2_ERROR_EAGAIN) return false;
            Fail("Authentication failed: " + LastError());
            return false;
        }
        // Commas at both ends let a whole name be matched: in ",publickey,password," the search
        // for ",password," cannot hit part of a longer name.
        authMethods = std::string(",") + list + ",";
        auto allows = [&](const char* m) { return authMethods.find(std::string(",") + m + ",") != std::string::npos; };
        // Each method starts without the previous one's passphrase or password.
        Wipe(secret);
        secretAsked = false;
        if (!keyFile.empty() && !triedKey && allows("publickey")) {
            triedKey = true;
            phase = AuthPublicKey;
        } else if (useAgent && !triedAgent && allows("publickey")) {
            triedAgent = true;
            // No agent running (no socket, no pipe) or one without keys:
            // on to the next method without a word.
            agent = libssh2_agent_init(ssh);
            if (agent && libssh2_agent_connect(agent) == 0 && libssh2_agent_list_identities(agent) == 0 &&
                NextAgentKey()) {
                phase = AuthAgent;
            } else {
                // The phase stays AuthList, so the next step fetches the list again and, with
                // triedAgent set, goes past the agent.
                EndAgent();
            }
        } else if (!site.password.IsEmpty() && passwordTries == 0 && allows("password")) {
            // A stored password is the user's choice of method: it goes first.
            ++passwordTries;
            phase = AuthPassword;
        } else if (!triedKeyboard && allows("keyboard-interactive")) {
            triedKeyboard = true;
            keyboardCancelled = false;
            phase = AuthKeyboard;
        } else if (passwordTries < 3 && allows("password")) {
            // A stored password has used the first of the three tries, leaving two prompts;
            // without one there are three.
            ++passwordTries;
            phase = AuthPassword;
        } else {
            std::string why = lastAuthFailure.empty() ? "the host allows only " + std::string(list) : lastAuthFailure;
            Fail("Authentication failed: " + why);
            return false;
        }
        return true;
    }
    int rc = 0;
    if (phase == AuthPublicKey) {
        bool ok = false;
        // The file is read again each time EAGAIN brings this phase back, so the key's text is not
        // kept between steps.
        std::string key = ReadSshKeyFile(keyFile, &ok);
        if (!ok) {
            Wipe(key);
            if (frontEnd) frontEnd->Warning(("Can't read the key file " + keyFile).c_str());
            phase = AuthList;
            return true;
        }
        // secretAsked keeps a repeated step from asking again; the passphrase stays in secret
        // until the host has decided.
        if (!secretAsked && SshKeyNeedsPassphrase(key)) {
            secretAsked = true;
            if (!frontEnd || !frontEnd->AskText("SSH key", "The key " + keyFile + " is protected.",
                                                "Passphrase:", false, &secret)) {
                Wipe(key);
                phase = AuthList;
                return true;
            }
            if (!ssh) return false;
        }
        // The public half is taken from the file itself where OpenSSH's
        // format keeps it open: not every crypto back-end can derive it.
        std::string publicKey = SshPublicKeyOfPrivateKey(key);
        // A null public key leaves it to the library to derive one from the private key.
        rc = libssh2_userauth_publickey_frommemory(ssh, user.c_str(), userLength,
                                                   publicKey.empty() ? nullptr : publicKey.data(), publicKey.size(),
                                                   key.data(), key.size(), secret.c_str());
        Wipe(key);
        if (rc == 0) authMethod = "publickey";
    } else if (phase == AuthAgent) {
        rc = libssh2_agent_userauth(agent, user.c_str(), agentKey);
        if (rc == LIBSSH2_ERROR_EAGAIN) return false;
        if (rc == 0) {
            authMethod = "agent";
            EndAgent();
            phase = OpenChannel;
            return true;
        }
        // Refused (or the agent would not sign): the agent's next key.
        if (NextAgentKey()) return true;
        // All the agent's keys are spent. lastAuthFailure is not touched here, so a final message
        // names an earlier method's error or the host's list.
        EndAgent();
        phase = AuthList;
        return true;
    } else if (phase == AuthKeyboard) {
        rc = libssh2_userauth_keyboard_interactive_ex(ssh, user.c_str(), userLength, &SshCallbacks::Keyboard);
        if (rc == 0) authMethod = "keyboard-interactive";
        // During EAGAIN the exchange is still open, so a cancel takes effect once the host has
        // answered. If the host accepts the login anyway, the cancel is ignored.
        if (rc && rc != LIBSSH2_ERROR_EAGAIN && keyboardCancelled) {
            Fail(lastAuthFailure.empty() ? "Login cancelled" : "Authentication failed: " + lastAuthFailure);
            return false;
        }
    } else {
        if (!secretAsked) {
            secretAsked = true;
            // Only the first try uses the stored password; later tries ask the user, as the host
            // has already refused it.
            if (passwordTries == 1 && !site.password.IsEmpty()) {
                secret = site.password.Text();
            } else if (!frontEnd ||
                       !frontEnd->AskText("SSH login", passwordTries > 1 ? "Access denied. Try again." : "",
                                          user + "@" + site.host.Text() + "'s password:", false, &secret)) {
                Fail(lastAuthFailure.empty() ? "Login cancelled" : "Authentication failed: " + lastAuthFailure);
                return false;
            }
            if (!ssh) return false;
        }
        rc = libssh2_userauth_password_ex(ssh, user.c_str(), userLength, secret.c_str(), unsigned(secret.size()),
                                          nullptr);
        if (rc == 0) authMethod = "password";
    }
    // The secret has to survive this return, because the repeated call needs it. Below, it is
    // wiped on success and refusal alike.
    if (rc == LIBSSH2_ERROR_EAGAIN) return false;
    Wipe(secret);
    if (rc == 0) {
        phase = OpenChannel;
        return true;
    }
    // Copied now, since later library calls replace the error text.
    lastAuthFailure = LastError();
    phase = AuthList;
    return true;
}

void SshSession::FlushOutgoing() {
    while (!outgoing.IsEmpty()) {
        // The library may take fewer bytes than offered. Only those n are removed, so the rest
        // stays at the front of the queue for the next call.
        ssize_t n = libssh2_channel_write(channel, outgoing.Data(), size_t(outgoing.Length()));
        if (n <= 0) return;  // the channel's window is full: later
        outgoing.Read(nullptr, int(n));
    }
}

// Shows the channel's output until it runs dry or the budget is reached, and tells whether
// anything came. The budget is tested between reads, so it can be passed by part of a buffer: with
// 20000, two full reads of 16384 bytes give 32768 before it stops.
bool SshSession::ReadChannel(int budget) {
    char buffer[16384];
    bool moved = false;
    int shown = 0;
    for (;;) {
        if (shown >= budget) {
            moreOutput = true;
            return moved;
        }
        ssize_t n = libssh2_channel_read(channel, buffer, sizeof buffer);
        if (n > 0) {
            if (dataOutput) dataOutput->Write(buffer, int(n)); else terminal.Write(buffer, int(n));
            shown += int(n);
            moved = true;
            continue;
        }
        // Error output is read only when normal output has nothing ready, and after each piece the
        // loop tries normal output again. End, EAGAIN and errors on both streams all leave the
        // loop; the caller tests for the end itself.
        ssize_t e = libssh2_channel_read_stderr(channel, buffer, sizeof buffer);
        if (e > 0) {
            if (errorOutput) errorOutput->Write(buffer, int(e)); else terminal.Write(buffer, int(e));
            shown += int(e);
            moved = true;
            continue;
        }
        return moved;
    }
}
