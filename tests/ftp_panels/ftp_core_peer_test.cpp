// The FTP window's core against real servers: trees copied both ways,
// overwrite answers, hostile names, connections cut mid-listing and
// mid-copy, notices between two windows, slots that refuse while busy,
// logins and closing during a copy.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include "app/ftp_panels/file_time_text.h"
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_panels/scripted_front_end.h"
#include "tests/support/temp_dir.h"

using namespace zinet;
namespace fs = std::filesystem;

namespace {

const uint64_t kOldTime = CivilToFileTime(2021, 3, 4, 5, 6, 7);

std::string Unique() {
    static std::mt19937 rng(std::random_device{}());
    return std::to_string(rng() % 1000000000u);
}

std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 24);
    }
    return s;
}

void MakeFile(const std::string& path, const std::string& bytes, uint64_t time = kOldTime) {
    WriteWholeFile(path, bytes);
    zfile::Times t;
    t.modified = time;
    zfile::SetPathTimes(zfile::Path(path), t);
}

uint64_t ModifiedTime(const std::string& path) {
    zfile::Info info;
    return zfile::GetInfo(zfile::Path(path), &info) ? info.times.modified : 0;
}

// The state file of the hostile server (hostile_ftpd.sh), as a path of this build.
unsigned short HostilePort() {
    const char* env = getenv("ZV_HOSTILE_FTPD");
    if (!env) return 0;
    std::string path = env;
#ifdef _WIN32
    path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    std::ifstream in(path);
    int port = 0;
    in >> port;
    return (unsigned short)port;
}

Site MakeSite(unsigned short port, const std::string& login, const std::string& password, const char* remote,
              const std::string& local) {
    Site s;
    s.name = "panel test";
    s.ftpHost = SString(("127.0.0.1:" + std::to_string(port)).c_str());
    s.login = SString(login.c_str());
    s.password = SString(password.c_str());
    s.remoteDir = remote;
    s.localDir = SString(local.c_str());
    s.ftp = 1;
    return s;
}

Site SiteFor(const FtpTestServer* server, const char* remote, const std::string& local) {
    return MakeSite(server->port, FtpLogin().user, FtpLogin().password, remote, local);
}

// A window's core with its scripted window, connected on both sides.
struct Window {
    ScriptedFrontEnd fe;
    std::unique_ptr<FtpCore> core;
    Window(const Site& site, int mode = MODE_NORMAL) {
        core.reset(new FtpCore(site, &fe, mode));
        fe.Attach(core.get());
    }
    ~Window() {
        core->Close();
        fe.WaitIdle(30);
    }
    bool Connect() {
        core->StartRemoteJob(JOB_CONNECT);
        core->StartLocalJob(JOB_CONNECT);
        return fe.WaitIdle();
    }
    bool Remote(int code, const char* text = "", int number = 0) {
        if (!core->StartRemoteJob(code, text, number)) return false;
        return fe.WaitIdle();
    }
    bool Local(int code, const char* text = "", int number = 0) {
        if (!core->StartLocalJob(code, text, number)) return false;
        return fe.WaitIdle();
    }
    void Select(PanelModel& panel, RecordingPanelView& view, std::initializer_list<const char*> names) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        view.selected.clear();
        for (const char* n : names) {
            int row = panel.FindByName(n);
            ASSERT_GE(row, 0) << n << " is not in the panel";
            view.SetSelected(row, true);
        }
    }
    std::vector<std::string> Names(PanelModel& panel) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        std::vector<std::string> out;
        for (const Entry& e : panel.Entries()) out.push_back(e.name.Text());
        return out;
    }
    bool Has(PanelModel& panel, const char* name) {
        auto n = Names(panel);
        return std::find(n.begin(), n.end(), name) != n.end();
    }
};

class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    const FtpTestServer* server = nullptr;
    void SetUp() override {
        std::string message;
        server = FindFtpServer(GetParam(), &message);
        if (!server) FAIL() << message;
        if (!server->present) GTEST_SKIP() << GetParam() << " is not installed on this machine";
    }
    Site SiteFor(const char* remote, const std::string& local) {
        return MakeSite(server->port, FtpLogin().user, FtpLogin().password, remote, local);
    }
    // The remote time of a file as the server lists it, through a separate
    // connection.
    uint64_t ListedTime(const std::string& remotePath) {
        HINTERNET s = InternetOpen("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        HINTERNET c = InternetConnect(s, "127.0.0.1", server->port, FtpLogin().user.c_str(),
                                      FtpLogin().password.c_str(), INTERNET_SERVICE_FTP, 0, 0);
        uint64_t t = 0;
        FIND_DATA fd;
        HINTERNET f = c ? FtpFindFirstFile(c, remotePath.c_str(), &fd, INTERNET_FLAG_RELOAD, 0) : nullptr;
        if (f) {
            t = (uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
            InternetCloseHandle(f);
        }
        if (c) InternetCloseHandle(c);
        InternetCloseHandle(s);
        return t;
    }
};

// The bytes of a file, read in blocks: its size and a 64-bit FNV-1a hash
// (large files do not have to fit the memory of a 32-bit test program).
std::string Digest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint64_t h = 1469598103934665603ULL, size = 0;
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; i++) h = (h ^ (unsigned char)block[size_t(i)]) * 1099511628211ULL;
        size += uint64_t(n);
    }
    return std::to_string(size) + ":" + std::to_string(h);
}

// Every file below dir (relative names, "/" separated) with its digest;
// directories end in "/". Small files keep their text, for readable
// failures.
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), dir).generic_string();
        if (it->is_directory()) out[rel + "/"] = "";
        else if (it->file_size() <= 4096) out[rel] = ReadWholeFile(it->path().string());
        else out[rel] = Digest(it->path().string());
    }
    return out;
}

}  // namespace

