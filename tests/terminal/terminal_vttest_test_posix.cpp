// vttest (Debian's package) in a pseudo-terminal, its output fed to the
// xterm emulation and the emulation's answers written back: it must start
// by itself (it asks for the device attributes and waits for the answer),
// show its main menu and draw the first screen of its cursor tests as it
// says it should look. Skipped when vttest is not installed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include "tests/terminal/terminal_test_util.h"

namespace {

bool Installed(const char* path) { return access(path, X_OK) == 0; }

// Feeds what the program writes for the given time (or until the screen
// shows the text), answering as the terminal answers.
void Drive(int fd, TestTerminal& t, double seconds, const char* until) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double spent = double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
        if (spent > seconds) return;
        if (until) {
            for (int r = 0; r < t.term.height; r++)
                if (t.term.RowText(r).find(until) != std::string::npos) return;
        }
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        t.term.Write(buffer, int(n));
        if (!t.sent.text.empty()) {
            if (write(fd, t.sent.text.data(), t.sent.text.size()) < 0) return;
            t.sent.text.clear();
        }
    }
}

}  // namespace

TEST(Vttest, StartsByItselfAndDrawsTheFirstCursorScreen) {
    if (!Installed("/usr/bin/vttest")) GTEST_SKIP() << "vttest is not installed";
    TestTerminal t(80, 24, false);
    t.term.xterm = true;
    t.term.ResetTerminal();
    ASSERT_TRUE(t.term.SetCharset("UTF-8"));
    int fd = -1;
    winsize size = {24, 80, 0, 0};
    pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        execl("/usr/bin/vttest", "vttest", static_cast<char*>(nullptr));
        _exit(127);
    }
    Drive(fd, t, 10, "Test of cursor movements");
    std::string screen;
    for (int r = 0; r < t.term.height; r++) screen += t.term.RowText(r) + "\n";
    EXPECT_NE(std::string::npos, screen.find("VT100 test program")) << screen;
    EXPECT_NE(std::string::npos, screen.find("Test of cursor movements")) << screen;
    // The first screen of "Test of cursor movements", as vttest describes
    // it: an unbroken border of *'s and +'s around the edge and a frame of
    // E's in the middle around its text.
    if (write(fd, "1\r", 2) < 0) {}
    Drive(fd, t, 10, "Push <RETURN>");
    Drive(fd, t, 0.5, nullptr);
    EXPECT_EQ(std::string(80, '*'), t.term.RowText(0));
    EXPECT_EQ(std::string(80, '*'), t.term.RowText(23));
    EXPECT_EQ("*" + std::string(78, '+') + "*", t.term.RowText(1));
    EXPECT_EQ("*" + std::string(78, '+') + "*", t.term.RowText(22));
    for (int r = 2; r < 22; r++) {
        std::string row = t.term.RowText(r);
        EXPECT_TRUE(row.size() == 80 && row.compare(0, 2, "*+") == 0 && row.compare(78, 2, "+*") == 0) << r << ": " << row;
    }
    EXPECT_EQ("*+" + std::string(8, ' ') + std::string(60, 'E') + std::string(8, ' ') + "+*", t.term.RowText(8));
    EXPECT_EQ("*+" + std::string(8, ' ') + std::string(60, 'E') + std::string(8, ' ') + "+*", t.term.RowText(15));
    EXPECT_NE(std::string::npos, t.term.RowText(13).find("Push <RETURN>"));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
}
