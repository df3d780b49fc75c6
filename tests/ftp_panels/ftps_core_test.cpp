// The FTP window's core connecting with TLS as the site says, against the
// TLS servers of tests/ftp/ftps_servers.sh: the certificate is put to the
// window and only its answer lets the connection go on; a changed
// certificate is put as such; "if available" asks before a clear login.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include "app/ftp_panels/ftp_core.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_panels/scripted_front_end.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

struct TlsServer {
    unsigned short port = 0;
    std::string sha256;
};

std::string LocalPath(std::string unixPath) {
#ifdef _WIN32
    unixPath = "Z:" + unixPath;
    std::replace(unixPath.begin(), unixPath.end(), '/', '\\');
#endif
    return unixPath;
}

std::map<std::string, TlsServer>& TlsServers(std::string* user, std::string* password) {
    static std::map<std::string, TlsServer> servers;
    static std::string u, p;
    if (servers.empty()) {
        const char* file = getenv("ZV_FTPS_SERVERS");
        std::ifstream in(file ? LocalPath(file) : "");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, root, pem;
            words >> name;
            if (name == "login") {
                words >> u >> p;
            } else if (name != "absent") {
                TlsServer s;
                words >> s.port >> root >> pem >> s.sha256;
                servers[name] = s;
            }
        }
    }
    *user = u;
    *password = p;
    return servers;
}

#ifdef _WIN32
const char kVsftpd[] = "vsftpd-noreuse";  // Wine's SChannel does not resume sessions
#else
const char kVsftpd[] = "vsftpd";
#endif

// The scripted window with the TLS questions answered from a script.
struct TlsFrontEnd : ScriptedFrontEnd {
    std::deque<int> certificateAnswers;  // empty: Cancel
    std::deque<std::pair<bool, bool>> plainAnswers;  // continue, don't ask again; empty: no
    std::vector<std::pair<std::string, bool>> certificatesAsked;  // fingerprint, changed
    std::vector<std::string> trustedWas;
    int plainAsked = 0;
    std::vector<std::string> security;

    int AskCertificate(const FtpCertificate& cert, bool changed) override {
        certificatesAsked.push_back({cert.sha256, changed});
        trustedWas.push_back(cert.trusted);
        if (certificateAnswers.empty()) return kCertCancel;
        int a = certificateAnswers.front();
        certificateAnswers.pop_front();
        return a;
    }
    bool AskPlainLogin(bool* dontAskAgain) override {
        plainAsked++;
        if (plainAnswers.empty()) return false;
        auto a = plainAnswers.front();
        plainAnswers.pop_front();
        *dontAskAgain = a.second;
        return a.first;
    }
    void ShowSecurity(const char* protocol) override { security.push_back(protocol); }
};

struct Window {
    TlsFrontEnd fe;
    std::unique_ptr<FtpCore> core;
    explicit Window(const Site& site) {
        core.reset(new FtpCore(site, &fe, MODE_NORMAL));
        fe.Attach(core.get());
    }
    ~Window() {
        core->Close();
        fe.WaitIdle(30);
    }
    // Connects the remote side; the names the remote panel lists then.
    std::vector<std::string> Connect() {
        core->StartRemoteJob(JOB_CONNECT);
        EXPECT_TRUE(fe.WaitIdle());
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        std::vector<std::string> names;
        for (const Entry& e : core->remotePanel.Entries()) names.push_back(e.name.Text());
        return names;
    }
};

bool Lists(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class FtpsCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        servers = &TlsServers(&user, &password);
        if (!servers->count(kVsftpd)) GTEST_SKIP() << "no TLS vsftpd (ZV_FTPS_SERVERS)";
    }
    Site SiteFor(const std::string& server, int encryption, const std::string& trusted = "") {
        Site s;
        s.name = "";  // a one-off connection: answers are not stored
        s.ftpHost = SString(("127.0.0.1:" + std::to_string((*servers)[server].port)).c_str());
        s.login = SString(user.c_str());
        s.password = SString(password.c_str());
        s.localDir = SString(tmp.Path().c_str());
        s.ftp = 1;
        s.encryption = encryption;
        s.certificate = SString(trusted.c_str());
        return s;
    }
    std::map<std::string, TlsServer>* servers = nullptr;
    std::string user, password;
    TempDir tmp;
};

