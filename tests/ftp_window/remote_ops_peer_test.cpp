// The remote file operations against the real servers of the FTP tests:
// directory changes (relative, refused, on a server that takes only
// absolute paths), rename, new directories and recursive deletes. Each run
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
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_jobs.h"
#include "app/unzip/unzip_engine.h"
#include <algorithm>
#include <fstream>
#include "app/ftp_window/remote_files.h"
#include <memory>
#include "app/ftp_window/tree_delete.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_panels/scripted_front_end.h"
#include "tests/ftp_window/scripted_prompter.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

// Runs remote file operations against each server named in the instantiation, once through the
// bare helper functions and once as jobs of a scripted window. The fixture logs in, makes a
// directory for the one test and makes it current, so tests can use short relative names. Window
// tests open a second connection to the same directory through CoreWindow, and the fixture's first
// connection then lists what really changed on the server. The strict-server test stands apart: it
// starts its own server and uses no fixture.
class RemoteOpsTest : public ::testing::TestWithParam<std::string> {
protected:
    // An unknown server name fails the test, while a known one that isn't installed skips it. Both
    // return before a handle is opened, and TearDown still runs afterwards.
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
        // Goes in as the size of the buffer and comes back as the length of the path.
        DWORD n = sizeof cwd;
        ASSERT_TRUE(FtpGetCurrentDirectory(conn, cwd, &n));
        home = cwd;
        std::string name = "fw-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterized test names contain a slash, as in "RecursiveDelete/pure_ftpd", which the
        // server would take for a path into a directory that doesn't exist. With process 4711 the
        // directory becomes "fw-4711-RecursiveDelete_pure_ftpd". The process number keeps runs at
        // the same time apart.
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
            // The full path stands in as the row's name, with an empty directory beside it, so the
            // delete starts at the test's own directory and takes everything below it.
            own.type = E_DIR;
            own.name = base.c_str();
            ScriptedPrompter quiet;
            RemoteDelete(files, quiet, "", own, "", true);
        }
        // The connection was opened from the session, so it is closed first. Either may still be
        // null after a skipped or failed SetUp.
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    // A login directory of "/" must not give a double slash: "/" and "x" make "/x", "/home/u" and
    // "x" make "/home/u/x".
    std::string JoinHome(const std::string& name) { return home == "/" ? "/" + name : home + "/" + name; }
    // Each call overwrites the same local scratch file, and the binary transfer keeps the bytes as
    // given. A failed assertion here ends only this helper; the calling test is marked as failed
    // but runs on.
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
        // A listing that fails must not look like an empty directory, or the check for an empty
        // set after a delete would pass by mistake.
        if (files.ReadDir(path, rows) < 0) return {"<failed>"};
        for (int i = 0; i < rows.Count(); i++) out.insert(rows[i].name.Text());
        return out;
    }

    const FtpTestServer* server = nullptr;
    // Null until SetUp opens them, which is how TearDown knows what there is to close.
    HINTERNET session = nullptr, conn = nullptr;
    std::string home, base;
    TempDir tmp;
};

Entry Row(int type, const char* name) {
    Entry e;
    e.type = type;
    e.name = name;
    return e;
}

TEST_P(RemoteOpsTest, RenameAndNewDirectories) {
    Put("a.txt", "a");
    ConnectionFiles files(conn);
    EntryArray none;
    auto never = [](const char* q) -> bool {
        ADD_FAILURE() << "asked " << q;
        return false;
    };
    NameOutcome r = RenameRemote(files, Row(E_FILE, "a.txt"), "  b   c.txt ", none, never);
    EXPECT_EQ(r.kind, NameOutcome::DONE);
    EXPECT_STREQ(r.name, "b c.txt");
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"b c.txt"}));
    EXPECT_EQ(RenameRemote(files, Row(E_FILE, "b c.txt"), "b c.txt", none, never).kind, NameOutcome::UNCHANGED);
    EXPECT_EQ(RenameRemote(files, Row(E_FILE, "b c.txt"), "../escaped.txt", none, never).kind, NameOutcome::REFUSED);
    r = RenameRemote(files, Row(E_FILE, "gone.txt"), "x.txt", none, never);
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