// A tree with an empty directory, nested ones, a 0-byte file and a large
// one: uploaded, then downloaded again; byte-exact, times carried over,
// the size pass right, progress shown, and every panel told.
TEST_P(ServerTest, TreeBothWays) {
    TempDir src, dst;
    std::string top = "tree-" + Unique();
    std::string root = JoinLocal(src.Path(), top);
    fs::create_directories(JoinLocal(root, "empty"));
    fs::create_directories(JoinLocal(JoinLocal(root, "sub"), "deep"));
    size_t bigSize = GetParam() == "vsftpd" ? 50u << 20 : 3u << 20;
    {
        std::ofstream out(JoinLocal(root, "big.bin"), std::ios::binary);
        std::string block = Pattern(1u << 20, 1);
        for (size_t done = 0; done < bigSize; done += block.size()) out.write(block.data(), std::streamsize(block.size()));
    }
    {
        zfile::Times t;
        t.modified = kOldTime;
        zfile::SetPathTimes(zfile::Path(JoinLocal(root, "big.bin")), t);
    }
    MakeFile(JoinLocal(root, "zero.bin"), "");
    MakeFile(JoinLocal(JoinLocal(root, "sub"), "b.txt"), "bee\n");
    MakeFile(JoinLocal(JoinLocal(JoinLocal(root, "sub"), "deep"), "note.txt"), Pattern(1000, 2));

    Window w(SiteFor("/work", src.Path()));
    ASSERT_TRUE(w.Connect());
    EXPECT_EQ(w.fe.remoteShown, "/work");
    ASSERT_TRUE(w.Has(w.core->localPanel, top.c_str()));

    w.Select(w.core->localPanel, w.fe.localView, {top.c_str()});
    ASSERT_TRUE(w.Remote(JOB_UPLOAD));
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
    EXPECT_EQ(w.fe.summary, "Total: 4 files, " + std::to_string(bigSize + 1004) + " bytes");
    EXPECT_GE(w.fe.lastProgress, int64_t(bigSize));  // progress counted the bytes sent
    EXPECT_EQ(w.fe.shownTotal, 0);                   // and was cleared at the end
    EXPECT_TRUE(w.Has(w.core->remotePanel, top.c_str()));  // the notice reached the own panel
    EXPECT_TRUE(w.fe.localView.selected.empty());          // a copied row is deselected
    EXPECT_EQ(Tree(JoinLocal(JoinLocal(server->root, "work"), top)), Tree(root));

    ASSERT_TRUE(w.Local(JOB_CHDIR, dst.Path().c_str()));
    w.Select(w.core->remotePanel, w.fe.remoteView, {top.c_str()});
    w.fe.lastProgress = 0;
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
    EXPECT_GE(w.fe.lastProgress, int64_t(bigSize));
    std::string back = JoinLocal(dst.Path(), top);
    EXPECT_EQ(Tree(back), Tree(root));
    EXPECT_TRUE(w.Has(w.core->localPanel, top.c_str()));
    // Each file carries the server's time for it, in UTC (machine facts or
    // MDTM; both to the second), whatever the listing showed.
    for (const char* rel : {"big.bin", "zero.bin", "sub/b.txt", "sub/deep/note.txt"}) {
        std::string local = back + "/" + rel, onServer = JoinLocal(server->root, "work/" + top + "/" + rel);
#ifdef _WIN32
        std::replace(local.begin(), local.end(), '/', '\\');
        std::replace(onServer.begin(), onServer.end(), '/', '\\');
#endif
        EXPECT_NE(ListedTime("/work/" + top + "/" + rel), 0u) << rel;
        EXPECT_EQ(ModifiedTime(local) / 10000000, ModifiedTime(onServer) / 10000000) << rel;
    }
}

// A file whose time the listing shows to the day only (an old one in a
// LIST) or in the server's own zone: the download takes its UTC time,
// through MDTM where the listing is no machine facts.
TEST_P(ServerTest, DownloadsTakeTheServersUtcTime) {
    TempDir dst;
    std::string name = "stamp-" + Unique() + ".txt";
    std::string onServer = JoinLocal(JoinLocal(server->root, "work"), name);
    const uint64_t when = CivilToFileTime(2020, 1, 15, 10, 20, 33);
    MakeFile(onServer, "stamped\n", when);
    Window w(SiteFor("/work", dst.Path()));
    ASSERT_TRUE(w.Connect());
    w.Select(w.core->remotePanel, w.fe.remoteView, {name.c_str()});
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
    EXPECT_EQ(ReadWholeFile(JoinLocal(dst.Path(), name)), "stamped\n");
    EXPECT_EQ(ModifiedTime(JoinLocal(dst.Path(), name)), when);
    fs::remove(onServer);
}

