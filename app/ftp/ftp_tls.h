// TLS for the FTP client's sockets, from the system where it has it and from
// a well-kept library where it has not: SChannel (SSPI) in the Windows build
// (ftp_tls_win32.cpp), GnuTLS natively (ftp_tls_posix.cpp). This file is the
// whole interface; the protocol itself is the library's. TLS 1.2 or newer
// only; the server name goes out (SNI) when the host is a name; a data
// connection resumes the control connection's session.
//
// The handshake checks the server's certificate against the system's trust
// store and the host name, but does not decide: it reports what it found
// (Certificate, with the problems) and the caller stops or goes on.
#pragma once
#include <memory>
#include <stdint.h>
#include <string>
#include <vector>
#include "app/ftp/ftp_socket.h"

namespace zinet {
namespace net {

// What the certificate check found wrong; 0 when the certificate is good.
enum CertificateProblem : unsigned {
    kCertUntrusted = 1,    // unknown issuer or self-signed
    kCertExpired = 2,      // past its end of validity
    kCertNotYetValid = 4,  // before its start of validity
    kCertWrongName = 8,    // does not name the host
    kCertInvalid = 16,     // any other fault (revoked, bad signature, unreadable)
};

// The server's certificate as the user is shown it.
struct Certificate {
    std::string subject, issuer;       // distinguished names, as text
    int64_t notBefore = 0, notAfter = 0;  // seconds since 1970 (UTC)
    std::vector<std::string> names;    // DNS names and IP addresses it covers
    std::string sha256;                // fingerprint: 64 upper-case hex digits
    unsigned problems = 0;             // CertificateProblem bits
    bool present = false;
};

// Upper-case hex without separators, or empty when text is not 32 bytes of
// hex (colons and spaces between the digits allowed).
std::string NormalizeFingerprint(const std::string& text);
// "AB:CD:..." for display.
std::string FingerprintText(const std::string& sha256);

// What a data connection needs to resume the control connection's session;
// opaque, shared between the connections of one FTP connection.
struct TlsResumption;

// The raw byte moves a TLS session runs over: the socket's own calls,
// below its TLS layer.
struct TlsTransport {
    virtual Result RawSend(const void* data, size_t count, int timeoutMs) = 0;
    virtual Result RawReceive(void* data, size_t count, size_t* got, int timeoutMs) = 0;
  protected:
    ~TlsTransport() = default;
};

class Tls {
public:
    virtual ~Tls() = default;
    // The platform's TLS client.
    static std::unique_ptr<Tls> Create();
    // The client handshake. host: the name the certificate must carry (sent
    // as SNI when it is not a numeric address). resume: the session to
    // resume, or null; *resumed tells whether it was.
    // Watched from the transport leaves the handshake half-way: Continue
    // takes it up again.
    virtual Result Handshake(TlsTransport* io, const std::string& host, std::shared_ptr<TlsResumption> resume,
                             int timeoutMs, bool* resumed) = 0;
    virtual Result Continue(int timeoutMs, bool* resumed) = 0;
    virtual Result Send(const void* data, size_t count, int timeoutMs) = 0;
    // *got = 0 with Closed at the peer's orderly end (close_notify); an end
    // without it is Reset, since what came may be cut short.
    virtual Result Receive(void* data, size_t count, size_t* got, int timeoutMs) = 0;
    // Sends close_notify.
    virtual Result Bye(int timeoutMs) = 0;
    // After the handshake: the peer's certificate, the protocol version
    // ("TLS 1.3"), and what a later connection resumes from.
    virtual const Certificate& PeerCertificate() const = 0;
    virtual std::string Version() const = 0;
    virtual std::shared_ptr<TlsResumption> Resumption() = 0;
};

}  // namespace net
}  // namespace zinet
