// Buffered sockets against peers on 127.0.0.1: each test starts a listener
// inside the test program (a thread with blocking calls) on a free port.
#include <gtest/gtest.h>
#include <string.h>
#include <atomic>
#include "tests/net/net_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test starts the library and cleans it up again. The sockets and peers are locals of the
// test body, so they are already destroyed when TearDown runs.
class SocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        Winsock.Start();
        ASSERT_EQ(Winsock.started, 1);
    }
    void TearDown() override {
        Winsock.Cleanup();
        Winsock.CloseLog();
    }
    // Connects s to the peer and pumps until it is connected.
    void ConnectTo(Socket& s, Peer& peer) {
        ASSERT_EQ(s.Connect(Loopback(), peer.Port()), 1);
        // Waits for the state to leave StateConnecting rather than to reach StateConnected, so a
        // refused attempt ends the wait at once and fails the next check instead of running into
        // the time-out.
        ASSERT_TRUE(PumpUntil([&] { return s.state != Socket::StateConnecting; }));
        ASSERT_EQ(s.state, Socket::StateConnected);
    }
};

// Fills n bytes from a generator with a fixed seed, so equal lengths give equal bytes and a lost,
// repeated or swapped piece shows up in a comparison. Bits 16 to 23 are used because the low bits
// of such a generator repeat quickly; the byte sequence repeats only after 2^24 bytes, above the 8
// MB of the largest test.
std::string Pattern(size_t n) {
    std::string s(n, 0);
    unsigned x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 16);
    }
    return s;
}

std::string ReadFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Both writes only fill the buffer and report their full length, 7 and 6. The 13 bytes must leave
// in the order written once the connection stands.
TEST_F(SocketTest, BytesWrittenBeforeAndWhileConnectingGoOutAfterConnected) {
    Peer peer;
    std::string got;
    peer.Serve([&](SOCKET& c) {
        char buf[64];
        size_t want = strlen("before-during");
        // Counts the bytes instead of reading to the end: the client stays open here, so
        // ReceiveAll would not return and Join would hang.
        while (got.size() < want) {
            int n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, n);
        }
    });
    RecordingSocket s;
    EXPECT_EQ(s.Write("before-", 7), 7);  // no socket yet
    ASSERT_EQ(s.Connect(Loopback(), peer.Port()), 1);
    EXPECT_EQ(s.Write("during", 6), 6);   // still connecting
    ASSERT_TRUE(PumpUntil([&] { return s.sent > 0; }));
    EXPECT_EQ(s.events.front(), "Connected");
    EXPECT_EQ(s.peerAddress, Loopback());
    EXPECT_EQ(s.peerPort, peer.Port());
    // The peer's thread writes got, so it may be read only after the join.
    peer.Join();
    EXPECT_EQ(got, "before-during");
    EXPECT_EQ(s.bytesWritten, 13);
    EXPECT_TRUE(s.writeBuffer.IsEmpty());
}

