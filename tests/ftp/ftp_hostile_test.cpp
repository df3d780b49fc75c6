// The client against a server that means harm or is broken: it aims the
// data connection elsewhere, sends names no directory can hold, resets the
// data connection in the middle of a file, never ends its greeting, and
// lists ever more directories.
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_hostile_server.h"
#include "tests/support/temp_dir.h"
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's own heap figure
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace zinet;

namespace {

std::string Line(const std::string& name, bool directory = false) {
    return std::string(directory ? "d" : "-") + "rw-r--r--    1 999      995             5 Jan 15  2020 " + name + "\r\n";
}

std::string ReadWhole(const std::string& path) {
    zfile::Handle h = zfile::Open(path, zfile::kRead);
    if (h == zfile::kNoHandle) return "<missing>";
    std::string s;
    char buf[4096];
    int64_t n;
    while ((n = zfile::Read(h, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    zfile::Close(h);
    return s;
}

void WriteWhole(const std::string& path, const std::string& data) {
    zfile::Handle h = zfile::Open(path, zfile::kCreateAlways);
    ASSERT_NE(h, zfile::kNoHandle);
    zfile::Write(h, data.data(), data.size());
    zfile::Close(h);
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<zfile::Entry> entries;
    zfile::ListDirectory(dir, &entries);
    std::vector<std::string> names;
    for (const zfile::Entry& e : entries) names.push_back(e.name);
    return names;
}

class HostileServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override {
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    HINTERNET Connect(const HostileFtpServer& server) {
        return InternetConnect(session, "127.0.0.1", server.Port(), "user", "secret", INTERNET_SERVICE_FTP, 0, 0);
    }
    // Every name of a listing, through the find calls.
    std::vector<std::string> List(const char* path, DWORD flags = 0) {
        std::vector<std::string> names;
        FIND_DATA fd;
        HINTERNET find = FtpFindFirstFile(conn, path, &fd, flags, 0);
        if (!find) return names;
        do names.push_back(fd.cFileName);
        while (InternetFindNextFile(find, &fd));
        InternetCloseHandle(find);
        return names;
    }
    HINTERNET session = nullptr;
    HINTERNET conn = nullptr;
};

// A server that refuses EPSV and names another host in its PASV reply gets
// its data connection on the control connection's peer all the same.
TEST_F(HostileServerTest, PassiveAddressOfTheServerIsNotFollowed) {
    HostileFtpServer::Script script;
    script.pasvHost = "127,0,0,2";
    script.listing = [](const std::string&) { return Line("a.txt"); };
    HostileFtpServer server(script);
    // The host the reply names, listening on the same port.
    const unsigned char other[4] = {127, 0, 0, 2};
    net::Address victimAt = net::Address::FromIPv4(other, server.DataPort());
    net::Socket victim;
    if (victim.Listen(&victimAt) != net::Ok) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    conn = Connect(server);
    ASSERT_NE(conn, nullptr) << LastError();
    EXPECT_EQ(List(""), std::vector<std::string>{"a.txt"});
    net::Socket reached;
    EXPECT_EQ(victim.Accept(&reached, 200), net::TimedOut);
    EXPECT_EQ(server.Count("PASV"), 1);
}

// Names that no entry of one directory can have are dropped, and a link
// name is never the way to a second command.
TEST_F(HostileServerTest, NamesNoDirectoryCanHoldAreDropped) {
    HostileFtpServer::Script script;
    script.listing = [](const std::string&) {
        return Line("good") + Line("a/b") + Line(std::string("nul\0mid", 7)) + Line("cr\rhere") +
               "lrwxrwxrwx    1 999      995             4 Jan 15  2020 evil\rDELE victim -> x\r\n" + Line("last");
    };
    HostileFtpServer server(script);
    conn = Connect(server);
    ASSERT_NE(conn, nullptr) << LastError();
    EXPECT_EQ(List(""), (std::vector<std::string>{"good", "last"}));
    EXPECT_EQ(server.Count("DELE"), 0);
}

// Whether a reset made here reaches the other end as one (Wine's sockets
// close in order instead).
bool ResetsArrive() {
    const unsigned char loop[4] = {127, 0, 0, 1};
    net::Address at = net::Address::FromIPv4(loop, 0), bound;
    net::Socket listener, client, server;
    if (listener.Listen(&at) != net::Ok || !listener.LocalAddress(&bound)) return false;
    if (client.Connect(bound, 2000) != net::Ok || listener.Accept(&server, 2000) != net::Ok) return false;
    server.SendAll("x", 1, 2000);
    server.CloseWithReset();
    char c;
    size_t got = 0;
    net::Result r = client.Receive(&c, 1, &got, 2000);
    if (r == net::Ok) r = client.Receive(&c, 1, &got, 2000);
    return r == net::Reset;
}

// The server sends half the file, resets the data connection and still
// says 226: the download fails and the file there before stays.
TEST_F(HostileServerTest, ResetDataConnectionKeepsTheExistingFile) {
    if (!ResetsArrive()) GTEST_SKIP() << "a reset arrives as an orderly end on this system's sockets";
    HostileFtpServer::Script script;
    script.file = std::string(400000, 'n');
    script.resetAfter = 100000;
    HostileFtpServer server(script);
    conn = Connect(server);
    ASSERT_NE(conn, nullptr) << LastError();
    TempDir tmp;
    std::string local = tmp.File("kept.bin");
    WriteWhole(local, "the old content");
    EXPECT_FALSE(FtpGetFile(conn, "big.bin", local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
    std::string now = ReadWhole(local);
    EXPECT_TRUE(now == "the old content") << now.size() << " bytes there now";
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"kept.bin"});
    // The control connection is still in step.
    char dir[64];
    DWORD length = sizeof dir;
    EXPECT_TRUE(FtpGetCurrentDirectory(conn, dir, &length)) << LastError();
    EXPECT_STREQ(dir, "/");
}

// A server that closes the data connection early in order and still says
// 226 (what a reset looks like under Wine): in binary type a download of a
// file whose size was known before it fails as a reset and the file there
// before stays; where no size is known, or in text type, there is nothing
// to check against. A listed size older than the file gives way to SIZE.
TEST(HostileSizeCheck, DownloadsOfAnotherLengthThanKnownKeepTheExistingFile) {
    const size_t kWhole = 800000, kCut = 300000, npos = std::string::npos;
    struct Case {
        const char* what;
        size_t closeAfter;    // bytes the server sends before it closes
        long long sizeAnswer; // its SIZE answer; -1 none
        int64_t listed;       // the size the caller knows; -1: plain FtpGetFile
        DWORD type;
        bool replaced;
    } cases[] = {
        {"cut, SIZE tells the whole size", kCut, (long long)kWhole, -1, FTP_TRANSFER_TYPE_BINARY, false},
        {"cut, only the listing tells it", kCut, -1, (int64_t)kWhole, FTP_TRANSFER_TYPE_BINARY, false},
        {"cut, listing and SIZE agree", kCut, (long long)kWhole, (int64_t)kWhole, FTP_TRANSFER_TYPE_BINARY, false},
        {"longer than SIZE says", npos, 500000, -1, FTP_TRANSFER_TYPE_BINARY, false},
        {"whole, SIZE agrees", npos, (long long)kWhole, -1, FTP_TRANSFER_TYPE_BINARY, true},
        {"listed size older than the file", npos, (long long)kWhole, 500000, FTP_TRANSFER_TYPE_BINARY, true},
        {"no size known anywhere", kCut, -1, -1, FTP_TRANSFER_TYPE_BINARY, true},
        {"text type is not checked", kCut, (long long)kWhole, (int64_t)kWhole, FTP_TRANSFER_TYPE_ASCII, true},
    };
    HINTERNET session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HostileFtpServer::Script script;
        script.file = std::string(kWhole, 'n');
        script.closeAfter = k.closeAfter;
        script.sizeAnswer = k.sizeAnswer;
        HostileFtpServer server(script);
        HINTERNET conn =
            InternetConnect(session, "127.0.0.1", server.Port(), "user", "secret", INTERNET_SERVICE_FTP, 0, 0);
        ASSERT_NE(conn, nullptr) << LastError();
        TempDir tmp;
        std::string local = tmp.File("kept.bin");
        WriteWhole(local, "the old content");
        BOOL ok = k.listed < 0 ? FtpGetFile(conn, "big.bin", local.c_str(), FALSE, 0, k.type, 0)
                               : FtpGetFileSized(conn, "big.bin", local.c_str(), FALSE, 0, k.type, 0, k.listed);
        DWORD error = LastError();
        std::string now = ReadWhole(local);
        if (k.replaced) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(now.size(), std::min(k.closeAfter, kWhole));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, DWORD(ERROR_INTERNET_CONNECTION_RESET));
            EXPECT_TRUE(now == "the old content") << now.size() << " bytes there now";
        }
        EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"kept.bin"});
        // The control connection is still in step.
        char dir[64];
        DWORD length = sizeof dir;
        EXPECT_TRUE(FtpGetCurrentDirectory(conn, dir, &length)) << LastError();
        InternetCloseHandle(conn);
    }
    InternetCloseHandle(session);
}

