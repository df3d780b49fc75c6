// The session without its window, driven through a scripted transport: the
// state and lamp sequence, the automatic login, what a closed connection
// shows, reuse of an idle session, saving and playback.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "app/telnet/telnet_session.h"
#include "lib/base/sfile.h"
#include "tests/support/temp_dir.h"

using namespace std::string_literals;

namespace {

// Keeps the order of the texts, because a test compares the whole list with what ConnectTo was
// given. The result of ParseNetAddress is not looked at, so pass valid numeric addresses.
std::vector<NetAddress> Addresses(std::initializer_list<const char*> texts) {
    std::vector<NetAddress> out;
    for (const char* t : texts) {
        NetAddress a;
        ParseNetAddress(t, &a);
        out.push_back(a);
    }
    return out;
}

// Answers the session's requests as the test scripted them and keeps what
// was sent.
class ScriptedTransport : public TelnetTransport {
public:
    // The answer has three meanings for the session: 1 means the addresses are known and it
    // connects at once, 0 means Resolved() will follow, and -1 means the name cannot be looked up.
    int ResolveHost(const char* host) override {
        resolved.push_back(host);
        return resolveAnswer;
    }
    std::vector<NetAddress> HostAddresses() override { return addresses; }
    // Records the attempt before answering, so a refused connection still leaves its port and
    // address list to check.
    bool ConnectTo(const std::vector<NetAddress>& to, int port) override {
        ports.push_back(port);
        connectedTo.push_back(to);
        return connectAnswer;
    }
    // Takes all n bytes every time. Negotiation replies, login lines and pasted keys end up in the
    // one string, so a test can check their order as well as their content.
    int SendBytes(const void* bytes, int n) override {
        sent.append(static_cast<const char*>(bytes), size_t(n));
        return n;
    }
    // Counts the request and does nothing else. A test that wants the socket's close notice calls
    // session->Closed() itself, which lets it look at the session between the two.
    void DisconnectNow() override { disconnects++; }
    long PendingOutput() override { return pending; }
    long OutputTaken() override { return taken; }

    // Set by hand to play a host that reads slowly or not at all; SendBytes leaves both alone. The
    // session compares pending with its limit and watches taken for a change.
    long pending = 0, taken = 0;
    int resolveAnswer = 1;
    bool connectAnswer = true;
    std::vector<std::string> resolved;
    std::vector<int> ports;
    std::vector<NetAddress> addresses = Addresses({"127.0.0.1"});
    std::vector<std::vector<NetAddress>> connectedTo;
    std::string sent;
    int disconnects = 0;
};

// Keeps the states in the order they were reported, so a test can compare the whole path of a
// session and notice an extra or a missing step.
class RecordingFrontEnd : public TelnetFrontEnd {
public:
    void StateChanged(int state) override { states.push_back(state); }
    void ConnectionStarted() override { starts++; }
    void ConnectionEnded() override { ends++; }
    void Warning(const char* text) override { warnings.push_back(text); }
    void Beep() override { beeps++; }