// An upload over an existing file goes under a temporary name and is
// renamed onto the file after the server's 226: the file is replaced by a
// new one (natively: another inode, where a direct STOR would truncate the
// old one in place), and no temporary name is left beside it.
TEST_P(ServerTest, UploadOverAFileReplacesItWhole) {
    TempDir src;
    std::string name = "over-" + Unique() + ".bin";
    std::string remoteFile = JoinLocal(JoinLocal(server->root, "work"), name);
    MakeFile(remoteFile, "the old remote content\n");
    MakeFile(JoinLocal(src.Path(), name), Pattern(200000, 5));
#ifndef _WIN32
    struct stat before;
    ASSERT_EQ(stat(remoteFile.c_str(), &before), 0);
#endif
    Window w(SiteFor("/work", src.Path()));
    ASSERT_TRUE(w.Connect());
    w.fe.overwriteAnswers.push_back({kOverwrite, ""});
    w.Select(w.core->localPanel, w.fe.localView, {name.c_str()});
    ASSERT_TRUE(w.Remote(JOB_UPLOAD));
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
    EXPECT_EQ(w.fe.overwriteAsked.size(), 1u);
    EXPECT_TRUE(ReadWholeFile(remoteFile) == Pattern(200000, 5));
#ifndef _WIN32
    struct stat after;
    ASSERT_EQ(stat(remoteFile.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
#endif
    for (const std::string& n : DirectoryNames(JoinLocal(server->root, "work")))
        EXPECT_EQ(n.find(".part-"), std::string::npos) << n;
    EXPECT_TRUE(w.Has(w.core->remotePanel, name.c_str()));
}

// Lookups of a directory, a file and a missing path, and an empty
// directory listed into the panel, on every server.
TEST_P(ServerTest, LookupsAndEmptyDirectory) {
    TempDir local;
    Window w(SiteFor("/", local.Path()));
    ASSERT_TRUE(w.Connect());
    EXPECT_EQ(w.Names(w.core->remotePanel).front(), "docs");  // at "/" no up row
    Entry dir = w.core->LookupRemote("/docs", false);
    EXPECT_EQ(dir.type, E_DIRPATH);
    EXPECT_STREQ(dir.name.Text(), "docs");
    Entry file = w.core->LookupRemote("/docs/a.txt", false);
    EXPECT_EQ(file.type, E_FILE);
    EXPECT_STREQ(file.name.Text(), "a.txt");
    EXPECT_EQ(file.size, 12);
    EXPECT_NE(file.time, 0u);
    Entry missing = w.core->LookupRemote("/no such file", false);
    EXPECT_EQ(missing.type, E_NONE);
    EXPECT_STREQ(missing.name.Text(), "");

    ASSERT_TRUE(w.Remote(JOB_CHDIR, "empty"));
    EXPECT_EQ(w.fe.remoteShown, "/empty");
    EXPECT_EQ(w.Names(w.core->remotePanel), std::vector<std::string>{""});  // only the up row
    ASSERT_TRUE(w.Remote(JOB_CHDIR, ".."));
    EXPECT_EQ(w.fe.remoteShown, "/");
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTest,
                         ::testing::Values("vsftpd", "pyftpdlib", "pyftpdlib-dos", "pure-ftpd", "proftpd"),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string n = p.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Every answer of the overwrite dialog, for a download into a folder that
// already holds the files.
TEST(FtpCoreCopy, OverwriteAnswers) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("pyftpdlib", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "pyftpdlib is not installed";
    const std::string remoteOld = ReadWholeFile(JoinLocal(server->root, "old.txt"));
    const std::string remoteReadme = ReadWholeFile(JoinLocal(server->root, "readme.txt"));
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> answers;
        std::vector<std::string> preexisting;  // besides old.txt and readme.txt
        std::map<std::string, std::string> after;
        size_t asked;
        bool oldStaysSelected;
        uint64_t oldTime = kOldTime, readmeTime = kOldTime;  // of the local files
    } cases[] = {
        {"overwrite", {{kOverwrite, ""}, {kOverwrite, ""}}, {}, {{"old.txt", remoteOld}, {"readme.txt", remoteReadme}}, 2, false},
        {"overwrite all", {{kOverwriteAll, ""}}, {}, {{"old.txt", remoteOld}, {"readme.txt", remoteReadme}}, 1, false},
        {"skip", {{kOverwriteSkip, ""}, {kOverwrite, ""}}, {}, {{"old.txt", "mine\n"}, {"readme.txt", remoteReadme}}, 2, true},
        {"rename", {{kOverwriteRename, "copy_of_old.txt"}, {kOverwriteSkip, ""}}, {},
         {{"old.txt", "mine\n"}, {"copy_of_old.txt", remoteOld}, {"readme.txt", "mine too\n"}}, 2, false},
        {"rename onto an existing name asks again",
         {{kOverwriteRename, "copy_of_old.txt"}, {kOverwriteSkip, ""}, {kOverwriteSkip, ""}}, {"copy_of_old.txt"},
         {{"old.txt", "mine\n"}, {"copy_of_old.txt", "taken\n"}, {"readme.txt", "mine too\n"}}, 3, true},
        {"cancel ends the command", {{kOverwriteCancel, ""}}, {},
         {{"old.txt", "mine\n"}, {"readme.txt", "mine too\n"}}, 1, true},
        {"skip all", {{kOverwriteSkipAll, ""}}, {}, {{"old.txt", "mine\n"}, {"readme.txt", "mine too\n"}}, 1, true},
        // The local old.txt is newer than the server's, readme.txt older.
        {"overwrite if newer", {{kOverwriteNewer, ""}}, {}, {{"old.txt", "mine\n"}, {"readme.txt", remoteReadme}}, 1,
         true, CivilToFileTime(2090, 1, 1, 0, 0, 0), CivilToFileTime(1980, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dst;
        MakeFile(JoinLocal(dst.Path(), "old.txt"), "mine\n", c.oldTime);
        MakeFile(JoinLocal(dst.Path(), "readme.txt"), "mine too\n", c.readmeTime);
        for (const std::string& p : c.preexisting) MakeFile(JoinLocal(dst.Path(), p), "taken\n");
        Window w(MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/", dst.Path()));
        ASSERT_TRUE(w.Connect());
        for (const auto& a : c.answers) w.fe.overwriteAnswers.push_back(a);
        w.Select(w.core->remotePanel, w.fe.remoteView, {"old.txt", "readme.txt"});
        ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
        EXPECT_EQ(w.fe.overwriteAsked.size(), c.asked);
        EXPECT_EQ(w.fe.overwriteAsked[0], "old.txt|old.txt");
        std::map<std::string, std::string> after;
        for (const std::string& n : DirectoryNames(dst.Path())) after[n] = ReadWholeFile(JoinLocal(dst.Path(), n));
        EXPECT_EQ(after, c.after);
        bool oldSelected = false;
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            oldSelected = w.fe.remoteView.selected.count(w.core->remotePanel.FindByName("old.txt")) > 0;
        }
        EXPECT_EQ(oldSelected, c.oldStaysSelected);
        EXPECT_TRUE(w.fe.asked.empty());
    }
}

// Names that no local file may have are skipped with one message naming
// them; nothing is written outside the target, the good rows are copied.
TEST(FtpCoreCopy, HostileNamesAreSkipped) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0) << "ZV_HOSTILE_FTPD is not set: run through ctest";
    TempDir scratch;
    std::string target = JoinLocal(scratch.Path(), "target");
    fs::create_directories(target);
    Window w(MakeSite(port, "u", "p", "/hostile", target));
    ASSERT_TRUE(w.Connect());
    // Names holding "/" never reach the panel: the FTP client drops them
    // (no entry of one directory can carry one). The rest show as sent.
    EXPECT_FALSE(w.Has(w.core->remotePanel, "../x"));
    EXPECT_FALSE(w.Has(w.core->remotePanel, "../../escape.txt"));
    EXPECT_TRUE(w.Has(w.core->remotePanel, "c:d"));
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        for (int i = 1; i < w.core->remotePanel.Count(); i++) w.fe.remoteView.SetSelected(i, true);
    }
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
    EXPECT_EQ(Tree(scratch.Path()), (std::map<std::string, std::string>{
                                        {"target/", ""},
                                        {"target/evil/", ""},
                                        {"target/evil/inner.txt", "content of inner.txt\n"},
                                        {"target/good.txt", "content of good.txt\n"},
                                    }));
    EXPECT_FALSE(PathExists(JoinLocal(fs::path(scratch.Path()).parent_path().string(), "escape.txt")));
    ASSERT_EQ(w.fe.asked.size(), 1u);
    const std::string& text = w.fe.asked[0];
    for (const char* n : {"a\\b", "c:d", "ctl?name", "CON", "nul.txt"})
        EXPECT_NE(text.find(n), std::string::npos) << n << " not named in: " << text;
}

// The server cuts the control connection during a listing: one question,
// Yes reconnects, goes back to the directory and lists it.
TEST(FtpCoreReset, CutMidListingReconnects) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    TempDir local;
    Window w(MakeSite(port, "u", "p", "/", local.Path()));
    ASSERT_TRUE(w.Connect());
    w.fe.answers.push_back(kAnswerYes);
    std::string dir = "/cutlist-" + Unique();
    ASSERT_TRUE(w.Remote(JOB_CHDIR, dir.c_str()));
    ASSERT_EQ(w.fe.asked.size(), 1u);
    EXPECT_EQ(w.fe.asked[0].substr(0, 42), "FTP connection reset be peer. Reconnect ?\r");
#ifdef _WIN32
    EXPECT_GT(w.fe.asked[0].size(), 42u);  // the system's text for 12031 as the detail
#else
    EXPECT_EQ(w.fe.asked[0].substr(42), "The connection to the server was reset or closed.");  // no system text: words
#endif
    EXPECT_EQ(w.fe.remoteShown, dir);
    EXPECT_EQ(w.Names(w.core->remotePanel), (std::vector<std::string>{"", "after.txt"}));
}