// Every server replaces an existing name on RNTO: a rename onto one asks
// first (the panel's rows know it, or only the listing does when they are
// stale), and No leaves both files as they were; directories are never
// renamed onto an existing name, nor files onto directories.
TEST_P(RemoteOpsTest, RenameOverAnExistingNameAsksFirst) {
    Put("a.txt", "from a");
    Put("b.txt", "kept b");
    Mkdir("d1");
    Mkdir("d2");
    Put("d2/inside.txt", "i");
    Mkdir("empty");
    ConnectionFiles files(conn);
    EntryArray shown, stale;
    for (const char* n : {"a.txt", "b.txt"}) shown.Add(Row(E_FILE, n));
    shown.Add(Row(E_DIR, "d1"));
    shown.Add(Row(E_DIR, "d2"));
    shown.Add(Row(E_DIR, "empty"));
    stale.Add(Row(E_FILE, "a.txt"));  // listed before the others came
    std::vector<std::string> asked;
    auto answer = [&](bool yes) {
        return [&asked, yes](const char* q) {
            asked.push_back(q);
            return yes;
        };
    };
    for (const EntryArray* rows : {&shown, &stale}) {
        SCOPED_TRACE(rows == &shown ? "rows current" : "rows stale");
        asked.clear();
        NameOutcome r = RenameRemote(files, Row(E_FILE, "a.txt"), "b.txt", *rows, answer(false));
        EXPECT_EQ(r.kind, NameOutcome::UNCHANGED);
        EXPECT_EQ(asked, (std::vector<std::string>{"Replace the existing \"b.txt\"?"}));
        EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"a.txt", "b.txt", "d1", "d2", "empty"}));
        for (auto c : {std::make_pair(E_DIR, "d1"), std::make_pair(E_DIR, "empty"), std::make_pair(E_FILE, "d1"),
                       std::make_pair(E_DIR, "b.txt")}) {
            const char* from = c.first == E_DIR ? "d2" : "a.txt";
            SCOPED_TRACE(std::string(from) + " -> " + c.second);
            r = RenameRemote(files, Row(c.first, from), c.second, *rows, answer(true));
            EXPECT_EQ(r.kind, NameOutcome::REFUSED) << r.message.Text();
        }
        EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"a.txt", "b.txt", "d1", "d2", "empty"}));
        EXPECT_EQ(Names((base + "/d2").c_str()), std::set<std::string>{"inside.txt"});
    }
    std::string got = tmp.File("got");
    ASSERT_TRUE(FtpGetFile(conn, "b.txt", got.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(ReadWholeFile(got), "kept b");
    // Yes: the server replaces it.
    asked.clear();
    EXPECT_EQ(RenameRemote(files, Row(E_FILE, "a.txt"), "b.txt", stale, answer(true)).kind, NameOutcome::DONE);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"b.txt", "d1", "d2", "empty"}));
    std::filesystem::remove(got);
    ASSERT_TRUE(FtpGetFile(conn, "b.txt", got.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
    EXPECT_EQ(ReadWholeFile(got), "from a");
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
    EXPECT_EQ(ui.asked[0], "Are you sure to delete 2 remote items in \"" + base + "\" ?\n\ntree\nsingle.txt");
    EXPECT_EQ(ui.asked[1], "Directory \"tree\" is not empty. Delete contents ?");
    EXPECT_TRUE(ui.failures.empty()) << ui.failures[0];
    // Notices name the directory each row was in.
    std::set<std::string> notices(ui.deleted.begin(), ui.deleted.end());
    EXPECT_TRUE(notices.count(base + "/tree/a/b|g.txt"));
    EXPECT_TRUE(notices.count(base + "|tree"));
    EXPECT_TRUE(notices.count(base + "|single.txt"));

#ifndef _WIN32
    // A link to a directory is removed as a link; its target keeps its files
    // (made beside the served tree on disk, which only this build reaches).
    std::string here = server->root + base;
    Mkdir("target");
    Put("target/keep.txt", "k");
    std::error_code made;
    std::filesystem::create_directory_symlink("target", here + "/link", made);
    ASSERT_FALSE(made) << made.message();
    Entry link;
    link.type = E_DIR;
    link.name = "link";
    EntryArray linkRow;
    linkRow.Add(link);
    ui.asked.clear();
    EXPECT_EQ(DeleteRemoteRows(files, ui, base.c_str(), linkRow), DELETE_DONE);
    EXPECT_EQ(Names(base.c_str()), std::set<std::string>{"target"});
    EXPECT_EQ(Names((base + "/target").c_str()), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(ui.asked.size(), 1u);  // the selection's question only
#endif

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
                             // The test framework accepts only letters, digits and underscores in
                             // these names, so "pyftpdlib-dos" shows as "pyftpdlib_dos". GetParam
                             // still returns the name with the dash, which the server lookup
                             // needs.
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// The window's directory change (the remote worker's JOB_CHDIR) on a
// scripted window.
struct CoreWindow {
    ScriptedFrontEnd fe;
    std::unique_ptr<FtpCore> core;
    explicit CoreWindow(const Site& site) {
        core.reset(new FtpCore(site, &fe));
        fe.Attach(core.get());
    }
    ~CoreWindow() {
        core->Close();
        fe.WaitIdle(30);
    }
    bool Remote(int code, const char* text = "", int number = 0, const char* subject = "") {
        return core->StartRemoteJob(code, text, number, subject) && fe.WaitIdle();
    }
    bool Local(int code, const char* text = "", int number = 0, const char* subject = "") {
        return core->StartLocalJob(code, text, number, subject) && fe.WaitIdle();
    }
    std::vector<std::string> Names(PanelModel& panel) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        std::vector<std::string> out;
        for (const Entry& e : panel.Entries()) out.push_back(e.name.Text());
        std::sort(out.begin(), out.end());
        return out;
    }
    int Row(PanelModel& panel, const char* name) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        return panel.FindByName(name);
    }
    void Select(PanelModel& panel, RecordingPanelView& view, const char* name) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        view.selected.clear();
        view.SetSelected(panel.FindByName(name), true);
    }
    // The placeholder row of a new directory, as the Mkdir command adds it.
    int Placeholder(PanelModel& panel, const char* name) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        Entry e;
        e.type = E_DIR;
        e.name = name;
        return panel.AppendEntry(e);
    }
    std::string Dir() { return core->RemoteDirectory().Text(); }
};

