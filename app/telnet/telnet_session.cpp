#include "app/telnet/telnet_session.h"
#include "app/terminal/terminal_types.h"

namespace {

// A stored size outside what the terminal can hold (a damaged or hand-made
// site) is brought into range instead of failing.
int ScreenSize(int n, int fallback) { return n >= 1 && n <= 256 ? n : fallback; }

Site Checked(const Site& s) {
    Site c = s;
    c.width = ScreenSize(c.width, 80);
    c.height = ScreenSize(c.height, 25);
    return c;
}

}  // namespace

TelnetSession::TelnetSession(const Site& s, TelnetTransport* t, TelnetFrontEnd* f, TerminalView* view)
    : terminal(&dataStream, ControlId, ScreenSize(s.width, 80), ScreenSize(s.height, 25), view),
      site(Checked(s)),
      transport(t),
      frontEnd(f),
      rawStream(t),
      dataStream(&rawStream),
      protocol(&rawStream, &terminal, this),
      login(&dataStream) {
    dataStream.protocol = &protocol;
    ApplyTerminalSettings();
}

TelnetSession::~TelnetSession() {
    terminal.SetLogFile(nullptr);
    // A window closed while it plays a recording lets go of the file.
    playback.Close();
}

int TelnetSession::TransportStream::Write(const void* bytes, int n) {
    return transport ? transport->SendBytes(bytes, n) : n;
}

LampRgb TelnetSession::LampColour(int state) {
    switch (state) {
    case Resolving: return {255, 0, 0};
    case Connecting: return {255, 255, 0};
    case Online:
    case WaitingForLogin:
    case WaitingForPassword: return {0, 255, 0};
    default: return {92, 92, 92};
    }
}

SString TelnetSession::Title() const { return SString(overSsh ? "SSH " : "Telnet ") + site.name; }

void TelnetSession::ApplyTerminalSettings() {
    terminal.normalColour = site.normalColor;
    terminal.reverseColour = site.reverseColor;
    terminal.localEcho = site.localEcho != 0;
    terminal.mapCRtoNL = site.mapCrToNl != 0;
    terminal.mapBStoDel = site.mapBsToDel != 0;
    terminal.xterm = site.emulation == SiteEmulationXterm;
    terminal.vt100 = site.emulation == SiteEmulationVt100;
    terminal.noWrap = terminal.vt100;
    // Alt+key is ESC and the key in xterm (its metaSendsEscape).
    terminal.altIsMeta = terminal.xterm;
    // A site stored before it had a character set is OEM for VT100 and
    // ANSI, as those sessions always were, and UTF-8 for xterm; a set the
    // system lacks falls back the same way.
    const char* fallback = terminal.xterm ? "UTF-8" : "OEM";
    if (site.charset.IsEmpty() || !terminal.SetCharset(site.charset)) terminal.SetCharset(fallback);
    terminal.ResetTerminal();
    std::vector<const char*> types = TerminalTypeNames(site.emulation);
    protocol.terminalType = types[0];
    protocol.fallbackTypes.assign(types.begin() + 1, types.end());
    protocol.SetWindowSize(terminal.width, terminal.height);
    overSsh = site.protocol == SiteSsh;
    dataStream.passThrough = overSsh;
    if (overSsh)
        login.SetAccount("", "");
    else
        login.SetAccount(site.login, site.password);
}

void TelnetSession::SetState(int newState) {
    state = newState;
    if (frontEnd) frontEnd->StateChanged(state);
}

void TelnetSession::Start() {
    // A played-back recording has no host: nothing to connect to.
    if (site.host.IsEmpty()) {
        SetState(Idle);
        return;
    }
    SetState(Resolving);
    Resolve();
}

void TelnetSession::Resolve() {
    int known = transport ? transport->ResolveHost(site.host) : -1;
    // A name that cannot even be looked up is reported like a failed lookup
    // rather than leaving the session resolving for ever.
    if (known != 0) Resolved(known > 0);
}

SString TelnetSession::TerminalDescription() const {
    SString s(terminal.xterm ? "xterm" : terminal.vt100 ? "VT100" : "ANSI");
    s += ", ";
    // The set the terminal really uses: the site's, or the fallback taken
    // for a missing or unknown one.
    const TerminalCharset* set = terminal.Charset();
    if (!set || set->CharsetKind() == TerminalCharset::Oem) s += "OEM";
    else if (set->CharsetKind() == TerminalCharset::Utf8) s += "UTF-8";
    else s.AppendFormat("%.100s", site.charset.Text());
    return s;
}

void TelnetSession::ResizeTerminal(int columns, int rows) {
    columns = ScreenSize(columns, terminal.width);
    rows = ScreenSize(rows, terminal.height);
    if (columns == terminal.width && rows == terminal.height) return;
    terminal.KeepContentResize(columns, rows);
    site.width = columns;
    site.height = rows;
    // A Telnet host that agreed to NAWS hears the new size at once.
    if (!overSsh) protocol.SetWindowSize(columns, rows);
}

void TelnetSession::ApplySite(const Site& newSite) {
    site = Checked(newSite);
    terminal.ResizeTerminal(site.width, site.height);
    ApplyTerminalSettings();
    Start();
}

void TelnetSession::Resolved(bool success) {
    if (state != Resolving) return;
    if (success && transport && transport->ConnectTo(transport->HostAddresses(), site.port)) {
        SetState(Connecting);
        return;
    }
    SetState(Idle);
    if (frontEnd) frontEnd->Warning("Can't find host");
}