TEST_F(SocketTest, PeerThatSendsAndClosesGivesReceivedEndOfInputClosed) {
    const std::string data = Pattern(5000);
    Peer peer;
    peer.Serve([&](SOCKET& c) { SendAll(c, data); });
    RecordingSocket s;
    ASSERT_EQ(s.Connect(Loopback(), peer.Port()), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Closed"); }));
    // All the bytes, each Received before the end, then the end, then Closed.
    std::string seen;
    for (const auto& e : s.events) seen += e + "; ";
    seen += "error " + std::to_string(s.error) + ", read " + std::to_string(s.bytesRead);
    // The least possible is Connected, one Received, EndOfInput and Closed. How many Received
    // events the 5000 bytes are split into is left open.
    ASSERT_GE(s.events.size(), 4u) << seen;
    EXPECT_EQ(s.events[0], "Connected");
    long total = 0;
    size_t i = 1;
    // Adds up the counts behind the 9 characters of "Received ". The loop stops at the first other
    // event, so a size of i + 2 proves that exactly two events follow the data.
    for (; i < s.events.size() && s.events[i].rfind("Received ", 0) == 0; i++)
        total += atol(s.events[i].c_str() + 9);
    EXPECT_EQ(total, long(data.size()));
    ASSERT_EQ(s.events.size(), i + 2);
    EXPECT_EQ(s.events[i], "EndOfInput");
    EXPECT_EQ(s.events[i + 1], "Closed");
    EXPECT_TRUE(std::string(s.readBuffer.Data(), s.readBuffer.Length()) == data);
    EXPECT_EQ(s.bytesRead, long(data.size()));
    EXPECT_EQ(s.endOfInput, 1);
    EXPECT_EQ(s.state, Socket::StateClosed);
    EXPECT_EQ(s.handle, INVALID_SOCKET);
    // The owner takes the bytes like from any stream.
    char first[4];
    EXPECT_EQ(s.Read(first, 4), 4);
    EXPECT_EQ(std::string(first, 4), data.substr(0, 4));
    EXPECT_EQ(s.readBuffer.Length(), int(data.size()) - 4);
}

TEST_F(SocketTest, RefusedConnectionEndsInClosedWithTheError) {
    RecordingSocket s;
    int port = FreePort();
    // Connect returns 1 even though nobody listens: the attempt has only started, and the refusal
    // comes later as an event.
    int r = s.Connect(Loopback(), port);
    ASSERT_EQ(r, 1) << "error " << s.error;
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Closed"); }));
    EXPECT_EQ(s.error, WSAECONNREFUSED);
    EXPECT_FALSE(s.Has("Connected"));
    EXPECT_EQ(s.handle, INVALID_SOCKET);
    EXPECT_EQ(s.state, Socket::StateClosed);
}

TEST_F(SocketTest, ResetAfterDataStillDeliversTheData) {
    const std::string data = Pattern(3000);
    Peer peer;
    std::atomic<bool> go(false), reset(false);
    peer.Serve([&](SOCKET& c) {
        WaitFor(go);
        SendAll(c, data);
        Sleep(100);
        // Lingering switched on with a time of 0 makes closesocket reset the connection instead of
        // ending it in order.
        linger hard = {1, 0};
        setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
        closesocket(c);
        // Tells Serve that the script has closed the connection itself, so it is not closed twice.
        c = INVALID_SOCKET;
        reset = true;
    });
    RecordingSocket s;
    ConnectTo(s, peer);
    PumpFor(50);  // the first read pass finds nothing yet
    go = true;
    // The data and the reset are both in before the next event is handled.
    ASSERT_TRUE(WaitFor(reset));
    Sleep(100);
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Closed"); }));
    EXPECT_TRUE(std::string(s.readBuffer.Data(), s.readBuffer.Length()) == data);
    ASSERT_GE(s.events.size(), 3u);
    // One event for all 3000 bytes, because nothing was dispatched between the send and the reset.
    // Whether EndOfInput also appears is not checked.
    EXPECT_EQ(s.events[1], "Received 3000");
    EXPECT_EQ(s.events.back(), "Closed");
}

TEST_F(SocketTest, LargeWriteArrivesCompleteAndInOrder) {
    const std::string data = Pattern(8 << 20);
    Peer peer;
    std::string got;
    peer.Serve([&](SOCKET& c) { got = ReceiveAll(c); });
    RecordingSocket s;
    ConnectTo(s, peer);
    DWORD t0 = GetTickCount();
    // Write accepts all 8388608 bytes at once and buffers what cannot go out yet; the pump below
    // then drains the buffer as write events arrive.
    EXPECT_EQ(s.Write(data.data(), int(data.size())), int(data.size()));
    ASSERT_TRUE(PumpUntil([&] { return s.writeBuffer.IsEmpty(); }, 30000))
        << "pending " << s.writeBuffer.Length();
    printf("8 MB in %lu ms\n", GetTickCount() - t0);
    EXPECT_GE(s.sent, 1);
    // Must come before the join, since ReceiveAll in the peer returns only when this side closes.
    s.Disconnect();
    peer.Join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_EQ(s.bytesWritten, long(data.size()));
}

// The socket messages waiting in the queue for the event window, taken out
// of it (they are dispatched again by the caller if it wants).
std::vector<MSG> TakeSocketMessages() {
    std::vector<MSG> out;
    MSG m;
    // The same message as lower and upper bound removes just the socket events and leaves other
    // messages of the window queued.
    while (PeekMessageA(&m, Winsock.window, WM_WINSOCK_SELECT, WM_WINSOCK_SELECT, PM_REMOVE))
        out.push_back(m);
    return out;
}

// A socket message carries the handle in wParam and the event in the low word of lParam; the high
// word, an error code, is ignored here.
int CountEvents(const std::vector<MSG>& ms, SOCKET h, int event) {
    int n = 0;
    for (const MSG& m : ms)
        if (SOCKET(m.wParam) == h && WSAGETSELECTEVENT(m.lParam) == event) n++;
    return n;
}

TEST_F(SocketTest, WriteIntoAnEmptyBufferPostsOneWriteEvent) {
    Peer peer;
    std::string got;
    peer.Serve([&](SOCKET& c) { got = ReceiveAll(c); });
    RecordingSocket s;
    ConnectTo(s, peer);
    PumpFor(50);
    // Drops events left over from connecting, so that the count below covers only what the writes
    // post.
    TakeSocketMessages();
    s.Write("abc", 3);
    s.Write("def", 3);
    s.Write("ghi", 3);
    std::vector<MSG> queued = TakeSocketMessages();
    // Only the first write finds the buffer empty and posts an event. The other two add to waiting
    // bytes, which that same event will send, hence 9 bytes and one message.
    EXPECT_EQ(CountEvents(queued, s.handle, FD_WRITE), 1);
    EXPECT_EQ(s.writeBuffer.Length(), 9);
    for (MSG& m : queued) DispatchMessageA(&m);
    EXPECT_TRUE(s.writeBuffer.IsEmpty());
    // A write after the pass emptied the buffer schedules the next one.
    s.Write("jkl", 3);
    queued = TakeSocketMessages();
    EXPECT_EQ(CountEvents(queued, s.handle, FD_WRITE), 1);
    for (MSG& m : queued) DispatchMessageA(&m);
    s.Disconnect();
    peer.Join();
    EXPECT_EQ(got, "abcdefghijkl");
}

// Fault injection through the binding table: the socket reaches the library
// only through it.
std::vector<int> offers;
int(PASCAL* realSend)(SOCKET, const char*, int, int);
// Logs the size offered in each call, not the size accepted. realSend must be set before this goes
// into the table.
int PASCAL RecordingSend(SOCKET h, const char* p, int n, int flags) {
    offers.push_back(n);
    return realSend(h, p, n, flags);
}

TEST_F(SocketTest, SendOffersAtMost65536BytesWhileMoreArePending) {
    Peer peer;
    std::string got;
    peer.Serve([&](SOCKET& c) { got = ReceiveAll(c); });
    RecordingSocket s;
    ConnectTo(s, peer);
    PumpFor(50);
    offers.clear();
    realSend = Winsock.table.send;
    Winsock.table.send = RecordingSend;
    const std::string data = Pattern(70000);
    s.Write(data.data(), int(data.size()));
    EXPECT_TRUE(PumpUntil([&] { return s.writeBuffer.IsEmpty(); }));
    // The table is shared by all sockets, so the real function goes back before anything else uses
    // it.
    Winsock.table.send = realSend;
    s.Disconnect();
    peer.Join();
    // 70000 bytes need two calls: a full 65536, then the remaining 4464.
    EXPECT_EQ(offers, (std::vector<int>{65536, 70000 - 65536}));
    EXPECT_TRUE(got == data);
}

// Accepts only half of what is offered. A single byte is passed on whole, because 1 / 2 is 0 and
// the buffer would never empty.
int PASCAL HalfSend(SOCKET h, const char* p, int n, int flags) {
    offers.push_back(n);
    return realSend(h, p, n > 1 ? n / 2 : n, flags);
}

TEST_F(SocketTest, ShortSendsGoOnInTheSamePass) {
    Peer peer;
    std::string got;
    peer.Serve([&](SOCKET& c) { got = ReceiveAll(c); });
    RecordingSocket s;
    ConnectTo(s, peer);
    PumpFor(50);
    TakeSocketMessages();
    offers.clear();
    int sentBefore = s.sent;
    realSend = Winsock.table.send;
    Winsock.table.send = HalfSend;
    s.Write("0123456789", 10);
    // One write pass, with no tick and no further event from the library.
    std::vector<MSG> queued = TakeSocketMessages();
    for (MSG& m : queued) DispatchMessageA(&m);
    Winsock.table.send = realSend;
    EXPECT_TRUE(s.writeBuffer.IsEmpty());
    // Of 10 bytes 5 go out, of the remaining 5 then 2, of 3 then 1, of 2 then 1, and finally the
    // last one. Sent is still called once, for the whole pass.
    EXPECT_EQ(offers, (std::vector<int>{10, 5, 3, 2, 1}));
    EXPECT_EQ(s.sent, sentBefore + 1);
    s.Disconnect();
    peer.Join();
    EXPECT_EQ(got, "0123456789");
}

// Sends data that the client has not read yet; returns when it is there.
void SendAndSettle(Peer& peer, const std::string& data, std::atomic<bool>& done) {
    // The call returns as soon as the thread is started, so callers wait for done and then sleep
    // briefly to let the bytes arrive. The final recv keeps the connection open, so no close event
    // of the peer's gets in the way. data and done are captured by reference and must live until
    // the script ends.
    peer.Serve([&](SOCKET& c) {
        SendAll(c, data);
        done = true;
        char b;
        recv(c, &b, 1, 0);  // until the client closes
    });
}

TEST_F(SocketTest, ResetReportedWithCloseStillDeliversWaitingData) {
    const std::string data = Pattern(3000);
    Peer peer;
    std::atomic<bool> sent(false);
    SendAndSettle(peer, data, sent);
    RecordingSocket s;
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor(sent));
    Sleep(100);
    TakeSocketMessages();  // the library's own read event stays unhandled
    // SendMessageA runs the window procedure before it returns, so the events can be checked
    // without pumping. The reply macro puts the event in the low word and the error in the high
    // word.
    SendMessageA(Winsock.window, WM_WINSOCK_SELECT, s.handle, WSAMAKESELECTREPLY(FD_CLOSE, WSAECONNRESET));
    EXPECT_EQ(s.events, (std::vector<std::string>{"Connected", "Received 3000", "Closed"}));
    EXPECT_TRUE(std::string(s.readBuffer.Data(), s.readBuffer.Length()) == data);
    EXPECT_EQ(s.error, WSAECONNRESET);
    // The socket closed itself on the reset, which ends the peer's waiting recv and lets the join
    // return.
    peer.Join();
}