Site SiteAt(unsigned short port, const std::string& user, const std::string& password, const char* remote) {
    Site s;
    s.name = "window test";
    s.ftpHost = SString(("127.0.0.1:" + std::to_string(port)).c_str());
    s.login = SString(user.c_str());
    s.password = SString(password.c_str());
    s.remoteDir = remote;
    s.ftp = 1;
    return s;
}

TEST_P(RemoteOpsTest, DirectoryChanges) {
    Mkdir("sub");
    Mkdir("sub2");
    CoreWindow w(SiteAt(server->port, FtpLogin().user, FtpLogin().password, base.c_str()));
    ASSERT_TRUE(w.Remote(JOB_CONNECT));
    EXPECT_EQ(w.Dir(), base);
    ASSERT_TRUE(w.Remote(JOB_CHDIR, "sub"));
    EXPECT_EQ(w.Dir(), base + "/sub");
    // Resolved from base/sub: up to base, then down into sub2.
    ASSERT_TRUE(w.Remote(JOB_CHDIR, "../sub2"));
    EXPECT_EQ(w.Dir(), base + "/sub2");
    ASSERT_TRUE(w.Remote(JOB_CHDIR, "..\\sub"));  // sent as "/"
    EXPECT_EQ(w.Dir(), base + "/sub");
    // A directory the server refuses keeps the current one, quietly.
    w.fe.asked.clear();
    ASSERT_TRUE(w.Remote(JOB_CHDIR, "missing"));
    EXPECT_EQ(w.Dir(), base + "/sub");
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
}

