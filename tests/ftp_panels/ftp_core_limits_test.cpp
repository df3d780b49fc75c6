// The client's own limits as the window tells them: a listing past 64 MB
// and a reply line past 64 KB are said in words, neither is taken for a
// connection reset (whose reconnect would only repeat them), and the
// status line stops saying "Connected to server" once the server is given
// up.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_core.h"
#include "tests/ftp/ftp_hostile_server.h"
#include "tests/ftp_panels/scripted_front_end.h"

namespace {

struct LimitWindow {
    HostileFtpServer server;
    ScriptedFrontEnd fe;
    std::unique_ptr<FtpCore> core;
    explicit LimitWindow(HostileFtpServer::Script script) : server(script) {
        Site site;
        site.name = "limits";
        site.ftpHost = SString(("127.0.0.1:" + std::to_string(server.Port())).c_str());
        site.login = "u";
        site.password = "p";
        site.remoteDir = "/";
        site.ftp = 1;
        core.reset(new FtpCore(site, &fe));
        fe.Attach(core.get());
    }
    ~LimitWindow() {
        core->Close();
        fe.WaitIdle(30);
    }
    std::string LastPosted() {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        return fe.postedStatus.empty() ? "" : fe.postedStatus.back();
    }
};

}  // namespace

TEST(FtpCoreLimits, ListingPastTheCapIsSaidAndTheConnectionStays) {
    std::string junk;
    for (int i = 0; i < 66 * 1024; i++) junk += std::string(1022, 'j') + "\r\n";  // 66 MB of lines
    HostileFtpServer::Script script;
    script.listing = [&junk](const std::string&) { return junk; };
    LimitWindow w(script);
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(w.fe.WaitIdle());
    ASSERT_EQ(w.fe.asked.size(), 1u);
    EXPECT_EQ(w.fe.asked[0], "Can't list remote directory\rThe server's listing is too large (over 64 MB).");
    EXPECT_EQ(w.core->remotePanel.Count(), 0);
    EXPECT_EQ(w.LastPosted(), "Connected to server");  // and so it is
    // Again on the same connection: the same words, no reconnect question.
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_REFRESH));
    ASSERT_TRUE(w.fe.WaitIdle());
    ASSERT_EQ(w.fe.asked.size(), 2u);
    EXPECT_EQ(w.fe.asked[1], w.fe.asked[0]);
    EXPECT_EQ(w.server.Count("USER"), 1);
}

TEST(FtpCoreLimits, OverlongReplyLineEndsTheConnectionInWords) {
    HostileFtpServer::Script script;
    script.replies["PWD"] = "257 \"/" + std::string(70 * 1024, 'd') + "\"";
    LimitWindow w(script);
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(w.fe.WaitIdle());
    ASSERT_EQ(w.fe.asked.size(), 1u);
    EXPECT_EQ(w.fe.asked[0],
              "FTP connection closed\rThe server sent a line that is too long (over 64 KB); the connection was closed.");
    EXPECT_EQ(w.LastPosted(), "Connection closed");
    EXPECT_EQ(w.server.Count("USER"), 1);  // no reconnect
}

TEST(FtpCoreLimits, ResetQuestionNamesTheReset) {
    // The greeting goes, then the server closes at once: a lost connection
    // as the first command learns it.
    HostileFtpServer::Script script;
    script.replies["PWD"] = "421 closing";
    LimitWindow w(script);
    w.fe.answers = {kAnswerNo};
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(w.fe.WaitIdle());
    ASSERT_FALSE(w.fe.asked.empty());
    EXPECT_EQ(w.fe.asked[0], "FTP connection reset be peer. Reconnect ?\rThe connection to the server was reset or closed.");
    EXPECT_EQ(w.LastPosted(), "Connection closed");
}
