// The remote file operations against the real servers of the FTP tests:
// directory changes (relative, refused, the site's start directory naming a
// file or nothing), rename, new directories and recursive deletes. Each run
// works in a directory of its own below the served tree.
#include <gtest/gtest.h>
#include <stdio.h>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <string>
#include <unistd.h>
#include "app/ftp/ftp_client.h"
#include "app/ftp_window/name_ops.h"
#include "app/ftp_window/remote_files.h"
#include "app/ftp_window/tree_delete.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_window/scripted_prompter.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

class RemoteOpsTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string message;
        server = FindFtpServer(GetParam(), &message);
        if (!server) FAIL() << message;
        if (!server->present) GTEST_SKIP() << GetParam() << " is not installed on this machine";
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        conn = InternetConnect(session, "127.0.0.1", server->port, FtpLogin().user.c_str(),
                               FtpLogin().password.c_str(), INTERNET_SERVICE_FTP, 0, 0);
        ASSERT_NE(conn, nullptr) << LastError();
        char cwd[260];
        DWORD n = sizeof cwd;
        ASSERT_TRUE(FtpGetCurrentDirectory(conn, cwd, &n));
        home = cwd;
        std::string name = "fw-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        base = JoinHome(name);
        ASSERT_TRUE(FtpCreateDirectory(conn, base.c_str())) << base << " " << LastError() << " " << LastFtpResponse().Text();
        ASSERT_TRUE(FtpSetCurrentDirectory(conn, base.c_str()));
    }
    void TearDown() override {
        // The served tree is left as it was found.
        if (conn && !base.empty()) {
            ConnectionFiles files(conn);
            Entry own;
            own.type = E_DIR;
            own.name = base.c_str();
            ScriptedPrompter quiet;
            RemoteDelete(files, quiet, "", own, "", true);
        }
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    std::string JoinHome(const std::string& name) { return home == "/" ? "/" + name : home + "/" + name; }
    void Put(const std::string& remote, const std::string& bytes) {
        std::string local = tmp.File("upload");
        WriteWholeFile(local, bytes);
        ASSERT_TRUE(FtpPutFile(conn, local.c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 0)) << remote;
    }
    void Mkdir(const std::string& remote) { ASSERT_TRUE(FtpCreateDirectory(conn, remote.c_str())) << remote; }
    std::set<std::string> Names(const char* path) {
        ConnectionFiles files(conn);
        EntryArray rows;
        std::set<std::string> out;
        if (files.ReadDir(path, rows) < 0) return {"<failed>"};
        for (int i = 0; i < rows.Count(); i++) out.insert(rows[i].name.Text());
        return out;
    }

    const FtpTestServer* server = nullptr;
    HINTERNET session = nullptr, conn = nullptr;
    std::string home, base;
    TempDir tmp;
};

TEST_P(RemoteOpsTest, DirectoryChanges) {
    Mkdir("sub");
    Mkdir("sub2");
    Put("file.txt", "hello");
    RemoteChdirOutcome o = ChangeRemoteDirectory(conn, base.c_str(), "sub", false);
    EXPECT_EQ(o.kind, RemoteChdirOutcome::CHANGED);
    EXPECT_EQ(std::string(o.directory), base + "/sub");
    EXPECT_EQ(o.warningCount, 0);
    o = ChangeRemoteDirectory(conn, o.directory, "../sub2", false);
    EXPECT_EQ(std::string(o.directory), base + "/sub2");
    // Backslashes are sent as slashes.
    o = ChangeRemoteDirectory(conn, o.directory, "..\\sub", false);
    EXPECT_EQ(std::string(o.directory), base + "/sub");
    // A directory the server refuses keeps the current one, quietly.
    o = ChangeRemoteDirectory(conn, o.directory, "missing", false);
    EXPECT_EQ(o.kind, RemoteChdirOutcome::CHANGED);
    EXPECT_EQ(std::string(o.directory), base + "/sub");
    EXPECT_EQ(o.warningCount, 0);
    // An empty path reads the current directory back.
    o = ChangeRemoteDirectory(conn, o.directory, "", false);
    EXPECT_EQ(std::string(o.directory), base + "/sub");
}

TEST_P(RemoteOpsTest, SiteStartDirectory) {
    Put("file.txt", "hello");
    std::string file = base + "/file.txt";
    RemoteChdirOutcome o = ChangeRemoteDirectory(conn, "", file.c_str(), true);
    ASSERT_EQ(o.kind, RemoteChdirOutcome::DOWNLOAD_FILE);
    EXPECT_EQ(o.file.type, E_FILE);
    EXPECT_STREQ(o.file.name, "file.txt");
    EXPECT_EQ(o.file.size, 5);
    std::string missing = base + "/nothing";
    o = ChangeRemoteDirectory(conn, base.c_str(), missing.c_str(), true);
    EXPECT_EQ(o.kind, RemoteChdirOutcome::CHANGED);
    ASSERT_EQ(o.warningCount, 1);
    EXPECT_EQ(std::string(o.warnings[0].message), "Can't set remote directory: \"" + missing + "\"");
    EXPECT_EQ(std::string(o.directory), base);  // the directory the server is in is listed
}