// A server that says "120 wait" for ever: the greeting and login give up
// after the connection time-out in all.
TEST_F(HostileServerTest, EndlessGreetingEndsAfterTheConnectionTimeout) {
    HostileFtpServer::Script script;
    script.waitLines = -1;
    HostileFtpServer server(script);
    DWORD ms = 600;
    ASSERT_TRUE(InternetSetOption(session, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Connect(server), nullptr);
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_TIMEOUT));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_LT(took, std::chrono::seconds(3));
}

// Listings are kept by the directory they show, so coming back to one
// reuses it, by a relative or an absolute name alike.
TEST_F(HostileServerTest, ListingCacheIsKeptByDirectory) {
    HostileFtpServer::Script script;
    script.listing = [](const std::string& dir) { return Line(dir == "/d" ? "in-d" : "elsewhere"); };
    HostileFtpServer server(script);
    conn = Connect(server);
    ASSERT_NE(conn, nullptr) << LastError();
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, "/d"));
    EXPECT_EQ(List(""), std::vector<std::string>{"in-d"});
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, "/"));
    EXPECT_EQ(List(""), std::vector<std::string>{"elsewhere"});
    ASSERT_TRUE(FtpSetCurrentDirectory(conn, "d"));
    EXPECT_EQ(List(""), std::vector<std::string>{"in-d"});
    EXPECT_EQ(List("/d"), std::vector<std::string>{"in-d"});
    EXPECT_EQ(server.Count("LIST"), 2);
    EXPECT_EQ(List("", INTERNET_FLAG_RELOAD), std::vector<std::string>{"in-d"});
    EXPECT_EQ(server.Count("LIST"), 3);
}

