// Host lookups: numeric addresses, sharing, the cache, failures and
// cancellation. Names resolve from the machine's hosts file ("localhost"),
// and the failing name is refused before any query leaves the machine (a
// label longer than 63 characters cannot be put into a DNS query).
#include <gtest/gtest.h>
#include <string.h>
#include <new>
#include <string>
#include <vector>
#include "tests/net/net_test_support.h"

namespace {

std::vector<std::string> resolvedLog;

class RecordingHost : public Host {
public:
    explicit RecordingHost(const char* id = "") : id(id) {}
    void Resolved(int success) override {
        calls.push_back(success);
        resolvedLog.push_back(id + (success ? " ok" : " failed"));
    }
    std::string id;
    std::vector<int> calls;
};

int CountLookups() {
    int n = 0;
    for (DNS* d = DNS::first; d; d = d->SClassList<DNS>::next) n++;
    return n;
}

const std::string BadName = std::string(64, 'a') + ".invalid";

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        resolvedLog.clear();
        Winsock.Start();
        ASSERT_EQ(Winsock.started, 1);
    }
    void TearDown() override { Winsock.Cleanup(); }
};

const unsigned long LoopbackAddress = 0x0100007f;  // 127.0.0.1 in network byte order

TEST_F(HostTest, NumericAddressResolvesAtOnceWithoutLookup) {
    int before = CountLookups();
    RecordingHost h;
    EXPECT_EQ(h.SetName("127.0.0.1"), 1);
    EXPECT_EQ(h.address, LoopbackAddress);
    EXPECT_STREQ(h.name, "127.0.0.1");
    EXPECT_EQ(h.lookup, nullptr);
    EXPECT_EQ(CountLookups(), before);
    PumpFor(100);
    EXPECT_TRUE(h.calls.empty());
}

TEST_F(HostTest, EmptyNameCannotBeResolved) {
    RecordingHost h;
    EXPECT_EQ(h.SetName(""), -1);
    EXPECT_EQ(h.address, 0u);
}

TEST_F(HostTest, HostsShareOneLookupAndLaterOnesUseTheCache) {
    int before = CountLookups();
    RecordingHost a("a"), b("b");
    EXPECT_EQ(a.SetName("localhost"), 0);
    EXPECT_EQ(b.SetName("localhost"), 0);
    ASSERT_NE(a.lookup, nullptr);
    EXPECT_EQ(a.lookup, b.lookup);
    EXPECT_TRUE(a.lookup->Pending());
    EXPECT_EQ(CountLookups(), before + 1);
    ASSERT_TRUE(PumpUntil([&] { return a.calls.size() && b.calls.size(); }));
    PumpFor(50);
    EXPECT_EQ(a.calls, std::vector<int>{1});
    EXPECT_EQ(b.calls, std::vector<int>{1});
    EXPECT_EQ(a.address, LoopbackAddress);
    EXPECT_EQ(b.address, LoopbackAddress);
    EXPECT_EQ(a.lookup, nullptr);
    // A third host gets the finished lookup at once, with no event.
    RecordingHost c("c");
    EXPECT_EQ(c.SetName("localhost"), 1);
    EXPECT_EQ(c.address, LoopbackAddress);
    EXPECT_EQ(c.lookup, nullptr);
    PumpFor(50);
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(CountLookups(), before + 1);
}

TEST_F(HostTest, CacheAnswersUnderTheTypedAndTheOfficialName) {
    RecordingHost a;
    EXPECT_EQ(a.SetName("LOCALHOST"), 0);
    ASSERT_TRUE(PumpUntil([&] { return a.calls.size(); }));
    EXPECT_STREQ(a.name, "localhost");  // the official name from the hosts file
    int lookups = CountLookups();
    RecordingHost typed, official;
    EXPECT_EQ(typed.SetName("LOCALHOST"), 1);
    EXPECT_EQ(official.SetName("localhost"), 1);
    EXPECT_EQ(official.address, LoopbackAddress);
    EXPECT_STREQ(typed.name, "localhost");
    EXPECT_EQ(CountLookups(), lookups);
}

TEST_F(HostTest, FailedLookupIsReportedAndLaterAsksHearOfItAtOnce) {
    RecordingHost a;
    EXPECT_EQ(a.SetName(BadName.c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return a.calls.size(); }));
    EXPECT_EQ(a.calls, std::vector<int>{0});
    EXPECT_NE(a.error, 0);
    EXPECT_EQ(a.address, 0u);
    EXPECT_EQ(a.name.Text(), BadName);
    int error = a.error;
    int lookups = CountLookups();
    // From the cache: the failure comes through Resolved before SetName
    // returns, and no new lookup starts.
    RecordingHost b;
    EXPECT_EQ(b.SetName(BadName.c_str()), 0);
    EXPECT_EQ(b.calls, std::vector<int>{0});
    EXPECT_EQ(b.error, error);
    EXPECT_EQ(b.lookup, nullptr);
    EXPECT_EQ(CountLookups(), lookups);
}

