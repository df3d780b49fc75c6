// The Telnet receive loop, its answers to negotiation, the data stream
// with doubled 255 and the automatic login.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "app/telnet/telnet_login.h"
#include "app/telnet/telnet_protocol.h"
#include "app/telnet/telnet_trace.h"

using namespace std::string_literals;

namespace {

// Takes every write in full and appends it, so a test compares all output since the start or since
// it last cleared text.
class Capture : public SOStream {
public:
    int Write(const void* b, int n) override {
        text.append(static_cast<const char*>(b), size_t(n));
        return n;
    }
    std::string text;
};

// Keeps each call apart, which shows where commands cut the data.
class Pieces : public TelnetDataWatcher {
public:
    void DataReceived(const char* d, int n) override { pieces.emplace_back(d, size_t(n)); }
    std::vector<std::string> pieces;
};

// The protocol is declared last because members are built in declaration order: it gets pointers
// to the streams and the watcher, and its Connected runs in the constructor body once all of them
// exist.
struct Session {
    Session() : protocol(&socket, &terminal, &watcher) { protocol.Connected(); }
    // Appends to what earlier calls left unread, so a test can split a command anywhere between
    // two calls.
    void Receive(const std::string& bytes) {
        buffer.Write(bytes.data(), int(bytes.size()));
        protocol.Receive(buffer);
    }
    Capture socket, terminal;
    Pieces watcher;
    SBuffer buffer;
    TelnetProtocol protocol;
};

struct Case {
    std::string received;
    // Compared with everything written to the socket, including anything Connected might send;
    // cases with "" therefore also show that connecting alone writes nothing.
    std::string replies;
    std::string data;  // what reaches the terminal
};

const Case cases[] = {
    {"\xff\xfb\x01"s, "\xff\xfd\x01"s, ""},                          // WILL ECHO
    {"\xff\xfb\x01\xff\xfb\x01"s, "\xff\xfd\x01"s, ""},              // the same again: no reply
    {"\xff\xfb\x03"s, "\xff\xfd\x03\xff\xfd\x01"s, ""},              // WILL SUPPRESS GO AHEAD
    {"\xff\xfb\x01\xff\xfb\x03"s, "\xff\xfd\x01\xff\xfd\x03"s, ""},  // SGA after ECHO: echo asked no more
    {"\xff\xfb\x03\xff\xfb\x01"s, "\xff\xfd\x03\xff\xfd\x01"s, ""},  // WILL ECHO answers our DO: no reply
    {"\xff\xfb\x03\xff\xfb\x03"s, "\xff\xfd\x03\xff\xfd\x01"s, ""},  // SGA again: nothing
    {"\xff\xfb\x03\xff\xfc\x01"s, "\xff\xfd\x03\xff\xfd\x01"s, ""},  // our DO ECHO refused: no reply
    {"\xff\xfc\x01"s, ""s, ""},                                      // WONT ECHO while not echoing
    {"\xff\xfb\x01\xff\xfc\x01"s, "\xff\xfd\x01\xff\xfe\x01"s, ""},  // echo on, then off
    {"\xff\xfd\x01"s, "\xff\xfc\x01\xff\xfd\x01"s, ""},              // DO ECHO
    {"\xff\xfd\x01\xff\xfd\x01"s, "\xff\xfc\x01\xff\xfd\x01\xff\xfc\x01"s, ""},  // refused again, asked once
    {"\xff\xfe\x01"s, ""s, ""},                                      // DONT ECHO: we do not echo anyway
    {"\xff\xfb\x01\xff\xfc\x03"s, "\xff\xfd\x01"s, ""},              // WONT SGA while it is off
    {"\xff\xfb\x03\xff\xfc\x03"s, "\xff\xfd\x03\xff\xfd\x01\xff\xfe\x03"s, ""},  // SGA on, then off
    {"\xff\xfc\x03"s, ""s, ""},
    {"\xff\xfd\x03\xff\xfe\x03"s, "\xff\xfb\x03\xff\xfc\x03"s, ""},  // we never send go-ahead
    {"\xff\xfd\x18"s, "\xff\xfb\x18"s, ""},                          // DO TERMINAL TYPE
    {"\xff\xfd\x18\xff\xfd\x18"s, "\xff\xfb\x18"s, ""},              // again: already on
    {"\xff\xfd\x18\xff\xfe\x18"s, "\xff\xfb\x18\xff\xfc\x18"s, ""},  // on, then off
    {"\xff\xfb\x18\xff\xfc\x18\xff\xfe\x18"s, "\xff\xfe\x18"s, ""},  // the host's side is refused
    {"\xff\xfa\x18\x01\xff\xf0"s, "\xff\xfa\x18\x00vt100\xff\xf0"s, ""},
    {"\xff\xfa\x18\x00xyz\xff\xf0"s, ""s, ""},                       // not SEND: unanswered
    {"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0ok"s, ""s, "ok"},          // other subnegotiation
    {"\xff\xfd\x1f"s, "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s, ""},  // DO NAWS: WILL, the size
    {"\xff\xfd\x1f\xff\xfd\x1f"s, "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s, ""},  // again: nothing
    {"\xff\xfd\x1f\xff\xfe\x1f"s, "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfc\x1f"s, ""},
    {"\xff\xfb\x22"s, "\xff\xfe\x22"s, ""},                          // WILL LINEMODE
    {"\xff\xfe\x22"s, ""s, ""},                                      // DONT of an option that is off
    {"\xff\xfc\x22"s, ""s, ""},
    {"\xff\xfb\xc8"s, "\xff\xfe\xc8"s, ""},                          // an option without a name
    {"ab\xff\xff" "cd"s, ""s, "ab\xff" "cd"s},
    {"\xff\xf9x"s, ""s, "x"},                                        // GA
    {"\xff\xf1\xff\xf3y\xff\xf0z"s, ""s, "yz"},                      // NOP, BRK, a stray SE
    {"login: \xff\xfd\x18" "more"s, "\xff\xfb\x18"s, "login: more"},
};

}  // namespace

TEST(TelnetReceive, CasesWholeAndSplitAnywhere) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.received));
        Session whole;
        whole.Receive(c.received);
        EXPECT_EQ(c.replies, whole.socket.text);
        EXPECT_EQ(c.data, whole.terminal.text);
        // An empty buffer shows that every byte was used up, not merely answered.
        EXPECT_EQ(0, whole.buffer.Length());
        // A three-byte command is cut after byte 1 and after byte 2; each cut gets a new Session,
        // as agreed options would change later replies.
        for (size_t cut = 1; cut < c.received.size(); cut++) {
            Session split;
            split.Receive(c.received.substr(0, cut));
            split.Receive(c.received.substr(cut));
            EXPECT_EQ(c.replies, split.socket.text) << "cut at " << cut;
            EXPECT_EQ(c.data, split.terminal.text) << "cut at " << cut;
        }
    }
}