TEST_F(SocketTest, CloseReportedBeforeTheLastBytesDoesNotHoldUpTheThread) {
    // The library reports the peer's close while the end of the stream is
    // not readable yet (seen under load; here the peer is still open). The
    // event returns at once, and the bytes and the end that follow are
    // still delivered before Closed.
    const std::string data = Pattern(3000), last = "bye\r\n";
    Peer peer;
    std::atomic<bool> sent(false), finish(false);
    peer.Serve([&](SOCKET& c) {
        SendAll(c, data);
        sent = true;
        while (!finish) Sleep(5);
        SendAll(c, last);
    });
    RecordingSocket s;
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor(sent));
    Sleep(100);
    TakeSocketMessages();
    DWORD t0 = GetTickCount();
    // A close without an error while the peer is in fact open: the 3000 waiting bytes are
    // delivered, but neither EndOfInput nor Closed may follow yet.
    SendMessageA(Winsock.window, WM_WINSOCK_SELECT, s.handle, WSAMAKESELECTREPLY(FD_CLOSE, 0));
    EXPECT_LT(GetTickCount() - t0, 500u);
    EXPECT_EQ(s.events, (std::vector<std::string>{"Connected", "Received 3000"}));
    // Releases the script, which sends the last 5 bytes; Serve then closes the connection, and
    // that gives the real end of the stream.
    finish = true;
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Closed"); }, 5000));
    EXPECT_EQ(s.events.back(), "Closed");
    EXPECT_TRUE(s.Has("EndOfInput"));
    EXPECT_EQ(std::string(s.readBuffer.Data(), s.readBuffer.Length()), data + last);
    EXPECT_EQ(s.handle, INVALID_SOCKET);
    peer.Join();
}

