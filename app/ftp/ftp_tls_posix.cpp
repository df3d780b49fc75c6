// The TLS layer natively: GnuTLS with the system's trust store. Our own code
// here is only the glue: the library runs the protocol over the socket's raw
// calls, checks the certificate and keeps the session for resumption.
#include <arpa/inet.h>
#include <errno.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <mutex>
#include <string.h>
#include "app/ftp/ftp_tls.h"

namespace zinet {
namespace net {

// Runs a client TLS session through GnuTLS over a TlsTransport and reports the outcome as Result
// values and a Certificate. Handshake prepares the session and passes on to Continue, which drives
// the exchange, can be called again after Watched, and on success reads the certificate; Send,
// Receive and Bye need that done first. GnuTLS calls back into Push and Pull for raw bytes, so the
// public methods leave their timeout in a field for those two and afterwards find the socket's own
// result in raw. The struct here carries packed session data, copied out by Resumption and fed
// into a later Handshake.
struct TlsResumption {
    std::vector<unsigned char> data;
};

namespace {

// TLS 1.2 and 1.3 only, the library's usual ciphers otherwise.
const char kPriority[] = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

// One credentials object serves the whole process, so the trust store is loaded once. If the
// allocation fails, the once flag is still spent: later calls return null too, and Handshake
// answers Failed.
gnutls_certificate_credentials_t Credentials() {
    static gnutls_certificate_credentials_t creds = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (gnutls_certificate_allocate_credentials(&creds) != GNUTLS_E_SUCCESS) {
            creds = nullptr;
            return;
        }
        gnutls_certificate_set_x509_system_trust(creds);
    });
    return creds;
}

// The buffer has 16 bytes because inet_pton writes that many for an IPv6 address; IPv4 needs 4.
bool IsNumericHost(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// High half of the byte first: 0xAF gives "AF", so a 32-byte digest becomes the 64 digits that
// Certificate::sha256 holds.
std::string Hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

class GnuTls : public Tls {
public:
    ~GnuTls() override {
        if (session) gnutls_deinit(session);
    }

    Result Handshake(TlsTransport* transport, const std::string& host, std::shared_ptr<TlsResumption> resume,
                     int timeoutMs, bool* resumed) override {
        *resumed = false;
        gnutls_certificate_credentials_t creds = Credentials();
        // The session pointer goes back to null on failure, so that the destructor does not free
        // it and Continue can tell there is nothing to run.
        if (!creds || gnutls_init(&session, GNUTLS_CLIENT) != GNUTLS_E_SUCCESS) {
            session = nullptr;
            return Failed;
        }
        io = transport;
        // GnuTLS keeps this pointer and hands it to Push and Pull, so the object must stay at its
        // address while the session lives.
        gnutls_transport_set_ptr(session, this);
        gnutls_transport_set_push_function(session, Push);
        gnutls_transport_set_pull_function(session, Pull);
        if (gnutls_priority_set_direct(session, kPriority, nullptr) != GNUTLS_E_SUCCESS ||
            gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, creds) != GNUTLS_E_SUCCESS)
            return Failed;
        if (!host.empty() && !IsNumericHost(host))
            gnutls_server_name_set(session, GNUTLS_NAME_DNS, host.data(), host.size());
        // Session data has to be set before the first gnutls_handshake call. The result is not
        // looked at: without usable data a full handshake takes place, and Continue reports that
        // through *resumed.
        if (resume && !resume->data.empty()) gnutls_session_set_data(session, resume->data.data(), resume->data.size());
        // Kept because the certificate check comes at the end of Continue, possibly several calls
        // after this one.
        name = host;
        return Continue(timeoutMs, resumed);
    }

    Result Continue(int timeoutMs, bool* resumed) override {
        *resumed = false;
        if (!session) return Failed;
        timeout = timeoutMs;
        int rc;
        // Non-fatal codes, such as an interruption or a warning alert, just repeat the call.
        // Watched also arrives as a non-fatal code, since Pull reports it as EAGAIN; without the
        // test of raw the loop would go round again instead of returning to the caller.
        do {
            raw = Ok;
            rc = gnutls_handshake(session);
        } while (rc < 0 && !gnutls_error_is_fatal(rc) && raw != Watched);
        // The socket's own result says more than the library's error, so it wins when there is
        // one.
        if (rc < 0) return raw != Ok ? raw : Failed;
        *resumed = gnutls_session_is_resumed(session) != 0;
        ReadCertificate(name);
        return Ok;
    }

    Result Send(const void* data, size_t count, int timeoutMs) override {
        const char* p = static_cast<const char*>(data);
        timeout = timeoutMs;
        // One gnutls_record_send call takes at most one record. With records of 16384 bytes, 40000
        // bytes go out as 16384, 16384 and 7232. A retry repeats the same pointer and count, as
        // GnuTLS requires after an interrupted send.
        while (count > 0) {
            raw = Ok;
            ssize_t n = gnutls_record_send(session, p, count);
            if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) continue;
            if (n < 0) return raw != Ok ? raw : Failed;
            p += n;
            count -= static_cast<size_t>(n);
        }
        return Ok;
    }