TEST(TelnetReceive, RequestsThatChangeNothingAreNotAnswered) {
    // A host that repeats WONT and DONT for every option gets no answer at
    // all; a repeated WILL or DO of a refused option gets its refusal only.
    Session s;
    std::string round;
    for (int option = 0; option < 256; option++)
        for (unsigned char verb : {telnet::WONT, telnet::DONT}) round += "\xff"s + char(verb) + char(option);
    for (int i = 0; i < 20; i++) s.Receive(round);
    EXPECT_EQ("", s.socket.text);

    Session t;
    t.Receive("\xff\xfb\x22\xff\xfd\x22\xff\xfb\x22\xff\xfd\x22"s);
    EXPECT_EQ("\xff\xfe\x22\xff\xfc\x22\xff\xfe\x22\xff\xfc\x22"s, t.socket.text);
}

TEST(TelnetReceive, TwoSessionsBackToBackFallQuiet) {
    // Each side's answers are the other's input: whatever request starts
    // it, the exchange ends after a few answers instead of looping.
    for (int option : {0, 1, 3, 24, 31, 200})
        for (unsigned char verb : {telnet::WILL, telnet::WONT, telnet::DO, telnet::DONT}) {
            SCOPED_TRACE(testing::Message() << int(verb) << " " << option);
            Session a, b;
            a.Receive("\xff"s + char(verb) + char(option));
            int exchanges = 0;
            while ((!a.socket.text.empty() || !b.socket.text.empty()) && exchanges < 50) {
                std::string toB = a.socket.text, toA = b.socket.text;
                a.socket.text.clear();
                b.socket.text.clear();
                b.Receive(toB);
                a.Receive(toA);
                exchanges++;
            }
            EXPECT_LT(exchanges, 5);
        }
}