TEST_F(SocketTest, ResetReportedWithAnotherEventClosesAtOnce) {
    const std::string data = Pattern(3000);
    Peer peer;
    std::atomic<bool> sent(false);
    SendAndSettle(peer, data, sent);
    RecordingSocket s;
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor(sent));
    Sleep(100);
    TakeSocketMessages();
    // The same error as in the close test, but reported with FD_READ. Here the waiting 3000 bytes
    // are not fetched: the socket goes straight to Closed with an empty read buffer.
    SendMessageA(Winsock.window, WM_WINSOCK_SELECT, s.handle, WSAMAKESELECTREPLY(FD_READ, WSAECONNRESET));
    EXPECT_EQ(s.events, (std::vector<std::string>{"Connected", "Closed"}));
    EXPECT_EQ(s.readBuffer.Length(), 0);
    EXPECT_EQ(s.error, WSAECONNRESET);
    EXPECT_EQ(s.state, Socket::StateClosed);
    peer.Join();
}

int(PASCAL* realRecv)(SOCKET, char*, int, int);
int recvCalls;
// Passes the first call through and fails each later one as a reset. The error is set through the
// table as well, and recvCalls must be 0 before the function is installed.
int PASCAL RecvThenReset(SOCKET h, char* p, int n, int flags) {
    if (recvCalls++ == 0) return realRecv(h, p, n, flags);
    Winsock.table.WSASetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
}

