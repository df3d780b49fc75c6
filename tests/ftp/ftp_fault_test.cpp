// Faults on the control connection, made by a proxy between the client and a
// real server: cuts during a listing and during transfers, a server that
// stops answering, and a call aborted from another thread.
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>
#include "app/ftp/ftp_client.h"
#include "tests/ftp/ftp_test_proxy.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

class FtpFaultTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string message;
        server = FindFtpServer(GetParam(), &message);
        if (!server) FAIL() << message;
        if (!server->present) GTEST_SKIP() << GetParam() << " is not installed on this machine";
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override {
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    HINTERNET Connect(unsigned short port) {
        return InternetConnect(session, "127.0.0.1", port, FtpLogin().user.c_str(), FtpLogin().password.c_str(),
                               INTERNET_SERVICE_FTP, 0, 0);
    }
    // With a named character set the login ends with FEAT's reply (no OPTS
    // UTF8 ON after it), which the stalling proxy waits for.
    HINTERNET ConnectEndingAtFeat(unsigned short port) {
        FtpTlsOptions options;
        options.charset = "ANSI";
        return FtpConnectTls(session, "127.0.0.1", port, FtpLogin().user.c_str(), FtpLogin().password.c_str(), 0, 0,
                             options);
    }
    void SetReceiveTimeout(HINTERNET h, DWORD ms) {
        ASSERT_TRUE(InternetSetOption(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms));
    }
    // A file big enough that the transfer is under way when the cut comes.
    std::string BigFile() {
        std::string name = "work/big-" + GetParam() + ".bin";
        std::string path = JoinLocal(server->root, name);
        if (!PathExists(path)) WriteWholeFile(path, std::string(16 << 20, 'z'));
        return name;
    }
    const FtpTestServer* server = nullptr;
    HINTERNET session = nullptr;
    HINTERNET conn = nullptr;
};

TEST_P(FtpFaultTest, CutDuringLoginOrListingGivesConnectionReset) {
    {
        FtpFaultProxy proxy(server->port, FtpFaultProxy::Cut, "", 10);  // in the middle of the greeting
        EXPECT_EQ(Connect(proxy.Port()), nullptr);
        EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
    }
    // The listing starts ("150" or "125"), then the control connection goes.
    FtpFaultProxy proxy(server->port, FtpFaultProxy::Cut, "\r\n1");
    conn = Connect(proxy.Port());
    ASSERT_NE(conn, nullptr);
    FIND_DATA fd;
    EXPECT_EQ(FtpFindFirstFile(conn, "", &fd, INTERNET_FLAG_RAW_DATA, 0), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
    EXPECT_TRUE(proxy.Triggered());
    // Every later call on the lost connection says so too.
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "docs"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
    char dir[260];
    DWORD len = sizeof dir;
    EXPECT_FALSE(FtpGetCurrentDirectory(conn, dir, &len));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
}

TEST_P(FtpFaultTest, CutDuringTransfersKeepsTheExistingFile) {
    std::string big = BigFile();
    TempDir tmp;
    std::string local = tmp.File("existing.bin");
    WriteWholeFile(local, "the old content");
    {
        FtpFaultProxy proxy(server->port, FtpFaultProxy::Cut, "\r\n1");
        conn = Connect(proxy.Port());
        ASSERT_NE(conn, nullptr);
        EXPECT_FALSE(FtpGetFile(conn, big.c_str(), local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
        InternetCloseHandle(conn);
        conn = nullptr;
    }
    EXPECT_EQ(ReadWholeFile(local), "the old content");
    EXPECT_EQ(DirectoryNames(tmp.Path()), std::vector<std::string>{"existing.bin"});

    WriteWholeFile(tmp.File("up.bin"), std::string(8 << 20, 'u'));
    FtpFaultProxy proxy(server->port, FtpFaultProxy::Cut, "\r\n1");
    conn = Connect(proxy.Port());
    ASSERT_NE(conn, nullptr);
    std::string remote = "work/cut-up-" + GetParam();
    EXPECT_FALSE(FtpPutFile(conn, tmp.File("up.bin").c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 0));
    DWORD e = LastError();
    // The server may stop the data first (aborted) or the reply be lost (reset).
    EXPECT_TRUE(e == ERROR_INTERNET_CONNECTION_RESET || e == ERROR_INTERNET_CONNECTION_ABORTED) << e;
}

TEST_P(FtpFaultTest, SilentServerTimesOut) {
    FtpFaultProxy proxy(server->port, FtpFaultProxy::Stall, "\r\n211 ");  // logged in, then silence
    conn = ConnectEndingAtFeat(proxy.Port());
    ASSERT_NE(conn, nullptr);
    SetReceiveTimeout(conn, 400);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "docs"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_TIMEOUT));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "docs"));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));

    // The time-out set on the session applies to the login too.
    DWORD ms = 400;
    ASSERT_TRUE(InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms));
    FtpFaultProxy mute(server->port, FtpFaultProxy::Stall, "", 0);
    EXPECT_EQ(Connect(mute.Port()), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_TIMEOUT));
}

TEST_P(FtpFaultTest, CloseFromAnotherThreadAbortsTheCall) {
    FtpFaultProxy proxy(server->port, FtpFaultProxy::Stall, "\r\n211 ");
    conn = ConnectEndingAtFeat(proxy.Port());
    ASSERT_NE(conn, nullptr);
    DWORD error = 0;
    BOOL result = TRUE;
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        char dir[260];
        DWORD len = sizeof dir;
        result = FtpGetCurrentDirectory(conn, dir, &len);  // blocks: the server is silent
        error = LastError();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(InternetCloseHandle(conn));
    worker.join();
    conn = nullptr;
    EXPECT_FALSE(result);
    EXPECT_EQ(error, DWORD(ERROR_INTERNET_OPERATION_CANCELLED));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// The PASV reply names 0.0.0.0, which the client replaces by the control
// connection's address (on Linux 0.0.0.0 would reach the loopback anyway).
TEST_P(FtpFaultTest, PassiveModeWhenEpsvIsRefused) {
    FtpFaultProxy proxy(server->port, FtpFaultProxy::Pass, "");
    proxy.HidePassiveAddress();
    conn = Connect(proxy.Port());
    ASSERT_NE(conn, nullptr);
    FIND_DATA fd;
    HINTERNET find = FtpFindFirstFile(conn, "docs", &fd, INTERNET_FLAG_RAW_DATA, 0);
    ASSERT_NE(find, nullptr) << LastError();
    EXPECT_STREQ(fd.cFileName, "a.txt");
    InternetCloseHandle(find);
    TempDir tmp;
    ASSERT_TRUE(FtpGetFile(conn, "binary.bin", tmp.File("b").c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(ReadWholeFile(tmp.File("b")), ReadWholeFile(JoinLocal(server->root, "binary.bin")));
}

TEST_P(FtpFaultTest, ClosingTheSessionAbortsALoginUnderWay) {
    FtpFaultProxy mute(server->port, FtpFaultProxy::Stall, "", 0);  // no greeting ever
    HINTERNET result = nullptr;
    DWORD error = 0;
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        result = Connect(mute.Port());
        error = LastError();
    });
    // Close once the client is connected and waits for the greeting that the
    // proxy holds back (a fixed pause could close before the connect began
    // on a loaded machine).
    for (int i = 0; i < 500 && !mute.Triggered(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(mute.Triggered());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(InternetCloseHandle(session));
    session = nullptr;
    worker.join();
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(error, DWORD(ERROR_INTERNET_OPERATION_CANCELLED));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpFaultTest, ::testing::Values("vsftpd", "pyftpdlib"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
