// One port rule for every place a Telnet port is given: the port argument
// after a host, a URL on the command line, in the site dialog's host field
// and on the new-connection dialog's pages, and the two dialogs' port
// fields. A port is a number from 1 to 65535; the command line and the URLs
// refuse anything else with the port message, the port fields fall back to
// the default 23. A stored site with a port out of range opens nothing.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/program/startup.h"
#include "app/site/site_port.h"
#include "app/site/site_url.h"
#include "app/sites/site_dialog_rules.h"

namespace {

StartupArgs Read(std::vector<std::string> args) {
    args.insert(args.begin(), "zavirev.exe");
    std::vector<char*> pieces;
    for (std::string& a : args) pieces.push_back(&a[0]);
    return ReadStartupArgs(int(pieces.size()), pieces.data());
}

const char* const BadSyntax = "Bad URL syntax, correct it please.";
const int Refused = -1;  // the port message
const int Syntax = -2;   // the URL's syntax message

// What the rule made of a text: the port taken, Refused or Syntax.
int CommandLinePort(const std::string& port) {
    StartupArgs a = Read({"host.example", port});
    if (const char* refusal = HostArgumentRefusal(a)) return refusal == BadPortMessage ? Refused : -9;
    Site s = SiteForArgument(a.hostOrUrl, a.port);
    return WindowForArgumentSite(s) == OpenTelnet ? s.port : -9;
}

int CommandLineUrlPort(const std::string& url) {
    StartupArgs a = Read({url});
    if (const char* refusal = HostArgumentRefusal(a)) return refusal == BadPortMessage ? Refused : -9;
    Site s = SiteForArgument(a.hostOrUrl, a.port);
    // A URL of bad syntax is taken as a host name, as it always was.
    if (std::string(s.host) == url) return Syntax;
    return WindowForArgumentSite(s) == OpenTelnet ? s.port : -9;
}

int ParsedPort(const std::string& url) {
    Site s;
    s.Init();
    SiteUrlFault fault;
    if (ParseSiteUrl(url.c_str(), s, &fault)) return s.port;
    return fault == SiteUrlBadPort ? Refused : Syntax;
}

int Verdict(const DialogVerdict& v, int port) {
    if (v.kind != DialogVerdict::Refuse) return port;
    if (v.message == BadPortMessage) return Refused;
    if (v.message && std::string(v.message) == BadSyntax) return Syntax;
    return -9;
}

int SiteDialogHostPort(const std::string& url) {
    Site fresh;
    fresh.Init();
    SiteDlgRules rules("", fresh);
    SiteForm f;
    rules.Fill(f);
    f.host = url.c_str();
    DialogVerdict v = rules.Ok(f, nullptr, nullptr);
    if (v.kind == DialogVerdict::Refuse) EXPECT_EQ(SiteItemHost, v.focus);
    return Verdict(v, v.kind == DialogVerdict::Refill ? rules.site.port : -9);
}

int NewConnUrlPort(const std::string& url) {
    Site s;
    s.Init();
    NewConnForm f;
    f.url = url.c_str();
    DialogVerdict v = NewConnOk(0, f, s);
    return Verdict(v, s.port);
}

int NewConnHostPort(const std::string& url) {
    Site s;
    s.Init();
    NewConnForm f;
    f.telnetHost = url.c_str();
    DialogVerdict v = NewConnOk(1, f, s);
    if (v.kind == DialogVerdict::Refuse) EXPECT_EQ(NewConnTelnetHost, v.focus);
    return Verdict(v, s.port);
}

int NewConnFieldPort(const std::string& field) {
    Site s;
    s.Init();
    NewConnForm f;
    f.telnetHost = "host.example";
    f.port = field.c_str();
    DialogVerdict v = NewConnOk(1, f, s);
    return Verdict(v, s.port);
}

}  // namespace

TEST(PortRule, EveryPlaceAPortIsGiven) {
    const int R = Refused, S = Syntax;
    struct Case {
        const char* text;
        int argument;  // zavirev host TEXT
        int url;       // telnet://host:TEXT, wherever a URL is taken
        int field;     // the dialogs' port fields
    } cases[] = {
        {"23", 23, 23, 23},
        {"2323", 2323, 2323, 2323},
        {"1", 1, 1, 1},
        {"65535", 65535, 65535, 65535},
        {"0023", 23, 23, 23},
        {"0", R, R, 23},
        {"65536", R, R, 23},
        {"70000", R, R, 23},  // 70000 - 65536 = 4464 once cut to 16 bits
        {"2147483647", R, R, 23},
        {"99999999999999999999", R, R, 23},
        {"", R, R, 23},  // "telnet://host:" names no port
        {"abc", R, S, 23},
        {"-1", R, S, 23},
        {"+23", R, S, 23},
        {"23 (default)", R, S, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::string url = std::string("telnet://host.example:") + c.text;
        EXPECT_EQ(c.argument, CommandLinePort(c.text));
        EXPECT_EQ(c.url, CommandLineUrlPort(url));
        EXPECT_EQ(c.url, ParsedPort(url));
        EXPECT_EQ(c.url, SiteDialogHostPort(url));
        EXPECT_EQ(c.url, NewConnUrlPort(url));
        EXPECT_EQ(c.url == S ? 23 : c.url, NewConnHostPort(url));  // a bad URL there is a host name
        EXPECT_EQ(c.field, PortFromText(c.text));
        EXPECT_EQ(c.field, NewConnFieldPort(c.text));
        EXPECT_EQ(c.field, ReadPortNumber(c.text) ? ReadPortNumber(c.text) : 23);
        // An FTP URL's port obeys the same rule (it reaches the FTP host).
        int ftp = ParsedPort(std::string("ftp://files.example:") + c.text + "/pub");
        EXPECT_EQ(c.url, ftp);
    }
}

TEST(PortRule, StoredSiteWithAPortOutOfRangeOpensNothing) {
    struct {
        int port;
        SiteWindow telnet;
    } cases[] = {{23, OpenTelnet}, {65535, OpenTelnet}, {0, OpenBadPort}, {-23, OpenBadPort},
                 {65536, OpenBadPort}, {2147483647, OpenBadPort}};
    for (auto& c : cases) {
        Site s;
        s.Init();
        s.name = "old box";
        s.host = "box.example";
        s.port = c.port;
        EXPECT_EQ(c.telnet, WindowForNamedSite(s, false)) << c.port;
        EXPECT_EQ(OpenFtp, WindowForNamedSite(s, true)) << c.port;  // FTP does not use it
        EXPECT_EQ(c.telnet, WindowForArgumentSite(s)) << c.port;
    }
    Site s;
    s.Init();
    s.name = "old box";
    s.port = 2147483647;
    EXPECT_STREQ("The site \"old box\" has the Telnet port 2147483647. The port must be a number from 1 to 65535.\n"
                 "Edit the site to correct it.",
                 StoredPortMessage(s));
}
