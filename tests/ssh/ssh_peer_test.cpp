// The SSH session against Debian's OpenSSH server on 127.0.0.1 (started by
// with_sshd.sh with host keys and a test account made for the run): the
// host key questions and what they store, every way of logging in, the
// terminal's type and size on the host, and a flood shown through the
// terminal that never holds the loop longer than a key press may wait.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "app/ssh/ssh_known_hosts.h"
#include "app/ssh/ssh_loop.h"
#include "app/terminal/headless_terminal_view.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
    int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The fingerprint ssh-keygen gives a public key file.
std::string KeygenFingerprint(const std::string& pub) {
    std::string out = Shell("ssh-keygen -lf " + pub);
    size_t a = out.find("SHA256:");
    return a == std::string::npos ? "" : out.substr(a, out.find(' ', a) - a);
}

std::string Screen(const Terminal& t) {
    std::string s;
    for (int r = 0; r < t.height; ++r) {
        std::string row(reinterpret_cast<const char*>(t.CharRow(r)), size_t(t.width));
        row.erase(row.find_last_not_of(' ') + 1);
        s += row + "\n";
    }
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
        return hostKeyAnswer;
    }
    bool AskText(const std::string& title, const std::string& instruction, const std::string& prompt, bool echo,
                 std::string* answer) override {
        prompts.push_back(prompt);
        echoes.push_back(echo);
        if (texts.empty()) return false;
        *answer = texts.front();
        texts.erase(texts.begin());
        return true;
    }
    HostKeyAnswer hostKeyAnswer = Cancel;
    std::vector<SshHostKeyQuestion> questions;
    std::vector<std::string> warnings, prompts, texts;
    std::vector<bool> echoes;
};

class SshPeer : public ::testing::Test {
protected:
    void SetUp() override {
        port = atoi(Env("ZV_SSH_PORT").c_str());
        ASSERT_GT(port, 0) << "run through with_sshd.sh";
        keys = Env("ZV_SSH_DIR");
        knownHosts = dir.File("known_hosts");
        site.name = "peer";
        site.host = "127.0.0.1";
        site.port = port;
        site.login = Env("ZV_SSH_USER").c_str();
        site.width = 80;
        site.height = 25;
        site.emulation = 1;
    }
    // The host's keys, as the user would have taken them from its
    // administrator, in a known_hosts of their own.
    void TrustServer() {
        std::ofstream f(knownHostsFile());
        for (const char* t : {"ed25519", "ecdsa", "rsa"}) {
            std::string pub = ReadText(keys + "/host_" + std::string(t) + ".pub");
            f << "[127.0.0.1]:" << port << " " << pub.substr(0, pub.find(' ', pub.find(' ') + 1)) << "\n";
        }
    }
    std::string knownHostsFile() const { return knownHosts; }
    void MakeSession() {
        session.reset(new SshSession(site, &loop, &answers, &view));
        session->knownHostsPath = knownHosts;
        // The developer's own agent stays out of the tests but the agent's.
        session->useAgent = withAgent;
        loop.Attach(session.get());
    }
    bool RunShell() {
        session->Start();
        return loop.Run([&] { return session->CurrentPhase() == SshSession::Running; }, 20);
    }
    bool WaitFor(const std::string& text, double seconds = 10) {
        return loop.Run([&] { return Screen(session->terminal).find(text) != std::string::npos; }, seconds);
    }
    void Type(const std::string& line) { session->Paste((line + "\r").c_str()); }

    bool withAgent = false;
    int port = 0;
    std::string keys, knownHosts;
    TempDir dir;
    Site site;
    Answers answers;
    HeadlessTerminalView view;
    SshLoop loop;
    std::unique_ptr<SshSession> session;
};

