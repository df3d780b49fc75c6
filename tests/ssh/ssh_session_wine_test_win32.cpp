// The Windows build's SSH session (libssh2 1.11 on mbedTLS) under Wine
// against Debian's OpenSSH server on 127.0.0.1 (with_sshd.sh): the unknown
// host key asked and stored in OpenSSH's form, a password login, a login by
// a protected ECDSA key in OpenSSH's format, a command typed through the
// terminal, and a login by the agent's keys through Windows' agent pipe.
// Prints the algorithms negotiated.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <thread>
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

// Windows' OpenSSH agent as the program meets it: the named pipe
// \\.\pipe\openssh-ssh-agent. Wine has no such service, so the test serves
// the pipe and relays each connection to the real ssh-agent that
// with_agent.sh runs (over its loopback TCP relay). The agent holds a key
// the host refuses and the account's Ed25519 key: the session offers both
// in turn and logs in by the agent's signature, with no password asked and
// no key file; the Windows build cannot sign with Ed25519 itself.
class AgentPipe {
public:
    explicit AgentPipe(int tcpPort) : port(tcpPort) {
        pipe = CreateNamedPipeW(L"\\\\.\\pipe\\openssh-ssh-agent", PIPE_ACCESS_DUPLEX,
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) worker = std::thread([this] { Serve(); });
    }
    ~AgentPipe() {
        stopping = true;
        // Wakes a ConnectNamedPipe still waiting.
        HANDLE h = CreateFileW(L"\\\\.\\pipe\\openssh-ssh-agent", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        if (worker.joinable()) worker.join();
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    }
    bool Ready() const { return pipe != INVALID_HANDLE_VALUE; }
    int connections = 0, messages = 0;

private:
    static bool ReadAll(HANDLE h, char* p, DWORD n) {
        while (n > 0) {
            DWORD got = 0;
            if (!ReadFile(h, p, n, &got, nullptr) || got == 0) return false;
            p += got;
            n -= got;
        }
        return true;
    }
    static bool RecvAll(SOCKET s, char* p, int n) {
        while (n > 0) {
            int got = recv(s, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= got;
        }
        return true;
    }
    // One message: a 4-byte length and its body.
    static std::string Length(const char* b) {
        return std::string(b, 4);
    }
    static unsigned Size(const char* b) {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(b);
        return (unsigned(u[0]) << 24) | (unsigned(u[1]) << 16) | (unsigned(u[2]) << 8) | u[3];
    }
    void Serve() {
        while (!stopping) {
            BOOL connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
            if (!connected || stopping) break;
            ++connections;
            SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_port = htons((unsigned short)port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (s != INVALID_SOCKET && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                for (;;) {
                    char head[4];
                    if (!ReadAll(pipe, head, 4)) break;
                    std::string body(Size(head), '\0');
                    if (!body.empty() && !ReadAll(pipe, &body[0], DWORD(body.size()))) break;
                    std::string out = Length(head) + body;
                    if (send(s, out.data(), int(out.size()), 0) != int(out.size())) break;
                    char answerHead[4];
                    if (!RecvAll(s, answerHead, 4)) break;
                    std::string answer(Size(answerHead), '\0');
                    if (!answer.empty() && !RecvAll(s, &answer[0], int(answer.size()))) break;
                    answer = Length(answerHead) + answer;
                    DWORD put = 0;
                    if (!WriteFile(pipe, answer.data(), DWORD(answer.size()), &put, nullptr)) break;
                    ++messages;
                }
            }
            if (s != INVALID_SOCKET) closesocket(s);
            DisconnectNamedPipe(pipe);
        }
    }
    int port;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    std::thread worker;
    volatile bool stopping = false;
};

TEST(SshSessionWine, AgentKeysThroughTheWindowsAgentPipe) {
    int port = atoi(Env("ZV_SSH_PORT").c_str());
    int agentPort = atoi(Env("ZV_SSH_AGENT_PORT").c_str());
    ASSERT_GT(port, 0) << "run through with_sshd.sh";
    ASSERT_GT(agentPort, 0) << "run through with_agent.sh";
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    const std::string keys = "Z:" + Env("ZV_SSH_DIR");
    TempDir dir;
    const std::string knownHosts = dir.File("known_hosts");
    {
        zfile::Handle h = zfile::Open(zfile::Utf8Path(knownHosts), zfile::kCreateAlways);
        std::string line = "[127.0.0.1]:" + std::to_string(port) + " " + PublicKey(keys + "/host_ecdsa.pub") + "\n";
        zfile::Write(h, line.data(), line.size());
        zfile::Close(h);
    }
    AgentPipe agent(agentPort);
    ASSERT_TRUE(agent.Ready());
    Site site;
    site.name = "wine agent";
    site.host = "127.0.0.1";
    site.port = port;
    site.login = Env("ZV_SSH_USER").c_str();
    site.emulation = SiteEmulationXterm;
    Answers answers;
    HeadlessTerminalView view;
    SshLoop loop;
    SshSession session(site, &loop, &answers, &view);
    loop.Attach(&session);
    session.knownHostsPath = knownHosts;
    session.Start();
    ASSERT_TRUE(loop.Run([&] { return session.CurrentPhase() == SshSession::Running; }, 30))
        << (answers.warnings.empty() ? session.Failure() : answers.warnings[0]);
    EXPECT_EQ(session.AuthMethod(), "agent");
    EXPECT_TRUE(answers.prompts.empty());
    EXPECT_EQ(agent.connections, 1);
    EXPECT_GE(agent.messages, 2);  // the list of keys and a signature at least
    session.Paste("echo agent-$((40+2)) $TERM\r");
    EXPECT_TRUE(loop.Run([&] { return Screen(session.terminal).find("agent-42 xterm-256color") != std::string::npos; },
                         10))
        << Screen(session.terminal);
    session.Paste("exit\r");
    EXPECT_TRUE(loop.Run([&] { return session.State() == SshSession::Idle; }, 10));
    WSACleanup();
}

}  // namespace
