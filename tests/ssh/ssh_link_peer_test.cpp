// A Telnet session's window over SSH: the TelnetSession (terminal, typing,
// close message) on the SSH link, against Debian's sshd on 127.0.0.1
// (with_sshd.sh). The host key is asked before the login, the session is
// connected once the shell runs, the terminal's bytes pass as they are
// (a 255 is not doubled as Telnet would), and the host's close shows the
// close message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "app/ssh/ssh_loop.h"
#include "app/telnet/ssh_link.h"
#include "app/terminal/headless_terminal_view.h"
#include "lib/base/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

std::string Screen(const Terminal& t) {
    std::string s;
    for (int r = 0; r < t.height; ++r) s += std::string(reinterpret_cast<const char*>(t.CharRow(r)), size_t(t.width)) + "\n";
    return s;
}

class Window : public TelnetFrontEnd, public SshFrontEnd {
public:
    void StateChanged(int state) override { states.push_back(state); }
    void ConnectionStarted() override { ++started; }
    void ConnectionEnded() override { ++ended; }
    void Warning(const char* text) override { warnings.push_back(text); }
    void Beep() override {}
    HostKeyAnswer AskHostKey(const SshHostKeyQuestion& q) override {
        questions.push_back(q);
        askedInState = states.empty() ? -1 : states.back();
        return ConnectOnce;
    }
    bool AskText(const std::string&, const std::string&, const std::string& prompt, bool, std::string* answer) override {
        prompts.push_back(prompt);
        *answer = Env("ZV_SSH_PASSWORD");
        return true;
    }
    std::vector<int> states;
    std::vector<SshHostKeyQuestion> questions;
    std::vector<std::string> warnings, prompts;
    int started = 0, ended = 0, askedInState = -99;
};

TEST(SshLink, TelnetSessionOverSsh) {
    int port = atoi(Env("ZV_SSH_PORT").c_str());
    ASSERT_GT(port, 0) << "run through with_sshd.sh";
    TempDir dir;
    Site site;
    site.name = "over ssh";
    site.host = "127.0.0.1";
    site.port = port;
    site.protocol = SiteSsh;
    site.login = Env("ZV_SSH_USER").c_str();
    site.emulation = 1;
    site.width = 80;
    site.height = 25;
    Window window;
    SshLoop loop;
    SshLink link(site, &loop, &window);
    link.ssh.knownHostsPath = dir.File("known_hosts");
    HeadlessTerminalView view;
    TelnetSession session(site, &link, &window, &view);
    link.Attach(&session);
    SshLoop::Listener l;
    l.connected = [&] { link.Connected(); };
    l.received = [&](SBuffer& b) { return link.Received(b); };
    l.closed = [&] { link.Closed(); };
    l.tick = [&] { link.Tick(); };
    l.idle = [&] { return session.State() == TelnetSession::Idle; };
    loop.Attach(l);

    EXPECT_STREQ(session.Title(), "SSH over ssh");
    session.Start();
    ASSERT_TRUE(loop.Run([&] { return session.IsConnected(); }, 20))
        << (window.warnings.empty() ? "" : window.warnings[0]);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.askedInState, TelnetSession::Connecting);  // asked before the session is connected
    EXPECT_EQ(window.prompts.size(), 1u);                        // keyboard-interactive's "Password: "
    EXPECT_EQ(window.states, (std::vector<int>{TelnetSession::Resolving, TelnetSession::Connecting,
                                               TelnetSession::Online}));
    EXPECT_EQ(window.started, 1);

    // Typed through the terminal's own key path; printf's byte 255 arrives
    // once (od shows 377), as the channel carries the terminal's bytes.
    for (const char* c = "echo T=$TERM; printf 'a\\377b' | od -An -c | tr -s ' '\r"; *c; ++c) session.terminal.OnChar(*c, 1);
    ASSERT_TRUE(loop.Run([&] { return Screen(session.terminal).find("a 377 b") != std::string::npos; }, 10))
        << Screen(session.terminal);
    EXPECT_NE(Screen(session.terminal).find("T=vt100"), std::string::npos);

    session.Paste("exit\r");
    EXPECT_TRUE(loop.Run([&] { return session.State() == TelnetSession::Idle; }, 10));
    EXPECT_NE(Screen(session.terminal).find(" Connection closed"), std::string::npos) << Screen(session.terminal);
    EXPECT_EQ(window.ended, 1);
    EXPECT_TRUE(window.warnings.empty());
}

}  // namespace