TEST_F(SocketTest, ReceiveFailureAfterDataStillReportsTheData) {
    const std::string data = Pattern(3000);
    Peer peer;
    std::atomic<bool> sent(false);
    SendAndSettle(peer, data, sent);
    RecordingSocket s;
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor(sent));
    Sleep(100);
    TakeSocketMessages();
    recvCalls = 0;
    realRecv = Winsock.table.recv;
    Winsock.table.recv = RecvThenReset;
    // One read event leads to more than one recv: the first takes 3000 bytes, the next fails. The
    // bytes already taken must be reported before Closed.
    SendMessageA(Winsock.window, WM_WINSOCK_SELECT, s.handle, WSAMAKESELECTREPLY(FD_READ, 0));
    Winsock.table.recv = realRecv;
    EXPECT_EQ(s.events, (std::vector<std::string>{"Connected", "Received 3000", "Closed"}));
    EXPECT_EQ(s.error, WSAECONNRESET);
    peer.Join();
}

TEST_F(SocketTest, TimeOutWatchFollowsTheClockGiven) {
    Peer peer;
    peer.Serve([&](SOCKET& c) { ReceiveAll(c); });
    RecordingSocket s;
    ASSERT_EQ(s.Connect(Loopback(), peer.Port()), 1);
    // No message is dispatched in this test, so the socket stays in StateConnecting even if the
    // system has already completed the connection.
    ASSERT_EQ(s.state, Socket::StateConnecting);
    ASSERT_NE(s.activity, 0u);
    // An attempt with no answer handled yet: 300000 ms pass, then one more.
    s.Tick(s.activity + 300000);
    EXPECT_EQ(s.state, Socket::StateConnecting);
    EXPECT_TRUE(s.events.empty());
    // The application timer's beat reaches the socket like any Timer.
    TimerProc(nullptr, WM_TIMER, 0, s.activity + 300001);
    EXPECT_EQ(s.events, (std::vector<std::string>{"Closed"}));
    EXPECT_EQ(s.error, WSAETIMEDOUT);
    EXPECT_EQ(s.handle, INVALID_SOCKET);
    // Later ticks leave a closed socket's error alone.
    s.error = 0;
    s.Tick(s.activity + 400000);
    EXPECT_EQ(s.error, 0);
    peer.Join();
}