size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// Change-and-list over many large directories: the cache keeps a bounded
// part of them, not every listing ever made.
TEST_F(HostileServerTest, ListingCacheStaysBounded) {
    if (HeapInUse() == 0) GTEST_SKIP() << "no heap figure in this build";
    std::string big;
    for (int i = 0; i < 20000; i++) big += Line("file-" + std::to_string(100000 + i));
    HostileFtpServer::Script script;
    script.listing = [&big](const std::string&) { return big; };
    HostileFtpServer server(script);
    conn = Connect(server);
    ASSERT_NE(conn, nullptr) << LastError();
    size_t before = HeapInUse();
    for (int round = 0; round < 60; round++) {
        ASSERT_TRUE(FtpSetCurrentDirectory(conn, ("/dir" + std::to_string(round)).c_str()));
        ASSERT_EQ(List("").size(), 20000u);
    }
    size_t grown = HeapInUse() - before;
    EXPECT_LT(grown, size_t(30) << 20) << grown;  // every listing kept would be over 60 MB
    EXPECT_EQ(server.Count("LIST"), 60);
}

// A listing past 64 MB is no directory: the call fails, saying so, instead
// of growing without end; the connection stays usable.
TEST_F(HostileServerTest, ListingPastTheCapFails) {
    std::string junk;
    for (int i = 0; i < 66 * 1024; i++) junk += std::string(1022, 'j') + "\r\n";  // 66 MB of lines
    HostileFtpServer::Script script;
    script.listing = [&junk](const std::string&) { return junk; };
    HostileFtpServer server(script);
    conn = Connect(server);
    ASSERT_NE(conn, nullptr) << LastError();
    FIND_DATA fd;
    EXPECT_EQ(FtpFindFirstFile(conn, "", &fd, 0, 0), nullptr);
    EXPECT_EQ(LastError(), DWORD(FTP_ERROR_LISTING_TOO_LARGE));
    char dir[260];
    DWORD length = sizeof dir;
    EXPECT_TRUE(FtpGetCurrentDirectory(conn, dir, &length)) << LastError();
}

// A reply line past 64 KB (here the greeting) gives the server up with its
// own error, not as a reset.
TEST_F(HostileServerTest, OverlongReplyLineIsItsOwnError) {
    HostileFtpServer::Script script;
    script.greeting = "220 " + std::string(70 * 1024, 'g');
    HostileFtpServer server(script);
    EXPECT_EQ(Connect(server), nullptr);
    EXPECT_EQ(LastError(), DWORD(FTP_ERROR_LINE_TOO_LONG));
}

// A target whose name nearly fills the limit still gets a temporary name
// beside it; on Windows that file is hidden while it grows, the final one
// is not.
struct Seen {
    std::string dir;
    std::vector<zfile::Entry> during;
};
Seen* seen = nullptr;

void WatchDownload(HINTERNET, DWORD_PTR, DWORD status, void*, DWORD) {
    if (status == INTERNET_STATUS_RESPONSE_RECEIVED && seen && seen->during.empty())
        zfile::ListDirectory(seen->dir, &seen->during);
}

TEST_F(HostileServerTest, DownloadUnderALongNameGoesThroughAHiddenTemporary) {
    HostileFtpServer::Script script;
    script.file = "long name content";
    HostileFtpServer server(script);
    conn = Connect(server);
    ASSERT_NE(conn, nullptr) << LastError();
    TempDir tmp;
    Seen watch;
    watch.dir = tmp.Path();
    seen = &watch;
    InternetSetStatusCallback(conn, WatchDownload);
    std::string name(250, 'L');
    EXPECT_TRUE(FtpGetFile(conn, "x", tmp.File(name).c_str(), TRUE, FILE_ATTRIBUTE_NORMAL,
                           FTP_TRANSFER_TYPE_BINARY, 0))
        << LastError();
    seen = nullptr;
    EXPECT_EQ(ReadWhole(tmp.File(name)), "long name content");
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{name});
    ASSERT_EQ(watch.during.size(), 1u);
    EXPECT_NE(watch.during[0].name, name);
#ifdef _WIN32
    EXPECT_TRUE(watch.during[0].info.attributes & zfile::kAttrHidden);
    zfile::Info info;
    ASSERT_TRUE(zfile::GetInfo(tmp.File(name), &info));
    EXPECT_FALSE(info.attributes & zfile::kAttrHidden);
#else
    EXPECT_EQ(watch.during[0].name[0], '.');
#endif
}

}  // namespace