TEST_F(HostTest, HostDestroyedWhileWaitingHearsNothing) {
    RecordingHost* gone = new RecordingHost("gone");
    RecordingHost stays("stays");
    EXPECT_EQ(gone->SetName("localhost"), 0);
    EXPECT_EQ(stays.SetName("localhost"), 0);
    DNS* lookup = stays.lookup;
    delete gone;
    ASSERT_TRUE(PumpUntil([&] { return stays.calls.size(); }));
    PumpFor(50);
    EXPECT_EQ(resolvedLog, std::vector<std::string>{"stays ok"});
    // The lookup finished into the cache all the same.
    EXPECT_TRUE(lookup->Finished());
    EXPECT_EQ(lookup->address, LoopbackAddress);
}

TEST_F(HostTest, CleanupCancelsPendingLookups) {
    RecordingHost h;
    EXPECT_EQ(h.SetName("localhost"), 0);
    Winsock.Cleanup();
    EXPECT_EQ(DNS::first, nullptr);
    EXPECT_EQ(h.lookup, nullptr);
    Winsock.Start();
    PumpFor(300);
    EXPECT_TRUE(h.calls.empty());
}

TEST_F(HostTest, StartKnowsTheLocalMachine) {
    EXPECT_FALSE(Winsock.localHost.name.IsEmpty());
    char expected[256];
    ASSERT_EQ(gethostname(expected, sizeof expected), 0);
    EXPECT_STREQ(Winsock.localHost.name, expected);
}

// A host's Resolved that runs a nested loop (as a message box does) may
// destroy another host that waits for the same lookup, the one the
// completion would visit next. The walk must skip it: its memory is
// overwritten here, so following a stale pointer crashes.
class DestroyingHost : public RecordingHost {
public:
    DestroyingHost(const char* id, Host* victim, void* storage, size_t size)
        : RecordingHost(id), victim(victim), storage(storage), size(size) {}
    void Resolved(int success) override {
        RecordingHost::Resolved(success);
        PumpFor(20);
        if (victim) {
            victim->~Host();
            memset(storage, 0xFF, size);
            victim = nullptr;
        }
    }
    Host* victim;
    void* storage;
    size_t size;
};

TEST_F(HostTest, ResolvedMayDestroyTheNextWaitingHost) {
    RecordingHost oldest("oldest");
    alignas(RecordingHost) unsigned char storage[sizeof(RecordingHost)];
    RecordingHost* victim = new (storage) RecordingHost("victim");
    DestroyingHost newest("newest", victim, storage, sizeof storage);  // visited first
    ASSERT_EQ(oldest.SetName("localhost"), 0);
    ASSERT_EQ(victim->SetName("localhost"), 0);
    ASSERT_EQ(newest.SetName("localhost"), 0);
    ASSERT_TRUE(PumpUntil([&] { return oldest.calls.size() == 1; }));
    EXPECT_EQ(resolvedLog, (std::vector<std::string>{"newest ok", "oldest ok"}));
    EXPECT_EQ(newest.victim, nullptr);
}

}  // namespace

