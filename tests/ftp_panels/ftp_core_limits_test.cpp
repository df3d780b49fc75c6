// The client's own limits as the window tells them: a listing past 64 MB
// and a reply line past 64 KB are said in words, neither is taken for a
// connection reset (whose reconnect would only repeat them), and the
// status line stops saying "Connected to server" once the server is given
// up. Remote names longer than the find record holds are kept whole, and
// names Windows would change go into the one report of names not copied.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_hostile_server.h"
#include "tests/ftp_panels/scripted_front_end.h"
#include "tests/support/failing_new.h"
#include "tests/support/temp_dir.h"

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
    EXPECT_EQ(w.LastPosted().rfind("Connected to server (127.0.0.1:", 0), 0u) << w.LastPosted();  // and so it is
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

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Line(const std::string& name) {
    return "-rw-r--r--    1 999      995             5 Jan 15  2020 " + name + "\r\n";
}

}  // namespace

// A name past the find record's 259 characters is kept whole: the site's
// remote directory that names such a file is found to be a file and is
// fetched under its whole name (cut, "C...C.exe" would be another file).
TEST(FtpCoreLongNames, LongRemoteNameIsFetchedWhole) {
    const std::string name = std::string(255, 'C') + ".exe.txt";
    HostileFtpServer::Script script;
    script.replies["CWD"] = "550 not a directory";
    script.listing = [&name](const std::string&) { return Line(name); };
    script.file = "whole";  // as long as the listing says
    TempDir local;
    const std::string saved = JoinLocalPath(local.Path().c_str(), "saved.txt").Text();
    HostileFtpServer server(script);
    Site site;
    site.name = "long";
    site.ftpHost = SString(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    site.login = "u";
    site.password = "p";
    site.remoteDir = SString(("/" + name).c_str());
    site.localDir = SString(local.Path().c_str());
    site.ftp = 1;
    ScriptedFrontEnd fe;
    fe.saveAs = saved;
    std::unique_ptr<FtpCore> core(new FtpCore(site, &fe));
    fe.Attach(core.get());
    ASSERT_TRUE(core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(fe.WaitIdle());
    EXPECT_TRUE(fe.asked.empty()) << fe.asked[0];
    EXPECT_EQ(server.LastArgument("RETR"), "/" + name);
    EXPECT_EQ(ReadWholeFile(saved), "whole");
    core->Close();
    fe.WaitIdle(30);
}

// Names that Windows would fold into others, refuse or cut go into the one
// report of names not copied; the rest is copied.
TEST(FtpCoreLongNames, NamesWindowsWouldChangeAreReportedOnce) {
    const std::string longName = std::string(255, 'C') + ".exe.txt";
    const std::vector<std::string> bad = {"trail.", "trail ", "x.", ". .", "...", "a<b", "what?", "say\"hi\"", "p|q", longName};
    HostileFtpServer::Script script;
    script.listing = [&](const std::string&) {
        std::string text = Line("ok.txt");
        for (const std::string& n : bad) text += Line(n);
        return text;
    };
    script.file = "bytes";
    TempDir local;
    LimitWindow w(script);
    w.core->SetLocalDirectory(local.Path().c_str());
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(w.fe.WaitIdle());
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        ASSERT_EQ(w.core->remotePanel.Count(), int(bad.size()) + 1);
        ASSERT_GE(w.core->remotePanel.FindByName(longName.c_str()), 0) << "the long name is not whole";
        w.fe.remoteView.selected.clear();
        for (int i = 0; i < w.core->remotePanel.Count(); i++) w.fe.remoteView.SetSelected(i, true);
    }
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_DOWNLOAD));
    ASSERT_TRUE(w.fe.WaitIdle());
    ASSERT_EQ(w.fe.asked.size(), 1u);
    const std::string& report = w.fe.asked[0];
    EXPECT_EQ(report.rfind("These remote names can't be local file names and were not copied:", 0), 0u) << report;
    for (const std::string& n : {"trail.", "...", "a<b", "p|q"}) EXPECT_NE(report.find("\r" + std::string(n)), std::string::npos) << n;
    std::vector<zfile::Entry> files;
    ASSERT_TRUE(zfile::ListDirectory(zfile::Path(local.Path()), &files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "ok.txt");
}