TEST_F(SocketTest, TimeOutWatchSurvivesTheTickCountWrap) {
    Peer peer;
    peer.Serve([&](SOCKET& c) { ReceiveAll(c); });
    RecordingSocket s;
    ConnectTo(s, peer);
    PumpFor(50);
    TakeSocketMessages();
    // Places the last activity 256 ms before the tick count wraps. 0x100 - 0xFFFFFF00 is 0x200 in
    // unsigned arithmetic, so the socket sees 512 ms and stays connected.
    s.activity = 0xFFFFFF00u;
    s.Tick(0x100);  // 512 ms later, across the wrap
    EXPECT_EQ(s.state, Socket::StateConnected);
    // A connected socket looks for work on every tick.
    s.Write("x", 1);
    // Removes the event posted by the write but leaves its byte in the buffer, so the FD_WRITE
    // counted below can only come from the tick.
    TakeSocketMessages();
    s.Tick(0x200);
    std::vector<MSG> queued = TakeSocketMessages();
    EXPECT_EQ(CountEvents(queued, s.handle, FD_WRITE), 1);
    EXPECT_EQ(CountEvents(queued, s.handle, FD_READ), 1);
    // The sum wraps to 299745, yet its unsigned distance from activity is 300001, one past the
    // limit. This relies on activity being unchanged, which holds as no socket event was handled
    // since it was set.
    s.Tick(0xFFFFFF00u + 300001);
    EXPECT_EQ(s.error, WSAETIMEDOUT);
    EXPECT_EQ(s.state, Socket::StateClosed);
    peer.Join();
}

TEST_F(SocketTest, ConnectOnAnOpenSocketChangesNothing) {
    Peer peer;
    peer.Serve([&](SOCKET& c) { SendAll(c, "hello"); ReceiveAll(c); });
    RecordingSocket s;
    ConnectTo(s, peer);
    ASSERT_TRUE(PumpUntil([&] { return s.readBuffer.Length() == 5; }));
    SOCKET h = s.handle;
    // A different port is passed so that a change would be visible: the refused call returns 0 and
    // must leave handle, state, buffered bytes and peerPort as they were.
    EXPECT_EQ(s.Connect(Loopback(), peer.Port() + 1), 0);
    EXPECT_EQ(s.handle, h);
    EXPECT_EQ(s.state, Socket::StateConnected);
    EXPECT_EQ(s.readBuffer.Length(), 5);
    EXPECT_EQ(s.bytesRead, 5);
    EXPECT_EQ(s.peerPort, peer.Port());
    s.Disconnect();
    peer.Join();
}

TEST_F(SocketTest, CleanupClosesEverySocketWithItsEvent) {
    Peer p1, p2;
    p1.Serve([&](SOCKET& c) { ReceiveAll(c); });
    p2.Serve([&](SOCKET& c) { ReceiveAll(c); });
    RecordingSocket a, b, idle;
    ConnectTo(a, p1);
    ConnectTo(b, p2);
    a.Write("unsent", 6);
    // Closed is delivered inside this call, with no pumping, to each connected socket. The one
    // that was never connected hears nothing, and the buffer with the 6 unsent bytes ends up
    // empty.
    Winsock.Cleanup();
    EXPECT_EQ(a.events.back(), "Closed");
    EXPECT_EQ(b.events.back(), "Closed");
    EXPECT_TRUE(idle.events.empty());
    EXPECT_EQ(a.handle, INVALID_SOCKET);
    EXPECT_EQ(b.state, Socket::StateClosed);
    EXPECT_TRUE(a.writeBuffer.IsEmpty());
    // The connections were closed by Cleanup, so both ReceiveAll loops end and the joins return.
    p1.Join();
    p2.Join();
}

}  // namespace

