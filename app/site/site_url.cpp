#include "app/site/site_url.h"
#include "app/site/site_port.h"
#include "lib/base/code_page.h"
#include "lib/base/net_address.h"
#include "lib/base/text.h"
#include <limits.h>
#include <string.h>
#include <string>

namespace {

int Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool StartsNoCase(const char* text, const char* prefix) {
    for (; *prefix; text++, prefix++)
        if (Lower((unsigned char)*text) != Lower((unsigned char)*prefix)) return false;
    return true;
}

// The first "@" of the URL's host part (before any "/"), or null.
const char* FirstAtBeforePath(const char* p) {
    for (; *p && *p != '/'; p++)
        if (*p == '@') return p;
    return nullptr;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Which escapes a part of the URL leaves as typed.
enum EscapeRule {
    kOnlyNul,       // the password: every byte but "%00", so it may hold "@", "/" or ":"
    kNoControls,    // the user: no byte below 32 (no line break reaches a command)
    kNoControlsNorSlash,  // the path: nor "%2F", which would split a name in two
};

// [from, to) with "%XX" turned into its byte. The bytes are UTF-8, as URLs
// carry text; a part whose escapes do not decode into UTF-8 stays as typed
// rather than becoming bytes of some code page.
SString PercentDecoded(const char* from, const char* to, EscapeRule rule = kOnlyNul) {
    std::string out;
    bool decoded = false;
    for (const char* p = from; p < to; p++) {
        int hi = to - p >= 3 && *p == '%' ? HexDigit(p[1]) : -1;
        int lo = hi >= 0 ? HexDigit(p[2]) : -1;
        int byte = lo >= 0 ? hi * 16 + lo : 0;
        bool keep = byte == 0 || (rule != kOnlyNul && byte < 32) || (rule == kNoControlsNorSlash && byte == '/');
        if (!keep) {
            out += char(byte);
            decoded = true;
            p += 2;
        } else {
            out += *p;
        }
    }
    std::string clean;
    if (decoded && !CleanUtf8(out, &clean)) out.assign(from, size_t(to - from));
    return SString(out.c_str());
}

// The length of "[...]" at p when it holds an IPv6 literal (its zone may
// be a number or an interface name), else 0.
size_t BracketedLength(const char* p) {
    const char* close = strchr(p, ']');
    if (*p != '[' || !close) return 0;
    std::string inside(p + 1, size_t(close - p - 1));
    size_t zone = inside.find('%');
    std::string address = inside.substr(0, zone);
    if (zone != std::string::npos) {
        std::string name = inside.substr(zone + 1);
        if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._~-") !=
                                std::string::npos)
            return 0;
    }
    NetAddress a;
    if (address.find(':') == std::string::npos || !ParseNetAddress(address.c_str(), &a)) return 0;
    return size_t(close - p + 1);
}

// The host at p: "[v6]" (whole, brackets included) or up to "/" or ":".
size_t HostLength(const char* p) {
    return *p == '[' ? BracketedLength(p) : strcspn(p, "/:");
}

}  // namespace

SString SiteUrlName(const char* text) {
    SString name;
    if (!text) return name;
    const char* p = text;
    static const char* const schemes[] = {"telnet://", "telnet ", "ssh://", "sftp://", "ftp://", "ftpes://", "ftps://", "ftp "};
    for (const char* s : schemes)
        if (StartsNoCase(text, s)) {
            p = text + strlen(s);
            break;
        }
    size_t n = strcspn(p, "@/:");
    const char* at = p[n] == ':' ? FirstAtBeforePath(p) : nullptr;
    if (!at) return SString(text);
    name.Assign(text, int(p + n - text));
    name += at;
    return name;
}

int ClassifyUrl(const char* text) {
    if (!text) return 0;
    static const char* const site[] = {"telnet://", "ssh://", "sftp://", "ftp://", "ftpes://", "ftps://", "telnet ", "ftp "};
    static const char* const other[] = {"gopher://", "www://", "rlogin://", "news://", "mailto://", "nntp:/", "wais:/"};
    for (const char* p : site)
        if (StartsNoCase(text, p)) return 1;
    for (const char* p : other)
        if (StartsNoCase(text, p)) return -1;
    return 0;
}

const char* SiteUrlFaultMessage(SiteUrlFault fault, const char* badSyntax) {
    return fault == SiteUrlBadPort ? BadPortMessage : badSyntax;
}