// Rename, new directory and delete as the window's jobs, on both sides.
TEST_P(RemoteOpsTest, WindowFileJobs) {
    FtpFileJobs::Install();
    Put("old.txt", "o");
    Mkdir("tree");
    Mkdir("tree/a");
    Put("tree/a/f.txt", "f");
    std::filesystem::create_directories(tmp.File("ltree") + "/inner");
    { std::ofstream(tmp.File("ltree") + "/inner/x.txt") << "x"; }
    { std::ofstream(tmp.File("local.txt")) << "l"; }
    Site site = SiteAt(server->port, FtpLogin().user, FtpLogin().password, base.c_str());
    site.localDir = SString(tmp.Path().c_str());
    CoreWindow w(site);
    ASSERT_TRUE(w.Remote(JOB_CONNECT));
    ASSERT_TRUE(w.Local(JOB_CONNECT));
    FtpCore& c = *w.core;

    ASSERT_TRUE(w.Remote(JOB_RENAME, " new.txt ", w.Row(c.remotePanel, "old.txt"), "old.txt"));
    EXPECT_GE(w.Row(c.remotePanel, "new.txt"), 0);
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"new.txt", "tree"}));
    int row = w.Placeholder(c.remotePanel, "Dir1");
    ASSERT_TRUE(w.Remote(JOB_MKDIR, "", row, "Dir1"));  // the edit was cancelled: Dir1 is made
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"Dir1", "new.txt", "tree"}));
    row = w.Placeholder(c.remotePanel, "Dir2");
    ASSERT_TRUE(w.Remote(JOB_MKDIR, "Dir1", row, "Dir2"));  // refused: the placeholder goes
    EXPECT_EQ(w.Row(c.remotePanel, "Dir2"), -1);
    ASSERT_FALSE(w.fe.asked.empty());
    EXPECT_EQ(w.fe.asked.back().rfind("Can't create remote directory", 0), 0u) << w.fe.asked.back();

    w.Select(c.remotePanel, w.fe.remoteView, "tree");
    w.fe.asked.clear();
    w.fe.answers = {kAnswerYes, kAnswerYes};
    ASSERT_TRUE(w.Remote(JOB_DELETE));
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"Dir1", "new.txt"}));
    EXPECT_EQ(w.Row(c.remotePanel, "tree"), -1);  // the notice took the row away
    ASSERT_EQ(w.fe.asked.size(), 2u);
    EXPECT_EQ(w.fe.asked[0], "Are you sure to delete remote directory \"" + base + "/tree\" ?");

    ASSERT_TRUE(w.Local(JOB_RENAME, "renamed.txt", w.Row(c.localPanel, "local.txt"), "local.txt"));
    EXPECT_TRUE(std::filesystem::exists(tmp.File("renamed.txt")));
    EXPECT_GE(w.Row(c.localPanel, "renamed.txt"), 0);
    w.fe.asked.clear();
    ASSERT_TRUE(w.Local(JOB_RENAME, "..\\up.txt", w.Row(c.localPanel, "renamed.txt"), "renamed.txt"));
    ASSERT_EQ(w.fe.asked.size(), 1u);  // refused with a message, nothing renamed
    EXPECT_TRUE(std::filesystem::exists(tmp.File("renamed.txt")));
    // A directory entered: Delete works in the folder the panel now shows.
    std::string inner = JoinLocalPath(JoinLocalPath(tmp.Path().c_str(), "ltree"), "inner").Text();
    ASSERT_TRUE(w.Local(JOB_CHDIR, inner.c_str()));
    w.Select(c.localPanel, w.fe.localView, "x.txt");
    w.fe.asked.clear();
    w.fe.answers = {kAnswerYes};
    ASSERT_TRUE(w.Local(JOB_DELETE));
    EXPECT_FALSE(std::filesystem::exists(JoinLocalPath(inner.c_str(), "x.txt").Text()));
    ASSERT_EQ(w.fe.asked.size(), 1u) << w.fe.asked.back();
    EXPECT_NE(w.fe.asked[0].find(JoinLocalPath(inner.c_str(), "x.txt").Text()), std::string::npos) << w.fe.asked[0];
    ASSERT_TRUE(w.Local(JOB_CHDIR, tmp.Path().c_str()));

    w.Select(c.localPanel, w.fe.localView, "ltree");
    w.fe.answers = {kAnswerYes, kAnswerYes};
    ASSERT_TRUE(w.Local(JOB_DELETE));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("ltree")));
    EXPECT_EQ(w.Row(c.localPanel, "ltree"), -1);
}

// Rows move between the pick and the worker's start (a notice of a
// download that replaced a.txt takes its row out and appends it; a delete
// takes one out): the rename and the new directory still go to the rows
// that were picked, found by their names.
TEST_P(RemoteOpsTest, RenameAndMkdirFindTheirRowsByName) {
    FtpFileJobs::Install();
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) Put(n, n);
    Site site = SiteAt(server->port, FtpLogin().user, FtpLogin().password, base.c_str());
    CoreWindow w(site);
    ASSERT_TRUE(w.Remote(JOB_CONNECT));
    FtpCore& c = *w.core;
    auto noticeOnFirstLook = [&](int add) {
        auto pending = std::make_shared<bool>(true);
        w.fe.onHandOver = [&c, pending, add] {
            if (!*pending) return;
            *pending = false;
            Notify n;
            n.add = add;
            n.server = c.ServerName();
            n.dir = c.RemoteDirectory();
            n.entry.type = E_FILE;
            n.entry.name = "a.txt";
            c.ApplyNotify(n);
        };
    };
    int row = w.Row(c.remotePanel, "b.txt");
    noticeOnFirstLook(1);
    ASSERT_TRUE(w.Remote(JOB_RENAME, "new.txt", row, "b.txt"));
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"a.txt", "c.txt", "new.txt"}));
    EXPECT_EQ(w.Names(c.remotePanel), (std::vector<std::string>{"", "a.txt", "c.txt", "new.txt"}));

    row = w.Placeholder(c.remotePanel, "Dir1");
    noticeOnFirstLook(0);
    ASSERT_TRUE(w.Remote(JOB_MKDIR, "made", row, "Dir1"));
    w.fe.onHandOver = nullptr;
    EXPECT_EQ(Names(base.c_str()), (std::set<std::string>{"a.txt", "c.txt", "made", "new.txt"}));
    EXPECT_GE(w.Row(c.remotePanel, "made"), 0);
    EXPECT_EQ(w.Row(c.remotePanel, "Dir1"), -1);
}

