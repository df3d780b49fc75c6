// Names outside ASCII against the real servers: uploaded, listed,
// downloaded, renamed and deleted, and checked byte for byte on the
// server's disk (where every server keeps UTF-8 names) and on the local
// disk (through UTF-16 on Windows). pyftpdlib-latin1 speaks Latin-1 on the
// wire: there only the names Latin-1 holds travel, and the rest are
// refused before anything is sent.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "lib/base/code_page.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

using namespace zinet;
namespace fs = std::filesystem;

namespace {

struct Peer {
    const char* server;
    const char* charset;
    const char* expected;  // what FtpGetCharset says
    bool latin1;           // only names Latin-1 holds can travel
};

std::ostream& operator<<(std::ostream& o, const Peer& p) { return o << p.server << " \"" << p.charset << "\""; }

// A local path from UTF-8, whatever the build's narrow code page.
fs::path U8(const std::string& s) { return fs::u8path(s); }

std::string ReadU8(const std::string& path) {
    std::ifstream in(U8(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return in ? ss.str() : "<missing>";
}

void WriteU8(const std::string& path, const std::string& bytes) {
    std::ofstream out(U8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The names in a local directory, as UTF-16 (how Windows keeps them).
std::vector<std::u16string> LocalNames(const std::string& dir) {
    std::vector<std::u16string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(U8(dir), ec)) names.push_back(e.path().filename().u16string());
    std::sort(names.begin(), names.end());
    return names;
}

std::u16string U16(const std::string& utf8) { return U8(utf8).u16string(); }

bool ExistsU8(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(U8(path), ec));
}

// The system's ANSI code page, as the connection names it.
const std::string kAnsi = std::to_string(SystemAnsiCodePage());
const char* const kAnsiExpected = kAnsi.c_str();

const char* const kFolder = "папка";
const struct Name {
    const char* path;  // below the test's directory; a folder first where there is one
    bool latin1;       // Latin-1 holds it
} kNames[] = {
    {"café-naïve.txt", true},
    {"日本語.txt", false},
    {"папка/файл.txt", false},
    {"\xF0\x9F\x98\x80 smile.txt", false},
    {"e\xCC\x81te\xCC\x81 combining.txt", false},  // decomposed é, kept so
};

class NamesPeerTest : public ::testing::TestWithParam<Peer> {
protected:
    void SetUp() override {
        std::string message;
        server = FindFtpServer(GetParam().server, &message);
        if (!server) FAIL() << message;
        if (!server->present) GTEST_SKIP() << GetParam().server << " is not installed on this machine";
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        FtpTlsOptions options;
        options.charset = GetParam().charset;
        conn = FtpConnectTls(session, "127.0.0.1", server->port, FtpLogin().user.c_str(),
                             FtpLogin().password.c_str(), 0, 0, options);
        ASSERT_NE(conn, nullptr) << "login failed: " << LastError();
    }
    void TearDown() override {
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    // Full names of a remote directory.
    std::vector<std::string> List(const std::string& dir) {
        std::vector<std::string> names;
        FIND_DATA fd;
        HINTERNET find = FtpFindFirstFile(conn, dir.c_str(), &fd, INTERNET_FLAG_RELOAD, 0);
        if (!find) return names;
        do {
            std::string full;
            EXPECT_TRUE(FtpFindFullName(find, &full));
            EXPECT_EQ(fd.dwReserved1 & FIND_DATA_NAME_REPLACED, 0u) << full;
            names.push_back(full);
        } while (InternetFindNextFile(find, &fd));
        InternetCloseHandle(find);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Served(const std::string& relative) const { return server->root + "/" + relative; }

    const FtpTestServer* server = nullptr;
    HINTERNET session = nullptr;
    HINTERNET conn = nullptr;
};

TEST_P(NamesPeerTest, NamesTravelAsWritten) {
    const Peer& peer = GetParam();
    std::string charset;
    ASSERT_TRUE(FtpGetCharset(conn, &charset));
    EXPECT_EQ(charset, peer.expected);
    // A directory of this run's own below the served tree's "work".
    std::string base = std::string("work/names-") + (*peer.charset ? peer.charset : "auto");
    ASSERT_TRUE(FtpCreateDirectory(conn, base.c_str())) << LastError();
    TempDir local;
    std::string up = local.Path() + "/up", down = local.Path() + "/down";
    fs::create_directories(U8(up + "/" + kFolder));
    fs::create_directories(U8(down + "/" + kFolder));
    bool folderMade = false;
    std::vector<std::string> travelled;
    for (const Name& n : kNames) {
        std::string name = n.path;
        SCOPED_TRACE(name);
        bool travels = n.latin1 || !peer.latin1;
        std::string remote = base + "/" + name;
        std::string bytes = "content of " + name + "\n";
        WriteU8(up + "/" + name, bytes);
        if (name.find('/') != std::string::npos && !folderMade) {
            bool made = FtpCreateDirectory(conn, (base + "/" + kFolder).c_str());
            EXPECT_EQ(made, travels);
            folderMade = made;
        }
        BOOL put = FtpPutFile(conn, (up + "/" + name).c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 0);
        if (!travels) {
            // Never sent as some other name.
            EXPECT_FALSE(put);
            EXPECT_EQ(LastError(), DWORD(FTP_ERROR_NAME_NOT_REPRESENTABLE));
            continue;
        }
        ASSERT_TRUE(put) << LastError();
        EXPECT_EQ(ReadU8(Served(remote)), bytes);
        travelled.push_back(name);
        // Down again, into a local file of the same name.
        ASSERT_TRUE(FtpGetFile(conn, remote.c_str(), (down + "/" + name).c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0))
            << LastError();
        EXPECT_EQ(ReadU8(down + "/" + name), bytes);
    }
    // Listed as they were written.
    std::vector<std::string> want;
    for (const std::string& t : travelled) want.push_back(t.substr(0, t.find('/')));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(List(base), want);
    if (folderMade) EXPECT_EQ(List(base + "/" + kFolder), std::vector<std::string>{"файл.txt"});
    // The local disk holds the names themselves, compared as UTF-16.
    std::vector<std::u16string> local16;
    for (const std::string& w : want) local16.push_back(U16(w));
    if (!folderMade) local16.push_back(U16(kFolder));  // made locally above
    std::sort(local16.begin(), local16.end());
    EXPECT_EQ(LocalNames(down), local16);
    // Renamed and deleted by those names.
    for (const std::string& name : travelled) {
        SCOPED_TRACE(name);
        std::string remote = base + "/" + name;
        size_t slash = name.rfind('/');
        std::string renamed = base + "/" + name.substr(0, slash + 1) + "renamed " + name.substr(slash + 1);
        ASSERT_TRUE(FtpRenameFile(conn, remote.c_str(), renamed.c_str())) << LastError();
        EXPECT_FALSE(ExistsU8(Served(remote)));
        EXPECT_EQ(ReadU8(Served(renamed)), "content of " + name + "\n");
        ASSERT_TRUE(FtpDeleteFile(conn, renamed.c_str())) << LastError();
        EXPECT_FALSE(ExistsU8(Served(renamed)));
    }
    if (folderMade) {
        EXPECT_TRUE(FtpRemoveDirectory(conn, (base + "/" + kFolder).c_str())) << LastError();
        EXPECT_FALSE(ExistsU8(Served(base + "/" + kFolder)));
    }
    EXPECT_TRUE(FtpRemoveDirectory(conn, base.c_str())) << LastError();
}

INSTANTIATE_TEST_SUITE_P(Servers, NamesPeerTest,
                         ::testing::Values(Peer{"vsftpd", "", "UTF-8", false}, Peer{"pyftpdlib", "", "UTF-8", false},
                                           Peer{"pure-ftpd", "", "UTF-8", false}, Peer{"proftpd", "", "UTF-8", false},
                                           Peer{"pyftpdlib", "UTF-8", "UTF-8", false},
                                           Peer{"pyftpdlib-latin1", "28591", "28591", true},
                                           // No UTF8 among its features: the ANSI code page.
                                           Peer{"pyftpdlib-latin1", "", kAnsiExpected, true}),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                             std::string n = std::string(info.param.server) + "_" +
                                             (*info.param.charset ? info.param.charset : "auto");
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