// A download cut halfway keeps the file that was there; after a reconnect
// the job runs again from the start and completes.
TEST(FtpCoreReset, CutMidCopyKeepsTheOldFile) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    for (int answer : {kAnswerNo, kAnswerYes}) {
        TempDir local;
        std::string file = JoinLocal(local.Path(), "big.bin");
        MakeFile(file, "precious\n");
        std::string dir = "/cutfile-" + Unique();
        Window w(MakeSite(port, "u", "p", dir.c_str(), local.Path()));
        ASSERT_TRUE(w.Connect());
        w.fe.answers.push_back(answer);
        w.fe.overwriteAnswers.push_back({kOverwrite, ""});
        w.fe.overwriteAnswers.push_back({kOverwrite, ""});
        w.Select(w.core->remotePanel, w.fe.remoteView, {"big.bin"});
        ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
        ASSERT_GE(w.fe.asked.size(), 1u);
        EXPECT_EQ(w.fe.asked[0].substr(0, 41), "FTP connection reset be peer. Reconnect ?");
        if (answer == kAnswerNo) {
            EXPECT_EQ(ReadWholeFile(file), "precious\n");
        } else {
            std::string big = ReadWholeFile(file);
            EXPECT_EQ(big.size(), 1u << 20);
            EXPECT_EQ(big[1000], char((1000 * 7) & 255));
            EXPECT_EQ(w.fe.overwriteAsked.size(), 1u);  // the rerun keeps the answer given
        }
        EXPECT_EQ(DirectoryNames(local.Path()), std::vector<std::string>{"big.bin"});  // no fragments left
    }
}

// A server that sends 300 000 of the 800 000 bytes it listed, closes the
// data connection in order and says 226: every way a file comes down fails
// as a reset (the reconnect question) and the user's file there stays.
TEST(FtpCoreReset, ShortDownloadKeepsTheOldFile) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    for (const char* way : {"copy", "drop", "background", "single", "temporary"}) {
        SCOPED_TRACE(way);
        TempDir local;
        std::string file = JoinLocal(local.Path(), "report.bin");
        MakeFile(file, "precious\n");
        bool single = std::string(way) == "single";
        Window w(MakeSite(port, "u", "p", single ? "/short/report.bin" : "/short", local.Path()),
                 std::string(way) == "background" ? MODE_BG_DOWNLOAD : MODE_NORMAL);
        w.fe.answers.push_back(kAnswerNo);
        w.fe.overwriteAnswers.push_back({kOverwrite, ""});
        if (single) w.fe.saveAs = file;
        if (std::string(way) == "background") {
            w.core->SetRemoteDirectory("/short");
            w.core->SetLocalDirectory(local.Path().c_str());
            EntryArray rows;
            Entry e;
            e.type = E_FILE;
            e.name = "report.bin";
            e.size = 800000;
            rows.Add(e);
            w.core->SetBackgroundRows(rows);
            w.core->StartRemoteJob(JOB_CONNECT);
            ASSERT_TRUE(w.fe.WaitIdle());
        } else {
            ASSERT_TRUE(w.Connect());
        }
        if (std::string(way) == "copy" || std::string(way) == "drop") {
            w.Select(w.core->remotePanel, w.fe.remoteView, {"report.bin"});
            if (std::string(way) == "copy") ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
            else ASSERT_TRUE(w.Remote(JOB_DOWNLOAD_TO, local.Path().c_str()));
        }
        if (std::string(way) == "temporary") {
            w.core->SetTempDirectory(local.Path().c_str());
            Entry row;
            {
                std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
                row = PrivateCopy(w.core->remotePanel.Entries()[w.core->remotePanel.FindByName("report.bin")]);
            }
            EXPECT_THROW(w.core->DownloadToTemp(row), ConnReset);
        } else {
            ASSERT_GE(w.fe.asked.size(), 1u);
            EXPECT_EQ(w.fe.asked[0].substr(0, 41), "FTP connection reset be peer. Reconnect ?");
        }
        EXPECT_EQ(ReadWholeFile(file), "precious\n");
        EXPECT_EQ(DirectoryNames(local.Path()), std::vector<std::string>{"report.bin"});  // no fragments left
    }
}

// The remote file of the hostile server's writable directories, through a
// connection of its own.
std::string RemoteFile(unsigned short port, const std::string& path) {
    HINTERNET s = InternetOpen("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET c = InternetConnect(s, "127.0.0.1", port, "u", "p", INTERNET_SERVICE_FTP, 0, 0);
    TempDir tmp;
    std::string local = JoinLocal(tmp.Path(), "copy");
    bool ok = c && FtpGetFile(c, path.c_str(), local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0);
    std::string text = ok ? ReadWholeFile(local) : "<" + std::to_string(LastError()) + ">";
    if (c) InternetCloseHandle(c);
    InternetCloseHandle(s);
    return text;
}

std::vector<std::string> RemoteNames(unsigned short port, const std::string& dir) {
    HINTERNET s = InternetOpen("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET c = InternetConnect(s, "127.0.0.1", port, "u", "p", INTERNET_SERVICE_FTP, 0, 0);
    std::vector<std::string> names;
    FIND_DATA fd;
    HINTERNET f = c ? FtpFindFirstFile(c, dir.c_str(), &fd, INTERNET_FLAG_RELOAD, 0) : nullptr;
    if (f) {
        do names.push_back(fd.cFileName);
        while (InternetFindNextFile(f, &fd));
        InternetCloseHandle(f);
    }
    if (c) InternetCloseHandle(c);
    InternetCloseHandle(s);
    return names;
}

// An upload over a file that the server cuts after 1000 bytes leaves the
// old remote file whole (the cut part was a temporary name), and the
// temporary file goes with the next job; after a reconnect the rerun
// replaces the file. A server that refuses renames gets the file directly.
TEST(FtpCoreReset, CutUploadKeepsTheOldRemoteFile) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    const std::string fresh = Pattern(200000, 9);
    for (int answer : {kAnswerNo, kAnswerYes}) {
        SCOPED_TRACE(answer == kAnswerNo ? "no reconnect" : "reconnect");
        TempDir local;
        MakeFile(JoinLocal(local.Path(), "old.txt"), fresh);
        std::string dir = "/upload-" + Unique();
        Window w(MakeSite(port, "u", "p", dir.c_str(), local.Path()));
        ASSERT_TRUE(w.Connect());
        w.fe.answers.push_back(answer);
        w.fe.overwriteAnswers.push_back({kOverwrite, ""});
        w.fe.overwriteAnswers.push_back({kOverwrite, ""});
        w.Select(w.core->localPanel, w.fe.localView, {"old.txt"});
        ASSERT_TRUE(w.Remote(JOB_UPLOAD));
        ASSERT_GE(w.fe.asked.size(), 1u);
        EXPECT_EQ(w.fe.asked[0].substr(0, 41), "FTP connection reset be peer. Reconnect ?");
        if (answer == kAnswerNo) {
            EXPECT_EQ(RemoteFile(port, dir + "/old.txt"), "old content\n");
            ASSERT_TRUE(w.core->ConnectFtp(true));
            ASSERT_TRUE(w.Remote(JOB_REFRESH));  // the next job clears what the cut left
        } else {
            EXPECT_TRUE(RemoteFile(port, dir + "/old.txt") == fresh);
        }
        EXPECT_EQ(RemoteNames(port, dir), std::vector<std::string>{"old.txt"});
    }
    TempDir local;
    MakeFile(JoinLocal(local.Path(), "old.txt"), fresh);
    std::string dir = "/norename-" + Unique();
    Window w(MakeSite(port, "u", "p", dir.c_str(), local.Path()));
    ASSERT_TRUE(w.Connect());
    w.fe.overwriteAnswers.push_back({kOverwrite, ""});
    w.Select(w.core->localPanel, w.fe.localView, {"old.txt"});
    ASSERT_TRUE(w.Remote(JOB_UPLOAD));
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
    EXPECT_TRUE(RemoteFile(port, dir + "/old.txt") == fresh);
    EXPECT_EQ(RemoteNames(port, dir), std::vector<std::string>{"old.txt"});
}

// After a reconnect the rerun keeps the answers given: a file it already
// copied is neither asked about nor fetched again, and the file whose copy
// was cut goes on with the Overwrite it was given.
TEST(FtpCoreReset, RerunKeepsTheAnswers) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    TempDir local;
    MakeFile(JoinLocal(local.Path(), "a.txt"), "mine\n");
    MakeFile(JoinLocal(local.Path(), "big.bin"), "precious\n");
    std::string dir = "/cutpair-" + Unique();
    Window w(MakeSite(port, "u", "p", dir.c_str(), local.Path()));
    ASSERT_TRUE(w.Connect());
    w.fe.answers.push_back(kAnswerYes);
    w.fe.overwriteAnswers.push_back({kOverwrite, ""});
    w.fe.overwriteAnswers.push_back({kOverwrite, ""});
    w.Select(w.core->remotePanel, w.fe.remoteView, {"a.txt", "big.bin"});
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
    ASSERT_EQ(w.fe.asked.size(), 1u);
    EXPECT_EQ(w.fe.asked[0].substr(0, 41), "FTP connection reset be peer. Reconnect ?");
    EXPECT_EQ(w.fe.overwriteAsked, (std::vector<std::string>{"a.txt|a.txt", "big.bin|big.bin"}));
    EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "a.txt")), "content of a.txt\n");
    EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "big.bin")).size(), 1u << 20);
    EXPECT_TRUE(w.fe.remoteView.selected.empty());
}

