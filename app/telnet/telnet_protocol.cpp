#include "app/telnet/telnet_protocol.h"
#include <string.h>
#include "app/telnet/telnet_trace.h"

namespace telnet {

// The table starts at 240, so WILL, 251, is entry 11. Other numbers give "?" instead of an index
// outside the table.
const char* CommandName(int command) {
    static const char* const names[16] = {
        "SE", "NOP", "DMARK", "BRK", "IP", "AO", "AYT", "EC",
        "EL", "GA", "SB", "WILL", "WONT", "DO", "DONT", "IAC",
    };
    return command >= 240 && command <= 255 ? names[command - 240] : "?";
}

// Option 24 gives "TERMINAL TYPE"; 39 is past the table and gives "39". The text is returned by
// value because the number is formatted into a local string.
SString OptionName(int option) {
    static const char* const names[39] = {
        "BINARY", "ECHO", "RCP", "SUPPRESS GO AHEAD", "NAME", "STATUS", "TIMING MARK", "RCTE",
        "NAOL", "NAOP", "NAOCRD", "NAOHTS", "NAOHTD", "NAOFFD", "NAOVTS", "NAOVTD",
        "NAOLFD", "EXTEND ASCII", "LOGOUT", "BYTE MACRO", "DATA ENTRY TERMINAL", "SUPDUP",
        "SUPDUP OUTPUT", "SEND LOCATION", "TERMINAL TYPE", "END OF RECORD", "TACACS UID",
        "OUTPUT MARKING", "TTYLOC", "3270 REGIME", "X.3 PAD", "NAWS", "TSPEED", "LFLOW",
        "LINEMODE", "?1", "?2", "?3", "?4",
    };
    if (option >= 0 && option < 39) return SString(names[option]);
    SString s;
    s.Format("%d", option);
    return s;
}

}  // namespace telnet

using namespace telnet;

TelnetProtocol::TelnetProtocol(SOStream* output, SOStream* terminal, TelnetDataWatcher* watcher)
    : output(output), terminal(terminal), watcher(watcher) {}

void TelnetProtocol::SendOption(int command, int option) {
    unsigned char b[3] = {IAC, static_cast<unsigned char>(command), static_cast<unsigned char>(option)};
    if (output) output->Write(b, 3);
    // The test comes first so that OptionName builds no string while the trace is closed.
    if (TelnetTraceOpen())
        TelnetTrace("Telnet send option: %s -> %s\r\n", OptionName(option).Text(), CommandName(command));
}

void TelnetProtocol::SendTerminalType() {
    if (!output) return;
    // RFC 1091: each SEND gets the next name, the last one twice (so the
    // host sees the list has ended), then the list starts over.
    int count = int(fallbackTypes.size()) + 1;
    int at = typesSent < count ? typesSent : count - 1;
    typesSent = count > 1 ? (typesSent + 1) % (count + 1) : 0;
    const SString& type = at == 0 ? terminalType : fallbackTypes[size_t(at - 1)];
    static const unsigned char head[4] = {IAC, SB, OptionTerminalType, 0};
    static const unsigned char tail[2] = {IAC, SE};
    output->Write(head, 4);
    output->Write(type.Text(), type.Length());
    output->Write(tail, 2);
    if (TelnetTraceOpen()) TelnetTrace("Telnet send terminal type: %.100s\r\n", type.Text());
}

void TelnetProtocol::SetWindowSize(int c, int r) {
    columns = c;
    rows = r;
    if (options[OptionNAWS].us == Yes && (c != sentColumns || r != sentRows)) SendWindowSize();
}

void TelnetProtocol::SendWindowSize() {
    sentColumns = columns;
    sentRows = rows;
    if (!output) return;
    // Width and height as 16-bit numbers, high byte first; a 255 among
    // them is doubled like any byte of a subnegotiation.
    unsigned char b[14];
    int n = 0;
    b[n++] = IAC;
    b[n++] = SB;
    b[n++] = OptionNAWS;
    for (int v : {columns, rows}) {
        for (unsigned char byte : {static_cast<unsigned char>((v >> 8) & 255), static_cast<unsigned char>(v & 255)}) {
            b[n++] = byte;
            if (byte == IAC) b[n++] = IAC;
        }
    }
    b[n++] = IAC;
    b[n++] = SE;
    output->Write(b, n);
    if (TelnetTraceOpen()) TelnetTrace("Telnet send window size: %d x %d\r\n", columns, rows);
}

