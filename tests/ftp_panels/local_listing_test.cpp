// Local directories as rows, through the file layer: hidden and temporary
// files left out, "." and ".." never rows, capitals in lower case on
// Windows, lookups, and the root view; changing into links and into
// directories that cannot be read.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/local_listing.h"
#include "lib/base/file_system.h"
#include "tests/ftp_panels/scripted_front_end.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Rows(const EntryArray& a) {
    std::vector<std::string> out;
    for (const Entry& e : a) out.push_back(std::to_string(e.type) + " " + e.name.Text());
    std::sort(out.begin(), out.end());
    return out;
}

void Make(const std::string& path, const std::string& bytes, unsigned flags = 0) {
    zfile::Handle h = zfile::Open(zfile::Path(path), zfile::kCreateNew, flags);
    ASSERT_NE(h, zfile::kNoHandle) << path;
    ASSERT_TRUE(zfile::Write(h, bytes.data(), bytes.size()));
    zfile::Close(h);
}

}  // namespace

TEST(LocalListing, RowsOfADirectory) {
    TempDir dir;
    fs::create_directories(dir.File("Sub"));
    Make(dir.File("README.TXT"), "12345");
    Make(dir.File("Long Name.txt"), "x");
    Make(dir.File("Mixed.Txt"), "");
#ifdef _WIN32
    Make(dir.File("hidden.txt"), "h", zfile::kHidden);
    Make(dir.File("scratch.tmp"), "t", zfile::kTemporary);
    std::vector<std::string> expected = {"3 Sub", "4 Long Name.txt", "4 Mixed.Txt", "4 readme.txt"};
    // Wine's file systems keep the hidden attribute but not the temporary one.
    zfile::Info info;
    ASSERT_TRUE(zfile::GetInfo(zfile::Path(dir.File("scratch.tmp")), &info));
    if (!(info.attributes & zfile::kAttrTemporary)) expected.push_back("4 scratch.tmp");
#else
    Make(dir.File(".hidden"), "h");  // a leading dot hides a file here
    std::vector<std::string> expected = {"3 Sub", "4 Long Name.txt", "4 Mixed.Txt", "4 README.TXT"};
#endif
    EntryArray rows;
    EXPECT_EQ(ReadLocalDir(dir.Path().c_str(), rows), int(expected.size()));
    EXPECT_EQ(Rows(rows), expected);
    for (const Entry& e : rows)
        if (e.type == E_FILE && strcmp(e.name.Text(), "Long Name.txt") == 0) EXPECT_EQ(e.size, 1);

    EntryArray none;
    EXPECT_EQ(ReadLocalDir(dir.File("missing").c_str(), none), -1);
    EXPECT_EQ(none.Count(), 0);
    EntryArray empty;
    EXPECT_EQ(ReadLocalDir(dir.File("Sub").c_str(), empty), 0);
}

TEST(LocalListing, Lookups) {
    TempDir dir;
    Make(dir.File("a.bin"), std::string(70000, 'a'));
    Entry file = LookupLocal(dir.File("a.bin").c_str());
    EXPECT_EQ(file.type, E_FILE);
    EXPECT_STREQ(file.name.Text(), "a.bin");
    EXPECT_EQ(file.size, 70000);
    EXPECT_NE(file.time, 0u);
    Entry folder = LookupLocal(dir.Path().c_str());
    EXPECT_EQ(folder.type, E_DIR);
    Entry missing = LookupLocal(dir.File("nothing").c_str());
    EXPECT_EQ(missing.type, E_NONE);
    EXPECT_STREQ(missing.name.Text(), "");
}

