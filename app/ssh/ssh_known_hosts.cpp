#include "app/ssh/ssh_known_hosts.h"
#include <libssh2.h>
#include <string.h>
#include "app/ssh/ssh_digest.h"
#include "lib/base/file_system.h"

namespace {

const char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const unsigned char* p, size_t n, bool pad) {
    std::string out;
    for (size_t i = 0; i < n; i += 3) {
        unsigned v = unsigned(p[i]) << 16;
        if (i + 1 < n) v |= unsigned(p[i + 1]) << 8;
        if (i + 2 < n) v |= p[i + 2];
        out += Base64Digits[(v >> 18) & 63];
        out += Base64Digits[(v >> 12) & 63];
        if (i + 1 < n) out += Base64Digits[(v >> 6) & 63]; else if (pad) out += '=';
        if (i + 2 < n) out += Base64Digits[v & 63]; else if (pad) out += '=';
    }
    return out;
}

// The blob of a stored key (base64 in the file); empty on a bad digit.
std::string FromBase64(const char* text) {
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (const char* p = text; *p && *p != '='; ++p) {
        if (*p == '\n' || *p == '\r') continue;
        const char* d = strchr(Base64Digits, *p);
        if (!d || !*p) return std::string();
        v = (v << 6) | unsigned(d - Base64Digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((v >> bits) & 0xFF);
        }
    }
    return out;
}

int KeyTypeBits(const std::string& type) {
    if (type == "ssh-rsa") return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    if (type == "ssh-dss") return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    if (type == "ecdsa-sha2-nistp256") return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    if (type == "ecdsa-sha2-nistp384") return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    if (type == "ecdsa-sha2-nistp521") return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    if (type == "ssh-ed25519") return LIBSSH2_KNOWNHOST_KEY_ED25519;
    return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
}