// A client session that cannot be opened (here: no memory for it) is told
// by the connect job, in a box the window owns, before the connect fails.
TEST(FtpCoreSession, SessionThatCannotBeOpenedIsSaid) {
    Site site;
    site.name = "no session";
    site.ftpHost = "127.0.0.1:1";
    site.login = "u";
    site.password = "p";
    site.ftp = 1;
    ScriptedFrontEnd fe;
    // The core's own storage comes first; while it is built, only the
    // session object is that large among what it allocates.
    struct Placed {
        alignas(FtpCore) unsigned char storage[sizeof(FtpCore)];
        FtpCore* made = nullptr;
        ~Placed() {
            if (made) made->~FtpCore();
        }
    };
    std::unique_ptr<Placed> placed(new Placed);
    {
        FailingAllocations large(64);
        placed->made = new (placed->storage) FtpCore(site, &fe);
        ASSERT_GT(FailingAllocations::Refused(), 0u);
    }
    FtpCore* core = placed->made;
    ASSERT_EQ(FtpCore::Session(), nullptr);
    fe.Attach(core);
    ASSERT_TRUE(core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(fe.WaitIdle());
    ASSERT_GE(fe.asked.size(), 2u);
    EXPECT_EQ(fe.asked[0].rfind("Can't initialize Internet\r", 0), 0u) << fe.asked[0];
    EXPECT_EQ(fe.asked[1].rfind("Can't connect to FTP server\r", 0), 0u) << fe.asked[1];
    core->Close();
    fe.WaitIdle(30);
}

// A listed name that is not valid in the server's set (Latin-1 bytes from a
// server that said UTF8) is shown with U+FFFD and copied only under a name
// the user gives; without one it is named in the one report and nothing is
// written.
TEST(FtpCoreNames, UnreadableNameIsCopiedOnlyUnderAGivenName) {
    HostileFtpServer::Script script;
    script.replies["FEAT"] = "211-Features:\r\n SIZE\r\n UTF8\r\n211 End";
    script.listing = [](const std::string&) { return Line("a-ok.txt") + Line("caf\xE9 latin.txt"); };
    script.file = "bytes";
    const std::string shown = "caf\xEF\xBF\xBD latin.txt";
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "cancelled");
        TempDir local;
        LimitWindow w(script);
        w.core->SetLocalDirectory(local.Path().c_str());
        std::string given = local.Path() + "/given.txt";
        if (named) w.fe.saveAs = given;
        ASSERT_TRUE(w.core->StartRemoteJob(JOB_CONNECT));
        ASSERT_TRUE(w.fe.WaitIdle());
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            ASSERT_GE(w.core->remotePanel.FindByName(shown.c_str()), 0);
            w.fe.remoteView.selected.clear();
            for (int i = 0; i < w.core->remotePanel.Count(); i++) w.fe.remoteView.SetSelected(i, true);
        }
        ASSERT_TRUE(w.core->StartRemoteJob(JOB_DOWNLOAD));
        ASSERT_TRUE(w.fe.WaitIdle());
        std::vector<zfile::Entry> files;
        ASSERT_TRUE(zfile::ListDirectory(zfile::Path(local.Path()), &files));
        std::vector<std::string> names;
        for (const zfile::Entry& f : files) names.push_back(f.name);
        std::sort(names.begin(), names.end());
        if (named) {
            EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
            EXPECT_EQ(names, (std::vector<std::string>{"a-ok.txt", "given.txt"}));
            // The server was asked for the bytes it listed (the row comes last).
            EXPECT_EQ(w.server.LastArgument("RETR"), "caf\xE9 latin.txt");
        } else {
            ASSERT_EQ(w.fe.asked.size(), 1u);
            EXPECT_EQ(w.fe.asked[0], "These remote names are not valid in the server's character set and were not "
                                     "copied:\r" + shown);
            EXPECT_EQ(names, std::vector<std::string>{"a-ok.txt"});
        }
    }
}