// Two windows on the same server and folders keep each other current; a
// background window ignores notices; a file copied twice shows once.
TEST(FtpCoreNotify, TwoWindowsStayCurrent) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("vsftpd", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "vsftpd is not installed";
    TempDir local;
    std::string name = "shared-" + Unique() + ".txt";
    MakeFile(JoinLocal(local.Path(), name), "from a\n");
    Site site = MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/work", local.Path());
    Window a(site), b(site);
    Window bg(site, MODE_BG_DOWNLOAD);
    ASSERT_TRUE(a.Connect());
    ASSERT_TRUE(b.Connect());
    ASSERT_FALSE(b.Has(b.core->remotePanel, name.c_str()));

    a.Select(a.core->localPanel, a.fe.localView, {name.c_str()});
    ASSERT_TRUE(a.Remote(JOB_UPLOAD));
    EXPECT_EQ(b.Names(b.core->remotePanel).back(), name);  // appended at the end
    EXPECT_EQ(a.fe.notices.back(), "1 127.0.0.1:" + std::to_string(server->port) + " /work " + name);

    // Download it back, twice: both local panels gain it, once each.
    std::remove(JoinLocal(local.Path(), name).c_str());
    for (int round = 0; round < 2; round++) {
        b.Select(b.core->remotePanel, b.fe.remoteView, {name.c_str()});
        if (round == 1) b.fe.overwriteAnswers.push_back({kOverwrite, ""});
        ASSERT_TRUE(b.Remote(JOB_DOWNLOAD));
    }
    for (Window* w : {&a, &b}) {
        auto names = w->Names(w->core->localPanel);
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << "window " << (w == &a ? "a" : "b");
    }
    EXPECT_EQ(bg.core->localPanel.Count(), 0);
    fs::remove(JoinLocal(JoinLocal(server->root, "work"), name));
}

// A busy slot refuses; a local job is refused while the remote worker
// downloads (into any folder) but accepted while it uploads or lists.
TEST(FtpCoreJobs, BusySlotsRefuse) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("vsftpd", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "vsftpd is not installed";
    TempDir local;
    Window w(MakeSite(server->port, FtpLogin().user, FtpLogin().password, "/", local.Path()));
    ASSERT_TRUE(w.Connect());
    // A download into another window's folder (drag and drop) holds the
    // local worker back as well.
    for (int code : {JOB_REFRESH, JOB_UPLOAD, JOB_DOWNLOAD, JOB_DOWNLOAD_TO}) {
        SCOPED_TRACE(code);
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, release = false;
        std::atomic<bool> armed{true};
        // The job's first hand-over to the window waits until released.
        w.fe.onHandOver = [&] {
            if (!armed.exchange(false)) return;
            std::unique_lock<std::mutex> lock(m);
            entered = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        };
        ASSERT_EQ(w.core->StartRemoteJob(code), 1);
        {
            std::unique_lock<std::mutex> lock(m);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
        }
        EXPECT_EQ(w.core->StartRemoteJob(JOB_REFRESH), 0);
        int local = w.core->StartLocalJob(JOB_SORT, "", 1);
        EXPECT_EQ(local, code == JOB_DOWNLOAD || code == JOB_DOWNLOAD_TO ? 0 : 1);
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        ASSERT_TRUE(w.fe.WaitIdle());
        w.fe.onHandOver = nullptr;
    }
}

// Logins: a wrong password brings the dialog back until it works (the
// corrected one stays in the window's copy only); Cancel closes the window;
// "Anonymous" in any case asks nothing; the resolving and connecting
// stages reach the status line.
TEST(FtpCoreLogin, PasswordDialogAndStages) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("pyftpdlib", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "pyftpdlib is not installed";
    TempDir local;
    {
        Window w(MakeSite(server->port, FtpLogin().user, "wrong", "/", local.Path()));
        w.fe.passwords.push_back({FtpLogin().user, "still wrong"});
        w.fe.passwords.push_back({FtpLogin().user, FtpLogin().password});
        ASSERT_TRUE(w.Connect());
        EXPECT_EQ(w.fe.passwordAsked, 2);
        EXPECT_TRUE(w.Has(w.core->remotePanel, "readme.txt"));
        EXPECT_FALSE(w.fe.closePosted);
        // The last stage names the address that answered.
        std::string reached = "Connected to server (127.0.0.1:" + std::to_string(server->port) + ")";
        for (std::string stage : {"Resolving host ...", "Host resolved", "Connecting to server...", reached.c_str()})
            EXPECT_NE(std::find(w.fe.postedStatus.begin(), w.fe.postedStatus.end(), stage), w.fe.postedStatus.end())
                << stage;
    }
    {
        Window w(MakeSite(server->port, FtpLogin().user, "", "/", local.Path()));  // no password: asked first
        ASSERT_TRUE(w.Connect());
        EXPECT_EQ(w.fe.passwordAsked, 1);
        EXPECT_TRUE(w.fe.closePosted);
    }
    {
        Window w(MakeSite(server->port, "AnOnYmOuS", "", "/", local.Path()));
        ASSERT_TRUE(w.Connect());
        EXPECT_EQ(w.fe.passwordAsked, 0);
        EXPECT_TRUE(w.Has(w.core->remotePanel, "readme.txt"));
    }
}