TEST(TelnetReceive, IncompleteUnitsWait) {
    Session s;
    s.Receive("\xff\xfb"s);
    EXPECT_EQ("", s.socket.text);
    // Without its option byte the command is neither answered nor removed.
    EXPECT_EQ(2, s.buffer.Length());
    s.Receive("\x01"s);
    EXPECT_EQ("\xff\xfd\x01"s, s.socket.text);
    s.Receive("\xff\xfa\x18\x01\xff"s);  // no IAC SE yet: nothing is dropped
    // All five bytes are still there: IAC, SB, the option, the request and the lone IAC.
    EXPECT_EQ(5, s.buffer.Length());
    s.Receive("\xf0"s);
    EXPECT_EQ("\xff\xfd\x01\xff\xfa\x18\x00vt100\xff\xf0"s, s.socket.text);
    s.Receive("\xff"s);
    EXPECT_EQ(1, s.buffer.Length());
    // Changed while only the IAC has arrived: the name is looked up when the request is answered,
    // so this reply says ansi while the earlier one said vt100.
    s.protocol.terminalType = "ansi";
    s.Receive("\xfa\x18\x01\xff\xf0"s);
    EXPECT_NE(std::string::npos, s.socket.text.find("\xff\xfa\x18\x00" "ansi\xff\xf0"s));
}

TEST(TelnetReceive, TerminalTypesInTurnTheLastTwiceThenAgain) {
    Session s;
    s.protocol.terminalType = "xterm-256color";
    s.protocol.fallbackTypes = {"xterm", "vt100"};
    const std::string send = "\xff\xfa\x18\x01\xff\xf0"s;
    auto is = [](const char* name) { return "\xff\xfa\x18\x00"s + name + "\xff\xf0"s; };
    for (int i = 0; i < 6; i++) s.Receive(send);
    EXPECT_EQ(is("xterm-256color") + is("xterm") + is("vt100") + is("vt100") + is("xterm-256color") + is("xterm"),
              s.socket.text);
    // A new connection starts at the top.
    s.socket.text.clear();
    s.protocol.Connected();
    s.Receive(send);
    EXPECT_EQ(is("xterm-256color"), s.socket.text);
    // One name alone is sent every time.
    Session one;
    one.Receive(send + send);
    EXPECT_EQ(is("vt100") + is("vt100"), one.socket.text);
}

TEST(TelnetReceive, BinaryIsAskedForBothWaysAndOtherwiseRefused) {
    Session plain;
    plain.Receive("\xff\xfb\x00\xff\xfd\x00"s);  // not asked for: refused both ways
    EXPECT_EQ("\xff\xfe\x00\xff\xfc\x00"s, plain.socket.text);

    Session s;
    s.protocol.RequestBinary();
    EXPECT_EQ("\xff\xfd\x00\xff\xfb\x00"s, s.socket.text);
    s.socket.text.clear();
    s.Receive("\xff\xfb\x00\xff\xfd\x00"s);  // agreed: answers are not answered
    EXPECT_EQ("", s.socket.text);
    EXPECT_EQ(TelnetProtocol::Yes, s.protocol.HostOption(telnet::OptionBinary));
    EXPECT_EQ(TelnetProtocol::Yes, s.protocol.OwnOption(telnet::OptionBinary));
    s.protocol.RequestBinary();  // already on: nothing more
    EXPECT_EQ("", s.socket.text);

    Session refused;
    refused.protocol.RequestBinary();
    refused.socket.text.clear();
    refused.Receive("\xff\xfc\x00\xff\xfe\x00"s);
    EXPECT_EQ("", refused.socket.text);
    EXPECT_EQ(TelnetProtocol::No, refused.protocol.HostOption(telnet::OptionBinary));
    EXPECT_EQ(TelnetProtocol::No, refused.protocol.OwnOption(telnet::OptionBinary));
}

