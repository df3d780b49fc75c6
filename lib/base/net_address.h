// Network addresses of either family, as the Telnet sockets, the FTP client
// and the host fields of sites share them: numeric literals (IPv4 dotted,
// IPv6 with or without brackets, with a zone such as "fe80::1%2"), their
// text form, and "host:port" texts that do not split an IPv6 literal at its
// colons. The conversion to and from the system's socket addresses is in
// net_sockaddr.h, for the platform files that include the system headers.
#pragma once
#include <stdint.h>
#include <string>

struct NetAddress {
    int family = 0;                // 4, 6, or 0 for none
    unsigned char bytes[16] = {};  // the host in network order (4 used for IPv4)
    unsigned short port = 0;       // host byte order
    uint32_t scope = 0;            // IPv6 zone (interface index)

    int Family() const { return family; }
    unsigned short Port() const { return port; }
    void SetPort(unsigned short p) { port = p; }
    // IPv4 only: the four bytes in network order; false for IPv6.
    bool IPv4(unsigned char out[4]) const;
    static NetAddress FromIPv4(const unsigned char host[4], unsigned short port);
    // The host alone: "127.0.0.1", "2001:db8::1", "fe80::1%2".
    std::string Text() const;
    // With the port: "127.0.0.1:23", "[::1]:2323".
    std::string TextWithPort() const;
    bool operator==(const NetAddress& o) const;
};

// A numeric address: an IPv4 dotted quad, or an IPv6 literal with or
// without brackets and with an optional numeric zone. Names (and zones
// given by interface name) are not numeric: false.
bool ParseNetAddress(const char* text, NetAddress* out);
// The text without the brackets of "[...]", for the resolver.
std::string WithoutBrackets(const char* host);
// True when text holds ':' outside brackets more than once, i.e. it can only
// be a bare IPv6 literal, not "host:port".
bool IsBareIPv6(const char* text);

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 literal (whose
// colons are not a port). *host gets the host without brackets; *port
// keeps its value when no port is given. False for a malformed text
// (an unclosed bracket, a port that is not a number from 1 to 65535,
// anything after "]" but ":port").
bool SplitHostPort(const char* text, std::string* host, unsigned short* port);
// The reverse: "host:port", with brackets around an IPv6 literal.
std::string JoinHostPort(const std::string& host, unsigned short port);