// The FTP host field with an IPv6 literal: "[::1]:PORT" is split at the
// bracket, a bare "::1" keeps all its colons as the address (and port 21,
// where nothing listens here).
TEST(FtpCoreLogin, IPv6LiteralInTheFtpHost) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("pyftpdlib6", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "pyftpdlib is not running on ::1 here";
    TempDir local;
    Site site = SiteFor(server, "/", local.Path());
    site.ftpHost = SString(("[::1]:" + std::to_string(server->port)).c_str());
    Window w(site);
    EXPECT_EQ(server->port, w.core->ServerPort());
    ASSERT_TRUE(w.Connect());
    EXPECT_TRUE(w.Has(w.core->remotePanel, "readme.txt"));
    site.ftpHost = "::1";
    Window bare(site);
    EXPECT_EQ(21, bare.core->ServerPort());
}

// Closing the window during a copy aborts it at once, asks nothing and
// leaves the file that was there.
TEST(FtpCoreJobs, CloseDuringCopy) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    TempDir local;
    MakeFile(JoinLocal(local.Path(), "slow.bin"), "precious\n");
    {
        ScriptedFrontEnd fe;
        FtpCore core(MakeSite(port, "u", "p", "/slow", local.Path()), &fe);
        fe.Attach(&core);
        core.StartRemoteJob(JOB_CONNECT);
        ASSERT_TRUE(fe.WaitIdle());
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            fe.remoteView.SetSelected(core.remotePanel.FindByName("slow.bin"), true);
        }
        fe.overwriteAnswers.push_back({kOverwrite, ""});
        ASSERT_EQ(core.StartRemoteJob(JOB_DOWNLOAD), 1);
        auto start = std::chrono::steady_clock::now();
        while (core.ProgressDone() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GT(core.ProgressDone(), 0);
        auto closed = std::chrono::steady_clock::now();
        core.Close();
        ASSERT_TRUE(fe.WaitIdle(10));
        EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(3));
        EXPECT_TRUE(fe.asked.empty()) << fe.asked[0];
        EXPECT_EQ(core.StartRemoteJob(JOB_REFRESH), 0);  // nothing starts on a closing window
    }
    EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "slow.bin")), "precious\n");
    EXPECT_EQ(DirectoryNames(local.Path()), std::vector<std::string>{"slow.bin"});
}

// Stop during a long copy over an existing file, and during the size pass
// of a tree three folders wide and without end: the job ends within a
// second, the old file stays with no partial file beside it, nothing is
// asked, and the window logs in again so the next command works.
TEST(FtpCoreJobs, StopEndsTheRunningJob) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    struct Case {
        const char* dir;
        const char* row;
        int code;
    } cases[] = {{"/slow", "slow.bin", JOB_DOWNLOAD}, {"/wide", "a", JOB_SIZE}, {"/wide", "b", JOB_DOWNLOAD}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.dir) + " " + k.row);
        TempDir local;
        MakeFile(JoinLocal(local.Path(), "slow.bin"), "precious\n");
        Window w(MakeSite(port, "u", "p", k.dir, local.Path()));
        ASSERT_TRUE(w.Connect());
        w.Select(w.core->remotePanel, w.fe.remoteView, {k.row});
        w.fe.overwriteAnswers.push_back({kOverwrite, ""});
        ASSERT_EQ(w.core->StartRemoteJob(k.code), 1);
        auto start = std::chrono::steady_clock::now();
        if (k.code == JOB_DOWNLOAD && std::string(k.row) == "slow.bin") {
            while (w.core->ProgressDone() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_GT(w.core->ProgressDone(), 0);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // deep in the size pass
        }
        ASSERT_TRUE(w.core->RemoteBusy());
        auto stopped = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            w.core->Stop();
        }
        ASSERT_TRUE(w.fe.WaitIdle(10));
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
        EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
        EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "slow.bin")), "precious\n");
        EXPECT_EQ(DirectoryNames(local.Path()), std::vector<std::string>{"slow.bin"});  // no partial file, no folder
        ASSERT_TRUE(w.Remote(JOB_CHDIR, "/"));  // logged in again
        EXPECT_EQ(w.fe.remoteShown, "/");
        EXPECT_TRUE(w.Has(w.core->remotePanel, "hostile"));
    }
}

// Closing the window during the size pass of a copy ends the job there:
// the copy does not start (no local folder appears) and it ends at once.
TEST(FtpCoreJobs, CloseDuringTheSizePassCopiesNothing) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    TempDir local;
    ScriptedFrontEnd fe;
    FtpCore core(MakeSite(port, "u", "p", "/wide", local.Path()), &fe);
    fe.Attach(&core);
    core.StartRemoteJob(JOB_CONNECT);
    ASSERT_TRUE(fe.WaitIdle());
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        fe.remoteView.SetSelected(core.remotePanel.FindByName("c"), true);
    }
    ASSERT_EQ(core.StartRemoteJob(JOB_DOWNLOAD), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto closed = std::chrono::steady_clock::now();
    core.Close();
    ASSERT_TRUE(fe.WaitIdle(10));
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
    EXPECT_TRUE(DirectoryNames(local.Path()).empty());
}

// A copy that did not copy everything says so at its end, in one message:
// a folder whose listing failed (it counted as copied before) and 40 files
// the server refused (the first 30 named, then how many more); what failed
// stays selected, what was copied is deselected.
TEST(FtpCoreCopy, FailuresAreListedAndStaySelected) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    TempDir local;
    Window w(MakeSite(port, "u", "p", "/partial", local.Path()));
    ASSERT_TRUE(w.Connect());
    w.Select(w.core->remotePanel, w.fe.remoteView, {"ok.txt", "broken", "many"});
    for (int i = 0; i < 40; i++) w.fe.answers.push_back(kAnswerIgnore);
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
    ASSERT_EQ(w.fe.asked.size(), 41u);  // 40 refusals, then the list
    const std::string& list = w.fe.asked.back();
    EXPECT_EQ(list.substr(0, 23), "These were not copied:\r") << list;
    EXPECT_NE(list.find("broken (its listing failed)"), std::string::npos) << list;
    EXPECT_NE(list.find("many/fail-28.txt"), std::string::npos) << list;
    EXPECT_EQ(list.find("many/fail-29.txt"), std::string::npos) << list;  // 31st: counted, not named
    EXPECT_NE(list.find("\rand 11 more"), std::string::npos) << list;
    EXPECT_EQ(list.find("ok.txt"), std::string::npos) << list;
    EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "ok.txt")), "content of ok.txt\n");
    std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
    std::vector<std::string> selected;
    for (int row : w.fe.remoteView.selected) selected.push_back(w.core->remotePanel.Entries()[row].name.Text());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"broken", "many"}));
}

