// TelnetSession: one Telnet session without its window. It keeps a private
// copy of the site, owns the terminal, resolves the host, connects, speaks
// the Telnet protocol, logs in by itself when the site has a user name and
// tells its window what to show. The network is reached through a small
// transport (the Win32 window's Host and Socket, a scripted one in tests).
#pragma once
#include "app/site/site.h"
#include "app/telnet/telnet_login.h"
#include "app/telnet/telnet_protocol.h"
#include "app/terminal/terminal.h"
#include <vector>
#include "lib/base/net_address.h"
#include "lib/base/sbuffer.h"
#include "lib/base/sfile.h"
#include "lib/base/sstring.h"

// What the session asks of the network. The answers come back through the
// session's Resolved, Connected, Received and Closed.
class TelnetTransport {
public:
    // Starts finding the host's address: 1 when it is known now, 0 when
    // Resolved will tell, -1 when the name cannot be looked up at all.
    virtual int ResolveHost(const char* host) = 0;
    // Every address found, IPv4 and IPv6, in the order to try them.
    virtual std::vector<NetAddress> HostAddresses() = 0;
    // Starts connecting to the first of them that answers; false when no
    // attempt could be started.
    virtual bool ConnectTo(const std::vector<NetAddress>& addresses, int port) = 0;
    // Queues bytes for the host; returns the count queued.
    virtual int SendBytes(const void* bytes, int n) = 0;
    // Closes now; Closed follows.
    virtual void DisconnectNow() = 0;
    // Bytes queued and not yet taken by the network, and how many it has
    // taken since the connection began (a transport without a queue of its
    // own has neither).
    virtual long PendingOutput() { return 0; }
    virtual long OutputTaken() { return 0; }

protected:
    ~TelnetTransport() {}
};

// What the session asks of its window.
class TelnetFrontEnd {
public:
    // The session state changed: the lamp and the command states follow.
    virtual void StateChanged(int state) = 0;
    // The connection is up (the clock starts) or has ended (it stops).
    virtual void ConnectionStarted() = 0;
    virtual void ConnectionEnded() = 0;
    virtual void Warning(const char* text) = 0;
    virtual void Beep() = 0;

protected:
    ~TelnetFrontEnd() {}
};

struct LampRgb {
    int red, green, blue;
};

class TelnetSession : private TelnetDataWatcher {
public:
    enum State {
        Idle = 0,
        Resolving = 1,
        Connecting = 2,
        Online = AutoLogin::Connected,  // connected, no login pending
        WaitingForLogin = AutoLogin::WaitingForLogin,
        WaitingForPassword = AutoLogin::WaitingForPassword,
    };
    enum SaveResult { Saved, CantCreate, WriteError };
    enum { ControlId = 100, ReceiveSlice = 32768 };
    // While this much waits to be sent (a host that sends without reading
    // what it is answered), nothing more is taken from the host.
    enum { OutputLimit = 1 << 20 };

    // view: the terminal's window (null: none, as in tests and tools).
    TelnetSession(const Site& site, TelnetTransport* transport, TelnetFrontEnd* frontEnd,
                  TerminalView* view = nullptr);
    ~TelnetSession();
    TelnetSession(const TelnetSession&) = delete;
    TelnetSession& operator=(const TelnetSession&) = delete;

    // The window exists: resolve the site's host and connect. A site
    // without a host (a recording played back) stays idle.
    void Start();
    // Reuses an idle session for a site: the new settings, a fresh screen,
    // then as Start.
    void ApplySite(const Site& newSite);

    // The terminal takes a new size (the window was resized): the screen
    // is kept, and a host that agreed to NAWS is told. Sizes outside
    // 1..256 keep the current one.
    void ResizeTerminal(int columns, int rows);

    // The transport's notices.
    void Resolved(bool success);
    void Connected();
    // Handles a slice of what the socket received and removes it from the
    // buffer; true when more is waiting. A flood of output is handled a
    // slice at a time, so that it never keeps the window from its messages.
    // While OutputLimit bytes wait to be sent nothing is handled (false):
    // the window holds the host back until Tick says to go on.
    bool Received(SBuffer& readBuffer);
    bool OutputHeld() const { return held; }
    // Every tick of the application timer (milliseconds): true when a held
    // session may receive again. A held session whose host has taken
    // nothing for stallMs is closed with a message.
    bool Tick(unsigned long now);
    unsigned long stallMs = 30000;
    // The connection ended; what was received and not handled yet (unhandled,
    // when given) is shown first.
    void Closed(SBuffer* unhandled = nullptr);

    // The user closes the connection: no " Connection closed " follows.
    void Disconnect();
    // Plays a recorded session into the terminal as if it had been
    // received; false when the file cannot be read.
    bool PlayFile(const char* path);
    // The same a slice at a time, as received data is handled: StartPlayback
    // opens the file (false when it cannot), each PlaySlice plays the next
    // ReceiveSlice bytes and says whether more remains.
    bool StartPlayback(const char* path);
    bool PlaySlice();
    bool Playing() const { return playback.IsOpen(); }
    void Play(const void* bytes, int n);
    // Writes history and screen as text to a new file at path.
    SaveResult SaveSession(const char* path);
    void StartLogging(const char* path);
    void StopLogging();
    bool IsLogging() const { return terminal.IsLogging(); }
    // Typed as if by the user (no CR added).
    void Paste(const char* text);
    void SendSelection();

    int State() const { return state; }
    bool IsConnected() const { return state >= Online; }
    bool WasConnected() const { return wasConnected; }
    const Site& CurrentSite() const { return site; }
    Site& CurrentSite() { return site; }
    // "Telnet " and the site name: the window title and its placement name.
    SString Title() const;
    const SString& TerminalType() const { return protocol.terminalType; }
    // The emulation and the character set in use ("xterm, UTF-8"), as the
    // preferences show them.
    SString TerminalDescription() const;
    // An SSH site: the transport carries the terminal's bytes as they are
    // (no Telnet protocol, no automatic login; the SSH link logs in).
    bool OverSsh() const { return overSsh; }

    static LampRgb LampColour(int state);

    Terminal terminal;
    bool closing = false;

private:
    // Carries the terminal's and the protocol's bytes to the transport.
    class TransportStream : public SOStream {
    public:
        explicit TransportStream(TelnetTransport* t) : transport(t) {}
        int Write(const void* bytes, int n) override;
        TelnetTransport* transport;
    };

    void DataReceived(const char* data, int n) override;
    void ApplyTerminalSettings();
    void SetState(int newState);
    void Resolve();

    Site site;
    TelnetTransport* transport;
    TelnetFrontEnd* frontEnd;
    TransportStream rawStream;
    TelnetDataStream dataStream;
    TelnetProtocol protocol;
    AutoLogin login;
    // The slice of received bytes handed to the protocol.
    SBuffer slice;
    // The recording being played back.
    SFile playback;
    bool playbackFailed = false;
    int state = Idle;
    bool wasConnected = false;
    bool overSsh = false;
    // Holding the host back for the output, since when nothing was taken,
    // and how much had been taken then.
    bool held = false;
    bool stalled = false;  // closing a host that does not read
    unsigned long stallStart = 0;
    long takenAtStall = 0;
};