TEST(TelnetReceive, WindowSizeFollowsResizesOnceNawsIsOn) {
    Session s;
    s.protocol.SetWindowSize(100, 40);
    EXPECT_EQ("", s.socket.text);  // not agreed yet: nothing sent
    s.Receive("\xff\xfd\x1f"s);
    EXPECT_EQ("\xff\xfb\x1f\xff\xfa\x1f\x00\x64\x00\x28\xff\xf0"s, s.socket.text);
    s.socket.text.clear();
    s.protocol.SetWindowSize(100, 40);  // the same size: nothing
    EXPECT_EQ("", s.socket.text);
    // 255 columns: the byte is doubled inside the subnegotiation.
    s.protocol.SetWindowSize(255, 256);
    EXPECT_EQ("\xff\xfa\x1f\x00\xff\xff\x01\x00\xff\xf0"s, s.socket.text);
    s.socket.text.clear();
    // Switched off by the host: resizes are not sent.
    s.Receive("\xff\xfe\x1f"s);
    s.socket.text.clear();
    s.protocol.SetWindowSize(80, 24);
    EXPECT_EQ("", s.socket.text);
}

TEST(TelnetReceive, EndOfSubnegotiationSplitAfterItsIac) {
    // The end is searched only in new bytes, but an IAC at the end of one
    // read still pairs with the SE of the next.
    Session s;
    s.Receive("\xff\xfa\x18\x01"s);
    s.Receive("\xff"s);
    // An empty read in between must not make the protocol forget the waiting IAC.
    s.Receive(""s);
    s.Receive("\xf0ok"s);
    EXPECT_EQ("\xff\xfa\x18\x00vt100\xff\xf0"s, s.socket.text);
    EXPECT_EQ("ok", s.terminal.text);
}

TEST(TelnetReceive, SubnegotiationWithoutEndIsDroppedAndReadingGoesOn) {
    // IAC SB and 8 MB that never end it: the buffer stays within the limit
    // and a piece, and what follows the eventual IAC SE is shown.
    Session s;
    s.Receive("\xff\xfa\x18\x01"s);
    std::string piece(4096, 'x');
    piece[100] = char(0xff);  // an IAC not followed by SE
    int largest = 0;
    // 2048 pieces of 4096 bytes make 8,388,608 bytes.
    for (int i = 0; i < 2048; i++) {
        s.Receive(piece);
        largest = std::max(largest, s.buffer.Length());
    }
    // The extra piece is allowed because a whole piece is added to the buffer before Receive can
    // drop anything.
    EXPECT_LE(largest, TelnetProtocol::MaxSubnegotiation + int(piece.size()));
    // The ending IAC SE is split over two reads while the data is being dropped. "tail" belongs to
    // the dropped part and must not show, whereas the WILL ECHO behind it must be answered as
    // usual.
    s.Receive("tail\xff"s);
    s.Receive("\xf0shown\xff\xfb\x01"s);
    EXPECT_EQ("shown", s.terminal.text);
    EXPECT_EQ("\xff\xfd\x01"s, s.socket.text);  // no terminal type for the dropped request
    EXPECT_EQ(0, s.buffer.Length());
}

TEST(TelnetReceive, DataPiecesGoToTheWatcher) {
    Session s;
    s.Receive("log\xff\xfb\x01in: \xff\xff!"s);
    // WILL ECHO cuts the text into "log" and "in: ", and the doubled 255 arrives as a piece of its
    // own holding a single byte.
    EXPECT_EQ((std::vector<std::string>{"log", "in: ", "\xff"s, "!"}), s.watcher.pieces);
}

// The trace hook is a plain function pointer and can carry no object, so the lines go into a
// static vector that the test clears before use.
static std::vector<std::string> traced;
static void Trace(const char* line) { traced.push_back(line); }

TEST(TelnetReceive, TraceLinesOnlyWhileALogIsOpen) {
    traced.clear();
    TelnetTraceFunction old = SetTelnetTrace(&Trace);
    Session s;
    s.Receive("\xff\xfd\x1f\xff\xfa\x18\x01\xff\xf0\xff\xfb\xc8"s);
    SetTelnetTrace(old);
    std::vector<std::string> expected = {
        "Telnet option: NAWS -> DO\r\n",
        "Telnet send option: NAWS -> WILL\r\n",
        "Telnet send window size: 80 x 25\r\n",
        "Telnet option: TERMINAL TYPE -> SB\r\n",
        "Telnet send terminal type: vt100\r\n",
        "Telnet option: 200 -> WILL\r\n",
        "Telnet send option: 200 -> DONT\r\n",
    };
    EXPECT_EQ(expected, traced);
    traced.clear();
    Session quiet;
    quiet.Receive("\xff\xfd\x1f"s);
    EXPECT_TRUE(traced.empty());
}

