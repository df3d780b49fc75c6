// The files the SSH session reads from the user's disk: known_hosts lines
// (through libssh2's parser and our line splitting) and the open header of
// a private key in OpenSSH's format.
#include <libssh2.h>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include "app/ssh/ssh_known_hosts.h"

// Debian 12's libssh2 1.10 leaks OpenSSL's HMAC objects when it matches a
// hashed entry (fixed in 1.11, which the Windows build uses): leaks whose
// only frames are those libraries' are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\nleak:libssh2.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = libssh2_init(0) == 0;
    static LIBSSH2_SESSION* session = ready ? libssh2_session_init() : nullptr;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string line = SshPublicKeyOfPrivateKey(text);
    if (!line.empty()) {
        std::string blob = SshFromBase64(line.substr(line.find(' ') + 1));
        SshFingerprint(blob.data(), blob.size());
    }
    if (!session) return 0;
    KnownHosts known(session);
    known.LoadText(text);
    static const std::string key = SshFromBase64("AAAAC3NzaC1lZDI1NTE5AAAAIHR/aMcT/EsStbHfEjXYOWcohLrzK83dhP3isd9Sed4n");
    std::string stored;
    for (const char* host : {"plain.example", "127.0.0.1", "::1"})
        for (int port : {22, 2222}) known.Check(host, port, key.data(), key.size(), &stored);
    return 0;
}
