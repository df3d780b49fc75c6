// The two workers of one window at the same time, against a server inside
// the test: a remote size pass over a tree without end beside a local size
// pass over a deep local tree. Each walk must count its own depth (the
// remote one stops at the depth limit, the local one goes to the bottom),
// whatever the other does. Run under ThreadSanitizer (the tsan tree) this
// also finds any state the two workers share without a lock.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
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