#ifndef _WIN32
// On a Unix server a backslash is an ordinary character of a name:
// "keep\important.txt" is one file beside the directory "keep". The size
// pass, rename, delete and copy take such rows exactly as listed, and a
// local copy refuses them (they cannot be local names). What is left is
// checked on the server's disk, which only this build reaches. A server
// may refuse such names itself (pure-ftpd: "Prohibited file name"); then
// nothing goes, and certainly not what "keep" holds.
TEST_P(RemoteOpsTest, BackslashNamesAreOneName) {
    FtpFileJobs::Install();
    namespace fs = std::filesystem;
    std::string here = server->root + base;
    fs::create_directories(here + "/keep");
    WriteWholeFile(here + "/keep/important.txt", "keep me");
    WriteWholeFile(here + "/keep/other.txt", "and me");
    WriteWholeFile(here + "/keep\\important.txt", "backslash");
    fs::create_directories(here + "/trash\\..\\keep");
    WriteWholeFile(here + "/trash\\..\\keep/junk.txt", "junk");
    // Not "..\updir": vsftpd hides names that begin with a dot.
    const char* updir = "up\\..\\..\\updir";
    fs::create_directories(here + "/" + updir);
    WriteWholeFile(here + "/" + updir + "/u.txt", "abc");
    WriteWholeFile(here + "/a\\b.txt", "ab");
    Site site = SiteAt(server->port, FtpLogin().user, FtpLogin().password, base.c_str());
    site.localDir = SString(tmp.Path().c_str());
    CoreWindow w(site);
    ASSERT_TRUE(w.Remote(JOB_CONNECT));
    ASSERT_TRUE(w.Local(JOB_CONNECT));
    FtpCore& c = *w.core;
    for (const char* name : {"keep\\important.txt", "trash\\..\\keep", updir, "a\\b.txt"})
        ASSERT_GE(w.Row(c.remotePanel, name), 0) << name << " is not listed whole";
    auto refused = [&](const char* what) {
        for (const std::string& a : w.fe.asked)
            if (a.rfind(what, 0) == 0) return true;
        return false;
    };

    // The size pass walks into the folder of that name, not up and out.
    w.Select(c.remotePanel, w.fe.remoteView, updir);
    ASSERT_TRUE(w.Remote(JOB_SIZE));
    if (!refused("Can't")) EXPECT_EQ(w.fe.summary, "Total: 1 files, 3 bytes");

    // A copy to the local side skips it with the one message.
    w.fe.asked.clear();
    w.Select(c.remotePanel, w.fe.remoteView, "keep\\important.txt");
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
    ASSERT_EQ(w.fe.asked.size(), 1u);
    EXPECT_NE(w.fe.asked[0].find("were not copied"), std::string::npos) << w.fe.asked[0];
    EXPECT_TRUE(fs::is_empty(tmp.Path())) << "something was written locally";

    // Rename takes the row's name as it is.
    w.fe.asked.clear();
    ASSERT_TRUE(w.Remote(JOB_RENAME, "renamed.txt", w.Row(c.remotePanel, "a\\b.txt"), "a\\b.txt"));
    if (!refused("Can't rename")) {
        EXPECT_EQ(ReadWholeFile(here + "/renamed.txt"), "ab");
        EXPECT_FALSE(fs::exists(here + "/a\\b.txt"));
    }

    // Delete removes the file picked, never keep/important.txt ...
    w.fe.asked.clear();
    w.fe.answers = {kAnswerYes};
    w.Select(c.remotePanel, w.fe.remoteView, "keep\\important.txt");
    ASSERT_TRUE(w.Remote(JOB_DELETE));
    if (!refused("Can't delete")) EXPECT_FALSE(fs::exists(here + "/keep\\important.txt"));
    EXPECT_EQ(ReadWholeFile(here + "/keep/important.txt"), "keep me");

    // ... and the folder "trash\..\keep" with its contents, never "keep".
    w.fe.asked.clear();
    w.fe.answers = {kAnswerYes, kAnswerYes};
    w.Select(c.remotePanel, w.fe.remoteView, "trash\\..\\keep");
    ASSERT_TRUE(w.Remote(JOB_DELETE));
    if (!refused("Can't delete")) {
        EXPECT_FALSE(fs::exists(here + "/trash\\..\\keep"));
        EXPECT_EQ(w.Row(c.remotePanel, "trash\\..\\keep"), -1);  // the notice took the row away
    }
    EXPECT_EQ(ReadWholeFile(here + "/keep/important.txt"), "keep me");
    EXPECT_EQ(ReadWholeFile(here + "/keep/other.txt"), "and me");
    EXPECT_GE(w.Row(c.remotePanel, "keep"), 0);
}
#endif