// The root view: the desktop first, then only drives that exist, fixed
// ones with their free space.
TEST(LocalListing, RootView) {
    EntryArray rows;
    ReadLocalRoot(rows);
    ASSERT_GE(rows.Count(), 2);
    EXPECT_EQ(rows[0].type, E_DESKTOP);
    bool fixed = false;
    for (int i = 1; i < rows.Count(); i++) {
        EXPECT_TRUE(IsDriveType(rows[i].type)) << rows[i].name.Text();
        if (rows[i].type == E_FIXED) {
            fixed = true;
            EXPECT_GE(rows[i].size, 0) << rows[i].name.Text();
        }
    }
    EXPECT_TRUE(fixed);
#ifdef _WIN32
    EXPECT_STREQ(rows[1].name.Text(), "C:\\");
#else
    EXPECT_STREQ(rows[1].name.Text(), "/");
#endif
}

#ifndef _WIN32
namespace {

// A window's core on a local folder only (no server is asked).
struct LocalWindow {
    ScriptedFrontEnd fe;
    std::unique_ptr<FtpCore> core;
    explicit LocalWindow(const std::string& local) {
        Site site;
        site.name = "local";
        site.ftpHost = "127.0.0.1:1";
        site.localDir = SString(local.c_str());
        core.reset(new FtpCore(site, &fe));
        fe.Attach(core.get());
    }
    ~LocalWindow() {
        core->Close();
        fe.WaitIdle(30);
    }
    bool ChangeDir(const char* path) {
        return core->StartLocalJob(JOB_CHDIR, path) && fe.WaitIdle();
    }
    std::vector<std::string> Names() {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        std::vector<std::string> out;
        for (const Entry& e : core->localPanel.Entries()) out.push_back(e.name.Text());
        return out;
    }
};

}  // namespace

// A directory reached through a symbolic link is entered like the directory
// itself.
TEST(LocalDirectoryChange, LinkToADirectoryIsEntered) {
    TempDir dir;
    fs::create_directories(dir.File("real"));
    Make(dir.File("real") + "/inside.txt", "x");
    fs::create_directory_symlink(dir.File("real"), dir.File("Documents"));
    LocalWindow w(dir.Path());
    ASSERT_TRUE(w.ChangeDir("Documents"));
    EXPECT_TRUE(w.fe.asked.empty()) << w.fe.asked[0];
    EXPECT_EQ(std::string(w.core->LocalDirectory().Text()), dir.File("Documents"));
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"", "inside.txt"}));
}

// A directory that cannot be listed is refused with the reason, and the
// panel stays where it was.
TEST(LocalDirectoryChange, UnreadableDirectoryIsRefused) {
    TempDir dir;
    Make(dir.File("here.txt"), "x");
    fs::create_directories(dir.File("locked"));
    // The owner may enter but not read it. Root reads everything, so as root
    // the check runs in a child process that is another user.
    fs::permissions(dir.File("locked"), fs::perms::owner_write | fs::perms::owner_exec);
    auto check = [&]() -> std::string {
        LocalWindow w(dir.Path());
        if (!w.ChangeDir("") || !w.ChangeDir(dir.Path().c_str())) return "no start";
        if (!w.ChangeDir("locked")) return "job did not run";
        if (w.fe.asked.size() != 1) return "asked " + std::to_string(w.fe.asked.size()) + " times";
        if (w.fe.asked[0].rfind("Can't change local directory\r", 0) != 0) return "asked: " + w.fe.asked[0];
        if (std::string(w.core->LocalDirectory().Text()) != dir.Path()) return "moved to " + std::string(w.core->LocalDirectory().Text());
        if (w.Names() != std::vector<std::string>{"", "locked", "here.txt"}) return "panel changed";
        return "";
    };
    if (geteuid() != 0) {
        EXPECT_EQ(check(), "");
        return;
    }
    const uid_t nobody = 65534;
    ASSERT_EQ(chown(dir.Path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(dir.File("locked").c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(dir.File("here.txt").c_str(), nobody, nobody), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        std::string result = setgid(nobody) == 0 && setuid(nobody) == 0 ? check() : "could not become nobody";
        if (write(pipeEnds[1], result.data(), result.size()) < 0) _exit(2);
        _exit(result.empty() ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(result, "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    chown(dir.Path().c_str(), 0, 0);
}
#endif