void TelnetProtocol::Connected() {
    for (Side& o : options) o = Side();
    hostDoesNotEcho = true;
    echoAsked = false;
    typesSent = 0;
    sentColumns = sentRows = -1;
    subnegotiationSearched = 0;
    droppingSubnegotiation = false;
}

void TelnetProtocol::Received(unsigned char& state, bool& queued, bool enable, bool accept, int agree,
                              int refuse, int option) {
    // agree/refuse: the commands that switch this side on and off (DO and
    // DONT for the host's side, WILL and WONT for ours).
    if (enable) {
        switch (state) {
        case No:
            if (accept) {
                state = Yes;
                SendOption(agree, option);
            } else {
                SendOption(refuse, option);
            }
            break;
        case Yes: break;  // already on: no answer
        case WantNo:
            // Our "off" was answered with "on": the peer is in error; take
            // it as off, or as on when we had queued the opposite.
            state = queued ? Yes : No;
            queued = false;
            break;
        case WantYes:
            if (queued) {
                state = WantNo;
                queued = false;
                SendOption(refuse, option);
            } else {
                state = Yes;
            }
            break;
        }
    } else {
        switch (state) {
        case No: break;  // already off: no answer
        case Yes:
            state = No;
            SendOption(refuse, option);
            break;
        case WantNo:
            if (queued) {
                state = WantYes;
                queued = false;
                SendOption(agree, option);
            } else {
                state = No;
            }
            break;
        case WantYes:
            state = No;
            queued = false;
            break;
        }
    }
}

void TelnetProtocol::RequestBinary() {
    binaryAllowed = true;
    Side& o = options[OptionBinary];
    if (o.him == No) {
        o.him = WantYes;
        SendOption(DO, OptionBinary);
    }
    if (o.us == No) {
        o.us = WantYes;
        SendOption(WILL, OptionBinary);
    }
}

void TelnetProtocol::AskHost(int option) {
    // Once a connection: a host that refuses is not asked again, and two
    // peers that both ask and refuse cannot keep each other going.
    if (echoAsked) return;
    echoAsked = true;
    Side& o = options[option];
    switch (o.him) {
    case No:
        o.him = WantYes;
        SendOption(DO, option);
        break;
    case WantNo: o.himQueued = true; break;
    case WantYes: o.himQueued = false; break;
    default: break;
    }
}

void TelnetProtocol::Negotiate(int command, int option) {
    // The host may echo and suppress go-ahead; we send our terminal type
    // and window size and never send go-ahead; everything else is refused
    // on both sides.
    Side& o = options[option];
    bool binary = option == OptionBinary && binaryAllowed;
    bool hostMay = option == OptionEcho || option == OptionSuppressGoAhead || binary;
    bool weMay = option == OptionTerminalType || option == OptionSuppressGoAhead || option == OptionNAWS || binary;
    if (command == WILL || command == WONT) {
        Received(o.him, o.himQueued, command == WILL, hostMay, DO, DONT, option);
    } else {
        int before = o.us;
        Received(o.us, o.usQueued, command == DO, weMay, WILL, WONT, option);
        // NAWS just agreed to: the size follows the WILL (RFC 1073).
        if (option == OptionNAWS && o.us == Yes && before != Yes) SendWindowSize();
    }
    // A host that suppresses go-ahead, or asks us to echo (which we do not),
    // is asked to echo itself, as a character-at-a-time session wants.
    bool askEcho = (command == WILL && option == OptionSuppressGoAhead && o.him == Yes) ||
                   (command == DO && option == OptionEcho);
    if (askEcho) AskHost(OptionEcho);
    hostDoesNotEcho = options[OptionEcho].him != Yes;
}

namespace {
const unsigned char SubnegotiationEnd[2] = {IAC, SE};
}

// The buffer must not be empty, as its last byte is read; the loop in Receive sees to that. If the
// buffer ends in IAC without SE, that one byte stays, and an SE at the start of the next piece
// completes the pair.
bool TelnetProtocol::DropSubnegotiation(SBuffer& in) {
    int at = in.Find(SubnegotiationEnd, 2, 0);
    if (at >= 0) {
        in.Read(nullptr, at + 2);
        droppingSubnegotiation = false;
        return true;
    }
    // An IAC at the very end may be the start of the IAC SE.
    int n = in.Length();
    // The cast matters where char is signed: the byte 255 then reads as -1 and would not equal a
    // plain IAC.
    in.Read(nullptr, in.Data()[n - 1] == char(IAC) ? n - 1 : n);
    return false;
}

