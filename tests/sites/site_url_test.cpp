// Sites given as URLs, and the FTP host suggestion.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/site/site_url.h"

namespace {

// One line per case: the text, the result, and the fields it leaves (a
// field of "=" is unchanged from the starting record below).
struct UrlCase {
    const char* text;
    int result;
    int telnet, ftp;
    const char* login;
    const char* host;
    const char* ftpHost;
    int port;
    const char* remoteDir;
};

const int U = -99;  // unchanged number
const UrlCase urlCases[] = {
    {"telnet://U@H:2323", 1, 1, 0, "U", "H", "=", 2323, "="},
    {"ftp://H/pub/incoming", 1, 0, 1, "anonymous", "H", "", U, "pub/incoming"},
    {"FTP://H", 1, 0, 1, "anonymous", "H", "", U, "="},
    {"Telnet://host.example.org", 1, 1, 0, "=", "host.example.org", "=", U, "="},
    {"telnet host.example.org", 1, 1, 0, "=", "host.example.org", "=", U, "="},
    {"ftp ftp.example.org/", 1, 0, 1, "anonymous", "ftp.example.org", "", U, ""},
    {"ftp.example.org", 1, 0, 1, "anonymous", "ftp.example.org", "", U, "="},
    {"FTP.example.org:21/pub", 1, 0, 1, "anonymous", "FTP.example.org", "", 21, "pub"},
    {"ftpserver", 1, 0, 1, "anonymous", "ftpserver", "", U, "="},
    {"ftp://user@H:2121/", 1, 0, 1, "user", "H", "H:2121", 2121, ""},  // the FTP connection's port
    {"ftp://user@H:21/", 1, 0, 1, "user", "H", "", 21, ""},
    {"ftp://user@H//abs/path", 1, 0, 1, "user", "H", "", U, "/abs/path"},
    {"telnet://H/x", 1, 1, 0, "=", "H", "=", U, "x"},           // a path for a Telnet site too
    {"telnet://H:", 0, 1, 0, "=", "H", "=", U, "="},            // no digits: no port, refused
    {"telnet://H:/x", 0, 1, 0, "=", "H", "=", U, "="},
    {"telnet://H:65535", 1, 1, 0, "=", "H", "=", 65535, "="},
    {"telnet://H:70000", 0, 1, 0, "=", "H", "=", U, "="},       // not cut down to 4464
    {"telnet://a@b@c", 1, 1, 0, "a", "b@c", "=", U, "="},
    {"telnet://:23", 0, 1, 0, "=", "=", "=", U, "="},           // empty host
    {"telnet://", 0, 1, 0, "=", "=", "=", U, "="},
    {"ftp:///pub", 0, 0, 1, "=", "=", "=", U, "="},
    {"ftp://H:0/", 0, 0, 1, "anonymous", "H", "", U, "="},    // ports run from 1 to 65535
    {"ftp://H:65536/", 0, 0, 1, "anonymous", "H", "", U, "="},
    {"telnet://U@", 0, 1, 0, "U", "=", "=", U, "="},            // empty host after the user
    {"telnet://U@:23", 0, 1, 0, "U", "=", "=", U, "="},
    {"telnet://H:23x", 0, 1, 0, "=", "H", "=", U, "="},         // a letter after the port
    {"ftp://:P@H", 0, 0, 1, "=", "=", "=", U, "="},             // a password needs a user
    {"H", 0, U, U, "=", "=", "=", U, "="},                      // a plain host is not a URL
    {"www.example.org", 0, U, U, "=", "=", "=", U, "="},
    {"", 0, U, U, "=", "=", "=", U, "="},
    {"telnet:H", 0, U, U, "=", "=", "=", U, "="},
    {"http://H", 0, U, U, "=", "=", "=", U, "="},
    // IPv6 literals in brackets; the host is kept without them, and the FTP
    // host that carries a port puts them back.
    {"telnet://[2001:db8::1]:2323", 1, 1, 0, "=", "2001:db8::1", "=", 2323, "="},
    {"telnet://U@[::1]", 1, 1, 0, "U", "::1", "=", U, "="},
    {"telnet://[fe80::1%2]:23", 1, 1, 0, "=", "fe80::1%2", "=", 23, "="},
    {"telnet://[fe80::1%eth0]", 1, 1, 0, "=", "fe80::1%eth0", "=", U, "="},
    {"ftp://user@[::1]:2121/dir", 1, 0, 1, "user", "::1", "[::1]:2121", 2121, "dir"},
    {"ftp://[::1]/pub", 1, 0, 1, "anonymous", "::1", "", U, "pub"},
    {"ftp://[::1]:21/", 1, 0, 1, "anonymous", "::1", "", 21, ""},
    {"telnet://[::1", 0, 1, 0, "=", "=", "=", U, "="},           // no closing bracket
    {"telnet://[]:23", 0, 1, 0, "=", "=", "=", U, "="},
    {"telnet://[host.example.org]", 0, 1, 0, "=", "=", "=", U, "="},  // brackets hold an IPv6 address only
    {"telnet://[1.2.3.4]", 0, 1, 0, "=", "=", "=", U, "="},
    {"telnet://[::1]x", 0, 1, 0, "=", "::1", "=", U, "="},       // nothing but ":" or "/" after "]"
    {"telnet://[::1]:23x", 0, 1, 0, "=", "::1", "=", U, "="},
    {"telnet://U@[::g]", 0, 1, 0, "U", "=", "=", U, "="},
    {"telnet://::1", 0, 1, 0, "=", "=", "=", U, "="},            // a bare literal is not URL syntax
};

std::string Field(const char* expected, const char* original) {
    return std::string(expected) == "=" ? original : expected;
}

}  // namespace