TEST_F(SocketTest, ReadingStopsAtTheLimitAndResumesWhenTheOwnerTookBytes) {
    // A peer that sends 4 MB as fast as it can, then closes.
    const std::string data = Pattern(4 << 20);
    Peer peer;
    peer.Serve([&](SOCKET& c) { SendAll(c, data); });
    RecordingSocket s;
    s.readLimit = 64 * 1024;
    ConnectTo(s, peer);
    std::string taken;
    int largest = 0;
    // The owner takes a few bytes now and then; the buffer never grows far
    // past the limit, and every byte arrives in order.
    ASSERT_TRUE(PumpUntil([&] {
        // The condition doubles as the owner of the socket: it runs after every message, notes the
        // largest fill first, and takes up to 16384 bytes only when the limit of 65536 is reached.
        if (s.readBuffer.Length() > largest) largest = s.readBuffer.Length();
        if (s.readBuffer.Length() >= s.readLimit) {
            char buf[16384];
            int n = s.Read(buf, sizeof buf);
            taken.append(buf, size_t(n));
            // Called after the bytes are taken, when the buffer has room below the limit again.
            s.ResumeReading();
        }
        return s.Has("Closed");
    }, 30000));
    // Whatever was still buffered when Closed came belongs to the stream too and completes the 4
    // MB.
    taken.append(s.readBuffer.Data(), size_t(s.readBuffer.Length()));
    // A receive that starts just under the limit may still add up to ReceiveSize, so that much
    // overshoot is allowed.
    EXPECT_LT(largest, s.readLimit + Socket::ReceiveSize);
    EXPECT_TRUE(taken == data) << taken.size();
}

TEST_F(SocketTest, OneReadPassTakesAtMostItsLimit) {
    const std::string data = Pattern(3 << 20);
    Peer peer;
    peer.Serve([&](SOCKET& c) { SendAll(c, data); });
    RecordingSocket s;
    ConnectTo(s, peer);
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Closed"); }, 30000));
    long total = 0;
    // The list ends with the last Received, EndOfInput and Closed, so index size() - 3 is the one
    // pass exempt from the limit. Iterating by reference is needed, because that element is
    // recognised by its address.
    for (const auto& e : s.events) {
        if (e.rfind("Received ", 0) != 0) continue;
        long n = atol(e.c_str() + 9);
        // Close processing drains the rest in one go; every other pass stops
        // at the limit.
        if (&e != &s.events[s.events.size() - 3]) EXPECT_LE(n, long(Socket::PassLimit + Socket::ReceiveSize)) << e;
        total += n;
    }
    // The passes together must still add up to all 3145728 bytes.
    EXPECT_EQ(total, long(data.size()));
}

