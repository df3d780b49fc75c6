// KnownHosts: the host keys a user trusts, in OpenSSH's known_hosts format
// (shared with the system's own OpenSSH client). Plain, hashed ("|1|") and
// "[host]:port" entries are read; a new entry is appended as one plain line.
// The file is read and written through the file layer; the matching is
// libssh2's.
#pragma once
#include <string>

struct _LIBSSH2_SESSION;
struct _LIBSSH2_KNOWNHOSTS;

// OpenSSH's form of a key's fingerprint: "SHA256:" and the unpadded base64
// of the SHA-256 of the key blob.
std::string SshFingerprint(const void* keyBlob, size_t length);
// The key type named in a key blob ("ssh-ed25519", "ecdsa-sha2-nistp256", ...).
std::string SshKeyTypeName(const void* keyBlob, size_t length);
// Base64 as OpenSSH's files hold it (padded), and back (empty on a bad digit;
// line ends are passed over).
std::string SshBase64(const void* bytes, size_t length);
std::string SshFromBase64(const std::string& text);
// The public key line ("type base64") kept unencrypted inside a private key
// in OpenSSH's own format; empty for other formats.
std::string SshPublicKeyOfPrivateKey(const std::string& privateKeyFile);
// A private key file's text (a plain file of at most a megabyte); *ok false
// when it could not be read whole.
std::string ReadSshKeyFile(const std::string& path, bool* ok);
// Whether a private key is protected by a passphrase: OpenSSH's own format
// names its cipher ("none" when open), PEM says ENCRYPTED.
bool SshKeyNeedsPassphrase(const std::string& key);
// The user's known_hosts: %USERPROFILE%\.ssh\known_hosts on Windows,
// $HOME/.ssh/known_hosts elsewhere (empty when neither is set).
std::string DefaultKnownHostsPath();

class KnownHosts {
public:
    enum Result { Match, Unknown, Changed, Failed };

    explicit KnownHosts(_LIBSSH2_SESSION* session);
    ~KnownHosts();
    KnownHosts(const KnownHosts&) = delete;
    KnownHosts& operator=(const KnownHosts&) = delete;

    // Reads the file; a missing file is an empty list (true). Lines the
    // library does not understand are passed over, as OpenSSH does.
    bool Load(const std::string& path);
    // The same for the file's text (the file it is written to stays path).
    void LoadText(const std::string& text);
    // Looks the host's key up. For Changed, storedFingerprint is the
    // fingerprint of the key on record.
    Result Check(const std::string& host, int port, const void* key, size_t length,
                 std::string* storedFingerprint);
    // Appends an entry for the host (plain name, "[host]:port" off port 22)
    // to the file, creating the file and its directory when missing.
    bool Add(const std::string& host, int port, const void* key, size_t length);

private:
    _LIBSSH2_SESSION* session;
    _LIBSSH2_KNOWNHOSTS* hosts;
    std::string path;
};