void TelnetProtocol::Receive(SBuffer& in) {
    while (in.Length() > 0) {
        if (droppingSubnegotiation && !DropSubnegotiation(in)) return;
        // Dropping may have used up the buffer, and the code below reads its first byte.
        if (in.Length() == 0) return;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(in.Data());
        int n = in.Length();
        if (p[0] != IAC) {
            const void* iac = memchr(p, IAC, size_t(n));
            // A run of data ends before the next IAC or with the buffer. The bytes a, b, IAC, IAC,
            // c are delivered in three passes: "ab", a single 255 and "c".
            int k = iac ? int(static_cast<const unsigned char*>(iac) - p) : n;
            if (terminal) terminal->Write(p, k);
            if (watcher) watcher->DataReceived(reinterpret_cast<const char*>(p), k);
            // p points into the buffer, so the bytes are removed only after the terminal and the
            // watcher have had them.
            in.Read(nullptr, k);
            continue;
        }
        if (n < 2) return;
        int command = p[1];
        if (command == IAC) {
            static const unsigned char one = IAC;
            if (terminal) terminal->Write(&one, 1);
            if (watcher) watcher->DataReceived(reinterpret_cast<const char*>(&one), 1);
            in.Read(nullptr, 2);
        } else if (command >= WILL && command <= DONT) {
            if (n < 3) return;
            int option = p[2];
            if (TelnetTraceOpen())
                TelnetTrace("Telnet option: %s -> %s\r\n", OptionName(option).Text(), CommandName(command));
            Negotiate(command, option);
            in.Read(nullptr, 3);
        } else if (command == SB) {
            if (n < 3) return;
            // The bytes searched before cannot hold the end, but the last
            // of them may be its IAC.
            int from = subnegotiationSearched > 3 ? subnegotiationSearched - 1 : 2;
            // A first search starts at 2, behind IAC SB. After 10 bytes without an end the next
            // starts at 9, in case that byte was the IAC.
            int at = in.Find(SubnegotiationEnd, 2, from);
            if (at < 0) {
                subnegotiationSearched = n;
                if (n <= MaxSubnegotiation) return;
                if (TelnetTraceOpen())
                    TelnetTrace("Telnet subnegotiation of %s longer than %d bytes dropped\r\n",
                                OptionName(p[2]).Text(), int(MaxSubnegotiation));
                subnegotiationSearched = 0;
                droppingSubnegotiation = true;
                // Only IAC SB is removed here; the next pass lets DropSubnegotiation discard the
                // rest, which keeps a final IAC for its SE.
                in.Read(nullptr, 2);
                continue;
            }
            subnegotiationSearched = 0;
            int option = p[2];
            if (TelnetTraceOpen())
                TelnetTrace("Telnet option: %s -> %s\r\n", OptionName(option).Text(), CommandName(SB));
            // The smallest request is IAC, SB, 24, 1, IAC, SE, with the end at 4; at > 3 ensures
            // that byte 3 is content and not the closing IAC.
            if (option == OptionTerminalType && at > 3 && p[3] == 1) SendTerminalType();
            in.Read(nullptr, at + 2);
        } else {
            in.Read(nullptr, 2);
        }
    }
}

int TelnetDataStream::Write(const void* bytes, int n) {
    if (n < 0) return -1;
    if (passThrough) return socket->Write(bytes, n);
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    bool binary = protocol && protocol->OwnOption(OptionBinary) == TelnetProtocol::Yes;
    int start = 0;
    for (int i = 0; i < n; i++) {
        bool lf = p[i] == '\n' && afterCR && binary;
        afterCR = p[i] == '\r';
        if (lf) {
            // Everything before the LF goes, the LF does not.
            if (i > start) socket->Write(p + start, i - start);
            start = i + 1;
            continue;
        }
        if (p[i] != IAC) continue;
        // The 255 goes out with the run before it, then once more.
        socket->Write(p + start, i + 1 - start);
        start = i;
    }
    if (start < n) socket->Write(p + start, n - start);
    return n;
}
