// FTP over TLS against real servers on 127.0.0.1 (ftps_servers.sh): login,
// listing and 64 MiB both ways byte for byte on each server, implicit TLS,
// and the certificate decisions: the test certificates are self-signed, so
// every connect is refused until the test answers as the user would, with
// the fingerprint openssl computed for the certificate.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <atomic>
#include <string.h>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_hostile_server.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include <dirent.h>
#include <signal.h>
#endif

using namespace zinet;

namespace {

struct TlsServer {
    unsigned short port = 0;
    std::string root, pem, sha256;
};

struct TlsServers {
    std::string user, password;
    std::map<std::string, TlsServer> servers;
    std::vector<std::string> absent;
};

// Paths in the state file are the Linux side's; Wine sees them under Z:.
std::string LocalPath(std::string unixPath) {
#ifdef _WIN32
    unixPath = "Z:" + unixPath;
    std::replace(unixPath.begin(), unixPath.end(), '/', '\\');
#endif
    return unixPath;
}

#ifdef _WIN32
const char kSeparator[] = "\\";
#else
const char kSeparator[] = "/";
#endif

const TlsServers& Servers() {
    static TlsServers* s = [] {
        TlsServers* t = new TlsServers;
        const char* file = getenv("ZV_FTPS_SERVERS");
        std::ifstream in(file ? LocalPath(file) : "");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            if (name == "login") {
                words >> t->user >> t->password;
            } else if (name == "absent") {
                std::string n;
                words >> n;
                t->absent.push_back(n);
            } else {
                TlsServer srv;
                words >> srv.port >> srv.root >> srv.pem >> srv.sha256;
                srv.root = LocalPath(srv.root);
                t->servers[name] = srv;
            }
        }
        return t;
    }();
    return *s;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteWhole(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

class FtpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        DWORD ms = 20000;
        InternetSetOption(session, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms);
        InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
    }
    void TearDown() override {
        if (conn) InternetCloseHandle(conn);
        InternetCloseHandle(session);
    }
    // Null (and the test skipped) when the server is not there.
    const TlsServer* Server(const std::string& name) {
        auto it = Servers().servers.find(name);
        if (it == Servers().servers.end()) return nullptr;
        return &it->second;
    }
    HINTERNET Connect(const TlsServer& s, DWORD mode, const std::string& trusted) {
        FtpTlsOptions o;
        o.mode = mode;
        o.trusted = trusted;
        conn = FtpConnectTls(session, "127.0.0.1", s.port, Servers().user.c_str(), Servers().password.c_str(), 0, 0, o);
        return conn;
    }
    HINTERNET session = nullptr;
    HINTERNET conn = nullptr;
};

#define NEED_SERVER(var, name)                                                     \
    const TlsServer* var = Server(name);                                           \
    if (!var) GTEST_SKIP() << name << " is not installed here (see ftps_servers.sh)"

struct ServerCase {
    const char* name;
    DWORD mode;
};

class FtpsServerTest : public FtpsTest, public ::testing::WithParamInterface<ServerCase> {};

// The self-signed certificate stops the connect until the user trusts it;
// then login, listing and 64 MiB both ways, encrypted, byte for byte.
TEST_P(FtpsServerTest, RefusedUntilTrustedThenTransfersByteExact) {
    NEED_SERVER(s, GetParam().name);
    ASSERT_FALSE(Connect(*s, GetParam().mode, ""));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_SEC_CERT_ERRORS));
    FtpCertificate cert;
    ASSERT_TRUE(FtpLastCertificate(&cert));
    EXPECT_EQ(cert.sha256, s->sha256);
    EXPECT_EQ(cert.problems, unsigned(FTP_CERT_UNTRUSTED));
    EXPECT_NE(cert.subject.find("CN=127.0.0.1"), std::string::npos) << cert.subject;
    EXPECT_EQ(cert.names, std::vector<std::string>{"127.0.0.1"});
    EXPECT_LT(cert.notBefore, cert.notAfter);

    // "Trust for this site": the fingerprint the user saw (written with
    // colons, as the dialog shows it).
    std::string shown;
    for (size_t i = 0; i < cert.sha256.size(); i += 2) shown += (i ? ":" : "") + cert.sha256.substr(i, 2);
    ASSERT_TRUE(Connect(*s, GetParam().mode, shown)) << LastError();
    std::string protocol;
    bool dataProtected = false;
    ASSERT_TRUE(FtpGetSecurity(conn, &protocol, &dataProtected));
    EXPECT_TRUE(protocol == "TLS 1.2" || protocol == "TLS 1.3") << protocol;
    EXPECT_TRUE(dataProtected);

    FIND_DATA fd;
    HINTERNET find = FtpFindFirstFile(conn, "", &fd, INTERNET_FLAG_RELOAD, 0);
    ASSERT_TRUE(find) << LastError();
    std::vector<std::string> names;
    do names.push_back(fd.cFileName);
    while (InternetFindNextFile(find, &fd));
    InternetCloseHandle(find);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"docs", "readme.txt", "work"}));

    TempDir tmp;
    std::string big(64u << 20, '\0');
    std::mt19937 rng(29);
    for (size_t i = 0; i < big.size(); i += 4) {
        uint32_t v = rng();
        memcpy(&big[i], &v, 4);
    }
    WriteWhole(tmp.File("up.bin"), big);
    ASSERT_TRUE(FtpPutFile(conn, tmp.File("up.bin").c_str(), "work/big.bin", FTP_TRANSFER_TYPE_BINARY, 0))
        << LastError();
    EXPECT_TRUE(ReadWhole(s->root + kSeparator + "work" + kSeparator + "big.bin") == big) << "the upload differs";
    ASSERT_TRUE(FtpGetFile(conn, "work/big.bin", tmp.File("down.bin").c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0))
        << LastError();
    EXPECT_TRUE(ReadWhole(tmp.File("down.bin")) == big) << "the download differs";
    // The control connection is still in step after both.
    ASSERT_TRUE(FtpDeleteFile(conn, "work/big.bin")) << LastError();
}

