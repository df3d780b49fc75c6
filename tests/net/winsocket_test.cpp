// The library object: binding and its stubs, the event window and its
// routing, and the trace log.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <functional>
#include <string>
#include "tests/net/net_test_support.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/own_window_win32.h"
#include "tests/support/temp_dir.h"

namespace {

// Binary mode keeps every CR and LF, which the exact comparisons of log contents depend on. A file
// that cannot be opened reads as an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Binary mode again, so that "\r\n" in the text lands as exactly two bytes.
void WriteFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// The tests share the one global Winsock. Unbinding it and closing its log here also covers a test
// that an ASSERT ended early, so neither a bound library nor an open log is carried into the next
// test.
class WinSocketTest : public ::testing::Test {
protected:
    void TearDown() override {
        Winsock.Cleanup();
        Winsock.CloseLog();
    }
};

// Every entry of the table as the library's absence makes it answer: the
// results are those of the socket library's documented failures.
TEST_F(WinSocketTest, WithoutTheLibraryEveryEntryFailsItsOwnWay) {
    // Puts the stubs back in the table whatever state it was in, as the calls below must reach the
    // stubs and not a loaded library.
    Winsock.Cleanup();
    ASSERT_EQ(Winsock.library, nullptr);
    WinsockTable& t = Winsock.table;
    char buf[64] = {};
    sockaddr sa = {};
    int len = sizeof sa;
    u_long arg = 0;
    in_addr ia = {};
    WSADATA data;
    // Socket calls report failure as -1, but some return it in an unsigned type. The int casts on
    // accept, socket and inet_addr restore the sign: without one, the 0xFFFFFFFF of inet_addr
    // would widen to 4294967295 where intptr_t has 64 bits.
    const intptr_t Fail = -1;
    // One row for each table entry, in the order of WinsockFunctionNames. The lambdas bring calls
    // of different signatures to one type, so a single loop can run them; they capture the locals
    // above by reference.
    struct Case {
        const char* name;
        std::function<intptr_t()> call;
        intptr_t expected;
    } cases[] = {
        {"accept", [&] { return intptr_t(int(t.accept(1, &sa, &len))); }, Fail},
        {"bind", [&] { return intptr_t(t.bind(1, &sa, len)); }, Fail},
        {"closesocket", [&] { return intptr_t(t.closesocket(1)); }, Fail},
        {"connect", [&] { return intptr_t(t.connect(1, &sa, len)); }, Fail},
        {"ioctlsocket", [&] { return intptr_t(t.ioctlsocket(1, FIONREAD, &arg)); }, Fail},
        {"getpeername", [&] { return intptr_t(t.getpeername(1, &sa, &len)); }, Fail},
        {"getsockname", [&] { return intptr_t(t.getsockname(1, &sa, &len)); }, Fail},
        {"getsockopt", [&] { return intptr_t(t.getsockopt(1, SOL_SOCKET, SO_TYPE, buf, &len)); }, Fail},
        {"htonl", [&] { return intptr_t(t.htonl(0x01020304)); }, 0},
        {"htons", [&] { return intptr_t(t.htons(0x0102)); }, 0},
        {"inet_addr", [&] { return intptr_t(int(t.inet_addr("127.0.0.1"))); }, Fail},
        {"inet_ntoa", [&] { return intptr_t(t.inet_ntoa(ia)); }, 0},
        {"listen", [&] { return intptr_t(t.listen(1, 5)); }, Fail},
        {"ntohl", [&] { return intptr_t(t.ntohl(0x01020304)); }, 0},
        {"ntohs", [&] { return intptr_t(t.ntohs(0x0102)); }, 0},
        {"recv", [&] { return intptr_t(t.recv(1, buf, 1, 0)); }, Fail},
        {"recvfrom", [&] { return intptr_t(t.recvfrom(1, buf, 1, 0, &sa, &len)); }, Fail},
        {"select", [&] { return intptr_t(t.select(0, nullptr, nullptr, nullptr, nullptr)); }, Fail},
        {"send", [&] { return intptr_t(t.send(1, buf, 1, 0)); }, Fail},
        {"sendto", [&] { return intptr_t(t.sendto(1, buf, 1, 0, &sa, len)); }, Fail},
        {"setsockopt", [&] { return intptr_t(t.setsockopt(1, SOL_SOCKET, SO_LINGER, buf, 4)); }, Fail},
        {"shutdown", [&] { return intptr_t(t.shutdown(1, 2)); }, Fail},
        {"socket", [&] { return intptr_t(int(t.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP))); }, Fail},
        {"gethostbyaddr", [&] { return intptr_t(t.gethostbyaddr(buf, 4, AF_INET)); }, 0},
        {"gethostbyname", [&] { return intptr_t(t.gethostbyname("localhost")); }, 0},
        {"gethostname", [&] { return intptr_t(t.gethostname(buf, sizeof buf)); }, Fail},
        {"getservbyport", [&] { return intptr_t(t.getservbyport(23, "tcp")); }, 0},
        {"getservbyname", [&] { return intptr_t(t.getservbyname("telnet", "tcp")); }, 0},
        {"getprotobynumber", [&] { return intptr_t(t.getprotobynumber(6)); }, 0},
        {"getprotobyname", [&] { return intptr_t(t.getprotobyname("tcp")); }, 0},
        {"WSAStartup", [&] { return intptr_t(t.WSAStartup(0x0101, &data)); }, 10091},
        {"WSACleanup", [&] { return intptr_t(t.WSACleanup()); }, Fail},
        {"WSASetLastError", [&] { t.WSASetLastError(5); return intptr_t(0); }, 0},
        {"WSAGetLastError", [&] { return intptr_t(t.WSAGetLastError()); }, 10093},
        {"WSAIsBlocking", [&] { return intptr_t(t.WSAIsBlocking()); }, 0},
        {"WSAUnhookBlockingHook", [&] { return intptr_t(t.WSAUnhookBlockingHook()); }, Fail},
        {"WSASetBlockingHook", [&] { return intptr_t(t.WSASetBlockingHook(nullptr)); }, 0},
        {"WSACancelBlockingCall", [&] { return intptr_t(t.WSACancelBlockingCall()); }, Fail},
        {"WSAAsyncGetServByName", [&] { return intptr_t(t.WSAAsyncGetServByName(Winsock.window, 1025, "telnet", "tcp", buf, sizeof buf)); }, 0},
        {"WSAAsyncGetServByPort", [&] { return intptr_t(t.WSAAsyncGetServByPort(Winsock.window, 1025, 23, "tcp", buf, sizeof buf)); }, 0},
        {"WSAAsyncGetProtoByName", [&] { return intptr_t(t.WSAAsyncGetProtoByName(Winsock.window, 1025, "tcp", buf, sizeof buf)); }, 0},
        {"WSAAsyncGetProtoByNumber", [&] { return intptr_t(t.WSAAsyncGetProtoByNumber(Winsock.window, 1025, 6, buf, sizeof buf)); }, 0},
        {"WSAAsyncGetHostByName", [&] { return intptr_t(t.WSAAsyncGetHostByName(Winsock.window, 1025, "localhost", buf, sizeof buf)); }, 0},
        {"WSAAsyncGetHostByAddr", [&] { return intptr_t(t.WSAAsyncGetHostByAddr(Winsock.window, 1025, buf, 4, AF_INET, buf, sizeof buf)); }, 0},
        {"WSACancelAsyncRequest", [&] { return intptr_t(t.WSACancelAsyncRequest(HANDLE(1))); }, Fail},
        {"WSAAsyncSelect", [&] { return intptr_t(t.WSAAsyncSelect(1, Winsock.window, 1026, FD_READ)); }, Fail},
        {"WSARecvEx", [&] { int flags = 0; return intptr_t(t.WSARecvEx(1, buf, 1, &flags)); }, Fail},
    };
    // Has to be an ASSERT: the loop below indexes cases up to WinsockTableSize and would run past
    // the array if a row were absent.
    ASSERT_EQ(sizeof cases / sizeof cases[0], size_t(WinsockTableSize));
    for (int i = 0; i < WinsockTableSize; i++) {
        // Ties each row to its table position, so an entry added or moved in the table shows up
        // here by name.
        EXPECT_STREQ(cases[i].name, WinsockFunctionNames[i]);
        // The rows run in order, which matters for the error calls: WSASetLastError(5) runs just
        // before WSAGetLastError, and the expected 10093 (WSANOTINITIALISED) shows that the stub
        // does not hand back the 5.
        EXPECT_EQ(cases[i].call(), cases[i].expected) << cases[i].name;
    }
    // And every error they leave behind is "not initialised".
    EXPECT_EQ(t.WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(WinSocketTest, WithoutTheLibraryConnectFailsAndNoLookupStarts) {
    Winsock.Cleanup();
    RecordingSocket s;
    // The failure is known at once: Connect returns 0, the error is set, no handle is left and the
    // state is idle again. The empty event list checked further down shows that no event is raised
    // for it as well.
    EXPECT_EQ(s.Connect(Loopback(), 23), 0);
    EXPECT_EQ(s.error, WSANOTINITIALISED);
    EXPECT_EQ(s.handle, INVALID_SOCKET);
    EXPECT_EQ(s.state, Socket::StateIdle);
    // Bytes written now wait for a connection.
    EXPECT_EQ(s.Write("abc", 3), 3);

    // ok starts at -1 so that a callback reporting failure (0) can be told from no callback at
    // all.
    struct Waiter : Host {
        void Resolved(int success) override { calls++; ok = success; }
        int calls = 0, ok = -1;
    } h;
    // A result of 0 here means the name is not resolved yet. The lookup object exists, but it is
    // neither pending nor finished until the library is started.
    EXPECT_EQ(h.SetName("localhost"), 0);
    ASSERT_NE(h.lookup, nullptr);
    EXPECT_FALSE(h.lookup->Pending());
    EXPECT_FALSE(h.lookup->Finished());  // queued
    // Runs the message loop for a while, so that a lookup wrongly started without the library
    // would have time to call back.
    PumpFor(200);
    EXPECT_EQ(h.calls, 0);
    EXPECT_TRUE(s.events.empty());

    // Starting the library starts the queued lookup.
    Winsock.Start();
    ASSERT_EQ(Winsock.started, 1);
    ASSERT_TRUE(PumpUntil([&] { return h.calls > 0; }));
    EXPECT_EQ(h.ok, 1);
    EXPECT_EQ(h.address, 0x0100007fu);
}

TEST_F(WinSocketTest, StartBindsEveryFunctionAndCleanupUnbinds) {
    TempDir dir;
    // Opened before Start, because functions that cannot be found are traced while the library is
    // being bound.
    Winsock.OpenLog(dir.File("bind.log").c_str());
    Winsock.Start();
    ASSERT_EQ(Winsock.started, 1);
    ASSERT_NE(Winsock.library, nullptr);
    // Reads both tables as plain arrays of pointers, so one loop can compare them entry by entry.
    // This relies on the tables holding nothing but function pointers, WinsockTableSize of them in
    // the same order.
    const void* const* bound = reinterpret_cast<const void* const*>(&Winsock.table);
    const void* const* stubs = reinterpret_cast<const void* const*>(&WinsockStubs);
    for (int i = 0; i < WinsockTableSize; i++)
        EXPECT_NE(bound[i], stubs[i]) << WinsockFunctionNames[i];
    Winsock.Cleanup();
    EXPECT_EQ(Winsock.started, 0);
    EXPECT_EQ(Winsock.library, nullptr);
    // Compares the whole table, so a single entry still pointing into the released library would
    // fail the test.
    EXPECT_EQ(memcmp(&Winsock.table, &WinsockStubs, sizeof WinsockStubs), 0);
    Winsock.CloseLog();
    EXPECT_EQ(ReadFile(dir.File("bind.log")).find("Fun not found"), std::string::npos);
}

TEST_F(WinSocketTest, MissingFunctionsKeepTheirStubsAndAreTraced) {
    // Starts from the stubs, so an entry found equal to its stub after Bind was left alone by
    // Bind.
    Winsock.Cleanup();
    TempDir dir;
    Winsock.OpenLog(dir.File("bind.log").c_str());
    // The newer library lacks the old extension WSARecvEx.
    ASSERT_EQ(Winsock.Bind("WS2_32.DLL"), 1);
    // One function that the library does export shows that binding took place; Bind returns 1 even
    // though another entry could not be found.
    EXPECT_NE(reinterpret_cast<void*>(Winsock.table.send), reinterpret_cast<void*>(WinsockStubs.send));
    EXPECT_EQ(reinterpret_cast<void*>(Winsock.table.WSARecvEx), reinterpret_cast<void*>(WinsockStubs.WSARecvEx));
    // Undoes the direct Bind above. Start was not called in this test, so only the binding has to
    // be taken back.
    Winsock.Unbind();
    Winsock.CloseLog();
    // The traced message ends in its own "\n" and the log adds "\r\n" after it, hence the three
    // characters at the end. The exact match also proves that WSARecvEx is the only function not
    // found.
    EXPECT_EQ(ReadFile(dir.File("bind.log")), "Fun not found: WSARecvEx\n\r\n");
    // A library that is not there binds nothing.
    EXPECT_EQ(Winsock.Bind("NOSUCHSOCK.DLL"), 0);
    EXPECT_EQ(Winsock.library, nullptr);
}

TEST_F(WinSocketTest, EventWindowIsHiddenAndNamed) {
    // The test does not call Start, so the window has to exist without a bound library.
    EXPECT_EQ(FindOwnWindow("WinSocketWindow", "WinSock"), Winsock.window);
    EXPECT_FALSE(IsWindowVisible(Winsock.window));
    char text[32] = {};
    SendMessageA(Winsock.window, WM_GETTEXT, sizeof text, LPARAM(text));
    EXPECT_STREQ(text, "WinSock");  // other messages reach the default procedure
}

TEST_F(WinSocketTest, EventsForNoLiveSocketChangeNothingButTheTrace) {
    TempDir dir;
    Winsock.OpenLog(dir.File("route.log").c_str());
    RecordingSocket idle;  // handle -1: a negative wParam must not reach it
    // SendMessage returns only after the window procedure has run, so the trace line is written by
    // the time the log is closed. The event sits in the low word and the error in the high word:
    // FD_CLOSE is 0x20 and WSAECONNRESET is 10054 or 0x2746, which gives the 27460020 expected
    // below.
    EXPECT_EQ(SendMessageA(Winsock.window, WM_WINSOCK_SELECT, WPARAM(-1),
                           WSAMAKESELECTREPLY(FD_CLOSE, WSAECONNRESET)), 0);
    EXPECT_EQ(SendMessageA(Winsock.window, WM_WINSOCK_SELECT, 4242, WSAMAKESELECTREPLY(FD_READ, 0)), 0);
    // A host message for an unknown lookup is ignored without a trace; the expected log has lines
    // for the two socket messages only.
    EXPECT_EQ(SendMessageA(Winsock.window, WM_WINSOCK_HOST, 4242, 0), 0);
    Winsock.CloseLog();
    EXPECT_EQ(ReadFile(dir.File("route.log")), "WM_SOCKET: -1 27460020\r\nWM_SOCKET: 4242 1\r\n");
    // The first message carried WSAECONNRESET, so an error of 0 shows that it was not routed to
    // the socket whose handle is -1.
    EXPECT_EQ(idle.error, 0);
    EXPECT_TRUE(idle.events.empty());
}

TEST_F(WinSocketTest, LogAppendsAndEndsEveryLineWithCrLf) {
    TempDir dir;
    std::string path = dir.File("trace.log");
    // Content from before the log is opened, to show that opening appends and does not truncate.
    WriteFile(path, "earlier\r\n");
    Winsock.OpenLog(path.c_str());
    ASSERT_NE(Winsock.logFile, -1);
    // Other writers are kept out while the log is open; readers are not.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    Winsock.log("Sock %d recv %d", 12, 345);
    // The log adds its line end without looking at the text, so this message gives "own
    // break\r\n\r\n". The blank line in the expected file comes from here and not from the two
    // empty messages that follow.
    Winsock.log("own break\r\n");
    Winsock.log("");  // an empty line is not written
    Winsock.log("%s", "");
    Winsock.log("last");
    Winsock.CloseLog();
    // Read back after CloseLog and compared whole, so an extra byte from the empty messages would
    // show.
    EXPECT_EQ(ReadFile(path), "earlier\r\nSock 12 recv 345\r\nown break\r\n\r\nlast\r\n");
    // A log that does not exist yet is created.
    std::string fresh = dir.File("fresh.log");
    Winsock.OpenLog(fresh.c_str());
    Winsock.log("one");
    Winsock.CloseLog();
    EXPECT_EQ(ReadFile(fresh), "one\r\n");
}

TEST_F(WinSocketTest, LineOver510CharactersIsFatal) {
    TempDir dir;
    std::string path = dir.File("long.log");
    Winsock.OpenLog(path.c_str());
    // The two sides of the limit: 510 characters and their CR LF make 512 bytes and are written,
    // while 511 characters are refused.
    std::string fits(510, 'x'), over(511, 'x');
    // FatalMessageOf gives an empty string when the call ends without a fatal error.
    EXPECT_EQ(FatalMessageOf([&] { Winsock.log("%s", fits.c_str()); }), "");
    EXPECT_EQ(FatalMessageOf([&] { Winsock.log("%s", over.c_str()); }), "Winsock::log buffer too small");
    Winsock.CloseLog();
    // Only the line that fits is in the file: the fatal error comes before any part of the longer
    // one is written.
    EXPECT_EQ(ReadFile(path), fits + "\r\n");
}

TEST_F(WinSocketTest, NothingIsFormattedOrWrittenWithoutALog) {
    TempDir dir;
    Winsock.OpenLog("");
    EXPECT_EQ(Winsock.logFile, -1);
    // The folders in this path do not exist, so the file cannot be created. The failure leaves
    // logFile at -1 and logging switched off.
    Winsock.OpenLog(dir.File("no/such/dir/x.log").c_str());
    EXPECT_EQ(Winsock.logFile, -1);
    // A line that would be fatal if it were formatted.
    std::string over(600, 'x');
    EXPECT_EQ(FatalMessageOf([&] { Winsock.log("%s", over.c_str()); }), "");
    EXPECT_EQ(FatalMessageOf([&] { NETLOG("%s", over.c_str()); }), "");
}

}  // namespace
