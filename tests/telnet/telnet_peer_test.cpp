// A real Telnet login: inetutils telnetd behind openbsd-inetd on 127.0.0.1,
// /bin/login for a test user. Over a plain socket the protocol layer, the
// emulator and the automatic login must reach the shell with no keystroke,
// and a command typed through the terminal's key path must show its output.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include "app/telnet/telnet_login.h"
#include "app/telnet/telnet_protocol.h"
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const TestUser = "zvtelnet";
const char* const TestPassword = "Zv-peer-test-1";

// Binding to port 0 lets the system pick a free port, and getsockname tells which. The socket is
// closed again so that inetd can listen there.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return -1;
    }
    close(s);
    return ntohs(a.sin_port);
}

// Returns -1 while nobody listens; the test then retries with a fresh socket.
int Connect(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The monotonic clock keeps the deadlines right when the system time is changed.
double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Borrows the descriptor; the test closes it.
class SocketStream : public SOStream {
public:
    explicit SocketStream(int fd) : fd(fd) {}
    int Write(const void* b, int n) override {
        const char* p = static_cast<const char*>(b);
        int done = 0;
        while (done < n) {
            // A send may take only part of the data, so the loop continues from done. MSG_NOSIGNAL
            // turns a closed connection into an error return instead of a SIGPIPE that would end
            // the test program.
            ssize_t k = send(fd, p + done, size_t(n - done), MSG_NOSIGNAL);
            if (k <= 0) return done ? done : -1;
            done += int(k);
        }
        return done;
    }
    int fd;
};

// What the session does with each data piece: the login watcher.
class LoginHook : public TelnetDataWatcher {
public:
    explicit LoginHook(AutoLogin& login) : login(login) {}
    // Offer gets the current state and returns the next, so the state must be carried from piece
    // to piece here.
    void DataReceived(const char* d, int n) override { state = login.Offer(state, d, n); }
    AutoLogin& login;
    int state = 0;
};

std::string Screen(const Terminal& t) {
    std::string s;
    for (int r = 0; r < t.height; r++) {
        std::string row(reinterpret_cast<const char*>(t.CharRow(r)), size_t(t.width));
        while (!row.empty() && row.back() == ' ') row.pop_back();
        // Blank rows stay as bare newlines, so a row's whole text can be searched for between two
        // newlines.
        s += row + "\n";
    }
    return s;
}

class TelnetPeer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or failed assertion leaves SetUp at once, with inetd still -1 if the fork was not
        // reached.
        if (geteuid() != 0) GTEST_SKIP() << "needs root to add the test user and run telnetd";
        if (access("/usr/sbin/inetd", X_OK) != 0 || access("/usr/sbin/telnetd", X_OK) != 0)
            GTEST_SKIP() << "openbsd-inetd or inetutils-telnetd missing";
        // The user is added only if id does not know it, so a second run on the same machine works
        // too.
        std::string add = std::string("id ") + TestUser + " >/dev/null 2>&1 || useradd -m -s /bin/sh " + TestUser;
        ASSERT_EQ(0, system(add.c_str()));
        std::string pw = std::string("echo '") + TestUser + ":" + TestPassword + "' | chpasswd";
        ASSERT_EQ(0, system(pw.c_str()));
        port = FreePort();
        ASSERT_GT(port, 0);
        std::string conf = dir.File("inetd.conf");
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // before inetd reads it.
        std::ofstream(conf) << "127.0.0.1:" << port << " stream tcp nowait root /usr/sbin/telnetd telnetd\n";
        inetd = fork();
        ASSERT_GE(inetd, 0);
        if (inetd == 0) {
            setpgid(0, 0);
            // With -i inetd stays in the foreground, so the forked pid is the server's own and
            // TearDown can stop it. If exec fails, _exit leaves without running the test program's
            // exit handlers in the child.
            execl("/usr/sbin/inetd", "inetd", "-i", conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    void TearDown() override {
        // The check matters: kill with pid -1 would signal every process that root may signal.
        if (inetd > 0) {
            kill(inetd, SIGTERM);
            waitpid(inetd, nullptr, 0);
        }
    }

    TempDir dir;
    int port = 0;
    pid_t inetd = -1;
};

}  // namespace

TEST_F(TelnetPeer, LogsInAndRunsATypedCommand) {
    int fd = -1;
    // The child needs time to start listening, so connecting is tried every 50 ms for up to 10
    // seconds.
    for (double end = Now() + 10; fd < 0 && Now() < end;) {
        fd = Connect(port);
        if (fd < 0) usleep(50000);
    }
    ASSERT_GE(fd, 0) << "inetd did not start listening";

    SocketStream socketStream(fd);
    // Terminal and login write through this stream, which doubles 255 bytes. The protocol object
    // gets the bare socket instead, since the IAC bytes of its replies must go out single.
    TelnetDataStream data(&socketStream);
    HeadlessTerminalView view;
    Terminal term(&data, 100, 80, 25, &view);
    term.vt100 = true;
    term.noWrap = true;
    term.ResetTerminal();
    AutoLogin login(&data);
    login.SetAccount(TestUser, TestPassword);
    LoginHook hook(login);
    TelnetProtocol telnet(&socketStream, &term, &hook);
    telnet.terminalType = "vt100";
    telnet.Connected();
    // The login starts in state 4, waiting for the login prompt; 5 waits for the password prompt
    // and 3 means it is done.
    hook.state = login.StateAfterConnect();
    ASSERT_EQ(4, hook.state);

    // Lives across reads because Receive leaves an incomplete command in it for the next one.
    SBuffer readBuffer;
    bool typed = false;
    // The typed line holds zv$((6*7))done, which the shell evaluates to zv42done, so the marker
    // cannot come from the echo.
    std::string marker = "zv42done";
    bool seen = false;
    for (double end = Now() + 30; !seen && Now() < end;) {
        pollfd p = {fd, POLLIN, 0};
        // The 200 ms limit lets the loop check its deadline even when the server is silent.
        if (poll(&p, 1, 200) > 0) {
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            readBuffer.Write(buf, int(n));
            telnet.Receive(readBuffer);
        }
        std::string screen = Screen(term);
        // The shell's prompt: the cursor just after "$ ".
        const unsigned char* row = term.CharRow(term.cursorRow);
        bool prompt = term.cursorColumn >= 2 && row[term.cursorColumn - 2] == '$' && row[term.cursorColumn - 1] == ' ';
        // State 3 is reached as soon as the password is sent, before the shell runs, so the prompt
        // must be on the screen too. Keys typed earlier could be taken by the login program.
        if (!typed && hook.state == 3 && prompt) {
            // Typed as keys: each character through the character path.
            for (char c : std::string("echo zv$((6*7))done\r")) term.OnChar(static_cast<unsigned char>(c), 1);
            typed = true;
        }
        if (typed) {
            // The output line, not the echo of the command line.
            size_t at = screen.find("\n" + marker + "\n");
            seen = at != std::string::npos;
        }
    }
    std::string screen = Screen(term);
    close(fd);
    EXPECT_EQ(3, hook.state) << screen;
    EXPECT_TRUE(typed) << screen;
    EXPECT_TRUE(seen) << screen;
    EXPECT_NE(std::string::npos, screen.find("login: ")) << screen;
    // The history entry lacks the carriage return that ended the line.
    EXPECT_STREQ("echo zv$((6*7))done", term.CommandHistory()[0]);
    EXPECT_FALSE(telnet.hostDoesNotEcho);  // the server echoes
}