namespace {

// IPv6 literals, bare or in brackets and with a zone, are their own address:
// known at once, no lookup; an IPv4 literal keeps its 32-bit address too.
TEST_F(HostTest, LiteralsOfBothFamiliesNeedNoLookup) {
    struct Case {
        const char* text;
        int family;
        const char* shown;
        unsigned scope;
    } cases[] = {
        {"::1", 6, "::1", 0},
        {"[::1]", 6, "::1", 0},
        {"[2001:db8::1]", 6, "2001:db8::1", 0},
        {"fe80::1%2", 6, "fe80::1%2", 2},
        {"127.0.0.1", 4, "127.0.0.1", 0},
    };
    int before = CountLookups();
    for (const Case& c : cases) {
        RecordingHost h;
        EXPECT_EQ(h.SetName(c.text), 1) << c.text;
        ASSERT_EQ(h.addresses.size(), 1u) << c.text;
        EXPECT_EQ(h.addresses[0].family, c.family) << c.text;
        EXPECT_EQ(h.addresses[0].Text(), c.shown) << c.text;
        EXPECT_EQ(h.addresses[0].scope, c.scope) << c.text;
        EXPECT_EQ(h.address, c.family == 4 ? LoopbackAddress : 0u) << c.text;
        EXPECT_STREQ(h.name, c.text);  // as typed
    }
    EXPECT_EQ(CountLookups(), before);
}

// The resolver's answer for one made-up name: ::1 first, then 127.0.0.1, as
// a host with both families gives them. The lookup runs on its own thread,
// so the answer is built there and freed by the matching freeaddrinfo.
const char* const DualName = "dual.zavirev.test";

addrinfo* FakeEntry(int family) {
    addrinfo* ai = new addrinfo();
    ai->ai_family = family;
    ai->ai_socktype = SOCK_STREAM;
    if (family == AF_INET6) {
        sockaddr_in6* sa = new sockaddr_in6();
        sa->sin6_family = AF_INET6;
        sa->sin6_addr.s6_addr[15] = 1;
        ai->ai_addr = reinterpret_cast<sockaddr*>(sa);
        ai->ai_addrlen = sizeof *sa;
    } else {
        sockaddr_in* sa = new sockaddr_in();
        sa->sin_family = AF_INET;
        sa->sin_addr.s_addr = LoopbackAddress;
        ai->ai_addr = reinterpret_cast<sockaddr*>(sa);
        ai->ai_addrlen = sizeof *sa;
    }
    return ai;
}

int WSAAPI FakeGetaddrinfo(const char* name, const char*, const addrinfo*, addrinfo** out) {
    *out = nullptr;
    if (strcmp(name, DualName) != 0) return WSAHOST_NOT_FOUND;
    addrinfo* first = FakeEntry(AF_INET6);
    first->ai_next = FakeEntry(AF_INET);
    first->ai_canonname = new char[strlen(DualName) + 1];
    strcpy(first->ai_canonname, DualName);
    *out = first;
    return 0;
}

void WSAAPI FakeFreeaddrinfo(addrinfo* list) {
    while (list) {
        addrinfo* next = list->ai_next;
        delete[] list->ai_canonname;
        if (list->ai_family == AF_INET6)
            delete reinterpret_cast<sockaddr_in6*>(list->ai_addr);
        else
            delete reinterpret_cast<sockaddr_in*>(list->ai_addr);
        delete list;
        list = next;
    }
}

TEST_F(HostTest, NameLookupGivesEveryAddressInTheResolversOrder) {
    Winsock2Table real = Winsock.table2;
    Winsock.table2.getaddrinfo = FakeGetaddrinfo;
    Winsock.table2.freeaddrinfo = FakeFreeaddrinfo;
    RecordingHost h;
    EXPECT_EQ(h.SetName(DualName), 0);
    EXPECT_TRUE(PumpUntil([&] { return h.calls.size(); }));
    Winsock.table2 = real;
    EXPECT_EQ(h.calls, std::vector<int>{1});
    ASSERT_EQ(h.addresses.size(), 2u);
    EXPECT_EQ(h.addresses[0].Text(), "::1");
    EXPECT_EQ(h.addresses[1].Text(), "127.0.0.1");
    // The 32-bit address is the first IPv4 one.
    EXPECT_EQ(h.address, LoopbackAddress);
    // A name in brackets reaches the resolver without them; an unknown name
    // fails as before, with the resolver's code.
    RecordingHost bracketed, bad;
    Winsock.table2.getaddrinfo = FakeGetaddrinfo;
    Winsock.table2.freeaddrinfo = FakeFreeaddrinfo;
    EXPECT_EQ(bracketed.SetName("[dual.zavirev.test]"), 0);
    EXPECT_EQ(bad.SetName("nothing.zavirev.test"), 0);
    EXPECT_TRUE(PumpUntil([&] { return bad.calls.size() && bracketed.calls.size(); }));
    Winsock.table2 = real;
    EXPECT_EQ(bracketed.calls, std::vector<int>{1});
    EXPECT_EQ(bracketed.addresses.size(), 2u);
    EXPECT_EQ(bad.calls, std::vector<int>{0});
    EXPECT_EQ(bad.error, WSAHOST_NOT_FOUND);
    EXPECT_TRUE(bad.addresses.empty());
}

}  // namespace

namespace {

// Before the library starts, a dotted address waits for it like a name (the
// library reads dotted addresses), and the lookup then finds it: windows
// opened before the start still connect.
TEST_F(HostTest, DottedAddressBeforeTheStartWaitsForTheLibrary) {
    Winsock.Cleanup();
    RecordingHost h;
    EXPECT_EQ(h.SetName("127.0.0.1"), 0);
    EXPECT_TRUE(h.addresses.empty());
    Winsock.Start();
    ASSERT_TRUE(PumpUntil([&] { return h.calls.size(); }));
    EXPECT_EQ(h.calls, std::vector<int>{1});
    EXPECT_EQ(h.address, LoopbackAddress);
    ASSERT_EQ(h.addresses.size(), 1u);
    EXPECT_EQ(h.addresses[0].Text(), "127.0.0.1");
}

}  // namespace