// A tree without end (a hostile server, or a link loop) stops at a depth
// limit with a message instead of running the stack out.
TEST(FtpCoreCopy, EndlessTreeStops) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0);
    TempDir local;
    Window w(MakeSite(port, "u", "p", "/deep", local.Path()));
    ASSERT_TRUE(w.Connect());
    w.Select(w.core->remotePanel, w.fe.remoteView, {"d"});
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD));
    ASSERT_EQ(w.fe.asked.size(), 1u);
    EXPECT_NE(w.fe.asked[0].find("(nested too deep)"), std::string::npos) << w.fe.asked[0];
    int levels = 0;
    for (std::string p = JoinLocal(local.Path(), "d"); PathExists(p); p = JoinLocal(p, "d")) levels++;
    EXPECT_EQ(levels, FtpCore::kMaxDepth);
}

// Size of two files and an empty directory; a copy into a temporary file
// that goes when the window goes; a background window that copies its rows
// on its own connection and closes itself.
TEST(FtpCoreCopy, SizeTemporaryAndBackground) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("vsftpd", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "vsftpd is not installed";
    TempDir local, temp;
    std::string tempFile, folder;
    {
        Window w(SiteFor(server, "/", local.Path()));
        w.core->SetTempDirectory(temp.Path().c_str());
        ASSERT_TRUE(w.Connect());
        w.Select(w.core->remotePanel, w.fe.remoteView, {"readme.txt", "old.txt", "empty"});
        ASSERT_TRUE(w.Remote(JOB_SIZE));
        EXPECT_EQ(w.fe.summary, "Total: 2 files, " +
                                    std::to_string(ReadWholeFile(JoinLocal(server->root, "readme.txt")).size() + 4) +
                                    " bytes");
        EXPECT_TRUE(DirectoryNames(local.Path()).empty());  // a size pass copies nothing
        Entry readme;
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            readme = PrivateCopy(w.core->remotePanel.Entries()[w.core->remotePanel.FindByName("readme.txt")]);
        }
        tempFile = w.core->DownloadToTemp(readme).Text();
        // In the window's own folder below the temporary directory.
        folder = w.core->PrivateTempDirectory().Text();
        EXPECT_EQ(std::string(LocalParent(folder.c_str())), temp.Path());
        EXPECT_EQ(tempFile, JoinLocal(folder, "readme.txt"));
        EXPECT_TRUE(PathExists(tempFile));
    }
    EXPECT_FALSE(PathExists(tempFile));  // deleted with the window
    EXPECT_FALSE(PathExists(folder));

    Site site = SiteFor(server, "/", local.Path());
    Window bg(site, MODE_BG_DOWNLOAD);
    bg.core->SetRemoteDirectory("/");
    bg.core->SetLocalDirectory(local.Path().c_str());
    EntryArray rows;
    Entry docs;
    docs.type = E_DIR;
    docs.name = "docs";
    rows.Add(docs);
    bg.core->SetBackgroundRows(rows);
    bg.core->StartRemoteJob(JOB_CONNECT);
    ASSERT_TRUE(bg.fe.WaitIdle());
    EXPECT_TRUE(bg.fe.closePosted);
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(local.Path(), "docs"), "a.txt")),
              ReadWholeFile(JoinLocal(JoinLocal(server->root, "docs"), "a.txt")));
}

// Bg.Copy: the selected rows go to a new window on its own connection,
// which copies them and closes itself; the first window stays free. With
// nothing selected nothing opens; a window that cannot be made is reported.
TEST(FtpCoreCopy, BackgroundCopyCommand) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("pyftpdlib", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "pyftpdlib is not installed";
    TempDir local, chosen;
    Window w(SiteFor(server, "/", local.Path()));
    ASSERT_TRUE(w.Connect());
    w.Select(w.core->remotePanel, w.fe.remoteView, {});  // nothing selected: nothing to copy
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        w.core->StartBackgroundCopy(0, false);
    }
    EXPECT_TRUE(w.fe.backgrounds.empty());
    w.Select(w.core->remotePanel, w.fe.remoteView, {"docs", "readme.txt"});
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        w.core->StartBackgroundCopy(0, false);
    }
    ASSERT_EQ(w.fe.backgrounds.size(), 1u);
    EXPECT_FALSE(w.core->Busy());
    BackgroundWindow& bg = *w.fe.backgrounds[0];
    ASSERT_TRUE(bg.fe->WaitIdle());
    EXPECT_TRUE(bg.fe->closePosted);
    EXPECT_TRUE(bg.fe->asked.empty());
    EXPECT_EQ(DirectoryNames(local.Path()), (std::vector<std::string>{"docs", "readme.txt"}));
    EXPECT_EQ(ReadWholeFile(JoinLocal(local.Path(), "readme.txt")), ReadWholeFile(JoinLocal(server->root, "readme.txt")));
    EXPECT_TRUE(w.Has(w.core->localPanel, "readme.txt"));  // the background window's notices reach this one

    // Single-panel mode asks for the folder first.
    w.fe.folder = chosen.Path();
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        w.core->StartBackgroundCopy(0, true);
    }
    ASSERT_EQ(w.fe.backgrounds.size(), 2u);
    ASSERT_TRUE(w.fe.backgrounds[1]->fe->WaitIdle());
    EXPECT_EQ(DirectoryNames(chosen.Path()), (std::vector<std::string>{"docs", "readme.txt"}));

    w.fe.refuseWindows = true;
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        w.core->StartBackgroundCopy(0, false);
    }
    EXPECT_EQ(w.fe.backgrounds.size(), 2u);
    EXPECT_EQ(w.fe.asked.back().substr(0, 22), "Can't open FTP window\r");
}

// Drag and drop between windows: window a downloads its remote rows into
// window b's local folder (and a subdirectory of it); b uploads files and
// directories named by their paths (rows of a, files from the shell) on
// its own connection. Byte-exact trees, notices in every window.
TEST(FtpCoreDrop, CopiesBetweenWindows) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("vsftpd", &message);
    ASSERT_TRUE(server) << message;
    if (!server->present) GTEST_SKIP() << "vsftpd is not installed";
    TempDir aLocal, bLocal;
    std::string top = "drop-" + Unique();
    std::string root = JoinLocal(aLocal.Path(), top);
    fs::create_directories(JoinLocal(JoinLocal(root, "sub"), "empty"));
    MakeFile(JoinLocal(root, "one.bin"), Pattern(300000, 3));
    MakeFile(JoinLocal(JoinLocal(root, "sub"), "two.txt"), "two\n");
    MakeFile(JoinLocal(aLocal.Path(), "single.txt"), "single\n");
    fs::create_directories(JoinLocal(bLocal.Path(), "into"));
    std::string remoteWork = JoinLocal(server->root, "work");

    Window a(SiteFor(server, "/work", aLocal.Path()));
    Window b(SiteFor(server, "/work", bLocal.Path()));
    ASSERT_TRUE(a.Connect());
    ASSERT_TRUE(b.Connect());

    // Up through b: a directory (given with a trailing separator, as the
    // shell may), a file, and a path that is gone by now.
#ifdef _WIN32
    const char* separator = "\\";
#else
    const char* separator = "/";
