// The start-up decision from the command line: options, the host-or-URL
// argument and its port, and what each start opens.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/program/startup.h"

namespace {

// Checks the start-up decision in two steps, without opening a window. A command line is first
// read into StartupArgs, from which ChooseStart picks the kind of start; a host or URL argument
// then becomes a Site, from which the window to open follows. Stored sites take a separate route,
// where the caller says whether FTP is wanted.
StartupArgs Read(std::vector<std::string> args) {
    // The program name fills slot 0 as in a real argv. It goes in before the pointers are taken,
    // because an insertion moves the strings.
    args.insert(args.begin(), "zavirev.exe");
    std::vector<char*> pieces;
    // The pointers reach into args, the function's own copy, and end with it.
    for (std::string& a : args) pieces.push_back(&a[0]);
    return ReadStartupArgs(int(pieces.size()), pieces.data());
}

}  // namespace

// Each row fixes one rule of reading or precedence. -i wins over a host, a host over -t, -f over
// -t, and -t over -s; the losing values are still read. A repeated option keeps its last value, an
// option lacking its value is dropped, and an unknown one such as -x does not swallow what
// follows. -tany counts as -t, but -ix is not -i.
TEST(Startup, ReadsOptionsHostAndPort) {
    struct Case {
        std::vector<std::string> args;
        StartKind kind;
        const char *log, *telnet, *ftp, *play, *host;
        int port;
    } cases[] = {
        {{}, StartSitesWindow, "", "", "", "", "", 23},
        {{"-t", "work"}, StartTelnetSite, "", "work", "", "", "", 23},
        {{"/t", "my site"}, StartTelnetSite, "", "my site", "", "", "", 23},
        {{"-tany", "work"}, StartTelnetSite, "", "work", "", "", "", 23},
        {{"-f", "files"}, StartFtpSite, "", "", "files", "", "", 23},
        {{"-t", "a", "-f", "b"}, StartFtpSite, "", "a", "b", "", "", 23},
        {{"-t", "a", "-t", "b"}, StartTelnetSite, "", "b", "", "", "", 23},
        {{"-s", "rec.bin"}, StartPlayback, "", "", "", "rec.bin", "", 23},
        {{"-s", "rec.bin", "-t", "work"}, StartTelnetSite, "", "work", "", "rec.bin", "", 23},
        {{"-l", "trace.log", "host.example"}, StartHostOrUrl, "trace.log", "", "", "", "host.example", 23},
        {{"host.example", "2323"}, StartHostOrUrl, "", "", "", "", "host.example", 2323},
        {{"host.example", "2323", "ignored"}, StartHostOrUrl, "", "", "", "", "host.example", 2323},
        {{"-x", "-t", "work"}, StartTelnetSite, "", "work", "", "", "", 23},
        {{"-t"}, StartSitesWindow, "", "", "", "", "", 23},
        {{"-i"}, StartNewConnection, "", "", "", "", "", 23},
        {{"/i", "host"}, StartNewConnection, "", "", "", "", "host", 23},
        {{"-ix"}, StartSitesWindow, "", "", "", "", "", 23},
        {{"-t", "work", "telnet://h:99"}, StartHostOrUrl, "", "work", "", "", "telnet://h:99", 23},
    };
    for (const Case& c : cases) {
        std::string line;
        for (auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        StartupArgs a = Read(c.args);
        EXPECT_EQ(c.kind, ChooseStart(a));
        EXPECT_EQ(c.log, std::string(a.logFile));
        EXPECT_EQ(c.telnet, std::string(a.telnetSite));
        EXPECT_EQ(c.ftp, std::string(a.ftpSite));
        EXPECT_EQ(c.play, std::string(a.playFile));
        EXPECT_EQ(c.host, std::string(a.hostOrUrl));
        // No row passes an empty host argument, so an expected host text that is not empty means
        // one was given.
        EXPECT_EQ(*c.host != 0, a.hasHost);
        EXPECT_EQ(c.port, a.port);
    }
}

TEST(Startup, SiteOfTheHostOrUrlArgument) {
    struct Case {
        const char* text;
        int port;
        const char *name, *host, *login;
        int sitePort;
        SiteWindow window;
    } cases[] = {
        {"host.example", 2323, "host.example", "host.example", "", 2323, OpenTelnet},
        {"127.0.0.1", 23, "127.0.0.1", "127.0.0.1", "", 23, OpenTelnet},
        {"telnet://bob@127.0.0.1:2424", 23, "telnet://bob@127.0.0.1:2424", "127.0.0.1", "bob", 2424, OpenTelnet},
        {"telnet://box", 99, "telnet://box", "box", "", 23, OpenTelnet},
        {"ftp://files.example/pub", 23, "ftp://files.example/pub", "files.example", "anonymous", 23, OpenFtp},
        // The password opens the connection but stays out of the name.
        {"ftp://bob:pw@127.0.0.1:2121/", 23, "ftp://bob@127.0.0.1:2121/", "127.0.0.1", "bob", 2121, OpenFtp},
        // A bad URL is taken as a host name.
        {"telnet://", 23, "telnet://", "telnet://", "", 23, OpenTelnet},
        // IPv6 literals: HOST PORT with or without brackets (the resolver
        // takes both), and URLs whose name keeps the brackets.
        {"::1", 2323, "::1", "::1", "", 2323, OpenTelnet},
        {"[2001:db8::1]", 2323, "[2001:db8::1]", "[2001:db8::1]", "", 2323, OpenTelnet},
        {"fe80::1%2", 23, "fe80::1%2", "fe80::1%2", "", 23, OpenTelnet},
        {"telnet://[2001:db8::1]:2323", 23, "telnet://[2001:db8::1]:2323", "2001:db8::1", "", 2323, OpenTelnet},
        {"ftp://user@[::1]:2121/dir", 23, "ftp://user@[::1]:2121/dir", "::1", "user", 2121, OpenFtp},
        // The FTP window over SSH.
        {"sftp://bob:pw@127.0.0.1:2222/srv", 23, "sftp://bob@127.0.0.1:2222/srv", "127.0.0.1", "bob", 2222, OpenFtp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Site s = SiteForArgument(c.text, c.port);
        EXPECT_EQ(c.name, std::string(s.name));
        EXPECT_EQ(c.host, std::string(s.host));
        EXPECT_EQ(c.login, std::string(s.login));
        EXPECT_EQ(c.sitePort, s.port);
        EXPECT_EQ(c.window, WindowForArgumentSite(s));
        // No argument gives a width, so SiteForArgument has to supply one itself.
        EXPECT_GT(s.width, 0);
        // Hosts and URLs from the command line are today's terminals.
        EXPECT_EQ(SiteEmulationXterm, s.emulation);
        EXPECT_STREQ("UTF-8", s.charset);
    }
}

// One site goes through three states: no host, an FTP host only, then both. Each kind of window
// looks at its own host field, so the FTP host alone still gives OpenNone for Telnet.
TEST(Startup, NamedSitesNeedAHost) {
    Site s;
    s.Init();
    EXPECT_EQ(OpenNone, WindowForNamedSite(s, false));
    EXPECT_EQ(OpenNone, WindowForNamedSite(s, true));
    s.ftpHost = "ftp.example";
    EXPECT_EQ(OpenNone, WindowForNamedSite(s, false));
    EXPECT_EQ(OpenFtp, WindowForNamedSite(s, true));
    s.host = "box";
    // This also needs the port left by Init to be in range, since a bad one would give
    // OpenBadPort.
    EXPECT_EQ(OpenTelnet, WindowForNamedSite(s, false));
}
