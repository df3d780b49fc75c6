// sshcmd: runs one command on a host through the program's SSH session and
// prints its output, for tests and benchmarks.
//
//   sshcmd [--port N] [--user U] [--password P | --key FILE] [--known-hosts FILE] HOST COMMAND
//
// The host's key must already be in the known_hosts file: an unknown or
// changed key is shown and refused (there is nobody to ask). A protected
// key's passphrase comes from the environment variable SSHCMD_PASSPHRASE.
// Exits with the command's status, or 255 when the session failed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "app/ssh/ssh_loop.h"

namespace {

class FileStream : public SOStream {
public:
    explicit FileStream(FILE* f) : file(f) {}
    int Write(const void* bytes, int n) override { return int(fwrite(bytes, 1, size_t(n), file)); }
    FILE* file;
};

class CommandFrontEnd : public SshFrontEnd {
public:
    void StateChanged(int) override {}
    void ConnectionStarted() override {}
    void ConnectionEnded() override {}
    void Warning(const char* text) override { fprintf(stderr, "sshcmd: %s\n", text); }
    void Beep() override {}
    HostKeyAnswer AskHostKey(const SshHostKeyQuestion& q) override {
        if (q.changed)
            fprintf(stderr, "sshcmd: the host key of %s has CHANGED: %s %s, on record %s\n", q.host.c_str(),
                    q.keyType.c_str(), q.fingerprint.c_str(), q.storedFingerprint.c_str());
        else
            fprintf(stderr, "sshcmd: unknown host key of %s: %s %s\n", q.host.c_str(), q.keyType.c_str(),
                    q.fingerprint.c_str());
        return Cancel;
    }
    bool AskText(const std::string&, const std::string&, const std::string& prompt, bool,
                 std::string* answer) override {
        const char* p = getenv("SSHCMD_PASSPHRASE");
        if (prompt == "Passphrase:" && p) {
            *answer = p;
            return true;
        }
        return false;
    }
};

int Usage() {
    fprintf(stderr, "usage: sshcmd [--port N] [--user U] [--password P | --key FILE] [--known-hosts FILE] HOST COMMAND\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Site site;
    site.port = 22;
    std::string key, knownHosts;
    int i = 1;
    for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
        std::string o = argv[i];
        if (o == "--port") site.port = atoi(argv[i + 1]);
        else if (o == "--user") site.login = argv[i + 1];
        else if (o == "--password") site.password = argv[i + 1];
        else if (o == "--key") key = argv[i + 1];
        else if (o == "--known-hosts") knownHosts = argv[i + 1];
        else return Usage();
    }
    if (argc - i != 2) return Usage();
    site.host = argv[i];
    site.name = argv[i];
    if (site.login.IsEmpty()) {
        const char* u = getenv("USER");
        site.login = u ? u : "root";
    }
    CommandFrontEnd frontEnd;
    SshLoop loop;
    SshSession session(site, &loop, &frontEnd);
    loop.Attach(&session);
    FileStream out(stdout), err(stderr);
    session.dataOutput = &out;
    session.errorOutput = &err;
    session.command = argv[i + 1];
    session.wantPty = false;
    session.keyFile = key;
    if (!knownHosts.empty()) session.knownHostsPath = knownHosts;
    session.Start();
    loop.Run([&] { return session.State() == SshSession::Idle; }, 1e9);
    fflush(stdout);
    if (getenv("SSHCMD_VERBOSE")) fprintf(stderr, "sshcmd: %s\n", session.Negotiated().c_str());
    if (session.ExitStatus() < 0) return 255;
    return session.ExitStatus();
}