// The directory part of a path (either separator).
std::string Parent(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string SshBase64(const void* bytes, size_t length) {
    return Base64(static_cast<const unsigned char*>(bytes), length, true);
}

std::string SshFromBase64(const std::string& text) { return FromBase64(text.c_str()); }

std::string SshPublicKeyOfPrivateKey(const std::string& key) {
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----", end = "-----END OPENSSH PRIVATE KEY-----";
    size_t a = key.find(begin), b = key.find(end);
    if (a == std::string::npos || b == std::string::npos || b < a) return std::string();
    std::string blob = FromBase64(key.substr(a + begin.size(), b - a - begin.size()).c_str());
    // "openssh-key-v1\0", cipher, kdf, kdf options, key count, first public key.
    const std::string magic("openssh-key-v1\0", 15);
    if (blob.compare(0, magic.size(), magic) != 0) return std::string();
    size_t at = magic.size();
    auto take = [&](std::string* out) {
        if (blob.size() - at < 4) return false;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(blob.data() + at);
        size_t n = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
        if (n > blob.size() - at - 4) return false;
        if (out) *out = blob.substr(at + 4, n);
        at += 4 + n;
        return true;
    };
    std::string publicKey;
    if (!take(nullptr) || !take(nullptr) || !take(nullptr) || blob.size() - at < 4) return std::string();
    at += 4;
    if (!take(&publicKey)) return std::string();
    std::string type = SshKeyTypeName(publicKey.data(), publicKey.size());
    if (type.empty()) return std::string();
    return type + " " + SshBase64(publicKey.data(), publicKey.size());
}

std::string SshFingerprint(const void* keyBlob, size_t length) {
    unsigned char digest[32];
    SshSha256(keyBlob, length, digest);
    return "SHA256:" + Base64(digest, sizeof digest, false);
}

std::string SshKeyTypeName(const void* keyBlob, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(keyBlob);
    if (length < 4) return std::string();
    size_t n = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
    if (n > length - 4 || n > 64) return std::string();
    return std::string(reinterpret_cast<const char*>(p + 4), n);
}

KnownHosts::KnownHosts(LIBSSH2_SESSION* s) : session(s), hosts(libssh2_knownhost_init(s)) {}

KnownHosts::~KnownHosts() {
    if (hosts) libssh2_knownhost_free(hosts);
}

bool KnownHosts::Load(const std::string& file) {
    path = file;
    if (!hosts) return false;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(file), zfile::kRead, zfile::kSequential);
    if (h == zfile::kNoHandle) return !zfile::Exists(zfile::Utf8Path(file));
    std::string text;
    char buffer[16384];
    int64_t n;
    while ((n = zfile::Read(h, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    zfile::Close(h);
    if (n < 0) return false;
    LoadText(text);
    return true;
}

void KnownHosts::LoadText(const std::string& text) {
    if (!hosts) return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Comments, blank lines and markers the library does not take
        // (@cert-authority, @revoked) are passed over.
        if (first != std::string::npos && line[first] != '#' && line[first] != '@') {
            line += '\n';
            libssh2_knownhost_readline(hosts, line.c_str(), line.size(), LIBSSH2_KNOWNHOST_FILE_OPENSSH);
        }
        start = end + 1;
    }
}

KnownHosts::Result KnownHosts::Check(const std::string& host, int port, const void* key, size_t length,
                                     std::string* storedFingerprint) {
    if (!hosts) return Failed;
    int type = KeyTypeBits(SshKeyTypeName(key, length));
    if (type == LIBSSH2_KNOWNHOST_KEY_UNKNOWN) return Failed;
    struct libssh2_knownhost* found = nullptr;
    int rc = libssh2_knownhost_checkp(hosts, host.c_str(), port, static_cast<const char*>(key), length,
                                      LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | type,
                                      &found);
    switch (rc) {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH: return Match;
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND: return Unknown;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH: {
        if (storedFingerprint) {
            storedFingerprint->clear();
            if (found && found->key) {
                std::string blob = FromBase64(found->key);
                if (!blob.empty()) *storedFingerprint = SshFingerprint(blob.data(), blob.size());
            }
        }
        return Changed;
    }
    default: return Failed;
    }
}

bool KnownHosts::Add(const std::string& host, int port, const void* key, size_t length) {
    if (!hosts || path.empty()) return false;
    int type = KeyTypeBits(SshKeyTypeName(key, length));
    if (type == LIBSSH2_KNOWNHOST_KEY_UNKNOWN) return false;
    std::string name = port == 22 ? host : "[" + host + "]:" + std::to_string(port);
    struct libssh2_knownhost* entry = nullptr;
    if (libssh2_knownhost_addc(hosts, name.c_str(), nullptr, static_cast<const char*>(key), length, nullptr, 0,
                               LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | type, &entry) != 0)
        return false;
    char line[8192];
    size_t lineLength = 0;
    if (libssh2_knownhost_writeline(hosts, entry, line, sizeof line, &lineLength,
                                    LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0)
        return false;
    std::string dir = Parent(path);
    if (!dir.empty()) zfile::MakeDirectory(zfile::Utf8Path(dir), true);
    zfile::Handle h = zfile::Open(zfile::Utf8Path(path), zfile::kOpenAlways, zfile::kAppend);
    if (h == zfile::kNoHandle) return false;
    // A file whose last line lacks its end gets one first.
    std::string text;
    int64_t size = zfile::Size(h);
    if (size > 0) {
        char last = 0;
        if (zfile::ReadAt(h, uint64_t(size - 1), &last, 1) && last != '\n') text += '\n';
    }
    text.append(line, lineLength);
    bool ok = zfile::Write(h, text.data(), text.size());
    return zfile::Close(h) && ok;
}

std::string ReadSshKeyFile(const std::string& path, bool* ok) {
    std::string text;
    *ok = false;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(path), zfile::kRead, zfile::kSequential | zfile::kPlainFile);
    if (h == zfile::kNoHandle) return text;
    char buffer[8192];
    int64_t n;
    while ((n = zfile::Read(h, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20)) text.append(buffer, size_t(n));
    zfile::Close(h);
    *ok = n == 0;
    return text;
}

bool SshKeyNeedsPassphrase(const std::string& key) {
    if (key.find("ENCRYPTED") != std::string::npos) return true;
    const char* begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    size_t at = key.find(begin);
    if (at == std::string::npos) return false;
    // The first bytes of the body: "openssh-key-v1\0" and the cipher's
    // name, whose base64 for an open key starts "b3BlbnNzaC1rZXktdjEAAAAABG5vbmU".
    size_t body = key.find_first_not_of("\r\n", at + strlen(begin));
    return body == std::string::npos || key.compare(body, 31, "b3BlbnNzaC1rZXktdjEAAAAABG5vbmU") != 0;
}