// An unknown key stops before authentication and asks; the answers store
// the key in OpenSSH's form, use it once, or end the session.
TEST_F(SshPeer, UnknownHostKeyIsAskedAndRemembered) {
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    answers.hostKeyAnswer = SshFrontEnd::Cancel;
    MakeSession();
    session->Start();
    loop.Run([&] { return session->State() == SshSession::Idle; }, 20);
    ASSERT_EQ(answers.questions.size(), 1u);
    const SshHostKeyQuestion q = answers.questions[0];
    EXPECT_EQ(q.host, "127.0.0.1");
    EXPECT_EQ(q.port, port);
    EXPECT_FALSE(q.changed);
    std::string type = q.keyType == "ssh-ed25519" ? "ed25519" : q.keyType == "ssh-rsa" ? "rsa" : "ecdsa";
    EXPECT_EQ(q.fingerprint, KeygenFingerprint(keys + "/host_" + type + ".pub"));
    EXPECT_TRUE(session->AuthMethod().empty());  // stopped before authentication
    EXPECT_TRUE(answers.warnings.empty());
    EXPECT_EQ(ReadText(knownHosts), "");

    answers.hostKeyAnswer = SshFrontEnd::ConnectOnce;
    ASSERT_TRUE(RunShell());
    EXPECT_EQ(answers.questions.size(), 2u);
    session->Disconnect();
    EXPECT_EQ(ReadText(knownHosts), "");  // once: nothing stored

    answers.hostKeyAnswer = SshFrontEnd::AcceptAndRemember;
    ASSERT_TRUE(RunShell());
    EXPECT_EQ(answers.questions.size(), 3u);
    session->Disconnect();
    int found = -1;
    std::string entry = Shell("ssh-keygen -F '[127.0.0.1]:" + std::to_string(port) + "' -f " + knownHosts, &found);
    EXPECT_EQ(found, 0) << ReadText(knownHosts);
    EXPECT_NE(entry.find(q.keyType), std::string::npos);

    // Known now, also once the file is hashed: no more questions.
    Shell("ssh-keygen -q -H -f " + knownHosts + " 2>/dev/null");
    EXPECT_EQ(ReadText(knownHosts).substr(0, 3), "|1|");
    ASSERT_TRUE(RunShell());
    EXPECT_EQ(answers.questions.size(), 3u);
    session->Disconnect();
}

// A key that differs from the one on record: the question says so, shows
// both fingerprints, and even "Accept and remember" neither connects nor
// replaces the stored key.
TEST_F(SshPeer, ChangedHostKeyIsRefused) {
    std::string record;
    for (const char* t : {"ecdsa", "ed25519"}) {
        std::string pub = ReadText(keys + "/other_" + std::string(t) + ".pub");
        record += "[127.0.0.1]:" + std::to_string(port) + " " + pub.substr(0, pub.find(' ', pub.find(' ') + 1)) + "\n";
    }
    std::ofstream(knownHosts) << record;
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    answers.hostKeyAnswer = SshFrontEnd::AcceptAndRemember;
    MakeSession();
    session->Start();
    loop.Run([&] { return session->State() == SshSession::Idle; }, 20);
    ASSERT_EQ(answers.questions.size(), 1u);
    const SshHostKeyQuestion& q = answers.questions[0];
    EXPECT_TRUE(q.changed);
    std::string type = q.keyType == "ssh-ed25519" ? "ed25519" : "ecdsa";
    EXPECT_EQ(q.fingerprint, KeygenFingerprint(keys + "/host_" + type + ".pub"));
    EXPECT_EQ(q.storedFingerprint, KeygenFingerprint(keys + "/other_" + type + ".pub"));
    EXPECT_NE(q.fingerprint, q.storedFingerprint);
    EXPECT_TRUE(session->AuthMethod().empty());
    EXPECT_EQ(session->Failure(), "The host key has changed: connection refused");
    EXPECT_EQ(ReadText(knownHosts), record);
}

