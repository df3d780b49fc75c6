// Numeric addresses of both families, their text form (RFC 5952) and the
// "host:port" rule that keeps an IPv6 literal whole. The text forms are
// those inet_ntop and getnameinfo write.
#include <gtest/gtest.h>
#include <string>
#include "lib/base/net_address.h"

namespace {

// Rows with family 0 must be refused, and their shown text is not compared, since the loop moves
// on once ParseNetAddress returns false. Accepted rows are printed again, so brackets around an
// IPv6 literal vanish and hex digits come out in lower case.
TEST(NetAddress, LiteralsAndTheirTextForm) {
    // An IPv4 tail keeps its dots in the ::ffff: row but turns to hex after 64:ff9b::, where 192.0
    // becomes c000 and 2.33 becomes 0221, shown as 221 without its leading zero.
    struct Case {
        const char* text;
        int family;  // 0: not a numeric address
        const char* shown;
    } cases[] = {
        {"127.0.0.1", 4, "127.0.0.1"},
        {"255.255.255.255", 4, "255.255.255.255"},
        {"::1", 6, "::1"},
        {"[::1]", 6, "::1"},
        {"::", 6, "::"},
        {"2001:DB8::1", 6, "2001:db8::1"},
        {"2001:db8:0:0:1:0:0:1", 6, "2001:db8::1:0:0:1"},   // the first of equal runs
        {"2001:db8:0:1:1:1:1:1", 6, "2001:db8:0:1:1:1:1:1"},  // one zero group stays
        {"fe80::1%2", 6, "fe80::1%2"},
        {"[fe80::1%2]", 6, "fe80::1%2"},
        {"::ffff:192.0.2.1", 6, "::ffff:192.0.2.1"},
        {"64:ff9b::192.0.2.33", 6, "64:ff9b::c000:221"},
        {"1:2:3:4:5:6:7:8", 6, "1:2:3:4:5:6:7:8"},
        // Not numeric.
        {"localhost", 0, ""},
        {"", 0, ""},
        {"[127.0.0.1]", 0, ""},
        {"256.0.0.1", 0, ""},
        {"1.2.3", 0, ""},
        {"1:2:3:4:5:6:7:8:9", 0, ""},
        {"1::2::3", 0, ""},
        {":1", 0, ""},
        {"1:", 0, ""},
        {"12345::1", 0, ""},
        {"[::1", 0, ""},
        {"fe80::1%eth0", 0, ""},  // a zone by name is the resolver's to read
        {"fe80::1%", 0, ""},
    };
    for (const Case& c : cases) {
        NetAddress a;
        bool ok = ParseNetAddress(c.text, &a);
        EXPECT_EQ(ok, c.family != 0) << c.text;
        if (!ok) continue;
        EXPECT_EQ(a.family, c.family) << c.text;
        EXPECT_EQ(a.Text(), c.shown) << c.text;
    }
    NetAddress scoped;
    ASSERT_TRUE(ParseNetAddress("fe80::1%2", &scoped));
    EXPECT_EQ(scoped.scope, 2u);
    scoped.SetPort(2323);
    EXPECT_EQ(scoped.TextWithPort(), "[fe80::1%2]:2323");
    NetAddress v4;
    ASSERT_TRUE(ParseNetAddress("127.0.0.1", &v4));
    v4.SetPort(23);
    EXPECT_EQ(v4.TextWithPort(), "127.0.0.1:23");
}

TEST(NetAddress, HostAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        unsigned short port;  // 21 when none is given
    } cases[] = {
        {"ftp.example.org", true, "ftp.example.org", 21},
        {"ftp.example.org:2121", true, "ftp.example.org", 2121},
        {"127.0.0.1:2121", true, "127.0.0.1", 2121},
        {"[::1]:2121", true, "::1", 2121},
        {"[::1]", true, "::1", 21},
        {"::1", true, "::1", 21},  // a bare literal: its colons are no port
        {"2001:db8::21", true, "2001:db8::21", 21},
        {"[fe80::1%2]:2121", true, "fe80::1%2", 2121},
        {"", true, "", 21},
        {"[::1]:", false, "", 0},
        {"[::1]:0", false, "", 0},
        {"[::1]:65536", false, "", 0},
        {"[::1]x", false, "", 0},
        {"[::1", false, "", 0},
        {"[]:21", false, "", 0},
        {"host:", false, "", 0},
        {"host:21x", false, "", 0},
        {"host:0", false, "", 0},
    };
    for (const Case& c : cases) {
        // The preset host shows that an accepted empty text still writes host, as "" must replace
        // "unchanged". The port is preset to 21, so a row without a port passes when the call
        // leaves the caller's value alone.
        std::string host = "unchanged";
        unsigned short port = 21;
        EXPECT_EQ(SplitHostPort(c.text, &host, &port), c.ok) << c.text;
        // After a refusal neither output is compared, so no row settles what host and port hold
        // then.
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    // The host with colons gets brackets, because a bare ::1:2121 would read as one longer
    // address.
    EXPECT_EQ(JoinHostPort("::1", 2121), "[::1]:2121");
    EXPECT_EQ(JoinHostPort("example.org", 2121), "example.org:2121");
    EXPECT_EQ(WithoutBrackets("[::1]"), "::1");
    EXPECT_EQ(WithoutBrackets("::1"), "::1");
    // An empty pair is stripped to an empty string here, although SplitHostPort refuses "[]:21".
    EXPECT_EQ(WithoutBrackets("[]"), "");
}

}  // namespace