    Result Receive(void* data, size_t count, size_t* got, int timeoutMs) override {
        *got = 0;
        timeout = timeoutMs;
        for (;;) {
            raw = Ok;
            ssize_t n = gnutls_record_recv(session, data, count);
            if (n > 0) {
                *got = static_cast<size_t>(n);
                return Ok;
            }
            // Zero from GnuTLS means the peer's close_notify came; a bare end of the connection
            // takes the premature termination branch below.
            if (n == 0) return Closed;
            if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED || n == GNUTLS_E_REHANDSHAKE) continue;
            if (n == GNUTLS_E_PREMATURE_TERMINATION) return Reset;
            if (raw != Ok) return raw == Closed ? Reset : raw;
            return Failed;
        }
    }

    Result Bye(int timeoutMs) override {
        timeout = timeoutMs;
        int rc;
        do {
            raw = Ok;
            // GNUTLS_SHUT_WR sends our close_notify without waiting for the peer's.
            rc = gnutls_bye(session, GNUTLS_SHUT_WR);
        } while (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED);
        if (rc < 0) return raw != Ok ? raw : Failed;
        return Ok;
    }

    const Certificate& PeerCertificate() const override { return cert; }

    std::string Version() const override {
        switch (gnutls_protocol_get_version(session)) {
        case GNUTLS_TLS1_2: return "TLS 1.2";
        case GNUTLS_TLS1_3: return "TLS 1.3";
        default: return "TLS";
        }
    }

    std::shared_ptr<TlsResumption> Resumption() override {
        gnutls_datum_t d = {nullptr, 0};
        // GnuTLS allocates the data, so it is copied and then released with gnutls_free. The copy
        // does not depend on this session and may outlive it. The null given on failure is
        // accepted by Handshake as "nothing to resume".
        if (gnutls_session_get_data2(session, &d) != GNUTLS_E_SUCCESS) return nullptr;
        auto r = std::make_shared<TlsResumption>();
        r->data.assign(d.data, d.data + d.size);
        gnutls_free(d.data);
        return r;
    }