TEST_F(SshPeer, LogsInEveryWayTheServerAllows) {
    TrustServer();
    const std::string password = Env("ZV_SSH_PASSWORD"), passphrase = Env("ZV_SSH_PASSPHRASE");
    const struct {
        const char* name;
        std::string sitePassword, keyFile;
        std::vector<std::string> typed;  // the answers given to the dialogs
        const char* method;
        const char* firstPrompt;
        bool firstEcho;
    } cases[] = {
        {"stored password", password, "", {}, "password", nullptr, false},
        {"open key", "", keys + "/user_key", {}, "publickey", nullptr, false},
        {"protected key", "", keys + "/user_key_pp", {passphrase}, "publickey", "Passphrase:", false},
        {"keyboard-interactive", "", "", {password}, "keyboard-interactive", "Password: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers = Answers();
        answers.texts = c.typed;
        site.password = c.sitePassword.c_str();
        MakeSession();
        session->keyFile = c.keyFile;
        ASSERT_TRUE(RunShell()) << (answers.warnings.empty() ? "" : answers.warnings[0]);
        EXPECT_EQ(session->AuthMethod(), c.method);
        ASSERT_EQ(answers.prompts.size(), c.typed.size());
        if (c.firstPrompt) {
            EXPECT_EQ(answers.prompts[0], c.firstPrompt);
            EXPECT_EQ(answers.echoes[0], c.firstEcho);
        }
        Type("echo logged-$((6*7))");
        EXPECT_TRUE(WaitFor("logged-42")) << Screen(session->terminal);
        Type("exit");
        EXPECT_TRUE(loop.Run([&] { return session->State() == SshSession::Idle; }, 10));
        EXPECT_NE(Screen(session->terminal).find(" Connection closed"), std::string::npos)
            << Screen(session->terminal);
    }
    printf("negotiated: %s\n", session->Negotiated().c_str());
}

TEST_F(SshPeer, WrongPasswordIsRefused) {
    TrustServer();
    site.password = "not-the-password";
    MakeSession();
    session->Start();  // the keyboard-interactive prompt that follows is cancelled
    loop.Run([&] { return session->State() == SshSession::Idle; }, 30);
    EXPECT_TRUE(session->AuthMethod().empty());
    ASSERT_FALSE(answers.warnings.empty());
    EXPECT_EQ(answers.warnings.back(), "Authentication failed: Authentication failed (username/password)");
    EXPECT_EQ(session->CurrentPhase(), SshSession::NotConnected);
}

// The pty has the emulation's type and the window's size, and follows a
// resize.
TEST_F(SshPeer, TerminalTypeAndSizeReachTheHost) {
    TrustServer();
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    MakeSession();
    ASSERT_TRUE(RunShell());
    Type("echo T=$TERM S=$(stty size)");
    EXPECT_TRUE(WaitFor("T=vt100 S=25 80")) << Screen(session->terminal);
    session->ResizeTerminal(100, 30);
    loop.RunFor(0.3);
    Type("echo T=$TERM S=$(stty size)");
    EXPECT_TRUE(WaitFor("T=vt100 S=30 100")) << Screen(session->terminal);
    session->Disconnect();
    EXPECT_EQ(session->State(), SshSession::Idle);
    EXPECT_EQ(Screen(session->terminal).find(" Connection closed"), std::string::npos);
}

// The running agent's keys are offered after the site's key file: one the
// host refuses is passed over for the next, a login by one reports "agent";
// an agent with no key the host takes leads on to the stored password.
TEST_F(SshPeer, AgentKeysOfferedInTurn) {
    TrustServer();
    std::string sock = dir.File("agent.sock");
    std::string pid = dir.File("agent.pid");
    ASSERT_EQ(0, system(("ssh-agent -a '" + sock + "' -s | sed -n 's/^SSH_AGENT_PID=\\([0-9]*\\).*/\\1/p' > '" +
                         pid + "'").c_str()));
    struct AgentStop {
        std::string pid;
        ~AgentStop() { (void)!system(("kill $(cat '" + pid + "') 2>/dev/null").c_str()); }
    } stop{pid};
    std::string saved = Env("SSH_AUTH_SOCK");
    setenv("SSH_AUTH_SOCK", sock.c_str(), 1);
    auto add = [&](const std::string& key) {
        return system(("SSH_AUTH_SOCK='" + sock + "' ssh-add -q '" + key + "' 2>/dev/null").c_str());
    };
    withAgent = true;
    site.password = Env("ZV_SSH_PASSWORD").c_str();

    // Only a key the host does not know: on to the stored password.
    ASSERT_EQ(0, add(keys + "/other_ed25519"));
    MakeSession();
    ASSERT_TRUE(RunShell()) << (answers.warnings.empty() ? "" : answers.warnings[0]) << " phase " << session->CurrentPhase();
    EXPECT_EQ("password", session->AuthMethod());
    session->Disconnect();

    // The refused key first, then the authorized one.
    ASSERT_EQ(0, add(keys + "/user_key"));
    MakeSession();
    ASSERT_TRUE(RunShell());
    EXPECT_EQ("agent", session->AuthMethod());
    EXPECT_TRUE(answers.prompts.empty());
    session->Disconnect();

    // Turned off: the agent is not asked.
    withAgent = false;
    MakeSession();
    ASSERT_TRUE(RunShell());
    EXPECT_EQ("password", session->AuthMethod());
    session->Disconnect();

    if (saved.empty()) unsetenv("SSH_AUTH_SOCK");
    else setenv("SSH_AUTH_SOCK", saved.c_str(), 1);
}

// The xterm emulation's pty is "xterm-256color" (the host's TERM), as every
// new site gets; the size goes with it.
TEST_F(SshPeer, XtermSitesAskForXterm256Color) {
    TrustServer();
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    site.emulation = SiteEmulationXterm;
    site.charset = "UTF-8";
    MakeSession();
    EXPECT_EQ("xterm-256color", session->TerminalType());
    ASSERT_TRUE(RunShell());
    Type("echo T=$TERM S=$(stty size)");
    EXPECT_TRUE(WaitFor("T=xterm-256color S=25 80")) << Screen(session->terminal);
    session->Disconnect();
}

// 100 MB shown through the terminal: no single step of the loop holds it
// longer than 100 ms, so keys typed meanwhile are taken at once. (The
// sanitizer tree, unoptimised and instrumented, checks the memory of this
// path; its bound is looser.)
#if defined(__SANITIZE_ADDRESS__)
const double LongestStep = 0.5;
#else
const double LongestStep = 0.1;
#endif
TEST_F(SshPeer, FloodLeavesRoomForKeys) {
    TrustServer();
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    MakeSession();
    ASSERT_TRUE(RunShell());
    Type("head -c 75000000 /dev/zero | base64; echo flood-$((1+1))");
    loop.longestReceive = 0;
    EXPECT_TRUE(WaitFor("flood-2", 120)) << Screen(session->terminal);
    printf("longest step while 100 MB were shown: %.1f ms\n", loop.longestReceive * 1000);
    EXPECT_LT(loop.longestReceive, LongestStep);
    session->Disconnect();
}

// An idle session sends its keepalives at the site's interval, and none
// when the site has none.
TEST_F(SshPeer, KeepalivesAtTheSitesInterval) {
    TrustServer();
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    for (int interval : {1, 0}) {
        SCOPED_TRACE(interval);
        site.keepalive = interval;
        MakeSession();
        ASSERT_TRUE(RunShell());
        loop.RunFor(0.5);  // the shell's start settles
        long long before = loop.bytesSent;
        loop.RunFor(3.2);
        if (interval)
            EXPECT_GE(loop.bytesSent - before, 2 * 36);  // two packets at least (each 36 bytes or more)
        else
            EXPECT_EQ(loop.bytesSent, before);
        session->Disconnect();
    }
}

// A port nobody listens on (bound and closed again): the attempt ends
// idle, with no question and no close message.
TEST_F(SshPeer, RefusedConnectionEndsIdle) {
    int closedPort = atoi(Shell("python3 -c 'import socket; s=socket.socket(); s.bind((\"127.0.0.1\",0)); "
                                "print(s.getsockname()[1])'").c_str());
    ASSERT_GT(closedPort, 0);
    site.port = closedPort;
    MakeSession();
    session->Start();
    loop.Run([&] { return session->State() == SshSession::Idle; }, 10);
    EXPECT_EQ(session->State(), SshSession::Idle);
    EXPECT_TRUE(answers.questions.empty());
    EXPECT_EQ(Screen(session->terminal).find("Connection closed"), std::string::npos);
}

// A host name is looked up, and its key is asked about under that name.
// (Where "localhost" also has ::1, on which the server does not listen,
// that address is refused and the next one tried.)
TEST_F(SshPeer, HostNameIsLookedUp) {
    site.host = "localhost";
    site.password = Env("ZV_SSH_PASSWORD").c_str();
    answers.hostKeyAnswer = SshFrontEnd::ConnectOnce;
    MakeSession();
    ASSERT_TRUE(RunShell()) << (answers.warnings.empty() ? "" : answers.warnings[0]);
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0].host, "localhost");
    session->Disconnect();
}

// sshcmd runs a command through the same session and gives its output and
// its status; a host it does not know is refused.
TEST_F(SshPeer, SshcmdRunsOneCommand) {
    TrustServer();
    std::string cmd = Env("ZV_SSHCMD") + " --port " + std::to_string(port) + " --user " + Env("ZV_SSH_USER") +
                      " --key " + keys + "/user_key ";
    int status = -1;
    std::string errors = dir.File("errors");
    EXPECT_EQ(Shell(cmd + "--known-hosts " + knownHosts + " 127.0.0.1 'echo out; echo err >&2; exit 7' 2>" + errors,
                    &status),
              "out\n");
    EXPECT_EQ(ReadText(errors), "err\n");
    EXPECT_EQ(status, 7);
    std::string refused = Shell(cmd + "--known-hosts " + dir.File("empty") + " 127.0.0.1 'echo out' 2>&1", &status);
    EXPECT_EQ(status, 255);
    EXPECT_NE(refused.find("unknown host key of 127.0.0.1"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("out"), std::string::npos);
}

}  // namespace