    std::vector<int> states;
    std::vector<std::string> warnings;
    int starts = 0, ends = 0, beeps = 0;
};

// The screen is small on purpose: with 6 rows, a handful of lines is enough to push text into the
// history. An empty login means the session goes to state 3 on connecting, without waiting for a
// prompt.
Site TestSite(const char* login = "alice", const char* password = "secret") {
    Site s;
    s.name = "box";
    s.host = "127.0.0.1";
    s.login = login;
    s.password = password;
    s.port = 2323;
    s.telnet = s.ftp = 1;
    s.width = 40;
    s.height = 6;
    s.normalColor = 7;
    s.reverseColor = 0x70;
    s.emulation = 1;
    return s;
}

// Copies exactly width bytes, then cuts the blanks at the end. Blanks the host really sent are cut
// too: a prompt "$ " reads as "$" here.
std::string Row(const Terminal& t, int r) {
    std::string s(reinterpret_cast<const char*>(t.CharRow(r)), size_t(t.width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Every row ends in a newline, blank ones included, so an empty screen of 6 rows is six newlines
// and not an empty string.
std::string Screen(const Terminal& t) {
    std::string s;
    for (int r = 0; r < t.height; r++) s += Row(t, r) + "\n";
    return s;
}

// Paths are relative to ZV_SOURCE_DIR, or to the current directory when it is not set. On Windows
// a root such as /src becomes Z:/src, so drive Z: has to show the file system that root belongs
// to.
std::string SourcePath(const std::string& rel) {
    const char* root = getenv("ZV_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/" + rel;
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return path;
}

// A file that cannot be opened reads as empty text, the same as an empty file. Reading ends at the
// first result of zero or less.
std::string ReadFile(const std::string& path) {
    std::string s;
    SFile f;
    if (!f.Open(path.c_str(), SFile::OpenRead)) return s;
    char buf[8192];
    int n;
    while ((n = f.Read(buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    f.Close();
    return s;
}

// The session holds pointers to net and front. They are declared before it, so they are destroyed
// after it. Tests that start over assign new values to net and front in place, which keeps those
// pointers good.
struct SessionFixture : ::testing::Test {
    void Make(const Site& site) { session.reset(new TelnetSession(site, &net, &front)); }
    // The buffer lives for one call, and the result of Received is dropped. Whatever the session
    // leaves unread is lost, so a piece must hold whole Telnet units and fit in one slice. Tests
    // about leftovers or slices keep their own SBuffer.
    void Receive(const std::string& bytes) {
        SBuffer b;
        b.Write(bytes.data(), int(bytes.size()));
        session->Received(b);
    }
    ScriptedTransport net;
    RecordingFrontEnd front;
    std::unique_ptr<TelnetSession> session;
};

}  // namespace

TEST_F(SessionFixture, StatesAndLampsFromStartToLogin) {
    Make(TestSite());
    EXPECT_EQ(TelnetSession::Idle, session->State());
    // A host with an IPv6 and an IPv4 address: the socket gets both, in
    // the resolver's order, to try one after the other.
    net.addresses = Addresses({"::1", "127.0.0.1"});
    // The transport's default answer is 1, so the lookup and the ConnectTo call both happen inside
    // Start, without a Resolved notice.
    session->Start();
    ASSERT_EQ(1u, net.connectedTo.size());
    EXPECT_TRUE(net.connectedTo[0] == net.addresses);
    session->Connected();
    Receive("Debian login: ");
    Receive("Password: ");
    Receive("Last login: Tue Dec 22 06:00:00 on pts/1\r\n$ ");
    // 1 is reported while the name is looked up, 2 once the connection is under way, 4 when
    // connected and waiting for the login prompt, 5 after the name went out, and 3 after the
    // password. The idle state the session begins in is not reported.
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5, 3}), front.states);
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1"}, net.resolved);
    EXPECT_EQ(std::vector<int>{2323}, net.ports);
    EXPECT_EQ("alice\r\nsecret\r\n", net.sent);
    EXPECT_EQ(1, front.starts);
    EXPECT_TRUE(front.warnings.empty());

    struct {
        int state, r, g, b;
    } lamps[] = {{0, 92, 92, 92}, {1, 255, 0, 0}, {2, 255, 255, 0}, {3, 0, 255, 0}, {4, 0, 255, 0}, {5, 0, 255, 0}};
    // The colour depends on the state number alone. The three states of a live connection, 3, 4
    // and 5, share one green, so the lamp does not change during the automatic login.
    for (auto& l : lamps) {
        LampRgb c = TelnetSession::LampColour(l.state);
        EXPECT_EQ(l.r, c.red) << l.state;
        EXPECT_EQ(l.g, c.green) << l.state;
        EXPECT_EQ(l.b, c.blue) << l.state;
    }
}

TEST_F(SessionFixture, ResolutionOutcomes) {
    struct Case {
        const char* name;
        int resolveAnswer;      // what the lookup says at once
        int laterResolved;      // -1: no later notice, else its success
        bool connectAnswer;
        std::vector<int> states;
        bool warned;
    } cases[] = {
        {"known at once", 1, -1, true, {1, 2}, false},
        {"lookup answers later", 0, 1, true, {1, 2}, false},
        {"lookup fails later", 0, 0, true, {1, 0}, true},
        {"name cannot be looked up", -1, -1, true, {1, 0}, true},
        {"connect refused at once", 1, -1, false, {1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so every case begins with empty records and the defaults, which the
        // case's own answers then replace.
        net = ScriptedTransport();
        front = RecordingFrontEnd();
        net.resolveAnswer = c.resolveAnswer;
        net.connectAnswer = c.connectAnswer;
        Make(TestSite());
        session->Start();
        if (c.laterResolved >= 0) session->Resolved(c.laterResolved == 1);
        // A late or repeated answer outside resolving changes nothing.
        session->Resolved(true);
        // The comparison covers the whole list, so it also proves the extra Resolved(true) was
        // ignored: had it been acted on, another state would follow the 2 or the 0.
        EXPECT_EQ(c.states, front.states);
        // A connection refused at once gives the same text as a failed lookup. The user sees one
        // warning in either case.
        EXPECT_EQ(c.warned ? std::vector<std::string>{"Can't find host"} : std::vector<std::string>{},
                  front.warnings);
    }
}

TEST_F(SessionFixture, LoginAnswersEachPromptOnce) {
    struct Case {
        const char* name;
        const char* login;
        const char* password;
        std::vector<std::string> pieces;
        // Compared as a C string, so the expected bytes end at the first zero. A reply with a zero
        // byte in it, such as a terminal type answer, does not fit in this table.
        const char* sent;
        int state;
    } cases[] = {
        {"prompt split after three letters", "alice", "secret", {"\r\nDebian GNU/Linux\r\nlog", "in: "}, "alice\r\n", 5},
        {"both prompts in one piece", "alice", "secret", {"login: Password: "}, "alice\r\n", 5},
        {"password prompt split", "alice", "secret", {"login: ", "Pass", "wo", "rd: "}, "alice\r\nsecret\r\n", 3},
        {"empty password ends the login", "alice", "", {"login: ", "Password: "}, "alice\r\n", 3},
        {"no user name: nothing answered", "", "secret", {"login: ", "Password: "}, "", 3},
        {"prompt asked again after login", "alice", "secret", {"Login: ", "password: ", "Last login: today\r\nlogin: "},
         "alice\r\nsecret\r\n", 3},
        {"negotiation before the prompt", "alice", "", {"\xff\xfd\x18", "\xff\xfb\x01login: "},
         "\xff\xfb\x18\xff\xfd\x01" "alice\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net = ScriptedTransport();
        Make(TestSite(c.login, c.password));
        session->Start();
        session->Connected();
        // One piece answers one prompt at most: "login: Password: " arriving together sends the
        // name and leaves state 5, still waiting. A prompt cut into "Pass", "wo", "rd: " is put
        // together again across the calls.
        for (const std::string& p : c.pieces) Receive(p);
        EXPECT_EQ(c.sent, net.sent);
        EXPECT_EQ(c.state, session->State());
    }
}

TEST_F(SessionFixture, ConnectionClosedOnlyAfterAnEstablishedConnection) {
    Make(TestSite());
    session->Start();
    session->Connected();
    // Leaves the cursor behind the prompt in row 0. The closing message must therefore start a
    // line of its own, in row 1, instead of running on after the "$".
    Receive("$ ");
    session->Closed();
    EXPECT_EQ(TelnetSession::Idle, session->State());
    EXPECT_EQ(1, front.beeps);
    EXPECT_EQ(1, front.ends);
    EXPECT_EQ("$", Row(session->terminal, 0));
    EXPECT_EQ(" Connection closed", Row(session->terminal, 1));
    EXPECT_EQ(0x4E, session->terminal.AttributeRow(1)[1]);
    // The text takes columns 0 to 17, so column 18 is the cell after its last letter: the
    // message's colour goes on past the text.
    EXPECT_EQ(0x4E, session->terminal.AttributeRow(1)[18]);

    // Reused, the next attempt is refused before connecting: no message.
    session->ApplySite(TestSite());
    // ApplySite has already started the new attempt, but Connected was not called. Closed then
    // neither beeps nor writes, and the screen stays as blank as ApplySite left it.
    session->Closed();
    EXPECT_EQ(1, front.beeps);
    EXPECT_EQ(std::string(6, '\n'), Screen(session->terminal));
}

TEST_F(SessionFixture, DisconnectByTheUserShowsNoMessage) {
    Make(TestSite());
    session->Start();
    session->Connected();
    Receive("$ ");
    // The session has to remember that the user asked for this, because the close notice arrives
    // later through the same Closed() call as a close by the host.
    session->Disconnect();
    EXPECT_EQ(1, net.disconnects);
    session->Closed();
    EXPECT_EQ(0, front.beeps);
    EXPECT_EQ("$", Row(session->terminal, 0));
    EXPECT_EQ("", Row(session->terminal, 1));
    EXPECT_EQ(TelnetSession::Idle, session->State());
}

TEST_F(SessionFixture, IdleSessionIsReusedForAnotherSite) {
    Make(TestSite());
    session->Start();
    session->Connected();
    Receive("old text");
    session->Closed();

    Site other = TestSite("bob", "");
    other.name = "other";
    other.host = "example.org";
    other.port = 23;
    other.width = 50;
    other.height = 8;
    other.emulation = 0;
    // With the answer held back, ApplySite stops in the lookup. The title, size, emulation and
    // blank screen can be checked before any connection is made.
    net.resolveAnswer = 0;
    front.states.clear();
    session->ApplySite(other);
    EXPECT_EQ("Telnet other", std::string(session->Title()));
    EXPECT_EQ(50, session->terminal.width);
    EXPECT_EQ(8, session->terminal.height);
    EXPECT_FALSE(session->terminal.vt100);
    EXPECT_EQ("ansi", std::string(session->TerminalType()));
    EXPECT_EQ(std::string(8, '\n'), Screen(session->terminal));
    EXPECT_EQ("example.org", net.resolved.back());
    session->Resolved(true);
    EXPECT_EQ(23, net.ports.back());
    session->Connected();
    // The same path as a first start. The 4 shows that the new site's login name is in use and
    // that nothing of the old login remains.
    EXPECT_EQ((std::vector<int>{1, 2, 4}), front.states);
    net.sent.clear();
    Receive("login: ");
    EXPECT_EQ("bob\r\n", net.sent);
}

TEST_F(SessionFixture, DamagedSiteSizeIsBroughtIntoRange) {
    Site s = TestSite();
    s.width = 0;
    s.height = 9999;
    Make(s);
    // Neither value is moved to the nearest limit: a width of 0 becomes 80 and a height of 9999
    // becomes 25.
    EXPECT_EQ(80, session->terminal.width);
    EXPECT_EQ(25, session->terminal.height);
}

TEST_F(SessionFixture, KeysAndPasteGoOutWith255Doubled) {
    Make(TestSite());
    session->Start();
    session->Connected();
    // 255 starts a command in Telnet, so as data it must go out twice. The session is still
    // waiting for a login prompt here, and pasted text is sent all the same.
    session->Paste("ls\xff");
    EXPECT_EQ("ls\xff\xff", net.sent);
}

TEST_F(SessionFixture, SaveWritesHistoryThenScreen) {
    Make(TestSite());
    for (int i = 0; i < 8; i++) {
        // The three blanks before the line end must not reach the file: the expected text below
        // has none.
        std::string line = "line " + std::to_string(i) + "   \r\n";
        session->Play(line.data(), int(line.size()));
    }
    TempDir dir;
    std::string path = dir.File("session.txt");
    ASSERT_EQ(TelnetSession::Saved, session->SaveSession(path.c_str()));
    std::string want = "\xEF\xBB\xBF";
    for (int i = 0; i < 8; i++) want += "line " + std::to_string(i) + "\r\n";
    // Eight lines and the cursor's empty row: three rows went to the
    // history, the 6-row screen holds the rest.
    want += "\r\n";
    EXPECT_EQ(want, ReadFile(path));
    EXPECT_EQ(TelnetSession::CantCreate, session->SaveSession(dir.File("missing/x.txt").c_str()));

    // An OEM session's glyphs and a UTF-8 session's text both come out as UTF-8.
    Make(TestSite());
    // Bytes above 127 go through the session's character set when saved: 0x82 in the OEM set comes
    // out as é, two bytes in UTF-8. Only the start of the file is compared, since the screen's
    // empty rows follow.
    session->Play("\xc9\xcd\xbb caf\x82\r\n", 10);
    ASSERT_EQ(TelnetSession::Saved, session->SaveSession(path.c_str()));
    EXPECT_EQ(0u, ReadFile(path).find("\xEF\xBB\xBF\u2554\u2550\u2557 caf\u00e9\r\n"));
    Site x = TestSite();
    x.emulation = SiteEmulationXterm;
    x.charset = "UTF-8";
    Make(x);
    session->Play("\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80\r\n", 13);
    ASSERT_EQ(TelnetSession::Saved, session->SaveSession(path.c_str()));
    EXPECT_EQ(0u, ReadFile(path).find("\xEF\xBB\xBF\u4e2d\u6587 \U0001F600\r\n"));
}

TEST_F(SessionFixture, PlaybackShowsWhatTmuxShowed) {
    for (const char* name : {"vim", "top"}) {
        SCOPED_TRACE(name);
        Site s = TestSite();
        s.width = 80;
        s.height = 24;
        s.host = "";
        front = RecordingFrontEnd();
        Make(s);
        session->Start();
        // Without a host Start goes straight to idle: no lookup and no connection, which is how a
        // session for playback alone begins.
        EXPECT_EQ(std::vector<int>{0}, front.states);
        EXPECT_TRUE(net.resolved.empty());
        ASSERT_TRUE(session->PlayFile(SourcePath(std::string("tests/terminal/recordings/") + name + ".rec").c_str()));
        // The expected file is tmux's text of the same recording at 80 x 24. It must have one line
        // per row without blanks at the end, as Screen() writes them.
        EXPECT_EQ(ReadFile(SourcePath(std::string("tests/terminal/recordings/") + name + ".tmux.txt")),
                  Screen(session->terminal));
    }
    EXPECT_FALSE(session->PlayFile(SourcePath("tests/terminal/recordings/none.rec").c_str()));
    EXPECT_FALSE(session->StartPlayback(SourcePath("tests/terminal/recordings/none.rec").c_str()));
    EXPECT_FALSE(session->Playing());

    // A slice at a time: the same screen as the whole file, over several
    // slices (the recordings one after the other, a few times).
    TempDir dir;
    std::string all;
    while (all.size() < 3 * TelnetSession::ReceiveSlice)
        for (const char* name : {"vim", "less", "top"})
            all += ReadFile(SourcePath(std::string("tests/terminal/recordings/") + name + ".rec"));
    std::string path = dir.File("long.rec");
    {
        SFile f;
        ASSERT_TRUE(f.Open(path.c_str(), SFile::CreateWrite));
        ASSERT_EQ(int(all.size()), f.Write(all.data(), int(all.size())));
        f.Close();
    }
    ASSERT_TRUE(session->PlayFile(path.c_str()));
    std::string whole = Screen(session->terminal);
    // Clears what the first run left, so a match below can come only from the slices and not from
    // the old screen.
    session->terminal.ResetTerminal();
    ASSERT_TRUE(session->StartPlayback(path.c_str()));
    // Starts at 1 because the call that returns false has played the last slice too. Three slices'
    // worth of bytes or more therefore gives a count of at least 3.
    int slices = 1;
    while (session->PlaySlice()) slices++;
    EXPECT_FALSE(session->Playing());
    EXPECT_GE(slices, 3);
    EXPECT_EQ(whole, Screen(session->terminal));
}

TEST_F(SessionFixture, AFloodIsHandledInSlicesWithTheSameResult) {
    // Text with negotiation and doubled 255s spread over many slices, some
    // cut inside a unit.
    std::string flood;
    for (int i = 0; flood.size() < 5 * TelnetSession::ReceiveSlice + 7; i++) {
        // Each doubled 255 must show as one character. Lines of changing length move these pairs
        // and the units below to different places against the slice borders.
        flood += "line " + std::to_string(i) + " \xff\xff of the flood\r\n";
        if (i % 997 == 0) flood += "\xff\xfd\x18";  // DO TERMINAL TYPE
        if (i % 1999 == 0) flood += "\xff\xfa\x18\x01\xff\xf0";  // SEND
    }
    flood += "\xff";  // an IAC whose command has not come yet

    // Without a login name the session sends nothing of its own, so net.sent holds protocol
    // replies alone and can be compared with the reference.
    Site s = TestSite("", "");
    Make(s);
    session->Start();
    session->Connected();
    SBuffer b;
    b.Write(flood.data(), int(flood.size()));
    int slices = 1;
    // True means a slice was handled and more can be read from the same buffer, which is not
    // refilled here. The loop ends with the lone IAC still in it, as it is no whole unit.
    for (bool more = session->Received(b); more; more = session->Received(b)) slices++;
    EXPECT_EQ(1, b.Length());
    EXPECT_GE(slices, 5);
    std::string screen = Screen(session->terminal);
    std::string sent = net.sent;

    // The protocol given the same bytes in one piece.
    struct Capture : SOStream {
        int Write(const void* p, int n) override {
            text.append(static_cast<const char*>(p), size_t(n));
            return n;
        }
        std::string text;
    } replies;
    // Set up by hand like the terminal the session makes for this site; a difference in size,
    // vt100 or noWrap would make the screens differ for reasons other than slicing.
    Terminal reference(nullptr, 100, s.width, s.height);
    reference.vt100 = true;
    reference.noWrap = true;
    reference.ResetTerminal();
    TelnetProtocol protocol(&replies, &reference);
    protocol.Connected();
    SBuffer all;
    all.Write(flood.data(), int(flood.size()));
    protocol.Receive(all);
    EXPECT_EQ(1, all.Length());
    EXPECT_EQ(Screen(reference), screen);
    EXPECT_EQ(replies.text, sent);
    // Guards the comparison above, which would also hold if neither side had answered anything.
    EXPECT_NE(std::string::npos, sent.find("\xff\xfa\x18\x00vt100\xff\xf0"));

    // The waiting IAC completes with the next piece.
    b.Write("\xff", 1);
    EXPECT_FALSE(session->Received(b));
    EXPECT_TRUE(b.IsEmpty());
    // The two 255s make one data byte. It lands in column 0 because every line of the flood ends
    // in CR LF.
    EXPECT_EQ(0xff, session->terminal.CharRow(session->terminal.cursorRow)[0]);
}

TEST_F(SessionFixture, WhatCameBeforeTheCloseIsShownBeforeTheMessage) {
    Make(TestSite("", ""));
    session->Start();
    session->Connected();
    SBuffer rest;
    std::string tail(3 * TelnetSession::ReceiveSlice, 'x');
    tail += "\r\nlast words";
    rest.Write(tail.data(), int(tail.size()));
    // No further Received call follows a close, so this one call must work through all three
    // slices and the tail before it writes its message.
    session->Closed(&rest);
    EXPECT_TRUE(rest.IsEmpty());
    int r = session->terminal.cursorRow;
    EXPECT_EQ(" Connection closed", Row(session->terminal, r));
    EXPECT_EQ("last words", Row(session->terminal, r - 1));
}

TEST_F(SessionFixture, AHostThatDoesNotReadIsHeldBackThenClosed) {
    Make(TestSite("", ""));
    session->Start();
    session->Connected();
    SBuffer b;
    b.Write("ab", 2);
    // A megabyte of answers waits: nothing more is taken from the host.
    net.pending = TelnetSession::OutputLimit;
    // False does not mean the buffer is empty here: the two bytes stay in it. It means there is no
    // use in calling again until Tick says so. Output exactly at the limit already counts as held.
    EXPECT_FALSE(session->Received(b));
    EXPECT_EQ(2, b.Length());
    EXPECT_TRUE(session->OutputHeld());
    // The host takes some: the watch starts again; below the limit the
    // session goes on.
    EXPECT_FALSE(session->Tick(1000));
    // A changed count makes the next Tick start the watch again at its own time, 1000 + stallMs.
    // One millisecond before 1000 + 2 * stallMs is then still too early to close.
    net.taken = 100;
    EXPECT_FALSE(session->Tick(1000 + session->stallMs));
    EXPECT_FALSE(session->Tick(1000 + 2 * session->stallMs - 1));
    net.pending = TelnetSession::OutputLimit - 1;
    // At this moment the watch would have run out, but one byte below the limit is enough to go
    // on. True tells the caller to offer the waiting buffer to Received again.
    EXPECT_TRUE(session->Tick(1000 + 2 * session->stallMs));
    EXPECT_FALSE(session->Received(b));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(0, net.disconnects);

    // Nothing taken for the whole time: closed, with the reason before the
    // connection's message, and what came meanwhile is not answered.
    net.pending = TelnetSession::OutputLimit;
    b.Write("\xff\xfd\x1f", 3);
    EXPECT_FALSE(session->Received(b));
    // The first Tick after output is held again starts a new watch at 5000. Nothing is taken after
    // that, so it runs out at exactly 5000 + stallMs and not a millisecond before.
    EXPECT_FALSE(session->Tick(5000));
    EXPECT_FALSE(session->Tick(5000 + session->stallMs - 1));
    EXPECT_EQ(0, net.disconnects);
    net.sent.clear();
    EXPECT_FALSE(session->Tick(5000 + session->stallMs));
    EXPECT_EQ(1, net.disconnects);
    // With room for output again, the limit can no longer be what stops a reply. The empty
    // net.sent below shows that the session itself leaves the waiting DO unanswered after giving
    // up.
    net.pending = 0;
    session->Closed(&b);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ("", net.sent);
    int r = session->terminal.cursorRow;
    EXPECT_EQ(" Connection closed", Row(session->terminal, r));
    EXPECT_EQ(" The host does not read what is sent", Row(session->terminal, r - 1));
    EXPECT_EQ(TelnetSession::Idle, session->State());
}

TEST_F(SessionFixture, SiteEmulationAndCharacterSetChooseTheTerminal) {
    struct Case {
        int emulation;
        const char* charset;
        bool xterm, vt100;
        TerminalCharset::Kind kind;
        std::vector<std::string> types;  // what three SENDs get
        const char* description;
    } cases[] = {
        {SiteEmulationXterm, "UTF-8", true, false, TerminalCharset::Utf8, {"xterm-256color", "xterm", "vt100"},
         "xterm, UTF-8"},
        // An xterm site stored without a set is UTF-8; VT100 and ANSI are OEM.
        {SiteEmulationXterm, "", true, false, TerminalCharset::Utf8, {"xterm-256color", "xterm", "vt100"},
         "xterm, UTF-8"},
        {SiteEmulationVt100, "", false, true, TerminalCharset::Oem, {"vt100", "vt100", "vt100"}, "VT100, OEM"},
        {SiteEmulationAnsi, "OEM", false, false, TerminalCharset::Oem, {"ansi", "ansi", "ansi"}, "ANSI, OEM"},
        // A set the system does not know falls back like a missing one.
        {SiteEmulationVt100, "no-such-set", false, true, TerminalCharset::Oem, {"vt100", "vt100", "vt100"},
         "VT100, OEM"},
        {SiteEmulationVt100, "1251", false, true, TerminalCharset::CodePage, {"vt100", "vt100", "vt100"},
         "VT100, 1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.emulation << " " << c.charset);
        Site s = TestSite();
        s.emulation = c.emulation;
        s.charset = c.charset;
        Make(s);
        EXPECT_EQ(c.xterm, session->terminal.xterm);
        EXPECT_EQ(c.vt100, session->terminal.vt100);
        // Alt as Meta goes with the xterm emulation alone; the character set has no part in it.
        EXPECT_EQ(c.xterm, session->terminal.altIsMeta);
        ASSERT_NE(nullptr, session->terminal.Charset());
        EXPECT_EQ(c.kind, session->terminal.Charset()->CharsetKind());
        EXPECT_STREQ(c.description, session->TerminalDescription());
        session->Start();
        // Cleared before Connected, so that the next check sees just what the session sends by
        // itself on connecting.
        net.sent.clear();
        session->Connected();
        // UTF-8 and code pages ask for eight-bit data both ways; OEM
        // sessions as before.
        EXPECT_EQ(c.kind != TerminalCharset::Oem ? "\xff\xfd\x00\xff\xfb\x00"s : ""s, net.sent);
        net.sent.clear();
        std::string expected;
        for (const std::string& t : c.types) {
            Receive("\xff\xfa\x18\x01\xff\xf0");
            // The s suffix keeps the zero byte in the first literal; as a plain C string it would
            // end there. With xterm the three answers differ, while a single name is repeated.
            expected += "\xff\xfa\x18\x00"s + t + "\xff\xf0";
        }
        EXPECT_EQ(expected, net.sent);
    }
}

TEST_F(SessionFixture, ResizeKeepsTheScreenAndTellsTheHost) {
    Site s = TestSite();
    s.emulation = SiteEmulationXterm;
    s.charset = "UTF-8";
    Make(s);
    session->Start();
    session->Connected();
    net.sent.clear();
    Receive("\xff\xfd\x1f");
    EXPECT_EQ("\xff\xfb\x1f\xff\xfa\x1f\x00\x28\x00\x06\xff\xf0"s, net.sent);  // 40 x 6
    Receive("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix");
    net.sent.clear();
    session->ResizeTerminal(60, 10);
    // The size goes out as two bytes each, high byte first: 60 is 00 3c and 10 is 00 0a. The host
    // agreed to NAWS above, so a resize is announced without being asked for.
    EXPECT_EQ("\xff\xfa\x1f\x00\x3c\x00\x0a\xff\xf0"s, net.sent);
    EXPECT_EQ(60, session->terminal.width);
    EXPECT_EQ(10, session->terminal.height);
    EXPECT_EQ("one", session->terminal.RowText(0));
    EXPECT_EQ("six", session->terminal.RowText(5));
    EXPECT_EQ(5, session->terminal.cursorRow);
    // Fewer rows than the cursor's: the rows above go to the history and
    // the cursor's row stays on the screen.
    session->ResizeTerminal(2, 3);
    // The cursor is in row 5 and three rows remain, so "one", "two" and "three" move up and "four"
    // becomes row 0. The cursor's column, 3 after "six", is brought back to 1, the last one at
    // width 2.
    EXPECT_EQ(3, session->terminal.HistoryLength());
    EXPECT_EQ("on", session->terminal.RowText(-3));  // shown cut at the new width
    EXPECT_EQ("fo", session->terminal.RowText(0));
    EXPECT_EQ("si", session->terminal.RowText(2));
    EXPECT_EQ(2, session->terminal.cursorRow);
    EXPECT_EQ(1, session->terminal.cursorColumn);
    // A row saved while the screen was narrow comes back padded with blanks.
    Receive("\r\n");
    EXPECT_EQ("fo", session->terminal.RowText(-1));
    session->ResizeTerminal(20, 3);
    ASSERT_TRUE(session->terminal.FetchRow(-1));
    EXPECT_EQ(std::string("fo") + std::string(18, ' '),
              std::string(reinterpret_cast<const char*>(session->terminal.FetchedChars()), 20));
    EXPECT_EQ("fo", session->terminal.RowText(-1));
    // Out of range: the size stays, nothing is sent.
    net.sent.clear();
    // A bad size here is ignored as a whole, unlike a bad size in a stored site, which is replaced
    // by 80 x 25.
    session->ResizeTerminal(0, 500);
    EXPECT_EQ(20, session->terminal.width);
    EXPECT_EQ("", net.sent);
}

TEST_F(SessionFixture, ResizeCutsAWideCharacterInTwoAsBlanksAndKeepsTheOtherScreen) {
    Site s = TestSite();
    s.emulation = SiteEmulationXterm;
    s.charset = "UTF-8";
    s.width = 6;
    s.height = 4;
    // Neither Start nor Connected is called: bytes given to Received reach the terminal in the
    // idle state as well.
    Make(s);
    // "ab" and two wide characters: columns 2-3 and 4-5.
    Receive("ab\xe4\xb8\xad\xe6\x96\x87");
    session->ResizeTerminal(5, 4);
    EXPECT_EQ("ab\xe4\xb8\xad", session->terminal.RowText(0));  // the cut one is gone
    const TermCell* row = session->terminal.CellRow(0);
    // At width 5 the second wide character would keep only its left half, in column 4. That half
    // becomes an ordinary blank, so no cell claims a partner beyond the edge.
    EXPECT_EQ(U' ', row[4].code);
    EXPECT_FALSE(row[4].IsWide());
    // A full-screen program's screen: the main screen comes back after it,
    // cut to the new size, and nothing went to the history.
    Receive("\r\nmain\x1b[?1049h\x1b[2J\x1b[Halt");
    session->ResizeTerminal(3, 2);
    // The main screen's text sits in rows 0 and 1, which both fit in the new height, and rows of
    // the full-screen program are not history either.
    EXPECT_EQ(0, session->terminal.HistoryLength());
    EXPECT_EQ("alt", session->terminal.RowText(0));
    Receive("\x1b[?1049l");
    // Width 3 cuts the character at columns 2 and 3, so the hidden main screen follows the same
    // rule as the visible one: its left half turns blank, and RowText drops it.
    EXPECT_EQ("ab", session->terminal.RowText(0));  // the wide one at 2-3 no longer fits
    EXPECT_EQ("mai", session->terminal.RowText(1));
}