struct ShellCall {
    bool view;
    std::string path, directory, server, url, content;
};
std::vector<ShellCall> shellCalls;
void RecordShell(FtpCore&, bool view, const char* path, const char* directory, const char* server,
                 const char* url) {
    // The strings are copied and the file is read during the call, so the checks don't depend on a
    // downloaded copy that may be removed later.
    shellCalls.push_back({view, path, directory, server, url, ReadWholeFile(path)});
}

// Open and View as the window's jobs: directories are entered, files go to
// the shell (remote ones as a downloaded copy naming where it came from).
TEST_P(RemoteOpsTest, WindowOpenJobs) {
    FtpFileJobs::Install();
    FtpFileJobs::SetShellRunner(RecordShell);
    shellCalls.clear();
    Put("doc.txt", "remote text");
    Mkdir("sub");
    { std::ofstream(tmp.File("local.txt")) << "local text"; }
    Site site = SiteAt(server->port, FtpLogin().user, FtpLogin().password, base.c_str());
    site.localDir = SString(tmp.Path().c_str());
    CoreWindow w(site);
    ASSERT_TRUE(w.Remote(JOB_CONNECT));
    ASSERT_TRUE(w.Local(JOB_CONNECT));
    FtpCore& c = *w.core;
    auto focus = [&](PanelModel& panel, RecordingPanelView& view, const char* name) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        view.FocusRow(panel.FindByName(name));
    };
    focus(c.remotePanel, w.fe.remoteView, "doc.txt");
    ASSERT_TRUE(w.Remote(JOB_OPEN));
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_FALSE(shellCalls[0].view);
    EXPECT_EQ(shellCalls[0].content, "remote text");
    EXPECT_EQ(shellCalls[0].server, std::string(c.ServerName()));
    EXPECT_EQ(shellCalls[0].url, "ftp://" + std::string(c.ServerName()) + base + "/doc.txt");
    focus(c.localPanel, w.fe.localView, "local.txt");
    ASSERT_TRUE(w.Local(JOB_VIEW));
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_TRUE(shellCalls[1].view);
    EXPECT_EQ(shellCalls[1].content, "local text");
    EXPECT_EQ(shellCalls[1].server, "");
    focus(c.remotePanel, w.fe.remoteView, "sub");
    ASSERT_TRUE(w.Remote(JOB_OPEN));
    EXPECT_EQ(w.Dir(), base + "/sub");
    EXPECT_EQ(shellCalls.size(), 2u);
    FtpFileJobs::SetShellRunner(nullptr);
}

