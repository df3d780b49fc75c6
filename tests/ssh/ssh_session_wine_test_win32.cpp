// The Windows build's SSH session (libssh2 1.11 on mbedTLS) under Wine
// against Debian's OpenSSH server on 127.0.0.1 (with_sshd.sh): the unknown
// host key asked and stored in OpenSSH's form, a password login, a login by
// a protected ECDSA key in OpenSSH's format, a command typed through the
// terminal. Prints the algorithms negotiated.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "app/ssh/ssh_loop.h"
#include "app/terminal/headless_terminal_view.h"
#include "lib/base/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

std::string ReadText(const std::string& path) {
    std::string text;
    zfile::Handle h = zfile::Open(zfile::Utf8Path(path), zfile::kRead);
    if (h == zfile::kNoHandle) return text;
    char b[4096];
    int64_t n;
    while ((n = zfile::Read(h, b, sizeof b)) > 0) text.append(b, size_t(n));
    zfile::Close(h);
    return text;
}

// "type base64" of a .pub file that ssh-keygen wrote.
std::string PublicKey(const std::string& pub) {
    std::string text = ReadText(pub);
    return text.substr(0, text.find(' ', text.find(' ') + 1));
}

std::string Screen(const Terminal& t) {
    std::string s;
    for (int r = 0; r < t.height; ++r) s += std::string(reinterpret_cast<const char*>(t.CharRow(r)), size_t(t.width)) + "\n";
    return s;
}

class Answers : public SshFrontEnd {
public:
    void StateChanged(int) override {}
    void ConnectionStarted() override {}
    void ConnectionEnded() override {}
    void Warning(const char* text) override { warnings.push_back(text); }
    void Beep() override {}
    HostKeyAnswer AskHostKey(const SshHostKeyQuestion& q) override {
        questions.push_back(q);
        return AcceptAndRemember;
    }
    bool AskText(const std::string&, const std::string&, const std::string& prompt, bool,
                 std::string* answer) override {
        prompts.push_back(prompt);
        if (texts.empty()) return false;
        *answer = texts.front();
        texts.erase(texts.begin());
        return true;
    }
    std::vector<SshHostKeyQuestion> questions;
    std::vector<std::string> warnings, prompts, texts;
};

TEST(SshSessionWine, AsksStoresAndLogsIn) {
    int port = atoi(Env("ZV_SSH_PORT").c_str());
    ASSERT_GT(port, 0) << "run through with_sshd.sh";
    const std::string keys = "Z:" + Env("ZV_SSH_DIR");  // the Unix root is drive Z:
    TempDir dir;
    const std::string knownHosts = dir.File("known_hosts");
    Site site;
    site.name = "wine";
    site.host = "127.0.0.1";
    site.port = port;
    site.login = Env("ZV_SSH_USER").c_str();
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    site.emulation = 1;
    struct Case {
        const char* name;
        std::string keyFile;
        std::vector<std::string> typed;
        const char* method;
        size_t questions;
    } cases[] = {
        {"stored password, unknown host", "", {}, "password", 1},
        {"protected ECDSA key, known host", keys + "/user_key_pp", {Env("ZV_SSH_PASSPHRASE")}, "publickey", 0},
    };
    std::string negotiated;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        answers.texts = c.typed;
        HeadlessTerminalView view;
        SshLoop loop;
        SshSession session(site, &loop, &answers, &view);
        loop.Attach(&session);
        session.knownHostsPath = knownHosts;
        session.keyFile = c.keyFile;
        session.Start();
        ASSERT_TRUE(loop.Run([&] { return session.CurrentPhase() == SshSession::Running; }, 30))
            << (answers.warnings.empty() ? session.Failure() : answers.warnings[0]);
        EXPECT_EQ(answers.questions.size(), c.questions);
        EXPECT_EQ(session.AuthMethod(), c.method);
        EXPECT_EQ(answers.prompts.size(), c.typed.size());
        session.Paste("echo wine-$((40+2)) $TERM\r");
        EXPECT_TRUE(loop.Run([&] { return Screen(session.terminal).find("wine-42 vt100") != std::string::npos; }, 10))
            << Screen(session.terminal);
        negotiated = session.Negotiated();
        session.Paste("exit\r");
        EXPECT_TRUE(loop.Run([&] { return session.State() == SshSession::Idle; }, 10));
        if (c.questions) {
            // Stored as OpenSSH writes it: the key the host showed, which
            // is one of those ssh-keygen made for it.
            const SshHostKeyQuestion& q = answers.questions[0];
            std::string type = q.keyType == "ssh-rsa" ? "rsa" : "ecdsa";
            EXPECT_EQ(ReadText(knownHosts),
                      "[127.0.0.1]:" + std::to_string(port) + " " + PublicKey(keys + "/host_" + type + ".pub") + "\n");
            EXPECT_EQ(q.fingerprint, ReadText(keys + "/host_" + type + ".fp"));
        }
    }
    printf("negotiated: %s\n", negotiated.c_str());
}

}  // namespace
