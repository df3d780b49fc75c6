// The Telnet layer of a session: RFC 854 framing, answers to option
// negotiation (RFC 855), the terminal-type option (RFC 1091) and the
// window size (NAWS, RFC 1073). It parses
// the session's receive buffer in place, hands the data bytes to the
// terminal and answers on the session's output. It never opens a
// negotiation itself.
#pragma once
#include "lib/base/sbuffer.h"
#include "lib/base/sstring.h"
#include <vector>

namespace telnet {
enum : unsigned char {
    SE = 240, NOP = 241, DMARK = 242, BRK = 243, IP = 244, AO = 245, AYT = 246, EC = 247,
    EL = 248, GA = 249, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255,
};
enum : unsigned char {
    OptionBinary = 0,
    OptionEcho = 1,
    OptionSuppressGoAhead = 3,
    OptionTerminalType = 24,
    OptionNAWS = 31,
};
// The names written to the trace; an option without a name shows its number.
const char* CommandName(int command);
SString OptionName(int option);
}  // namespace telnet

// Receives each piece of data the loop gives the terminal (the automatic
// login watches these).
class TelnetDataWatcher {
public:
    virtual void DataReceived(const char* data, int n) = 0;
protected:
    ~TelnetDataWatcher() {}
};

class TelnetProtocol {
public:
    // output: the session's socket (raw bytes); terminal: where data goes.
    TelnetProtocol(SOStream* output, SOStream* terminal, TelnetDataWatcher* watcher = nullptr);

    // The longest subnegotiation kept; a longer one is dropped as it
    // arrives, up to its IAC SE.
    enum { MaxSubnegotiation = 4096 };

    // A new connection: every option is off on both sides, so the host is
    // taken not to echo.
    void Connected();
    // Handles every complete unit at the front of the buffer and removes
    // it; an incomplete one stays for the next call (a subnegotiation only
    // up to MaxSubnegotiation bytes).
    void Receive(SBuffer& readBuffer);
    void SendOption(int command, int option);
    void SendTerminalType();
    // The terminal's size: kept for the host's DO NAWS, and sent at once
    // when NAWS is on and the size differs from the one last sent.
    void SetWindowSize(int columns, int rows);
    // Asks for eight-bit data both ways (BINARY, RFC 856), which a session
    // in UTF-8 or a code page needs: without it a host may strip the top
    // bit of what is typed. Also makes the option acceptable when the host
    // asks. Once a connection, after Connected.
    void RequestBinary();
    bool binaryAllowed = false;

    // The host has not agreed to echo (it follows the ECHO option's state).
    bool hostDoesNotEcho = true;
    // The terminal type sent first, then the fallbacks, one per SEND; the
    // last goes twice to mark the end of the list, after which the host's
    // next SEND starts it again (RFC 1091).
    SString terminalType = "vt100";
    std::vector<SString> fallbackTypes;

    // The state of one side of an option (RFC 1143): on, off, or waiting for
    // the answer to our own request to switch it off or on.
    enum OptionState : unsigned char { No, Yes, WantNo, WantYes };
    // The host's side (what it does: WILL/WONT) and ours (DO/DONT asked of us).
    int HostOption(int option) const { return options[option & 255].him; }
    int OwnOption(int option) const { return options[option & 255].us; }

private:
    // One side of one option: its state and whether the opposite request
    // waits until the answer to ours has come.
    struct Side {
        unsigned char him = No, us = No;
        bool himQueued = false, usQueued = false;
    };
    void Negotiate(int command, int option);
    // A request or an answer for one side of an option: the state moves as
    // RFC 1143 says and only a change is answered, so two peers never loop.
    void Received(unsigned char& state, bool& queued, bool enable, bool accept, int agree, int refuse,
                  int option);
    // Asks the host to switch an option of its side on (DO), once a
    // connection (only echo is asked for).
    void AskHost(int option);
    bool echoAsked = false;
    void SendWindowSize();
    int typesSent = 0;
    int columns = 80, rows = 25;
    int sentColumns = -1, sentRows = -1;
    // Drops the rest of an overlong subnegotiation; false while its end
    // has not arrived.
    bool DropSubnegotiation(SBuffer& in);

    // How much of the subnegotiation at the front of the buffer has been
    // searched for its end already, so each byte is looked at once.
    int subnegotiationSearched = 0;
    bool droppingSubnegotiation = false;

    SOStream* output;
    SOStream* terminal;
    TelnetDataWatcher* watcher;
    Side options[256];
};

// The terminal's output stream over a session's socket: data bytes, with
// every 255 doubled so the host does not take it for a command.
class TelnetDataStream : public SOStream {
public:
    explicit TelnetDataStream(SOStream* socket) : socket(socket) {}
    int Write(const void* bytes, int n) override;
    // Under a transport that is not Telnet (an SSH channel) the bytes go
    // out as they are.
    bool passThrough = false;
    // While our side sends BINARY (the protocol's state), the LF of a CR
    // LF is left out: a host in binary mode passes both on, where in the
    // NVT's mode it took the pair for one end of line, so the Enter key
    // (CR LF when the site maps CR to CR LF) and pasted lines would end
    // each line twice.
    const TelnetProtocol* protocol = nullptr;
private:
    SOStream* socket;
    bool afterCR = false;
};