TEST_P(RemoteOpsTest, RenameAndNewDirectories) {
    Put("a.txt", "a");
    ConnectionFiles files(conn);
    NameOutcome r = RenameRemote(files, "a.txt", "  b   c.txt ");
    EXPECT_EQ(r.kind, NameOutcome::DONE);
    EXPECT_STREQ(r.name, "b c.txt");
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"b c.txt"}));
    EXPECT_EQ(RenameRemote(files, "b c.txt", "b c.txt").kind, NameOutcome::UNCHANGED);
    EXPECT_EQ(RenameRemote(files, "b c.txt", "../escaped.txt").kind, NameOutcome::REFUSED);
    r = RenameRemote(files, "gone.txt", "x.txt");
    EXPECT_EQ(r.kind, NameOutcome::FAILED);
    EXPECT_STREQ(r.message, "Can't rename file/directory");
    EXPECT_NE(r.error, 0u);

    NameOutcome m = MakeRemoteDir(files, "Dir1", "");  // the edit was cancelled
    EXPECT_EQ(m.kind, NameOutcome::DONE);
    EXPECT_STREQ(m.name, "Dir1");
    m = MakeRemoteDir(files, "Dir2", "Dir1");  // exists already
    EXPECT_EQ(m.kind, NameOutcome::FAILED);
    EXPECT_STREQ(m.message, "Can't create remote directory");
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"b c.txt", "Dir1"}));
}

TEST_P(RemoteOpsTest, RecursiveDelete) {
    Mkdir("tree");
    Mkdir("tree/a");
    Mkdir("tree/a/b");
    Put("tree/f.txt", "f");
    Put("tree/a/b/g.txt", "g");
    Put("single.txt", "s");
    ConnectionFiles files(conn);
    ScriptedPrompter ui;
    EntryArray rows;
    Entry tree;
    tree.type = E_DIR;
    tree.name = "tree";
    rows.Add(tree);
    Entry single;
    single.type = E_FILE;
    single.name = "single.txt";
    rows.Add(single);
    EXPECT_EQ(DeleteRemoteRows(files, ui, base.c_str(), rows), DELETE_DONE);
    EXPECT_EQ(Names(base.c_str()), std::set<std::string>{});
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0], "Are you sure to delete 2 remote items ?");
    EXPECT_EQ(ui.asked[1], "Directory \"tree\" is not empty. Delete contents ?");
    EXPECT_TRUE(ui.failures.empty()) << ui.failures[0];
    // Notices name the directory each row was in.
    std::set<std::string> notices(ui.deleted.begin(), ui.deleted.end());
    EXPECT_TRUE(notices.count(base + "/tree/a/b|g.txt"));
    EXPECT_TRUE(notices.count(base + "|tree"));
    EXPECT_TRUE(notices.count(base + "|single.txt"));

    // A file that is not there: Abort ends the command.
    rows.Clear();
    rows.Add(single);
    ui.failures.clear();
    EXPECT_EQ(DeleteRemoteRows(files, ui, base.c_str(), rows), DELETE_STOP);
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0], "Can't delete remote file \"single.txt\"");
}

INSTANTIATE_TEST_SUITE_P(Servers, RemoteOpsTest,
                         ::testing::Values("vsftpd", "pyftpdlib", "pyftpdlib-dos", "pure-ftpd", "proftpd"),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

#ifndef _WIN32
// A server that refuses relative paths in CWD: the change is resolved
// against the current directory and tried again, so "../b" still works.
TEST(StrictServer, RelativeChangeIsResolvedAndTriedAgain) {
    TempDir tmp;
    std::filesystem::create_directories(tmp.File("root/a/deep"));
    std::filesystem::create_directories(tmp.File("root/b"));
    std::string portFile = tmp.File("port");
    std::string cmd = "/usr/bin/python3 '" ZV_STRICT_SERVER "' '" + tmp.File("root") + "' '" + portFile +
                      "' user secret";
    FILE* server = popen(cmd.c_str(), "w");
    ASSERT_NE(server, nullptr);
    for (int i = 0; i < 200 && !std::filesystem::exists(portFile); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(std::filesystem::exists(portFile)) << "the strict server did not start";
    unsigned short port = (unsigned short)std::stoi(ReadWholeFile(portFile));

    HINTERNET session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET conn = InternetConnect(session, "127.0.0.1", port, "user", "secret", INTERNET_SERVICE_FTP, 0, 0);
    ASSERT_NE(conn, nullptr) << LastError();
    // The server's own refusal, as the client reports it.
    EXPECT_FALSE(FtpSetCurrentDirectory(conn, "a"));
    EXPECT_EQ(LastError(), DWORD(FTP_ERROR_EXTENDED));

    RemoteChdirOutcome o = ChangeRemoteDirectory(conn, "/", "a", false);
    EXPECT_EQ(std::string(o.directory), "/a");
    o = ChangeRemoteDirectory(conn, o.directory, "deep", false);
    EXPECT_EQ(std::string(o.directory), "/a/deep");
    o = ChangeRemoteDirectory(conn, o.directory, "../../b", false);
    EXPECT_EQ(std::string(o.directory), "/b");
    EXPECT_EQ(o.warningCount, 0);
    // Refused after resolving too: the current directory stays, quietly.
    o = ChangeRemoteDirectory(conn, o.directory, "../missing", false);
    EXPECT_EQ(std::string(o.directory), "/b");
    EXPECT_EQ(o.warningCount, 0);
    // While connecting, a start directory that is nothing is reported.
    o = ChangeRemoteDirectory(conn, o.directory, "missing", true);
    ASSERT_EQ(o.warningCount, 1);
    EXPECT_EQ(std::string(o.warnings[0].message), "Can't set remote directory: \"missing\"");
    InternetCloseHandle(conn);
    InternetCloseHandle(session);
    pclose(server);
}
#endif

}  // namespace