TEST(TelnetDataStream, Doubles255) {
    Capture socket;
    TelnetDataStream out(&socket);
    // The result counts the caller's bytes, not those sent: 7 go in and, with three of them
    // doubled, 10 go out.
    EXPECT_EQ(7, out.Write("a\xff\xff" "b\xff" "cd", 7));
    EXPECT_EQ("a\xff\xff\xff\xff" "b\xff\xff" "cd"s, socket.text);
    socket.text.clear();
    out.Write("\xff", 1);
    EXPECT_EQ("\xff\xff"s, socket.text);
}

TEST(TelnetDataStream, InBinaryTheLfOfCrLfIsLeftOut) {
    Session s;
    TelnetDataStream out(&s.terminal);  // what reaches the host, in s.terminal
    out.protocol = &s.protocol;
    out.Write("a\r\nb\n", 5);
    EXPECT_EQ("a\r\nb\n", s.terminal.text);  // not binary: as it was
    s.terminal.text.clear();
    s.protocol.RequestBinary();
    s.Receive("\xff\xfd\x00"s);  // DO BINARY: our side sends binary
    s.terminal.text.clear();
    out.Write("ls\r\n", 4);
    out.Write("x\r", 2);
    out.Write("\n\n\xff", 3);  // the pair cut between writes; a lone LF stays
    EXPECT_EQ("ls\rx\r\n\xff\xff"s, s.terminal.text);
}

TEST(AutoLogin, UserAndPassword) {
    Capture socket;
    AutoLogin login(&socket);
    login.SetAccount("alice", "s3cret");
    int state = login.StateAfterConnect();
    EXPECT_EQ(4, state);
    // "log" is only half the prompt, so the state stays and nothing is sent.
    state = login.Offer(state, "Debian GNU/Linux\r\nlog", 21);
    EXPECT_EQ(4, state);
    EXPECT_EQ("", socket.text);
    state = login.Offer(state, "in: ", 4);  // the prompt split after three letters
    EXPECT_EQ(5, state);
    EXPECT_EQ("alice\r\n", socket.text);
    // The host's echo of the name comes before the password prompt and must not disturb the match,
    // which here again spans two pieces.
    state = login.Offer(state, "alice\r\nPass", 11);
    EXPECT_EQ(5, state);
    state = login.Offer(state, "word: ", 6);
    EXPECT_EQ(3, state);
    EXPECT_EQ("alice\r\ns3cret\r\n", socket.text);
    // State 3 is final: prompts in later output, even both in one piece, must not send the account
    // again.
    state = login.Offer(state, "Last login: today\r\nlogin: password:", 36);
    EXPECT_EQ(3, state);
    EXPECT_EQ("alice\r\ns3cret\r\n", socket.text);
}

TEST(AutoLogin, EmptyPasswordAndNoUser) {
    Capture socket;
    AutoLogin login(&socket);
    login.SetAccount("bob", "");
    int state = login.StateAfterConnect();
    state = login.Offer(state, "Login:", 6);
    // With an empty password the name alone completes the login, so state 5 is passed over and the
    // password prompt gets no answer.
    EXPECT_EQ(3, state);
    state = login.Offer(state, "Password:", 9);
    EXPECT_EQ("bob\r\n", socket.text);

    AutoLogin none(&socket);
    none.SetAccount("", "pw");
    state = none.StateAfterConnect();
    // Without a user name there is nothing to answer, so the login starts as done although a
    // password is set.
    EXPECT_EQ(3, state);
    EXPECT_EQ(3, none.Offer(state, "login:", 6));
    EXPECT_EQ(0, none.Offer(0, "login:", 6));
    // Both logins share the socket, so the unchanged text shows that the second one wrote nothing,
    // in state 3 or in state 0.
    EXPECT_EQ("bob\r\n", socket.text);
}

TEST(AutoLogin, LongTextBeforeThePromptIsNotKept) {
    Capture socket;
    AutoLogin login(&socket);
    login.SetAccount("u", "p");
    int state = login.StateAfterConnect();
    std::string noise(100000, 'x');
    noise += "lo";
    state = login.Offer(state, noise.data(), int(noise.size()));
    // Only a short tail may be kept of 100,002 characters, yet it must still hold the "lo" that
    // "gin:" completes to a prompt.
    EXPECT_LE(login.Buffer().Length(), 4);
    state = login.Offer(state, "gin:", 4);
    EXPECT_EQ(5, state);
}
