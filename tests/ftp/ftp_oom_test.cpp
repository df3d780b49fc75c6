// Allocation failures inside the client end the call with
// ERROR_NOT_ENOUGH_MEMORY and leave local files as they were; the client
// works again once memory is there.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp/ftp_client.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_hostile_server.h"
#include "tests/support/failing_new.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

// One read of at most 4096 bytes is enough for the short files here; a longer file would come back
// cut. A file that can't be opened gives "<missing>", so a comparison tells it from an empty one,
// while a failed read gives an empty string.
std::string ReadWhole(const std::string& path) {
    zfile::Handle h = zfile::Open(path, zfile::kRead);
    if (h == zfile::kNoHandle) return "<missing>";
    std::string s(4096, '\0');
    int64_t n = zfile::Read(h, &s[0], s.size());
    zfile::Close(h);
    s.resize(n > 0 ? size_t(n) : 0);
    return s;
}

TEST(FtpOutOfMemory, CallsFailWithErrorEightAndRecover) {
    HostileFtpServer::Script script;
    script.file = "the server's content";
    script.listing = [](const std::string&) {
        return std::string("-rw-r--r--    1 999      995             5 Jan 15  2020 a.txt\r\n");
    };
    HostileFtpServer server(script);
    HINTERNET session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    {
        // The braces limit the shortage to this connect attempt: the object is gone before the
        // next connect, which needs memory to succeed.
        FailingAllocations none(1);
        EXPECT_EQ(InternetConnect(session, "127.0.0.1", server.Port(), "u", "p", INTERNET_SERVICE_FTP, 0, 0),
                  nullptr);
        EXPECT_EQ(LastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        // Shows that an allocation really was refused during the connect, so the error above has
        // the tested cause.
        EXPECT_GT(FailingAllocations::Refused(), 0u);
    }
    HINTERNET conn = InternetConnect(session, "127.0.0.1", server.Port(), "u", "p", INTERNET_SERVICE_FTP, 0, 0);
    ASSERT_NE(conn, nullptr) << LastError();

    TempDir tmp;
    std::string local = tmp.File("local.txt");
    // Four known bytes are on disk before the download, so a truncated, replaced or deleted file
    // reads as something other than "kept".
    zfile::Handle h = zfile::Open(local, zfile::kCreateNew);
    zfile::Write(h, "kept", 4);
    zfile::Close(h);
    {
        FailingAllocations large(64 * 1024);  // the transfer buffer
        // Fail-if-exists is FALSE, so the local file being there can't be the reason for the
        // failure.
        EXPECT_FALSE(FtpGetFile(conn, "f", local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(LastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_EQ(ReadWhole(local), "kept");
    // Where the call stopped the server may be half-way through a reply:
    // the connection is given up, and a new one works.
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "/"));
    // The handle outlives the lost connection: the call on it reports the reset, and the caller
    // still closes it.
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
    InternetCloseHandle(conn);
    conn = InternetConnect(session, "127.0.0.1", server.Port(), "u", "p", INTERNET_SERVICE_FTP, 0, 0);
    ASSERT_NE(conn, nullptr) << LastError();
    {
        FailingAllocations none(1);
        FIND_DATA fd;
        // No find handle comes back, so there is none to close; the connection is replaced
        // afterwards as after the failed download.
        EXPECT_EQ(FtpFindFirstFile(conn, "", &fd, 0, 0), nullptr);
        EXPECT_EQ(LastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    }
    InternetCloseHandle(conn);
    conn = InternetConnect(session, "127.0.0.1", server.Port(), "u", "p", INTERNET_SERVICE_FTP, 0, 0);
    ASSERT_NE(conn, nullptr) << LastError();
    EXPECT_TRUE(FtpGetFile(conn, "f", local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0)) << LastError();
    EXPECT_EQ(ReadWhole(local), "the server's content");
    InternetCloseHandle(conn);
    InternetCloseHandle(session);
}

}  // namespace