TEST(SiteUrl, ParseTable) {
    for (const UrlCase& c : urlCases) {
        SCOPED_TRACE(c.text);
        Site s;
        s.telnet = U;
        s.ftp = U;
        s.login = "orig login";
        s.password = "orig password";
        s.host = "orig host";
        s.ftpHost = "orig ftp";
        s.port = U;
        s.remoteDir = "orig dir";
        EXPECT_EQ(c.result, ParseSiteUrl(c.text, s));
        EXPECT_EQ(c.telnet, s.telnet);
        EXPECT_EQ(c.ftp, s.ftp);
        EXPECT_EQ(Field(c.login, "orig login"), s.login.Text());
        EXPECT_EQ(Field(c.host, "orig host"), s.host.Text());
        EXPECT_EQ(Field(c.ftpHost, "orig ftp"), s.ftpHost.Text());
        EXPECT_EQ(c.port, s.port);
        EXPECT_EQ(Field(c.remoteDir, "orig dir"), s.remoteDir.Text());
        // The password is emptied once the host has been read.
        bool hostRead = std::string(c.host) != "=";
        EXPECT_STREQ(hostRead ? "" : "orig password", s.password);
    }
}

TEST(SiteUrl, UserAndPassword) {
    struct {
        const char *text, *login, *password, *host, *ftpHost, *remoteDir, *name;
    } cases[] = {
        {"ftp://U:P@H", "U", "P", "H", "", "orig dir", "ftp://U@H"},
        {"ftp://bob:s3cret@127.0.0.1:2121/pub", "bob", "s3cret", "127.0.0.1", "127.0.0.1:2121", "pub",
         "ftp://bob@127.0.0.1:2121/pub"},
        {"ftp://bob:p%40ss%2Fw%3Ard@H/", "bob", "p@ss/w:rd", "H", "", "", "ftp://bob@H/"},
        {"ftp://bob:%00x%4@H", "bob", "%00x%4", "H", "", "orig dir", "ftp://bob@H"},
        // Escapes are UTF-8 in the user, password and path; Unicode typed as it is stays.
        {"ftp://%D0%B8%D0%B2%D0%B0%D0%BD:%E6%97%A5%F0%9F%98%80@H/%D0%BF%D0%B0%D0%BF%D0%BA%D0%B0/caf%C3%A9",
         "иван", "日😀", "H", "", "папка/café", "ftp://%D0%B8%D0%B2%D0%B0%D0%BD@H/%D0%BF%D0%B0%D0%BF%D0%BA%D0%B0/caf%C3%A9"},
        {"ftp://Сервер.東京/日本語 dir", "anonymous", "", "Сервер.東京", "", "日本語 dir", "ftp://Сервер.東京/日本語 dir"},
        // Not UTF-8 once decoded: the part stays as typed, never bytes of a code page.
        {"ftp://caf%E9:pa%E9ss@H/caf%E9%20x", "caf%E9", "pa%E9ss", "H", "", "caf%E9%20x", "ftp://caf%E9@H/caf%E9%20x"},
        // No line break into a command, no "/" into a name.
        {"ftp://bo%0Ab@H/a%2Fb/c%0D%0A", "bo%0Ab", "", "H", "", "a%2Fb/c%0D%0A", "ftp://bo%0Ab@H/a%2Fb/c%0D%0A"},
        {"ftp://bob:@H", "bob", "", "H", "", "orig dir", "ftp://bob@H"},
        {"telnet://U:P@H:2323", "U", "P", "H", "orig ftp", "orig dir", "telnet://U@H:2323"},
        // An "@" after the path is part of the path, not a password.
        {"ftp://H:21/a:b@c", "anonymous", "", "H", "", "a:b@c", "ftp://H:21/a:b@c"},
        // The name keeps the brackets of an IPv6 literal.
        {"ftp://bob:pw@[::1]:2121/dir", "bob", "pw", "::1", "[::1]:2121", "dir", "ftp://bob@[::1]:2121/dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Site s;
        s.ftpHost = "orig ftp";
        s.remoteDir = "orig dir";
        s.password = "orig password";
        ASSERT_EQ(1, ParseSiteUrl(c.text, s));
        EXPECT_STREQ(c.login, s.login);
        EXPECT_STREQ(c.password, s.password);
        EXPECT_STREQ(c.host, s.host);
        EXPECT_STREQ(c.ftpHost, s.ftpHost);
        EXPECT_STREQ(c.remoteDir, s.remoteDir);
        EXPECT_STREQ(c.name, SiteUrlName(c.text));
    }
    // Texts without a password keep their name as typed.
    for (const char* text : {"ftp://H/pub", "telnet://a@b@c", "host.example", "ftp://H:21/x@y", "",
                             "telnet://[2001:db8::1]:2323", "ftp://user@[::1]:2121/dir", "[::1]"})
        EXPECT_STREQ(text, SiteUrlName(text)) << text;
}

TEST(SiteUrl, PortsOutOfRangeAreRefusedAsPorts) {
    struct {
        const char* text;
        SiteUrlFault fault;
    } cases[] = {
        {"telnet://H:99999999999999999999", SiteUrlBadPort},
        {"telnet://H:70000", SiteUrlBadPort},
        {"telnet://H:0", SiteUrlBadPort},
        {"telnet://H:", SiteUrlBadPort},
        {"ftp://U@H:65536/pub", SiteUrlBadPort},
        {"telnet://H:23x", SiteUrlBadSyntax},
        {"telnet://[::1]:70000", SiteUrlBadPort},
        {"ftp://[::1]:/", SiteUrlBadPort},
        {"telnet://[::1", SiteUrlBadSyntax},
        {"telnet://:23", SiteUrlBadSyntax},
        {"http://H", SiteUrlBadSyntax},
    };
    for (auto& c : cases) {
        Site s;
        s.port = U;
        SiteUrlFault fault = SiteUrlFault(-1);
        EXPECT_EQ(0, ParseSiteUrl(c.text, s, &fault)) << c.text;
        EXPECT_EQ(c.fault, fault) << c.text;
        EXPECT_EQ(U, s.port) << c.text;  // never cut down to some other port
    }
    EXPECT_STREQ("The port must be a number from 1 to 65535.", SiteUrlFaultMessage(SiteUrlBadPort, "syntax"));
    EXPECT_STREQ("syntax", SiteUrlFaultMessage(SiteUrlBadSyntax, "syntax"));
}

// "ftpes://" requires explicit TLS, "ftps://" is implicit TLS on port 990
// unless the URL names another; "ftp://" leaves the site's setting alone.
TEST(SiteUrl, EncryptionSchemes) {
    struct {
        const char* url;
        int encryption;
        const char* ftpHost;
        const char* remoteDir;
    } cases[] = {
        {"ftpes://bob@h.example/pub", kSiteEncryptionExplicit, "", "pub"},
        {"ftpes://h.example:2121", kSiteEncryptionExplicit, "h.example:2121", ""},
        {"ftps://h.example/", kSiteEncryptionImplicit, "", ""},
        {"FTPS://h.example:990/", kSiteEncryptionImplicit, "", ""},
        {"ftps://h.example:21/", kSiteEncryptionImplicit, "h.example:21", ""},
        {"ftp://h.example/", kSiteEncryptionIfAvailable, "", ""},  // as it was
    };
    for (auto& c : cases) {
        Site site;
        site.encryption = kSiteEncryptionIfAvailable;
        ASSERT_EQ(1, ParseSiteUrl(c.url, site)) << c.url;
        EXPECT_EQ(c.encryption, site.encryption) << c.url;
        EXPECT_STREQ("h.example", site.host) << c.url;
        EXPECT_STREQ(c.ftpHost, site.ftpHost) << c.url;
        EXPECT_STREQ(c.remoteDir, site.remoteDir) << c.url;
        EXPECT_EQ(1, site.ftp) << c.url;
    }
    EXPECT_STREQ("ftps://bob@h", SiteUrlName("ftps://bob:secret@h"));
}

TEST(SiteUrl, Classify) {
    struct {
        const char* text;
        int kind;
    } cases[] = {
        {"telnet://h", 1}, {"TELNET://h", 1}, {"ssh://h", 1}, {"SSH://u@h:22", 1}, {"ftp://h", 1}, {"Ftp://h", 1},
        {"telnet h", 1}, {"ftp h", 1}, {"ssh:h", 0}, {"ftpes://h", 1}, {"FTPS://h", 1},
        {"gopher://h", -1}, {"www://h", -1}, {"rlogin://h", -1}, {"news://news.example.org", -1},
        {"NEWS://h", -1}, {"mailto://a@b", -1}, {"nntp:/x", -1}, {"wais:/x", -1}, {"WAIS:/", -1},
        {"host.example.org", 0}, {"ftp.example.org", 0}, {"http://h", 0}, {"https://h", 0},
        {"mailto:a@b", 0}, {"nntp:", 0}, {"telnet:", 0}, {"telnet", 0}, {"ftp", 0}, {"", 0},
    };
    for (auto& c : cases) EXPECT_EQ(c.kind, ClassifyUrl(c.text)) << c.text;
}

namespace {
struct Asked {
    std::vector<std::string> questions;
    int answer = 0;
};
int Ask(void* context, const char* question) {
    Asked* a = static_cast<Asked*>(context);
    a->questions.push_back(question);
    return a->answer;
}
}  // namespace

TEST(SiteUrl, FtpHostSuggestion) {
    struct {
        const char* host;
        const char* ftpHost;
        int answer;
        const char* question;  // null: none asked
        const char* result;
    } cases[] = {
        {"h", "www.example.org", 1, "Use \"ftp.example.org\" instead of \"www.example.org\" for FTP connections?",
         "ftp.example.org"},
        {"h", "WWW.Example.org", 0, "Use \"ftp.Example.org\" instead of \"WWW.Example.org\" for FTP connections?",
         "WWW.Example.org"},
        {"www.example.org", "www.example.org", 0, "Use \"ftp.example.org\" instead of \"www.example.org\" for FTP connections?",
         ""},  // still the host: stored empty
        {"ftp.example.org", "www.example.org", 1, "Use \"ftp.example.org\" instead of \"www.example.org\" for FTP connections?",
         ""},  // the same as the host once replaced
        {"Host.Example.org", "host.example.ORG", 0, nullptr, ""},
        {"h", "wwwexample.org", 0, nullptr, "wwwexample.org"},
        {"h", "", 0, nullptr, ""},
        {"", "", 0, nullptr, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.ftpHost);
        Site s;
        s.host = c.host;
        s.ftpHost = c.ftpHost;
        Asked asked;
        asked.answer = c.answer;
        SuggestFtpHost(s, Ask, &asked);
        if (c.question) {
            ASSERT_EQ(1u, asked.questions.size());
            EXPECT_EQ(c.question, asked.questions[0]);
        } else {
            EXPECT_TRUE(asked.questions.empty());
        }
        EXPECT_STREQ(c.result, s.ftpHost);
        EXPECT_STREQ(c.host, s.host);
    }
    // A host name longer than a formatted line is asked about all the same.
    Site s;
    s.ftpHost = ("www." + std::string(2000, 'a')).c_str();
    Asked asked;
    asked.answer = 1;
    SuggestFtpHost(s, Ask, &asked);
    ASSERT_EQ(1u, asked.questions.size());
    EXPECT_EQ(("ftp." + std::string(2000, 'a')).c_str(), std::string(s.ftpHost.Text()));
}

// SSH URLs: the terminal connection is SSH, on port 22 unless one is given;
// a Telnet URL makes an SSH site a Telnet site again; FTP leaves it alone.
TEST(SiteUrl, SshUrls) {
    const struct {
        const char* text;
        int result, protocol, port;
        const char* login;
        const char* host;
    } cases[] = {
        {"ssh://H", 1, SiteSsh, 22, "orig login", "H"},
        {"SSH://user@host.example.org", 1, SiteSsh, 22, "user", "host.example.org"},
        {"ssh://user@127.0.0.1:2222", 1, SiteSsh, 2222, "user", "127.0.0.1"},
        {"ssh://H:0", 0, SiteSsh, 22, "orig login", "H"},  // refused: no such port
        {"ssh://", 0, SiteSsh, 22, "orig login", "orig host"},
        {"telnet://H", 1, SiteTelnet, 99, "orig login", "H"},
        {"ftp://H", 1, SiteSsh, 99, "anonymous", "H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Site s;
        s.protocol = SiteSsh;
        s.port = 99;
        s.login = "orig login";
        s.host = "orig host";
        EXPECT_EQ(ParseSiteUrl(c.text, s), c.result);
        EXPECT_EQ(s.protocol, c.protocol);
        EXPECT_EQ(s.port, c.port);
        EXPECT_STREQ(s.login, c.login);
        EXPECT_STREQ(s.host, c.host);
    }
    EXPECT_STREQ(SiteUrlName("ssh://user:secret@H:2222"), "ssh://user@H:2222");
}

// SFTP URLs: the FTP window over SSH, port 22 unless given (another port
// goes into the FTP host as "host:port"); no "anonymous" login; an ftp://
// URL makes the site FTP again.
TEST(SiteUrl, SftpUrls) {
    const struct {
        const char* text;
        int result, ftpProtocol;
        const char* login;
        const char* host;
        const char* ftpHost;
        const char* dir;
    } cases[] = {
        {"sftp://H", 1, SiteSftp, "orig login", "H", "", ""},
        {"SFTP://user@host.example.org/srv/www", 1, SiteSftp, "user", "host.example.org", "", "srv/www"},
        {"sftp://user@127.0.0.1:2222/", 1, SiteSftp, "user", "127.0.0.1", "127.0.0.1:2222", ""},
        {"sftp://u@[::1]:2200", 1, SiteSftp, "u", "::1", "[::1]:2200", ""},
        {"sftp://user@H:22", 1, SiteSftp, "user", "H", "", ""},
        {"sftp://H:0", 0, SiteSftp, "orig login", "H", "", ""},  // refused: no such port
        {"ftp://H", 1, SiteFtp, "anonymous", "H", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Site s;
        s.ftpProtocol = SiteSftp;
        s.login = "orig login";
        s.ftpHost = "orig ftp";
        EXPECT_EQ(ParseSiteUrl(c.text, s), c.result);
        EXPECT_EQ(s.ftpProtocol, c.ftpProtocol);
        EXPECT_EQ(s.ftp, 1);
        EXPECT_STREQ(s.login, c.login);
        EXPECT_STREQ(s.host, c.host);
        EXPECT_STREQ(s.ftpHost, c.ftpHost);
        EXPECT_STREQ(s.remoteDir, c.dir);
    }
    EXPECT_EQ(ClassifyUrl("sftp://h"), 1);
    EXPECT_STREQ(SiteUrlName("sftp://user:secret@H:2222/x"), "sftp://user@H:2222/x");
}
