// known_hosts as OpenSSH writes it: plain, hashed and [host]:port entries,
// comments and markers passed over, a changed key told apart from an
// unknown one, and new entries appended in OpenSSH's form. The keys and
// fingerprints below were made by ssh-keygen (-lf for the fingerprints,
// -H for the hashed line).
#include <gtest/gtest.h>
#include <libssh2.h>
#include <string>
#include "app/ssh/ssh_known_hosts.h"
#include "lib/base/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const KeyA = "AAAAC3NzaC1lZDI1NTE5AAAAIHR/aMcT/EsStbHfEjXYOWcohLrzK83dhP3isd9Sed4n";
const char* const FingerprintA = "SHA256:orqmRVSRnjKRNW6M2CSVuKHFCwp1OrAF47czEUDHQWA";
const char* const KeyB = "AAAAC3NzaC1lZDI1NTE5AAAAIL5m0WZCey8+848jtM0RxtjpFwzV/VFVtUr3Lq5fThf7";
const char* const FingerprintB = "SHA256:n/H2t5fMRM83GSOe12F9Yoa2NEXtxBj9E2YkZIS0s2o";
const char* const KeyC =
    "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBJB8mc4j41TWoZZS5QFXObLgwxMBYe56Vah0X65gd9C/"
    "YuDZs2NaVqFcyuUkRVpso9zbS5H1SkoHvhe0CkA16Mo=";
const char* const FingerprintC = "SHA256:p+WzU1B2fWg04HOqguZxiqcLJDZCYA3uKfQsb1cdDYQ";
// "hashed.example" with key A, hashed by ssh-keygen -H.
const char* const HashedA =
    "|1|fRx6ymz7OuyA6XfTsfvhdldziwU=|Nmrryapnq37L28LJAukBb1Xrc48= ssh-ed25519 "
    "AAAAC3NzaC1lZDI1NTE5AAAAIHR/aMcT/EsStbHfEjXYOWcohLrzK83dhP3isd9Sed4n";

std::string Blob(const char* base64) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (const char* p = base64; *p && *p != '='; ++p) {
        v = (v << 6) | unsigned(digits.find(*p));
        if ((bits += 6) >= 8) out += char((v >> (bits -= 8)) & 0xFF);
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& text) {
    zfile::Handle h = zfile::Open(zfile::Utf8Path(path), zfile::kCreateAlways);
    ASSERT_NE(h, zfile::kNoHandle);
    ASSERT_TRUE(zfile::Write(h, text.data(), text.size()));
    zfile::Close(h);
}

std::string ReadFile(const std::string& path) {
    std::string text;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(path), zfile::kRead);
    if (h == zfile::kNoHandle) return text;
    char b[4096];
    int64_t n;
    while ((n = zfile::Read(h, b, sizeof b)) > 0) text.append(b, size_t(n));
    zfile::Close(h);
    return text;
}