#endif
    std::vector<std::string> paths = {root + separator, JoinLocal(aLocal.Path(), "single.txt"),
                                      JoinLocal(aLocal.Path(), "missing.txt")};
    ASSERT_EQ(b.core->StartUploadPaths(paths, ""), 1);
    ASSERT_TRUE(b.fe.WaitIdle());
    EXPECT_TRUE(b.fe.asked.empty()) << b.fe.asked[0];
    EXPECT_EQ(Tree(JoinLocal(remoteWork, top)), Tree(root));
    EXPECT_EQ(ReadWholeFile(JoinLocal(remoteWork, "single.txt")), "single\n");
    EXPECT_EQ(b.fe.summary, "Total: 3 files, 300011 bytes");
    for (Window* w : {&a, &b}) {  // every window showing /work gains both
        EXPECT_TRUE(w->Has(w->core->remotePanel, top.c_str()));
        EXPECT_TRUE(w->Has(w->core->remotePanel, "single.txt"));
    }
    EXPECT_TRUE(a.fe.asked.empty());

    // Into a remote subdirectory: the same file again under top/sub.
    ASSERT_EQ(b.core->StartUploadPaths({JoinLocal(aLocal.Path(), "single.txt")}, (top + "/sub").c_str()), 1);
    ASSERT_TRUE(b.fe.WaitIdle());
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(JoinLocal(remoteWork, top), "sub"), "single.txt")), "single\n");

    // Down through a, into b's folder and into its "into" subdirectory; b's
    // local panel gains the rows, a's local folder stays as it was.
    auto aBefore = Tree(aLocal.Path());
    a.Select(a.core->remotePanel, a.fe.remoteView, {top.c_str()});
    ASSERT_TRUE(a.Remote(JOB_DOWNLOAD_TO, bLocal.Path().c_str()));
    EXPECT_TRUE(a.fe.asked.empty()) << a.fe.asked[0];
    auto expected = Tree(root);
    expected["sub/single.txt"] = "single\n";
    EXPECT_EQ(Tree(JoinLocal(bLocal.Path(), top)), expected);
    EXPECT_TRUE(b.Has(b.core->localPanel, top.c_str()));
    EXPECT_EQ(Tree(aLocal.Path()), aBefore);
    a.Select(a.core->remotePanel, a.fe.remoteView, {"single.txt"});
    ASSERT_TRUE(a.Remote(JOB_DOWNLOAD_TO, JoinLocal(bLocal.Path(), "into").c_str()));
    EXPECT_EQ(ReadWholeFile(JoinLocal(JoinLocal(bLocal.Path(), "into"), "single.txt")), "single\n");
    fs::remove_all(JoinLocal(remoteWork, top));
    fs::remove(JoinLocal(remoteWork, "single.txt"));
}

// Names of a hostile listing are skipped by the download into another
// window's folder too, with the one message naming them.
TEST(FtpCoreDrop, HostileNamesAreSkipped) {
    unsigned short port = HostilePort();
    ASSERT_NE(port, 0) << "ZV_HOSTILE_FTPD is not set: run through ctest";
    TempDir own, scratch;
    std::string target = JoinLocal(scratch.Path(), "target");
    fs::create_directories(target);
    Window w(MakeSite(port, "u", "p", "/hostile", own.Path()));
    ASSERT_TRUE(w.Connect());
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        for (int i = 1; i < w.core->remotePanel.Count(); i++) w.fe.remoteView.SetSelected(i, true);
    }
    ASSERT_TRUE(w.Remote(JOB_DOWNLOAD_TO, target.c_str()));
    EXPECT_EQ(Tree(scratch.Path()), (std::map<std::string, std::string>{
                                        {"target/", ""},
                                        {"target/evil/", ""},
                                        {"target/evil/inner.txt", "content of inner.txt\n"},
                                        {"target/good.txt", "content of good.txt\n"},
                                    }));
    EXPECT_TRUE(DirectoryNames(own.Path()).empty());
    ASSERT_EQ(w.fe.asked.size(), 1u);
    for (const char* n : {"a\\b", "c:d", "CON"}) EXPECT_NE(w.fe.asked[0].find(n), std::string::npos) << n;
}

// Local files by UTF-8 names, through the wide calls on Windows (the
// narrow ones would pass the names through the ANSI code page).
void WriteU8(const std::string& path, const std::string& bytes) {
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}
std::string ReadU8(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::vector<std::string> NamesU8(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::u8path(dir), ec)) names.push_back(e.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

// A server speaking Latin-1 (its site says so): a local name it cannot hold
// is not uploaded under any other name but named in the one report; the
// rest goes up and comes back under the names it had.
TEST(FtpCoreNames, LatinServerTakesOnlyWhatItHolds) {
    std::string message;
    const FtpTestServer* server = FindFtpServer("pyftpdlib-latin1", &message);
    if (!server) FAIL() << message;
    if (!server->present) GTEST_SKIP() << "pyftpdlib is not installed on this machine";
    TempDir src, dst;
    std::string id = Unique();
    std::string fits = "café-" + id + ".txt", wide = "日本語-" + id + ".txt", emoji = "\xF0\x9F\x98\x80-" + id + ".txt";
    for (const std::string& n : {fits, wide, emoji}) WriteU8(src.Path() + "/" + n, "bytes of " + n);
    Site site = SiteFor(server, "/work", src.Path());
    site.ftpCharset = "28591";
    Window w(site);
    ASSERT_TRUE(w.Connect());
    w.Select(w.core->localPanel, w.fe.localView, {fits.c_str(), wide.c_str(), emoji.c_str()});
    ASSERT_TRUE(w.Remote(JOB_UPLOAD));
    ASSERT_EQ(w.fe.asked.size(), 1u);
    const std::string& report = w.fe.asked[0];
    EXPECT_EQ(report.rfind("These local names can't be written in the server's character set and were not copied:", 0), 0u)
        << report;
    EXPECT_NE(report.find(wide), std::string::npos) << report;
    EXPECT_NE(report.find(emoji), std::string::npos) << report;
    EXPECT_EQ(report.find(fits), std::string::npos) << report;
    // The server's disk keeps UTF-8 names; only the one that fits is there.
    std::string served = server->root + "/work";
    EXPECT_EQ(ReadU8(served + "/" + fits), "bytes of " + fits);
    std::vector<std::string> there = NamesU8(served);
    for (const std::string& n : there) EXPECT_EQ(n.find(id) == std::string::npos || n == fits, true) << n;

    Site backSite = SiteFor(server, "/work", dst.Path());
    backSite.ftpCharset = "28591";
    Window back(backSite);
    ASSERT_TRUE(back.Connect());
    back.Select(back.core->remotePanel, back.fe.remoteView, {fits.c_str()});
    ASSERT_TRUE(back.Remote(JOB_DOWNLOAD));
    EXPECT_TRUE(back.fe.asked.empty()) << back.fe.asked[0];
    EXPECT_EQ(NamesU8(dst.Path()), std::vector<std::string>{fits});
    EXPECT_EQ(ReadU8(dst.Path() + "/" + fits), "bytes of " + fits);
    std::error_code ec;
    fs::remove(fs::u8path(served + "/" + fits), ec);
}
