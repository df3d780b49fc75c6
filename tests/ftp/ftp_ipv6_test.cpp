// The client over IPv6: vsftpd and pyftpdlib listening on ::1 (listing, and
// 64 MiB up and down byte-exact), a name with an IPv6 and an IPv4 address
// whose IPv6 listener is down, and the stagger when the first address does
// not answer at all.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "app/ftp/ftp_socket.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>
#include <poll.h>
#endif

using namespace zinet;

namespace {

struct Stages {
    std::vector<std::pair<DWORD, std::string>> seen;
};

void Record(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
    if (!context || status < INTERNET_STATUS_RESOLVING_NAME || status > INTERNET_STATUS_CONNECTED_TO_SERVER) return;
    std::string text = info && length ? std::string(static_cast<const char*>(info), length - 1) : "";
    reinterpret_cast<Stages*>(context)->seen.push_back({status, text});
}

std::string Reached(const Stages& s) {
    for (const auto& e : s.seen)
        if (e.first == INTERNET_STATUS_CONNECTED_TO_SERVER) return e.second;
    return "";
}

class FtpIPv6Test : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string message;
        server = FindFtpServer(GetParam(), &message);
        if (!server) FAIL() << message;
        if (!server->present) GTEST_SKIP() << GetParam() << " is not running on ::1 here";
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        InternetSetStatusCallback(session, Record);
    }
    void TearDown() override {
        if (session) InternetCloseHandle(session);
    }
    HINTERNET Connect(const char* host, Stages* stages) {
        return InternetConnect(session, host, server->port, FtpLogin().user.c_str(), FtpLogin().password.c_str(),
                               INTERNET_SERVICE_FTP, 0, DWORD_PTR(stages));
    }
    const FtpTestServer* server = nullptr;
    HINTERNET session = nullptr;
};

std::vector<std::string> Names(HINTERNET conn) {
    std::vector<std::string> names;
    FIND_DATA fd;
    HINTERNET find = FtpFindFirstFile(conn, "", &fd, INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_RELOAD, 0);
    if (!find) return names;
    do names.push_back(fd.cFileName);
    while (InternetFindNextFile(find, &fd));
    InternetCloseHandle(find);
    return names;
}

TEST_P(FtpIPv6Test, ListsAndCopies64MiBBothWays) {
    // Bracketed and bare literals both reach the server; the status names
    // the address reached.
    for (const char* host : {"[::1]", "::1"}) {
        Stages stages;
        HINTERNET conn = Connect(host, &stages);
        ASSERT_NE(conn, nullptr) << host << ": " << LastError();
        EXPECT_EQ(Reached(stages), "[::1]:" + std::to_string(server->port)) << host;
        std::vector<std::string> names = Names(conn);
        EXPECT_NE(std::find(names.begin(), names.end(), "readme.txt"), names.end()) << host;
        InternetCloseHandle(conn);
    }
    Stages stages;
    HINTERNET conn = Connect("[::1]", &stages);
    ASSERT_NE(conn, nullptr);
    TempDir local;
    std::string bytes(64u << 20, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x >> 24);
    }
    std::string up = JoinLocal(local.Path(), "up.bin"), down = JoinLocal(local.Path(), "down.bin");
    WriteWholeFile(up, bytes);
    ASSERT_TRUE(FtpPutFile(conn, up.c_str(), "work/big6.bin", FTP_TRANSFER_TYPE_BINARY, 0)) << LastError();
    EXPECT_TRUE(ReadWholeFile(server->root + "/work/big6.bin") == bytes) << "the upload differs";
    ASSERT_TRUE(FtpGetFile(conn, "work/big6.bin", down.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0))
        << LastError();
    EXPECT_TRUE(ReadWholeFile(down) == bytes) << "the download differs";
    EXPECT_TRUE(FtpDeleteFile(conn, "work/big6.bin"));
    InternetCloseHandle(conn);
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpIPv6Test, ::testing::Values("vsftpd6", "pyftpdlib6"));

// A name that gives ::1 first and then 127.0.0.1 (the resolver's answer is
// set here: the hosts file is not ours to change), with nothing listening
// on ::1 at the server's port: the client falls back to IPv4 at once.
bool DualName(const char* host, std::vector<net::Address>* out) {
    if (std::string(host) != "dual.zavirev.test") return false;
    net::Address v6, v4;
    ParseNetAddress("::1", &v6);
    ParseNetAddress("127.0.0.1", &v4);
    out->push_back(v6);
    out->push_back(v4);
    return true;
}

TEST(FtpIPv6Fallback, NameWithBothFamiliesAndTheIPv6ListenerDown) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("pyftpdlib", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "pyftpdlib is not installed";
    net::SetResolver(DualName);
    HINTERNET session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    InternetSetStatusCallback(session, Record);
    Stages stages;
    auto start = std::chrono::steady_clock::now();
    HINTERNET conn = InternetConnect(session, "dual.zavirev.test", server->port, FtpLogin().user.c_str(),
                                     FtpLogin().password.c_str(), INTERNET_SERVICE_FTP, 0, DWORD_PTR(&stages));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    net::SetResolver(nullptr);
    ASSERT_NE(conn, nullptr) << LastError();
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(Reached(stages), "127.0.0.1:" + std::to_string(server->port));
    // The data connection goes to the peer that was reached.
    std::vector<std::string> names = Names(conn);
    EXPECT_NE(std::find(names.begin(), names.end(), "readme.txt"), names.end());
    InternetCloseHandle(conn);
    InternetCloseHandle(session);
    printf("fell back to IPv4 in %lld ms\n", (long long)ms);
}

#ifndef _WIN32
// A listener on ::1 whose queue is full: the kernel drops further SYNs, so
// a connection to it neither succeeds nor fails, like a host that does not
// answer. Returns its port, 0 when the queue cannot be filled here.
struct BlackHole {
    int listener = -1;
    std::vector<int> fillers;
    unsigned short port = 0;
    BlackHole() {
        listener = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 a = {};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        socklen_t len = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 0) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        for (int i = 0; i < 16; i++) {
            int s = socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(s);
            pollfd p = {s, POLLOUT, 0};
            if (poll(&p, 1, 100) == 0) {
                port = ntohs(a.sin6_port);
                return;
            }
        }
    }
    ~BlackHole() {
        for (int s : fillers) close(s);
        if (listener >= 0) close(listener);
    }
};

TEST(FtpIPv6Fallback, NextAddressStartsAfterTheStaggerWhenTheFirstDoesNotAnswer) {
    BlackHole hole;
    if (!hole.port) GTEST_SKIP() << "the listen queue on ::1 cannot be filled here";
    net::Socket listener;
    ASSERT_EQ(listener.Listen(), net::Ok);
    net::Address reachable, silent;
    ASSERT_TRUE(listener.LocalAddress(&reachable));
    ParseNetAddress("::1", &silent);
    silent.SetPort(hole.port);
    net::Socket s;
    size_t which = 9;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(s.ConnectAny({silent, reachable}, 5000, &which), net::Ok);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(which, 1u);
    EXPECT_GE(ms, net::kStaggerMs - 10);
    EXPECT_LT(ms, 1000);
    // Alone, the silent address runs into the time-out of the whole attempt.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.ConnectAny({silent}, 600, &which), net::TimedOut);
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 590);
    EXPECT_LT(ms, 1500);
}
#endif

}  // namespace