// Wine's SChannel makes a full handshake on every connection (its
// ClientHello carries neither session id nor ticket), so under Wine vsftpd
// is tested without its resumption requirement; ReuseRequired shows what
// the requirement does there.
#ifdef _WIN32
#define VSFTPD "vsftpd-noreuse"
#define VSFTPD_IMPLICIT "vsftpd-implicit-noreuse"
#else
#define VSFTPD "vsftpd"
#define VSFTPD_IMPLICIT "vsftpd-implicit"
#endif

INSTANTIATE_TEST_SUITE_P(Servers, FtpsServerTest,
                         ::testing::Values(ServerCase{VSFTPD, FTP_TLS_EXPLICIT},
                                           ServerCase{VSFTPD_IMPLICIT, FTP_TLS_IMPLICIT},
                                           ServerCase{"pyftpdlib", FTP_TLS_EXPLICIT},
                                           ServerCase{"pure-ftpd", FTP_TLS_AUTO}
#ifndef _WIN32
                                           // mod_tls requires resumed data sessions, which Wine's
                                           // SChannel does not give.
                                           ,
                                           ServerCase{"proftpd", FTP_TLS_EXPLICIT}
#endif
                                           ),
                         [](const ::testing::TestParamInfo<ServerCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// vsftpd's require_ssl_reuse: natively every data connection resumes the
// control session and the listings come; under Wine the server refuses the
// unresumed data connection with a clear reply (and then ends the session).
TEST_F(FtpsTest, ReuseRequired) {
    NEED_SERVER(s, "vsftpd");
    ASSERT_TRUE(Connect(*s, FTP_TLS_EXPLICIT, s->sha256)) << LastError();
#ifdef _WIN32
    FIND_DATA fd;
    ASSERT_FALSE(FtpFindFirstFile(conn, "docs", &fd, INTERNET_FLAG_RELOAD, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_EXTENDED_ERROR));
    char text[512];
    DWORD code = 0, len = sizeof text;
    ASSERT_TRUE(InternetGetLastResponseInfo(&code, text, &len));
    EXPECT_NE(std::string(text).find("522 SSL connection failed: session reuse required"), std::string::npos) << text;
#else
    for (int i = 0; i < 3; i++) {
        FIND_DATA fd;
        HINTERNET find = FtpFindFirstFile(conn, "docs", &fd, INTERNET_FLAG_RELOAD, 0);
        ASSERT_TRUE(find) << LastError();
        EXPECT_STREQ(fd.cFileName, "a.txt");
        InternetCloseHandle(find);
    }
    char dir[260];
    DWORD len = sizeof dir;
    EXPECT_TRUE(FtpGetCurrentDirectory(conn, dir, &len)) << LastError();
#endif
}

// Each fault of a certificate is named, and a site's trusted certificate
// that changed is told apart from one never seen.
TEST_F(FtpsTest, CertificateProblemsAndChange) {
    NEED_SERVER(a, "vsftpd");
    struct Case {
        const char* server;
        bool trustA;  // the site trusts the first certificate
        DWORD error;
        unsigned problems;
    } cases[] = {
        {"vsftpd-other", false, ERROR_INTERNET_SEC_CERT_ERRORS, FTP_CERT_UNTRUSTED},
        {"vsftpd-other", true, FTP_ERROR_CERT_CHANGED, FTP_CERT_UNTRUSTED},
        {"vsftpd-name", false, ERROR_INTERNET_SEC_CERT_ERRORS, FTP_CERT_UNTRUSTED | FTP_CERT_WRONG_NAME},
        {"vsftpd-expired", false, ERROR_INTERNET_SEC_CERT_ERRORS, FTP_CERT_UNTRUSTED | FTP_CERT_EXPIRED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const TlsServer* s = Server(c.server);
        ASSERT_TRUE(s);
        EXPECT_FALSE(Connect(*s, FTP_TLS_EXPLICIT, c.trustA ? a->sha256 : ""));
        EXPECT_EQ(LastError(), c.error);
        FtpCertificate cert;
        ASSERT_TRUE(FtpLastCertificate(&cert));
        EXPECT_EQ(cert.sha256, s->sha256);
        EXPECT_EQ(cert.problems, c.problems);
        EXPECT_EQ(cert.trusted, c.trustA ? a->sha256 : "");
    }
    // The wrong name is no better once trusted as another site's: trusting
    // a certificate is trusting that one only.
    const TlsServer* name = Server("vsftpd-name");
    EXPECT_TRUE(Connect(*name, FTP_TLS_EXPLICIT, name->sha256)) << LastError();
}

// A server that refuses AUTH: "require" fails before anything of the login
// goes out; "if available" does too until the caller allows the clear
// login (the window asks the user first), then it logs in in clear.
TEST_F(FtpsTest, AuthRefused) {
    struct Case {
        DWORD mode;
        bool allowPlain;
        bool connects;
    } cases[] = {
        {FTP_TLS_EXPLICIT, false, false},
        {FTP_TLS_EXPLICIT, true, false},
        {FTP_TLS_AUTO, false, false},
        {FTP_TLS_AUTO, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.allowPlain);
        HostileFtpServer::Script script;
        script.replies["AUTH"] = "502 Command not implemented.";
        HostileFtpServer server(script);
        FtpTlsOptions o;
        o.mode = c.mode;
        o.allowPlain = c.allowPlain;
        HINTERNET h = FtpConnectTls(session, "127.0.0.1", server.Port(), "user", "secret", 0, 0, o);
        EXPECT_EQ(h != nullptr, c.connects);
        if (h) {
            EXPECT_EQ(server.Count("PASS"), 1);
            InternetCloseHandle(h);
        } else {
            EXPECT_EQ(LastError(), DWORD(FTP_ERROR_TLS_REFUSED));
            EXPECT_EQ(server.Count("AUTH"), 1);
            EXPECT_EQ(server.Count("USER"), 0);
            EXPECT_EQ(server.Count("PASS"), 0);
        }
    }
}

#ifndef _WIN32
// The processes whose parent is pid (vsftpd's session processes).
std::vector<int> Children(int pid) {
    std::vector<int> out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        int child = atoi(e->d_name);
        if (child <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string text;
        std::getline(stat, text);
        size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        if (parent == pid) out.push_back(child);
    }
    closedir(d);
    return out;
}

std::atomic<uint64_t> received{0};
std::atomic<int> killAt{0};  // vsftpd's pid, once the download is under way
void CountReceived(HINTERNET, DWORD_PTR, DWORD status, void* info, DWORD length) {
    if (status != INTERNET_STATUS_RESPONSE_RECEIVED || length != sizeof(DWORD)) return;
    DWORD n;
    memcpy(&n, info, sizeof n);
    if ((received += n) > (8u << 20) && killAt) {
        // The server dies mid-file: its session processes go, the data
        // connection ends without TLS's close_notify.
        int pid = killAt.exchange(0);
        std::vector<int> sessions = Children(pid);
        for (int p : Children(pid))
            for (int c : Children(p)) sessions.push_back(c);
        for (int p : sessions) kill(p, SIGKILL);
    }
}

// A TLS download cut off by the server's end keeps the file that was there.
TEST_F(FtpsTest, ResetDuringDownloadKeepsTheOldFile) {
    NEED_SERVER(s, "vsftpd-reset");
    const char* state = getenv("ZV_FTPS_SERVERS");
    std::string dir = std::string(state).substr(0, std::string(state).rfind('/'));
    int pid = 0;
    std::ifstream(dir + "/vsftpd-reset.pid") >> pid;
    ASSERT_GT(pid, 0);
    std::string big(64u << 20, 'x');
    WriteWhole(s->root + "/work/reset.bin", big);
    TempDir tmp;
    std::string target = tmp.File("kept.bin");
    WriteWhole(target, "the old file");
    ASSERT_TRUE(Connect(*s, FTP_TLS_EXPLICIT, s->sha256)) << LastError();
    InternetSetStatusCallback(conn, CountReceived);
    received = 0;
    killAt = pid;
    EXPECT_FALSE(FtpGetFile(conn, "work/reset.bin", target.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(LastError(), DWORD(ERROR_INTERNET_CONNECTION_RESET));
    EXPECT_EQ(killAt, 0) << "the download ended before the server was killed";
    EXPECT_EQ(ReadWhole(target), "the old file");
    std::vector<zfile::Entry> entries;
    zfile::ListDirectory(tmp.Path(), &entries);
    EXPECT_EQ(entries.size(), 1u) << "a temporary file was left behind";
    remove((s->root + "/work/reset.bin").c_str());
}
#endif

}  // namespace
