// The workers of one window against a server inside the test. Both at the
// same time: a remote size pass over a tree without end beside a local size
// pass over a deep local tree; each walk must count its own depth (the
// remote one stops at the depth limit, the local one goes to the bottom),
// whatever the other does. Run under ThreadSanitizer (the tsan tree) this
// also finds any state the two workers share without a lock. And what the
// window shows of a job: status texts, the wait cursor, the first row.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_hostile_server.h"
#include "tests/ftp_panels/scripted_front_end.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Line(const std::string& name, bool directory) {
    return std::string(directory ? "d" : "-") + "rw-r--r--    1 999      995             5 Jan 15  2020 " + name + "\r\n";
}

// Keeps every final summary ("Total:"), whichever worker gave it.
class TotalsFrontEnd : public ScriptedFrontEnd {
public:
    std::vector<std::string> totals;
    void SetSummary(int files, int64_t bytes, const char* prefix) override {
        ScriptedFrontEnd::SetSummary(files, bytes, prefix);
        std::lock_guard<std::mutex> lock(totalsLock);
        if (std::string(prefix) == "Total:") totals.push_back(std::to_string(files) + " files");
    }

private:
    std::mutex totalsLock;
};

void Select(PanelModel& panel, RecordingPanelView& view, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
    int row = panel.FindByName(name);
    ASSERT_GE(row, 0) << name;
    view.selected.clear();
    view.SetSelected(row, true);
}

}  // namespace

TEST(FtpCoreWorkers, SizePassesOnBothSidesKeepTheirOwnDepth) {
    // Every remote directory holds a file and a directory "d": a tree
    // without end, which the walk must stop at the depth limit.
    HostileFtpServer::Script script;
    script.listing = [](const std::string&) { return Line("f", false) + Line("d", true); };
    HostileFtpServer server(script);

    // A local tree 40 levels deep with a file on each level.
    const int kLocalLevels = 40;
    TempDir local;
    std::string dir = JoinLocalPath(local.Path().c_str(), "deep").Text();
    ASSERT_TRUE(zfile::MakeDirectory(zfile::Path(dir), false));
    for (int i = 0; i < kLocalLevels; i++) {
        std::ofstream(JoinLocalPath(dir.c_str(), "f").Text()) << "x";
        if (i + 1 < kLocalLevels) {
            dir = JoinLocalPath(dir.c_str(), "d").Text();
            ASSERT_TRUE(zfile::MakeDirectory(zfile::Path(dir), false));
        }
    }

    Site site;
    site.name = "race test";
    site.ftpHost = SString(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    site.login = "u";
    site.password = "p";
    site.remoteDir = "/";
    site.localDir = SString(local.Path().c_str());
    site.ftp = 1;
    TotalsFrontEnd fe;
    std::unique_ptr<FtpCore> core(new FtpCore(site, &fe));
    fe.Attach(core.get());
    ASSERT_TRUE(core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(core->StartLocalJob(JOB_CONNECT));
    ASSERT_TRUE(fe.WaitIdle());
    Select(core->remotePanel, fe.remoteView, "d");
    Select(core->localPanel, fe.localView, "deep");

    // Both size passes at once, several times over.
    for (int round = 0; round < 3; round++) {
        fe.totals.clear();
        ASSERT_TRUE(core->StartRemoteJob(JOB_SIZE));
        ASSERT_TRUE(core->StartLocalJob(JOB_SIZE));
        ASSERT_TRUE(fe.WaitIdle());
        std::vector<std::string> expected = {std::to_string(FtpCore::kMaxDepth) + " files",
                                             std::to_string(kLocalLevels) + " files"};
        std::sort(fe.totals.begin(), fe.totals.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(fe.totals, expected) << "round " << round;
    }
    core->Close();
    fe.WaitIdle(30);
}

namespace {

// A window's core against the server inside the test, on a local folder.
struct LocalServerWindow {
    HostileFtpServer server;
    ScriptedFrontEnd fe;
    std::unique_ptr<FtpCore> core;
    LocalServerWindow(HostileFtpServer::Script script, const std::string& local) : server(script) {
        Site site;
        site.name = "worker test";
        site.ftpHost = SString(("127.0.0.1:" + std::to_string(server.Port())).c_str());
        site.login = "u";
        site.password = "p";
        site.remoteDir = "/";
        site.localDir = SString(local.c_str());
        site.ftp = 1;
        core.reset(new FtpCore(site, &fe));
        fe.Attach(core.get());
    }
    ~LocalServerWindow() {
        core->Close();
        fe.WaitIdle(30);
    }
    std::vector<std::string> TakeStatus() {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        std::vector<std::string> out;
        out.swap(fe.statusTexts);
        return out;
    }
};

bool Contains(const std::vector<std::string>& texts, std::initializer_list<const char*> inOrder) {
    auto at = texts.begin();
    for (const char* t : inOrder) {
        at = std::find(at, texts.end(), t);
        if (at == texts.end()) return false;
        ++at;
    }
    return true;
}

}  // namespace

// A listing says "loading directory ..." while it runs; the connect job and
// a change of the local directory show the wait cursor; a new directory
// starts with its first row selected and focused, a refresh keeps the
// selection.
TEST(FtpCoreWorkers, StatusCursorAndFirstRow) {
    HostileFtpServer::Script script;
    script.listing = [](const std::string&) { return Line("b.txt", false) + Line("a", true); };
    TempDir local;
    zfile::MakeDirectory(zfile::Path(JoinLocalPath(local.Path().c_str(), "sub").Text()), false);
    LocalServerWindow w(script, local.Path());
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_CONNECT));
    ASSERT_TRUE(w.core->StartLocalJob(JOB_CONNECT));
    ASSERT_TRUE(w.fe.WaitIdle());
    std::vector<std::string> status = w.TakeStatus();
    EXPECT_TRUE(Contains(status, {"<wait>", "connecting server ...", "loading directory ...", "", "</wait>"}))
        << ::testing::PrintToString(status);
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        EXPECT_EQ(w.fe.remoteView.focus, 0);
        EXPECT_EQ(w.fe.remoteView.selected, std::set<int>{0});  // "/": the first row is a
        EXPECT_EQ(w.fe.localView.focus, 0);
        EXPECT_EQ(w.fe.localView.selected, std::set<int>{0});
        w.fe.remoteView.selected = {1};
        w.fe.remoteView.focus = 1;
    }

    // A refresh keeps the rows the user picked.
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_REFRESH));
    ASSERT_TRUE(w.fe.WaitIdle());
    EXPECT_TRUE(Contains(w.TakeStatus(), {"loading directory ...", ""}));
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        EXPECT_EQ(w.fe.remoteView.selected, std::set<int>{1});
        EXPECT_EQ(w.fe.remoteView.focus, 1);
    }

    // Into directories: the first row (the up row) on both sides.
    ASSERT_TRUE(w.core->StartRemoteJob(JOB_CHDIR, "a"));
    ASSERT_TRUE(w.core->StartLocalJob(JOB_CHDIR, "sub"));
    ASSERT_TRUE(w.fe.WaitIdle());
    EXPECT_TRUE(Contains(w.TakeStatus(), {"<wait>", "</wait>"}));
    std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
    EXPECT_EQ(w.fe.remoteView.focus, 0);
    EXPECT_EQ(w.fe.remoteView.selected, std::set<int>{0});
    EXPECT_EQ(w.fe.localView.rows, 1);
    EXPECT_EQ(w.fe.localView.focus, 0);
    EXPECT_EQ(w.fe.localView.selected, std::set<int>{0});
}
