// The TLS layer in the Windows build: the system's SChannel through SSPI,
// with the system's certificate store. Our own code here is only the glue:
// the tokens SChannel makes go over the socket's raw calls, records are
// sealed and opened by EncryptMessage / DecryptMessage, the certificate is
// checked by the system's chain engine and SSL policy. Data connections
// share the control connection's credentials handle, whose session cache
// is what SChannel resumes from. TLS 1.2 (the newest protocol SChannel
// offers with these credentials on every Windows version we support).
#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>
#include <wincrypt.h>
#include <ws2tcpip.h>
#include <stdio.h>
#include <string.h>
#include "app/ftp/ftp_tls.h"
#include "lib/base/utf16_win32.h"

namespace zinet {
namespace net {

// Runs a client TLS session through SChannel, which does not touch the socket: this code carries
// the bytes between it and a TlsTransport. Handshake gets or shares credentials and enters
// Continue, which trades tokens until the context is ready, then stores the record sizes Send
// needs and judges the certificate. Raw input gathers in incoming, shared by Continue and Receive,
// so bytes that arrive behind the last handshake token are still there for decryption. Receive
// moves decrypted bytes through plain. The struct here owns a credentials handle, and sharing it
// between connections is what makes resumption possible.
struct TlsResumption {
    CredHandle cred;
    bool valid = false;
    ~TlsResumption() {
        if (valid) FreeCredentialsHandle(&cred);
    }
};

namespace {

// The most ReadMore takes in one read, 18432 bytes. It does not limit a record, since incoming
// grows over several reads.
const size_t kMaxRecord = 16384 + 2048;

std::wstring Wide(const std::string& s) { return Utf16(s); }

// FILETIME counts 100-nanosecond steps from 1601; the constant is the distance to 1970 in those
// steps. 116444736010000000 leaves 10000000, which is 1 second.
int64_t UnixTime(const FILETIME& ft) {
    uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (int64_t(t) - 116444736000000000LL) / 10000000LL;
}

std::string NameText(CERT_NAME_BLOB* name) {
    wchar_t buf[1024];
    DWORD n = CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG, buf, 1024);
    // The count includes the terminating zero, so 1 means an empty name.
    return n > 1 ? Utf8(buf) : "";
}

// Each step runs only if the one before succeeded, and both handles start as null, so the cleanup
// releases just what was made. Any failure gives an empty string instead of a partial digest.
std::string Sha256Hex(const BYTE* data, DWORD size) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[32];
    bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
              BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
              BCryptHashData(hash, const_cast<BYTE*>(data), size, 0) == 0 &&
              BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    if (!ok) return "";
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : digest) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The API wants a writable string, hence the local copy. Both calls fail when Winsock has not been
// started, and then an address would pass for a name.
bool IsNumeric(const std::string& host) {
    sockaddr_in6 a6;
    sockaddr_in a4;
    int len6 = sizeof a6, len4 = sizeof a4;
    std::wstring w = Wide(host);
    if (w.empty()) return false;
    return WSAStringToAddressW(&w[0], AF_INET, nullptr, reinterpret_cast<sockaddr*>(&a4), &len4) == 0 ||
           WSAStringToAddressW(&w[0], AF_INET6, nullptr, reinterpret_cast<sockaddr*>(&a6), &len6) == 0;
}

class SChannelTls : public Tls {
public:
    // The members are destroyed after this body, so the context goes before this object's share of
    // the credentials it was made from.
    ~SChannelTls() override {
        if (haveContext) DeleteSecurityContext(&context);
    }

    Result Handshake(TlsTransport* transport, const std::string& host, std::shared_ptr<TlsResumption> resume,
                     int timeoutMs, bool* resumed) override {
        *resumed = false;
        io = transport;
        name = host;
        target = Wide(host);
        // SChannel finds a cached session by credentials and target name, so using the same handle
        // is all that resuming takes here. Whether the server agreed shows only at the end of
        // Continue.
        if (resume && resume->valid) {
            creds = resume;
        } else {
            creds = std::make_shared<TlsResumption>();
            SCHANNEL_CRED sc;
            memset(&sc, 0, sizeof sc);
            sc.dwVersion = SCHANNEL_CRED_VERSION;
            sc.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
            // The certificate is checked below and decided by the caller.
            sc.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
            TimeStamp expiry;
            if (AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                          &sc, nullptr, nullptr, &creds->cred, &expiry) != SEC_E_OK)
                return Failed;
            // Set only after the handle was acquired; otherwise the destructor of TlsResumption
            // would free a handle that was never filled in.
            creds->valid = true;
        }
        // Makes Continue begin with the call that has no input and creates the context.
        started = false;
        return Continue(timeoutMs, resumed);
    }