class KnownHostsTest : public ::testing::Test {
protected:
    void SetUp() override {
        libssh2_init(0);
        session = libssh2_session_init();
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override { libssh2_session_free(session); }
    LIBSSH2_SESSION* session = nullptr;
    TempDir dir;
};

TEST(SshFingerprint, AsOpenSshShowsIt) {
    const struct {
        const char* key;
        const char* type;
        const char* fingerprint;
    } cases[] = {{KeyA, "ssh-ed25519", FingerprintA}, {KeyB, "ssh-ed25519", FingerprintB},
                 {KeyC, "ecdsa-sha2-nistp256", FingerprintC}};
    for (const auto& c : cases) {
        std::string blob = Blob(c.key);
        EXPECT_EQ(SshFingerprint(blob.data(), blob.size()), c.fingerprint);
        EXPECT_EQ(SshKeyTypeName(blob.data(), blob.size()), c.type);
    }
    EXPECT_EQ(SshKeyTypeName("\0\0\1\0ab", 6), "");  // a length past the blob's end
}

// The open header of a passphrase-protected ECDSA key in OpenSSH's format
// (the private part cut off); ssh-keygen -y gave the public key below.
TEST(SshPrivateKeyFile, PublicKeyFromTheOpenHeader) {
    const char* header =
        "-----BEGIN OPENSSH PRIVATE KEY-----\n"
        "b3BlbnNzaC1rZXktdjEAAAAACmFlczI1Ni1jdHIAAAAGYmNyeXB0AAAAGAAAABDRlZ2nd9\r\n"
        "uz/GaJyNh1Z5Q4AAAAEAAAAAEAAABoAAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlz\n"
        "dHAyNTYAAABBBCWwKzRsQejyzU1pzWaq4kLON6DITKqjfMs9TmLiSzj1Jv7jZzVlnvBESx\n"
        "0Bb/mE1AV53Nnp8rwhYazG1vqKaGA=\n"
        "-----END OPENSSH PRIVATE KEY-----\n";
    EXPECT_EQ(SshPublicKeyOfPrivateKey(header),
              "ecdsa-sha2-nistp256 AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBCWwKzRsQejyzU1pzWaq4kLON6DITKqjf"
              "Ms9TmLiSzj1Jv7jZzVlnvBESx0Bb/mE1AV53Nnp8rwhYazG1vqKaGA=");
    // Cut inside the public key, another format, nothing: no key.
    std::string cut(header);
    cut.erase(cut.find("dHAyNTYAAABB"), 90);
    EXPECT_EQ(SshPublicKeyOfPrivateKey(cut), "");
    EXPECT_EQ(SshPublicKeyOfPrivateKey("-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n"), "");
    EXPECT_EQ(SshPublicKeyOfPrivateKey(""), "");
}

TEST_F(KnownHostsTest, PlainHashedAndPortEntries) {
    std::string path = dir.File("known_hosts");
    WriteFile(path, std::string("# a comment\n\n") + "plain.example,10.0.0.1 ssh-ed25519 " + KeyA + " comment\r\n" +
                        HashedA + "\n" + "[ported.example]:2222 ssh-ed25519 " + KeyB + "\n" +
                        "@cert-authority *.example ssh-ed25519 " + KeyB + "\n" + "this is not an entry\n" +
                        "ecdsa.example ecdsa-sha2-nistp256 " + KeyC);  // no line end at the end
    KnownHosts known(session);
    ASSERT_TRUE(known.Load(path));
    std::string a = Blob(KeyA), b = Blob(KeyB), c = Blob(KeyC);
    const struct {
        const char* host;
        int port;
        const std::string* key;
        KnownHosts::Result result;
        const char* stored;
    } cases[] = {
        {"plain.example", 22, &a, KnownHosts::Match, ""},
        {"10.0.0.1", 22, &a, KnownHosts::Match, ""},
        {"plain.example", 22, &b, KnownHosts::Changed, FingerprintA},
        {"hashed.example", 22, &a, KnownHosts::Match, ""},
        {"hashed.example", 22, &b, KnownHosts::Changed, FingerprintA},
        {"ported.example", 2222, &b, KnownHosts::Match, ""},
        {"ported.example", 2222, &a, KnownHosts::Changed, FingerprintB},
        {"ported.example", 22, &b, KnownHosts::Unknown, ""},  // another port is another host
        {"other.example", 22, &a, KnownHosts::Unknown, ""},
        {"ecdsa.example", 22, &c, KnownHosts::Match, ""},
    };
    for (const auto& t : cases) {
        std::string stored;
        EXPECT_EQ(known.Check(t.host, t.port, t.key->data(), t.key->size(), &stored), t.result)
            << t.host << ":" << t.port;
        if (t.result == KnownHosts::Changed) {
            EXPECT_EQ(stored, t.stored) << t.host;
        }
    }
}

TEST_F(KnownHostsTest, AddsInOpenSshFormAndFindsItAgain) {
    std::string path = dir.File(".ssh") + "/known_hosts";  // the directory is made
    std::string a = Blob(KeyA), c = Blob(KeyC);
    {
        KnownHosts known(session);
        ASSERT_TRUE(known.Load(path));  // missing: empty
        EXPECT_EQ(known.Check("127.0.0.1", 2200, a.data(), a.size(), nullptr), KnownHosts::Unknown);
        ASSERT_TRUE(known.Add("127.0.0.1", 2200, a.data(), a.size()));
        ASSERT_TRUE(known.Add("host.example", 22, c.data(), c.size()));
    }
    EXPECT_EQ(ReadFile(path), std::string("[127.0.0.1]:2200 ssh-ed25519 ") + KeyA + "\n" +
                                  "host.example ecdsa-sha2-nistp256 " + KeyC + "\n");
    KnownHosts again(session);
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.Check("127.0.0.1", 2200, a.data(), a.size(), nullptr), KnownHosts::Match);
    EXPECT_EQ(again.Check("host.example", 22, c.data(), c.size(), nullptr), KnownHosts::Match);

    // A file whose last line has no end gets one before the new entry.
    std::string other = dir.File("other_hosts");
    WriteFile(other, std::string("plain.example ssh-ed25519 ") + KeyB);
    KnownHosts third(session);
    ASSERT_TRUE(third.Load(other));
    ASSERT_TRUE(third.Add("new.example", 22, a.data(), a.size()));
    EXPECT_EQ(ReadFile(other), std::string("plain.example ssh-ed25519 ") + KeyB + "\nnew.example ssh-ed25519 " +
                                   KeyA + "\n");
}

}  // namespace