// Open's copies go into a folder of each window's own below the temporary
// directory: a file of the user's there of the same name stays as it was,
// and a window that goes takes only its own copies. A copy the user
// changed is offered back: Yes sends it where it came from, No discards it,
// Cancel keeps it, and a kept copy outlives the window.
TEST_P(RemoteOpsTest, TemporaryCopiesArePrivateAndChangedOnesAreOffered) {
    FtpFileJobs::Install();
    FtpFileJobs::SetShellRunner(RecordShell);
    shellCalls.clear();
    Put("doc.txt", "remote text");
    std::string temp = tmp.File("temp");
    std::filesystem::create_directories(temp);
    std::string users = JoinLocalPath(temp.c_str(), "doc.txt").Text();
    WriteWholeFile(users, "the user's own");
    Site site = SiteAt(server->port, FtpLogin().user, FtpLogin().password, base.c_str());
    auto open = [&](CoreWindow& w) {
        w.core->SetTempDirectory(temp.c_str());
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            w.fe.remoteView.FocusRow(w.core->remotePanel.FindByName("doc.txt"));
        }
        EXPECT_TRUE(w.Remote(JOB_OPEN));
        return shellCalls.empty() ? std::string() : shellCalls.back().path;
    };
    auto offer = [](CoreWindow& w, int answer) {
        w.fe.answers = {answer};
        bool started;
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            started = w.core->OfferChangedCopies(false);
        }
        EXPECT_TRUE(w.fe.WaitIdle());
        return started;
    };
    auto onServer = [&] {
        std::string got = tmp.File("got");
        std::filesystem::remove(got);
        EXPECT_TRUE(FtpGetFile(conn, "doc.txt", got.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
        return ReadWholeFile(got);
    };
    std::unique_ptr<CoreWindow> a(new CoreWindow(site)), b(new CoreWindow(site));
    ASSERT_TRUE(a->Remote(JOB_CONNECT));
    ASSERT_TRUE(b->Remote(JOB_CONNECT));
    std::string copyA = open(*a), copyB = open(*b);
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_NE(copyA, users);
    EXPECT_NE(copyA, copyB);
    EXPECT_EQ(ReadWholeFile(copyA), "remote text");
    EXPECT_EQ(ReadWholeFile(copyB), "remote text");
    EXPECT_EQ(shellCalls[0].directory, std::string(LocalParent(copyA.c_str())));
    EXPECT_EQ(ReadWholeFile(users), "the user's own");
    std::string folderB = b->core->PrivateTempDirectory().Text();
    b.reset();
    EXPECT_FALSE(std::filesystem::exists(copyB));
    EXPECT_FALSE(std::filesystem::exists(folderB));
    EXPECT_EQ(ReadWholeFile(copyA), "remote text");

    // Nothing changed: nothing is asked.
    EXPECT_FALSE(offer(*a, kAnswerYes));
    EXPECT_TRUE(a->fe.asked.empty()) << a->fe.asked[0];
    WriteWholeFile(copyA, "edited here");
    EXPECT_TRUE(offer(*a, kAnswerYes));
    ASSERT_EQ(a->fe.asked.size(), 1u);
    EXPECT_NE(a->fe.asked[0].find("\"doc.txt\" was changed"), std::string::npos) << a->fe.asked[0];
    EXPECT_NE(a->fe.asked[0].find("Upload it back to \"" + base + "/doc.txt\" ?"), std::string::npos) << a->fe.asked[0];
    EXPECT_EQ(onServer(), "edited here");
    EXPECT_FALSE(offer(*a, kAnswerYes));  // sent: unchanged since
    EXPECT_EQ(a->fe.asked.size(), 1u);

    WriteWholeFile(copyA, "edited twice, then discarded");
    EXPECT_FALSE(offer(*a, kAnswerNo));
    EXPECT_FALSE(std::filesystem::exists(copyA));
    EXPECT_EQ(onServer(), "edited here");

    copyA = open(*a);
    WriteWholeFile(copyA, "kept edits");
    EXPECT_FALSE(offer(*a, kAnswerCancel));
    EXPECT_FALSE(offer(*a, kAnswerNo));  // kept: not asked again until it changes
    EXPECT_EQ(a->fe.asked.size(), 3u);
    a.reset();
    EXPECT_EQ(ReadWholeFile(copyA), "kept edits");
    EXPECT_EQ(ReadWholeFile(users), "the user's own");
    EXPECT_EQ(onServer(), "edited here");
    FtpFileJobs::SetShellRunner(nullptr);
}

#ifndef _WIN32
bool EngineUnpacker(FtpCore&, const char* archive, const char* destination) {
    UnzipParams p;
    p.archive = archive;
    p.destination = destination;
    return UnzipRun(p) == 0;
}

// UnZip as the window's job: a local archive beside itself, a remote one
// copied first and unpacked into the local directory.
TEST_P(RemoteOpsTest, WindowUnzipJobs) {
    FtpFileJobs::Install();
    FtpFileJobs::SetUnpacker(EngineUnpacker);
    std::string zip = tmp.File("pack.zip");
    std::string cmd = "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                      "z.writestr('in/a.txt','packed'); z.close()\" '" + zip + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string remoteZip = ReadWholeFile(zip);
    Put("remote.zip", remoteZip);
    Site site = SiteAt(server->port, FtpLogin().user, FtpLogin().password, base.c_str());
    site.localDir = SString(tmp.Path().c_str());
    CoreWindow w(site);
    ASSERT_TRUE(w.Remote(JOB_CONNECT));
    ASSERT_TRUE(w.Local(JOB_CONNECT));
    FtpCore& c = *w.core;
    w.fe.answers = {kAnswerYes};
    w.Select(c.localPanel, w.fe.localView, "pack.zip");
    ASSERT_TRUE(w.Local(JOB_UNZIP));
    // The destination is the archive's name without its extension, beside the archive.
    EXPECT_EQ(ReadWholeFile(tmp.File("pack") + "/in/a.txt"), "packed");
    EXPECT_GE(w.Row(c.localPanel, "pack"), 0);  // the notice added the new directory
    w.fe.answers = {kAnswerYes};
    w.Select(c.remotePanel, w.fe.remoteView, "remote.zip");
    ASSERT_TRUE(w.Remote(JOB_UNZIP));
    EXPECT_EQ(ReadWholeFile(tmp.File("remote") + "/in/a.txt"), "packed");
    // The questions were not cleared between the two jobs, so index 0 is from the local one and 1
    // from the remote one.
    EXPECT_EQ(w.fe.asked.at(0), "Unpack pack.zip into directory \"pack\" ?");
    EXPECT_EQ(w.fe.asked.at(1), "Unpack remote.zip into directory \"remote\" ?");
    for (const std::string& t : c.TemporaryFiles())  // the unpacked copy is gone
        EXPECT_FALSE(std::filesystem::exists(t)) << t;
    FtpFileJobs::SetUnpacker(nullptr);
}

// A server that refuses relative paths in CWD: the change is resolved
// against the current directory and tried again, so "../b" still works.
TEST(StrictServer, RelativeChangeIsResolvedAndTriedAgain) {
    TempDir tmp;
    std::filesystem::create_directories(tmp.File("root/a/deep"));
    std::filesystem::create_directories(tmp.File("root/b"));
    std::string portFile = tmp.File("port");
    std::string cmd = "/usr/bin/python3 '" ZV_STRICT_SERVER "' '" + tmp.File("root") + "' '" + portFile +
                      "' user secret";
    // Opened for writing, so the test holds the server's standard input until pclose, which closes
    // it and waits for the process to end.
    FILE* server = popen(cmd.c_str(), "w");
    ASSERT_NE(server, nullptr);
    // The port file appearing is the sign that the server is up; the wait is at most 200 times 25
    // ms, about 5 seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(portFile); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(std::filesystem::exists(portFile)) << "the strict server did not start";
    unsigned short port = (unsigned short)std::stoi(ReadWholeFile(portFile));
    {
        // The server's own refusal, as the client reports it.
        HINTERNET session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        HINTERNET conn = InternetConnect(session, "127.0.0.1", port, "user", "secret", INTERNET_SERVICE_FTP, 0, 0);
        ASSERT_NE(conn, nullptr) << LastError();
        // The directory exists, so only the relative form can be the reason for the refusal.
        // Without this check the window's changes below could succeed on a lenient server and
        // prove nothing.
        EXPECT_FALSE(FtpSetCurrentDirectory(conn, "a"));
        EXPECT_EQ(LastError(), DWORD(FTP_ERROR_EXTENDED));
        InternetCloseHandle(conn);
        InternetCloseHandle(session);
    }
    {
        // The inner scope closes the window's connection before pclose waits for the server.
        CoreWindow w(SiteAt(port, "user", "secret", ""));
        ASSERT_TRUE(w.Remote(JOB_CONNECT));
        EXPECT_EQ(w.Dir(), "/");
        ASSERT_TRUE(w.Remote(JOB_CHDIR, "a"));
        EXPECT_EQ(w.Dir(), "/a");
        ASSERT_TRUE(w.Remote(JOB_CHDIR, "deep"));
        EXPECT_EQ(w.Dir(), "/a/deep");
        // From /a/deep, two steps up reach the root, and b below it gives "/b".
        ASSERT_TRUE(w.Remote(JOB_CHDIR, "../../b"));
        EXPECT_EQ(w.Dir(), "/b");
        // Refused after resolving too: the current directory stays, quietly.
        ASSERT_TRUE(w.Remote(JOB_CHDIR, "../missing"));
        EXPECT_EQ(w.Dir(), "/b");
        EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
    }
    pclose(server);
}
#endif

}  // namespace