private:
    // Reports the full count on Ok, so RawSend must have sent everything by then. On failure the
    // Result goes into raw, because GnuTLS can pass on no more than an errno.
    static ssize_t Push(gnutls_transport_ptr_t p, const void* data, size_t count) {
        GnuTls* self = static_cast<GnuTls*>(p);
        Result r = self->io->RawSend(data, count, self->timeout);
        if (r == Ok) return static_cast<ssize_t>(count);
        self->raw = r;
        gnutls_transport_set_errno(self->session, EIO);
        return -1;
    }

    static ssize_t Pull(gnutls_transport_ptr_t p, void* data, size_t count) {
        GnuTls* self = static_cast<GnuTls*>(p);
        size_t got = 0;
        Result r = self->io->RawReceive(data, count, &got, self->timeout);
        if (r == Ok) return static_cast<ssize_t>(got);
        // Zero tells GnuTLS that the stream ended. raw stays Ok, and the library decides whether
        // close_notify had come before.
        if (r == Closed) return 0;
        self->raw = r;
        // EAGAIN keeps the session usable, so a watched handshake can be continued; EIO makes the
        // error final.
        gnutls_transport_set_errno(self->session, r == Watched ? EAGAIN : EIO);
        return -1;
    }

    void ReadCertificate(const std::string& host) {
        unsigned status = 0;
        // The return value only says whether the check could run; its verdict is in status. A
        // check that could not run is turned into bits that end up as kCertUntrusted.
        if (gnutls_certificate_verify_peers3(session, host.c_str(), &status) != GNUTLS_E_SUCCESS)
            status = GNUTLS_CERT_INVALID | GNUTLS_CERT_SIGNER_NOT_FOUND;
        unsigned problems = 0;
        if (status & (GNUTLS_CERT_SIGNER_NOT_FOUND | GNUTLS_CERT_SIGNER_NOT_CA)) problems |= kCertUntrusted;
        if (status & GNUTLS_CERT_EXPIRED) problems |= kCertExpired;
        if (status & GNUTLS_CERT_NOT_ACTIVATED) problems |= kCertNotYetValid;
        if (status & GNUTLS_CERT_UNEXPECTED_OWNER) problems |= kCertWrongName;
        // GnuTLS sets GNUTLS_CERT_INVALID along with the specific reasons, so it counts by itself
        // only when no reason was recognised. An expired certificate has both bits and yields 2,
        // not 18.
        if ((status & GNUTLS_CERT_INVALID) && !problems) problems |= kCertInvalid;
        if (status & (GNUTLS_CERT_REVOKED | GNUTLS_CERT_SIGNATURE_FAILURE | GNUTLS_CERT_INSECURE_ALGORITHM))
            problems |= kCertInvalid;
        cert.problems = problems;
        unsigned count = 0;
        const gnutls_datum_t* peers = gnutls_certificate_get_peers(session, &count);
        gnutls_x509_crt_t crt;
        if (!peers || !count || gnutls_x509_crt_init(&crt) != GNUTLS_E_SUCCESS) return;
        // The first entry of the peer's list is the server's own certificate; the others are its
        // issuers.
        if (gnutls_x509_crt_import(crt, &peers[0], GNUTLS_X509_FMT_DER) == GNUTLS_E_SUCCESS) {
            cert.present = true;
            gnutls_datum_t dn = {nullptr, 0};
            if (gnutls_x509_crt_get_dn2(crt, &dn) == GNUTLS_E_SUCCESS) {
                cert.subject.assign(reinterpret_cast<char*>(dn.data), dn.size);
                gnutls_free(dn.data);
            }
            if (gnutls_x509_crt_get_issuer_dn2(crt, &dn) == GNUTLS_E_SUCCESS) {
                cert.issuer.assign(reinterpret_cast<char*>(dn.data), dn.size);
                gnutls_free(dn.data);
            }
            cert.notBefore = gnutls_x509_crt_get_activation_time(crt);
            cert.notAfter = gnutls_x509_crt_get_expiration_time(crt);
            for (unsigned i = 0;; i++) {
                char buf[1024];
                // In and out value: the room in buf going in, the length of the name coming out,
                // so it is set anew for each entry.
                size_t size = sizeof buf - 1;
                // Entries are asked for by index until the library has no more. Other kinds of
                // name, and one too long for buf, match neither branch and are passed over.
                int type = gnutls_x509_crt_get_subject_alt_name(crt, i, buf, &size, nullptr);
                if (type == GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE) break;
                if (type == GNUTLS_SAN_DNSNAME) {
                    cert.names.emplace_back(buf, size);
                } else if (type == GNUTLS_SAN_IPADDRESS && (size == 4 || size == 16)) {
                    char text[64];
                    if (inet_ntop(size == 4 ? AF_INET : AF_INET6, buf, text, sizeof text)) cert.names.push_back(text);
                }
            }
            unsigned char digest[32];
            size_t size = sizeof digest;
            if (gnutls_x509_crt_get_fingerprint(crt, GNUTLS_DIG_SHA256, digest, &size) == GNUTLS_E_SUCCESS &&
                size == 32)
                cert.sha256 = Hex(digest, size);
        }
        gnutls_x509_crt_deinit(crt);
    }

    gnutls_session_t session = nullptr;
    TlsTransport* io = nullptr;
    // Push and Pull have signatures fixed by GnuTLS, so the current call's timeout reaches them
    // through this field.
    int timeout = 0;
    std::string name;
    Result raw = Ok;  // what the socket said when a raw call failed
    Certificate cert;
};

}  // namespace

std::unique_ptr<Tls> Tls::Create() { return std::unique_ptr<Tls>(new GnuTls); }

}  // namespace net
}  // namespace zinet