namespace {

NetAddress Literal(const char* text) {
    NetAddress a;
    EXPECT_TRUE(ParseNetAddress(text, &a)) << text;
    return a;
}

// Over IPv6: the peer on ::1 gets the bytes, the socket knows its peer in
// either form, and the trace names the address reached.
TEST_F(SocketTest, ConnectsToAnIPv6PeerAndTracesTheAddress) {
    Peer peer(true);
    if (!peer.Port()) GTEST_SKIP() << "no ::1 on this machine";
    TempDir dir;
    std::string log = dir.Path() + "\\trace.log";
    Winsock.OpenLog(log.c_str());
    std::string got;
    peer.Serve([&](SOCKET& c) {
        got = ReceiveAll(c);
    });
    RecordingSocket s;
    EXPECT_EQ(s.Write("over six", 8), 8);
    ASSERT_EQ(s.Connect(std::vector<NetAddress>{Literal("::1")}, peer.Port()), 1) << s.error;
    ASSERT_TRUE(PumpUntil([&] { return s.sent > 0; })) << s.error;
    EXPECT_EQ(s.peer.Text(), "::1");
    EXPECT_EQ(s.peer.Port(), peer.Port());
    EXPECT_EQ(s.peerPort, peer.Port());
    EXPECT_EQ(s.peerAddress, 0u);  // no 32-bit form
    s.Disconnect();
    peer.Join();
    EXPECT_EQ(got, "over six");
    Winsock.CloseLog();
    std::string trace = ReadFile(log);
    EXPECT_NE(trace.find("connected to [::1]:" + std::to_string(peer.Port())), std::string::npos) << trace;
}

// A host with an IPv6 and an IPv4 address whose IPv6 listener is down: the
// refusal lets the IPv4 attempt start at once.
TEST_F(SocketTest, FallsBackToTheNextAddressWhenTheFirstRefuses) {
    Peer peer;
    peer.Serve([&](SOCKET& c) { SendAll(c, "hello"); });
    RecordingSocket s;
    DWORD start = GetTickCount();
    ASSERT_EQ(s.Connect({Literal("::1"), Literal("127.0.0.1")}, peer.Port()), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Connected") || s.Has("Closed"); }));
    DWORD ms = GetTickCount() - start;
    EXPECT_TRUE(s.Has("Connected")) << "error " << s.error;
    EXPECT_EQ(s.peerAddress, Loopback());
    EXPECT_EQ(s.peer.Text(), "127.0.0.1");
    EXPECT_LT(ms, 1000u);
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Closed"); }));
    EXPECT_EQ(std::string(s.readBuffer.Data(), s.readBuffer.Length()), "hello");
    printf("fell back to IPv4 in %lu ms\n", (unsigned long)ms);
    // Every address refused: one Closed with the last refusal.
    RecordingSocket none;
    int port = FreePort();
    ASSERT_EQ(none.Connect({Literal("::1"), Literal("127.0.0.1")}, port), 1);
    ASSERT_TRUE(PumpUntil([&] { return none.Has("Closed"); }));
    PumpFor(300);
    EXPECT_EQ(none.events, std::vector<std::string>{"Closed"});
    EXPECT_EQ(none.error, WSAECONNREFUSED);
    EXPECT_EQ(none.handle, INVALID_SOCKET);
}

// A listener whose queue is full does not answer a new connection at all,
// as a host that drops it: the next address starts after the stagger and
// wins, and the silent attempt is closed.
TEST_F(SocketTest, NextAddressStartsAfterTheStaggerWhenTheFirstIsSilent) {
    SOCKET hole = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in6 sa = {};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr.s6_addr[15] = 1;
    int len = sizeof sa;
    if (bind(hole, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(hole, 0) != 0 ||
        getsockname(hole, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        closesocket(hole);
        GTEST_SKIP() << "no ::1 on this machine";
    }
    std::vector<SOCKET> fillers;
    bool full = false;
    for (int i = 0; i < 16 && !full; i++) {
        SOCKET f = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
        u_long on = 1;
        ioctlsocket(f, FIONBIO, &on);
        connect(f, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        fillers.push_back(f);
        fd_set w;
        FD_ZERO(&w);
        FD_SET(f, &w);
        timeval tv = {0, 100000};
        full = select(0, nullptr, &w, nullptr, &tv) == 0;
    }
    int silentPort = ntohs(sa.sin6_port);
    Peer peer;
    peer.Serve([&](SOCKET& c) { SendAll(c, "late"); });
    if (!full) {
        for (SOCKET f : fillers) closesocket(f);
        closesocket(hole);
        GTEST_SKIP() << "the listen queue on ::1 cannot be filled here";
    }
    // The silent address carries its own port; the other takes the one
    // given to Connect.
    NetAddress silent = Literal("::1");
    silent.SetPort((unsigned short)silentPort);
    RecordingSocket s;
    DWORD start = GetTickCount();
    ASSERT_EQ(s.Connect({silent, Literal("127.0.0.1")}, peer.Port()), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.Has("Connected") || s.Has("Closed"); }));
    DWORD ms = GetTickCount() - start;
    EXPECT_TRUE(s.Has("Connected")) << "error " << s.error;
    EXPECT_EQ(s.peer.Text(), "127.0.0.1");
    EXPECT_GE(ms, DWORD(Socket::StaggerMs) - 20);
    EXPECT_LT(ms, 1000u);
    printf("silent first address: connected to the second after %lu ms\n", (unsigned long)ms);
    s.Disconnect();
    // The time-out watch runs from the start of the whole attempt: the
    // refusal of the first address does not restart it for the second.
    RecordingSocket w;
    NetAddress refused = Literal("127.0.0.1");
    refused.SetPort((unsigned short)FreePort());
    ASSERT_EQ(w.Connect({refused, silent}, 0), 1);
    unsigned long begun = w.activity;
    PumpFor(300);
    EXPECT_EQ(w.state, Socket::StateConnecting);
    EXPECT_TRUE(w.events.empty());
    EXPECT_EQ(w.activity, begun);
    w.Tick(begun + Socket::TimeoutMs + 1);
    EXPECT_EQ(w.events, std::vector<std::string>{"Closed"});
    EXPECT_EQ(w.error, WSAETIMEDOUT);
    for (SOCKET f : fillers) closesocket(f);
    closesocket(hole);
}

}  // namespace