int ParseSiteUrl(const char* text, Site& site, SiteUrlFault* fault) {
    if (fault) *fault = SiteUrlBadSyntax;
    if (!text) return 0;
    const char* p = text;
    bool isFtp, isSsh = false;
    // FTP over TLS: "ftpes://" requires explicit TLS, "ftps://" is TLS from
    // the first byte (port 990 unless the URL names one).
    int encryption = -1;
    unsigned short ftpPort = 21;
    bool isSftp = false;
    if (StartsNoCase(p, "sftp://")) {
        // The FTP window over SSH (port 22 unless the URL names one).
        p += 7;
        isFtp = isSftp = true;
        ftpPort = SiteSshPort;
    } else if (StartsNoCase(p, "ftpes://")) {
        p += 8;
        isFtp = true;
        encryption = kSiteEncryptionExplicit;
    } else if (StartsNoCase(p, "ftps://")) {
        p += 7;
        isFtp = true;
        encryption = kSiteEncryptionImplicit;
        ftpPort = 990;
    } else if (StartsNoCase(p, "ssh://")) {
        p += 6;
        isFtp = false;
        isSsh = true;
    } else if (StartsNoCase(p, "telnet://")) {
        p += 9;
        isFtp = false;
    } else if (StartsNoCase(p, "telnet ")) {
        p += 7;
        isFtp = false;
    } else if (StartsNoCase(p, "ftp://")) {
        p += 6;
        isFtp = true;
    } else if (StartsNoCase(p, "ftp ")) {
        p += 4;
        isFtp = true;
    } else if (StartsNoCase(p, "ftp")) {
        isFtp = true;  // a host name such as ftp.example.org: nothing consumed
    } else {
        return 0;
    }
    site.telnet = isFtp ? 0 : 1;
    site.ftp = isFtp ? 1 : 0;
    if (!isFtp) {
        // The URL says which terminal connection; an SSH URL without a port
        // goes to SSH's.
        site.protocol = isSsh ? SiteSsh : SiteTelnet;
        if (isSsh) site.port = SiteSshPort;
    }
    if (encryption >= 0) site.encryption = encryption;
    if (isFtp) site.ftpProtocol = isSftp ? SiteSftp : SiteFtp;

    // An IPv6 literal in brackets ("[2001:db8::1]") starts the host at once:
    // its colons are neither a password nor a port.
    size_t n = *p == '[' ? HostLength(p) : strcspn(p, "@/:");
    if (n == 0) return 0;
    // "user:password@host": the password runs from the first ":" to the
    // first "@" before the path.
    SString password;
    const char* at = *p != '[' && p[n] == ':' ? FirstAtBeforePath(p) : nullptr;
    if (at) {
        site.login = PercentDecoded(p, p + n, kNoControls);
        password = PercentDecoded(p + n + 1, at);
        p = at + 1;
        n = HostLength(p);
        if (n == 0) return 0;
    } else if (*p != '[' && p[n] == '@') {
        site.login = PercentDecoded(p, p + n, kNoControls);
        p += n + 1;
        n = HostLength(p);
        if (n == 0) return 0;
    } else if (isFtp && !isSftp) {
        site.login = "anonymous";
    }
    site.password = password;
    // The host is kept without its brackets, as the resolver takes it.
    if (*p == '[')
        site.host.Assign(p + 1, int(n - 2));
    else
        site.host.Assign(p, int(n));
    if (isFtp) site.ftpHost.Release();
    p += n;
    if (*p != ':' && *p != '/' && *p != 0) return 0;  // "[::1]x"

    if (*p == ':') {
        p++;
        long long port = 0;
        for (; *p >= '0' && *p <= '9'; p++) {
            port = port * 10 + (*p - '0');
            if (port > INT_MAX) port = INT_MAX;
        }
        if (*p != '/' && *p != 0) return 0;
        // A port out of range (also none after the ":") would connect to
        // some other port, or nowhere: refused.
        if (!IsPortNumber(port)) {
            if (fault) *fault = SiteUrlBadPort;
            return 0;
        }
        site.port = int(port);
        // The FTP connection takes its port from the FTP host ("host:port");
        // the site's port is the Telnet port.
        if (isFtp && port != ftpPort) site.ftpHost = JoinHostPort(site.host.Text(), (unsigned short)port).c_str();
    }
    if (*p == '/') site.remoteDir = PercentDecoded(p + 1, p + strlen(p), kNoControlsNorSlash);
    return 1;
}

void SuggestFtpHost(Site& site, YesNoQuestion ask, void* context) {
    if (StartsNoCase(site.ftpHost, "www.")) {
        // Put together without the shared format line, which a long host
        // name could overflow.
        SString question("Use \"ftp.");
        question += site.ftpHost.Text() + 4;
        question += "\" instead of \"";
        question += site.ftpHost;
        question += "\" for FTP connections?";
        if (ask && ask(context, question)) {
            SString replaced("ftp.");
            replaced += site.ftpHost.Text() + 4;
            site.ftpHost = replaced;
        }
    }
    if (EqualNoCase(site.ftpHost, site.host)) site.ftpHost.Release();
}