// Cancel (also what a window without the dialog answers) stops the
// connection; "Connect once" goes on with that certificate.
TEST_F(FtpsCoreTest, CertificateAnswerDecides) {
    const TlsServer& s = (*servers)[kVsftpd];
    {
        Window w(SiteFor(kVsftpd, kSiteEncryptionExplicit));
        EXPECT_TRUE(w.Connect().empty());
        ASSERT_EQ(w.fe.certificatesAsked.size(), 1u);
        EXPECT_EQ(w.fe.certificatesAsked[0], std::make_pair(s.sha256, false));
        EXPECT_TRUE(w.fe.security.empty());
    }
    {
        Window w(SiteFor(kVsftpd, kSiteEncryptionExplicit));
        w.fe.certificateAnswers = {kCertConnectOnce};
        EXPECT_TRUE(Lists(w.Connect(), "readme.txt"));
        EXPECT_EQ(w.fe.certificatesAsked.size(), 1u);
        ASSERT_EQ(w.fe.security.size(), 1u);
        EXPECT_EQ(w.fe.security[0].rfind("TLS 1.", 0), 0u) << w.fe.security[0];
    }
    // A site that trusts this certificate connects without asking.
    Window w(SiteFor(kVsftpd, kSiteEncryptionExplicit, s.sha256));
    EXPECT_TRUE(Lists(w.Connect(), "readme.txt"));
    EXPECT_TRUE(w.fe.certificatesAsked.empty());
}

// The site trusts one certificate and the server shows another: the window
// is told it changed (both fingerprints), and Cancel stops.
TEST_F(FtpsCoreTest, ChangedCertificateIsPutAsSuch) {
    Window w(SiteFor("vsftpd-other", kSiteEncryptionExplicit, (*servers)[kVsftpd].sha256));
    EXPECT_TRUE(w.Connect().empty());
    ASSERT_EQ(w.fe.certificatesAsked.size(), 1u);
    EXPECT_EQ(w.fe.certificatesAsked[0], std::make_pair((*servers)["vsftpd-other"].sha256, true));
    EXPECT_EQ(w.fe.trustedWas[0], (*servers)[kVsftpd].sha256);
}

// Implicit TLS from the site's setting.
TEST_F(FtpsCoreTest, ImplicitFromTheSite) {
#ifdef _WIN32
    const char* name = "vsftpd-implicit-noreuse";
#else
    const char* name = "vsftpd-implicit";
#endif
    Window w(SiteFor(name, kSiteEncryptionImplicit, (*servers)[name].sha256));
    EXPECT_TRUE(Lists(w.Connect(), "readme.txt"));
    ASSERT_EQ(w.fe.security.size(), 1u);
    EXPECT_FALSE(w.fe.security[0].empty());
}

// "If available" against a plain server (vsftpd of ftp_servers.sh refuses
// AUTH): no answer, no login; yes, a clear login, shown as plain.
TEST_F(FtpsCoreTest, IfAvailableAsksBeforeAClearLogin) {
    std::string message;
    const FtpTestServer* plain = FindFtpServer("vsftpd", &message);
    if (!plain || !plain->present) GTEST_SKIP() << "no plain vsftpd";
    Site site = SiteFor(kVsftpd, kSiteEncryptionIfAvailable);
    site.ftpHost = SString(("127.0.0.1:" + std::to_string(plain->port)).c_str());
    site.login = SString(FtpLogin().user.c_str());
    site.password = SString(FtpLogin().password.c_str());
    {
        Window w(site);
        EXPECT_TRUE(w.Connect().empty());
        EXPECT_EQ(w.fe.plainAsked, 1);
    }
    Window w(site);
    w.fe.plainAnswers = {{true, false}};
    EXPECT_TRUE(Lists(w.Connect(), "readme.txt"));
    EXPECT_EQ(w.fe.plainAsked, 1);
    ASSERT_EQ(w.fe.security.size(), 1u);
    EXPECT_EQ(w.fe.security[0], "");
}

}  // namespace