    Result Continue(int timeoutMs, bool* resumed) override {
        *resumed = false;
        timeout = timeoutMs;
        // ISC_REQ_ALLOCATE_MEMORY lets SChannel allocate the output tokens, so each must be
        // released with FreeContextBuffer. Manual validation leaves the verdict on the certificate
        // to ReadCertificate and the caller.
        const DWORD flags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                            ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                            ISC_REQ_MANUAL_CRED_VALIDATION;
        for (;;) {
            SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
            SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, out};
            DWORD attrs = 0;
            SECURITY_STATUS st;
            SecBuffer in[2];
            // The first call has no context to pass in and writes a new one; later calls pass that
            // one back. Since this state is kept in members, a call to Continue after Watched
            // picks up at the next token.
            if (!started) {
                st = InitializeSecurityContextW(&creds->cred, nullptr, target.empty() ? nullptr : &target[0], flags, 0,
                                                0, nullptr, 0, &context, &outDesc, &attrs, nullptr);
                if (st == SEC_I_CONTINUE_NEEDED || st == SEC_E_OK) {
                    started = true;
                    haveContext = true;
                }
            } else {
                // Reads only when nothing is left over. The peer may have sent several messages
                // together, and waiting for more while one lies unprocessed could block until the
                // timeout.
                if (incoming.empty()) {
                    Result r = ReadMore();
                    // The peer leaving in the middle of a handshake is no orderly end, so Closed
                    // becomes Reset.
                    if (r != Ok) return r == Closed ? Reset : r;
                }
                in[0] = {static_cast<unsigned long>(incoming.size()), SECBUFFER_TOKEN, &incoming[0]};
                // An empty second buffer gives SChannel a place to report how many input bytes it
                // did not use.
                in[1] = {0, SECBUFFER_EMPTY, nullptr};
                SecBufferDesc inDesc = {SECBUFFER_VERSION, 2, in};
                st = InitializeSecurityContextW(&creds->cred, &context, target.empty() ? nullptr : &target[0], flags,
                                                0, 0, &inDesc, 0, nullptr, &outDesc, &attrs, nullptr);
                // Nothing was consumed: the bytes stay in incoming, more are appended, and the
                // whole is offered again.
                if (st == SEC_E_INCOMPLETE_MESSAGE) {
                    Result r = ReadMore();
                    if (r != Ok) return r == Closed ? Reset : r;
                    continue;
                }
                // The unused bytes are the tail of the input. With 300 bytes in and 100 reported
                // as extra, the first 200 are dropped. Without an extra buffer all of the input
                // was used. After the last token the tail may already be application data, which
                // Receive will decrypt.
                if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0 && in[1].cbBuffer <= incoming.size())
                    incoming.erase(0, incoming.size() - in[1].cbBuffer);
                else if (st != SEC_E_INCOMPLETE_MESSAGE)
                    incoming.clear();
            }
            // Sent before the status is looked at, because a token can come with SEC_E_OK as well,
            // and with ISC_REQ_EXTENDED_ERROR even a failure may bring an alert for the peer.
            if (out[0].cbBuffer > 0 && out[0].pvBuffer) {
                Result r = io->RawSend(out[0].pvBuffer, out[0].cbBuffer, timeout);
                FreeContextBuffer(out[0].pvBuffer);
                if (r != Ok) return r;
            }
            if (st == SEC_E_OK) break;
            if (st == SEC_I_CONTINUE_NEEDED || st == SEC_I_INCOMPLETE_CREDENTIALS) continue;
            return Failed;
        }
        // Send cannot lay out a record without these sizes, so failing here fails the handshake.
        // The two queries after it only inform, and their failure is tolerated.
        if (QueryContextAttributesW(&context, SECPKG_ATTR_STREAM_SIZES, &sizes) != SEC_E_OK) return Failed;
        SecPkgContext_SessionInfo info;
        memset(&info, 0, sizeof info);
        if (QueryContextAttributesW(&context, SECPKG_ATTR_SESSION_INFO, &info) == SEC_E_OK)
            *resumed = (info.dwFlags & SSL_SESSION_RECONNECT) != 0;
        SecPkgContext_ConnectionInfo conn;
        if (QueryContextAttributesW(&context, SECPKG_ATTR_CONNECTION_INFO, &conn) == SEC_E_OK)
            protocol = conn.dwProtocol;
        ReadCertificate();
        return Ok;
    }

    Result Send(const void* data, size_t count, int timeoutMs) override {
        timeout = timeoutMs;
        const char* p = static_cast<const char*>(data);
        std::string record;
        while (count > 0) {
            // Each record holds at most cbMaximumMessage bytes. If that is 16384, a call with
            // 40000 bytes makes records of 16384, 16384 and 7232.
            size_t n = count < sizes.cbMaximumMessage ? count : sizes.cbMaximumMessage;
            record.resize(sizes.cbHeader + n + sizes.cbTrailer);
            memcpy(&record[sizes.cbHeader], p, n);
            // EncryptMessage works in place, so header, data and trailer lie next to each other in
            // one string. The pointers are taken after the resize, which may move the string.
            SecBuffer b[4] = {{sizes.cbHeader, SECBUFFER_STREAM_HEADER, &record[0]},
                              {static_cast<unsigned long>(n), SECBUFFER_DATA, &record[sizes.cbHeader]},
                              {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, &record[sizes.cbHeader + n]},
                              {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc = {SECBUFFER_VERSION, 4, b};
            if (EncryptMessage(&context, 0, &desc, 0) != SEC_E_OK) return Failed;
            // Adds up the lengths after encryption rather than using record.size(), as the trailer
            // can turn out shorter than the room kept for it.
            Result r = io->RawSend(&record[0], b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer, timeout);
            if (r != Ok) return r;
            p += n;
            count -= n;
        }
        return Ok;
    }

    Result Receive(void* data, size_t count, size_t* got, int timeoutMs) override {
        *got = 0;
        timeout = timeoutMs;
        // Goes on until there is a decrypted byte to hand out, since a record may carry none.
        // Bytes already in incoming are tried before the socket is read.
        while (plainPos >= plain.size()) {
            // Tested only once plain is used up, so data that came before the close is still
            // delivered.
            if (peerClosed) return Closed;
            plain.clear();
            plainPos = 0;
            if (!incoming.empty()) {
                SecBuffer b[4] = {{static_cast<unsigned long>(incoming.size()), SECBUFFER_DATA, &incoming[0]},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr}};
                SecBufferDesc desc = {SECBUFFER_VERSION, 4, b};
                // Decrypts inside incoming and rewrites the four buffers to say where the plain
                // data and any bytes of the next record lie. For an incomplete record the input
                // stays as it was.
                SECURITY_STATUS st = DecryptMessage(&context, &desc, 0, nullptr);
                if (st == SEC_E_OK || st == SEC_I_CONTEXT_EXPIRED || st == SEC_I_RENEGOTIATE) {
                    std::string extra;
                    for (SecBuffer& x : b) {
                        if (x.BufferType == SECBUFFER_DATA && x.cbBuffer) plain.append(static_cast<char*>(x.pvBuffer), x.cbBuffer);
                        if (x.BufferType == SECBUFFER_EXTRA && x.cbBuffer)
                            extra.assign(static_cast<char*>(x.pvBuffer), x.cbBuffer);
                    }
                    // The buffers point into incoming, so what they describe is copied out before
                    // it is replaced. This also has to come before the call to Continue below,
                    // which takes its input from incoming.
                    incoming.swap(extra);
                    // close_notify. Wine's SChannel reports it as an empty
                    // record (no TLS library we meet sends empty data
                    // records); a peer that sent it may keep the connection
                    // open waiting for ours, so it ends the input at once.
                    if (st == SEC_I_CONTEXT_EXPIRED || (st == SEC_E_OK && plain.empty() && incoming.empty()))
                        peerClosed = true;
                    if (st == SEC_I_RENEGOTIATE) {
                        // A post-handshake message (a new session ticket):
                        // the handshake takes it.
                        bool dummy;
                        Result r = Continue(timeoutMs, &dummy);
                        if (r != Ok) return r;
                    }
                    continue;
                }
                // An incomplete record goes on to ReadMore; any other status ends the call.
                if (st != SEC_E_INCOMPLETE_MESSAGE) return Failed;
            }
            Result r = ReadMore();
            // An end without close_notify may have cut the data short.
            if (r == Closed) return Reset;
            if (r != Ok) return r;
        }
        // Hands out what fits and remembers the place: 1000 decrypted bytes read with a count of
        // 400 come as 400, 400 and 200, without touching the socket in between.
        size_t n = plain.size() - plainPos;
        if (n > count) n = count;
        memcpy(data, plain.data() + plainPos, n);
        plainPos += n;
        *got = n;
        return Ok;
    }

    Result Bye(int timeoutMs) override {
        timeout = timeoutMs;
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer tb = {sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc td = {SECBUFFER_VERSION, 1, &tb};
        // Only marks the context for shutdown. The InitializeSecurityContextW call after it builds
        // the close_notify token, which then has to be sent like any other.
        if (ApplyControlToken(&context, &td) != SEC_E_OK) return Failed;
        SecBuffer out = {0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc od = {SECBUFFER_VERSION, 1, &out};
        DWORD attrs = 0;
        const DWORD flags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                            ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
        SECURITY_STATUS st = InitializeSecurityContextW(&creds->cred, &context, target.empty() ? nullptr : &target[0],
                                                        flags, 0, 0, nullptr, 0, nullptr, &od, &attrs, nullptr);
        Result r = Ok;
        if (out.pvBuffer) {
            if (out.cbBuffer) r = io->RawSend(out.pvBuffer, out.cbBuffer, timeout);
            FreeContextBuffer(out.pvBuffer);
        } else if (FAILED(st)) {
            r = Failed;
        }
        return r;
    }

    const Certificate& PeerCertificate() const override { return cert; }

    std::string Version() const override {
        if (protocol & 0x00002000 /* SP_PROT_TLS1_3_CLIENT */) return "TLS 1.3";
        if (protocol & SP_PROT_TLS1_2_CLIENT) return "TLS 1.2";
        return "TLS";
    }

    // Shares the handle instead of copying it; it is freed when the last connection or caller
    // holding it lets go. Before Handshake this is null.
    std::shared_ptr<TlsResumption> Resumption() override { return creds; }

private:
    // Does a single read and appends, so an incomplete token or record in incoming is kept. On any
    // result but Ok, incoming is unchanged.
    Result ReadMore() {
        char buf[kMaxRecord];
        size_t got = 0;
        Result r = io->RawReceive(buf, sizeof buf, &got, timeout);
        if (r == Ok) incoming.append(buf, got);
        return r;
    }

    void ReadCertificate() {
        PCCERT_CONTEXT peer = nullptr;
        if (QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &peer) != SEC_E_OK || !peer) return;
        cert.present = true;
        CERT_INFO* info = peer->pCertInfo;
        cert.subject = NameText(&info->Subject);
        cert.issuer = NameText(&info->Issuer);
        cert.notBefore = UnixTime(info->NotBefore);
        cert.notAfter = UnixTime(info->NotAfter);
        cert.sha256 = Sha256Hex(peer->pbCertEncoded, peer->cbCertEncoded);
        PCERT_EXTENSION ext = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
        CERT_ALT_NAME_INFO* alt = nullptr;
        DWORD size = 0;
        // With CRYPT_DECODE_ALLOC_FLAG the system allocates the decoded list, hence the LocalFree
        // after the loop.
        if (ext && CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                                       CRYPT_DECODE_ALLOC_FLAG, nullptr, &alt, &size)) {
            for (DWORD i = 0; i < alt->cAltEntry; i++) {
                CERT_ALT_NAME_ENTRY& e = alt->rgAltEntry[i];
                if (e.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
                    cert.names.push_back(Utf8(e.pwszDNSName));
                } else if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && e.IPAddress.cbData == 4) {
                    const BYTE* b = e.IPAddress.pbData;
                    char text[32];
                    snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
                    cert.names.push_back(text);
                }
            }
            LocalFree(alt);
        }
        // Chain to a root of the system store, validity now, the host name.
        unsigned problems = 0;
        CERT_CHAIN_PARA para;
        memset(&para, 0, sizeof para);
        para.cbSize = sizeof para;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        // The store that came with the peer's certificate is passed along so that intermediate
        // certificates sent by the server can help build the chain. Success means that a chain was
        // built, not that it is good; that is in its TrustStatus.
        if (!CertGetCertificateChain(nullptr, peer, nullptr, peer->hCertStore, &para, 0, nullptr, &chain)) {
            problems |= kCertInvalid;
        } else {
            DWORD s = chain->TrustStatus.dwErrorStatus;
            if (s & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) problems |= kCertUntrusted;
            if (s & (CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_SIGNATURE_VALID)) problems |= kCertInvalid;
            // A writable copy, because the policy structure takes a non-const pointer.
            std::wstring host = target;
            SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl;
            memset(&ssl, 0, sizeof ssl);
            ssl.cbSize = sizeof ssl;
            ssl.dwAuthType = AUTHTYPE_SERVER;
            // The policy reports a single error. Root and dates are judged separately in this
            // method, so they are masked here; otherwise an unknown root could hide a name that
            // does not match.
            ssl.fdwChecks = 0x00000100 /* IGNORE_UNKNOWN_CA */ | 0x00002000 /* IGNORE_CERT_DATE_INVALID */ |
                            0x00000200 /* IGNORE_WRONG_USAGE */;
            ssl.pwszServerName = host.empty() ? nullptr : &host[0];
            CERT_CHAIN_POLICY_PARA policy;
            memset(&policy, 0, sizeof policy);
            policy.cbSize = sizeof policy;
            policy.pvExtraPolicyPara = &ssl;
            CERT_CHAIN_POLICY_STATUS status;
            memset(&status, 0, sizeof status);
            status.cbSize = sizeof status;
            // A false return means the policy could not be applied; the verdict itself is in
            // status.dwError.
            if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
                problems |= kCertInvalid;
            } else if (status.dwError == DWORD(CERT_E_CN_NO_MATCH)) {
                problems |= kCertWrongName;
            } else if (status.dwError && status.dwError != DWORD(CERT_E_UNTRUSTEDROOT) &&
                       status.dwError != DWORD(CERT_E_EXPIRED)) {
                problems |= kCertInvalid;
            }
            CertFreeCertificateChain(chain);
        }
        // A numeric host is matched against the certificate's IP names here:
        // Wine's SSL policy compares DNS names only.
        if (IsNumeric(name)) {
            problems &= ~unsigned(kCertWrongName);
            bool found = false;
            for (const std::string& n : cert.names) found = found || n == name;
            if (!found) problems |= kCertWrongName;
        }
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        // The limits themselves still count as valid. info points into the peer's certificate
        // context, so both comparisons must come before that is freed.
        if (CompareFileTime(&now, &info->NotAfter) > 0) problems |= kCertExpired;
        if (CompareFileTime(&now, &info->NotBefore) < 0) problems |= kCertNotYetValid;
        cert.problems = problems;
        CertFreeCertificateContext(peer);
    }

    TlsTransport* io = nullptr;
    std::shared_ptr<TlsResumption> creds;
    CtxtHandle context;
    // Tells the destructor that there is a context to delete. Unlike started, it is not reset by
    // Handshake.
    bool haveContext = false;
    bool started = false;
    bool peerClosed = false;
    std::string name;
    std::wstring target;
    int timeout = 0;
    std::string incoming;  // raw bytes not yet taken by SChannel
    std::string plain;     // decrypted bytes not yet handed out
    // Index of the first byte in plain not yet handed out; when it reaches the size, Receive
    // decrypts more.
    size_t plainPos = 0;
    SecPkgContext_StreamSizes sizes = {};
    // Stays 0 when the connection query fails, and Version then answers plain "TLS".
    DWORD protocol = 0;
    Certificate cert;
};

}  // namespace

std::unique_ptr<Tls> Tls::Create() { return std::unique_ptr<Tls>(new SChannelTls); }

}  // namespace net
}  // namespace zinet