void TelnetSession::Connected() {
    wasConnected = true;
    if (!overSsh) {
        protocol.Connected();
        // UTF-8 and the code pages need all eight bits of what is typed.
        const TerminalCharset* set = terminal.Charset();
        protocol.binaryAllowed = false;
        if (set && set->CharsetKind() != TerminalCharset::Oem) protocol.RequestBinary();
    }
    int next = login.StateAfterConnect();
    if (frontEnd) frontEnd->ConnectionStarted();
    SetState(next);
}

bool TelnetSession::Received(SBuffer& buffer) {
    if (transport && transport->PendingOutput() >= OutputLimit) {
        // The host sends and does not read our answers: what it sends waits
        // (and the network holds it back) until the answers have gone.
        if (!held) {
            held = true;
            stallStart = 0;
        }
        return false;
    }
    held = false;
    int n = buffer.Length();
    if (overSsh) {
        // The channel's bytes are the host's output as it is.
        int take = n < ReceiveSlice ? n : ReceiveSlice;
        terminal.Write(buffer.Data(), take);
        buffer.Read(nullptr, take);
        return !buffer.IsEmpty();
    }
    if (n <= ReceiveSlice) {
        // An incomplete unit at the end stays for the next call.
        protocol.Receive(buffer);
        return false;
    }
    slice.Reset();
    slice.Write(buffer.Data(), ReceiveSlice);
    protocol.Receive(slice);
    int used = ReceiveSlice - slice.Length();
    if (used == 0) {
        // One unit longer than a slice (a long subnegotiation): all of it.
        protocol.Receive(buffer);
        return false;
    }
    buffer.Read(nullptr, used);
    return !buffer.IsEmpty();
}

bool TelnetSession::Tick(unsigned long now) {
    if (!held) return false;
    if (!transport || transport->PendingOutput() < OutputLimit) {
        held = false;
        return true;
    }
    long taken = transport->OutputTaken();
    if (!stallStart || taken != takenAtStall) {
        stallStart = now ? now : 1;
        takenAtStall = taken;
        return false;
    }
    if (now - stallStart < stallMs) return false;
    // Nothing of a full queue was taken for the whole time: the host is not
    // reading. The session ends; the connection's own message follows.
    held = false;
    stallStart = 0;
    terminal.Write("\r\n", 2);
    terminal.SetCurrentAttribute(0x4E);
    static const char text[] = " The host does not read what is sent ";
    terminal.Write(text, int(sizeof text - 1));
    // What the host sent meanwhile is not shown: answering it would only
    // queue more for a connection that is gone.
    stalled = true;
    if (transport) transport->DisconnectNow();
    return false;
}

void TelnetSession::DataReceived(const char* data, int n) {
    if (state != WaitingForLogin && state != WaitingForPassword) return;
    int next = login.Offer(state, data, n);
    if (next != state) SetState(next);
}

void TelnetSession::Closed(SBuffer* unhandled) {
    held = false;
    if (unhandled && stalled) unhandled->Reset();
    stalled = false;
    if (unhandled)
        while (Received(*unhandled)) {
        }
    if (wasConnected) {
        terminal.Write("\r\n", 2);
        terminal.SetCurrentAttribute(0x4E);
        terminal.Write(" Connection closed ", 19);
        if (frontEnd) frontEnd->Beep();
    }
    // The message belongs to this connection only: a later attempt that
    // never connects must not show it again.
    wasConnected = false;
    SetState(Idle);
    if (frontEnd) frontEnd->ConnectionEnded();
}

void TelnetSession::Disconnect() {
    wasConnected = false;
    if (transport) transport->DisconnectNow();
}

void TelnetSession::Play(const void* bytes, int n) {
    if (n > 0) terminal.Write(bytes, n);
}

bool TelnetSession::StartPlayback(const char* path) {
    playback.Close();
    playbackFailed = false;
    return path && *path && playback.Open(path, SFile::OpenRead);
}

bool TelnetSession::PlaySlice() {
    if (!playback.IsOpen()) return false;
    // The parser keeps its state between writes, so slices give the same
    // screen as single bytes.
    char buffer[4096];
    int total = 0, n = 0;
    while (total < ReceiveSlice && (n = playback.Read(buffer, sizeof buffer)) > 0) {
        Play(buffer, n);
        total += n;
    }
    if (n > 0) return true;
    playbackFailed = n < 0;
    playback.Close();
    return false;
}

bool TelnetSession::PlayFile(const char* path) {
    if (!StartPlayback(path)) return false;
    while (PlaySlice()) {
    }
    return !playbackFailed;
}

TelnetSession::SaveResult TelnetSession::SaveSession(const char* path) {
    SFile file;
    if (!path || !*path || !file.Open(path, SFile::CreateWrite)) return CantCreate;
    // UTF-8 with a byte-order mark, whatever the session's character set:
    // every row of the history, then the screen, without trailing blanks.
    SBuffer out;
    out.Write("\xEF\xBB\xBF", 3);
    bool ok = true;
    for (int row = -terminal.HistoryLength(); row < terminal.height && ok; row++) {
        std::string text = terminal.RowText(row);
        out.Write(text.data(), int(text.size()));
        out.Write("\r\n", 2);
        if (out.Length() >= 1 << 16 || row == terminal.height - 1) {
            ok = file.Write(out.Data(), out.Length()) == out.Length();
            out.Reset();
        }
    }
    if (!file.Close()) ok = false;
    return ok ? Saved : WriteError;
}

void TelnetSession::StartLogging(const char* path) { terminal.SetLogFile(path); }

void TelnetSession::StopLogging() { terminal.SetLogFile(nullptr); }

void TelnetSession::Paste(const char* text) { terminal.SendText(text); }

void TelnetSession::SendSelection() {
    SString text = terminal.GetSelectionText();
    terminal.SendText(text);
}
