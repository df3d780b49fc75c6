// The FTP window's core over SFTP against Debian's OpenSSH server
// (tests/ssh/with_sshd.sh): a download stopped in the middle keeps its
// bytes beside the target, and the next copy of the same file asks whether
// to fetch only the rest: Yes resumes it, No fetches it again from the
// start, Cancel copies nothing and keeps the partial for later.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include "app/ftp_panels/byte_count_text.h"
#include "app/ftp_panels/ftp_core.h"
#include "lib/base/file_system.h"
#include "tests/ftp_panels/scripted_front_end.h"
#include "tests/sftp/sftp_test_util.h"
#include "tests/support/temp_dir.h"

using namespace zinet;

namespace {

// The host key is taken for the connection only (the user's known_hosts
// stays out of the test).
struct SftpFrontEnd : ScriptedFrontEnd {
    SshFrontEnd::HostKeyAnswer AskHostKey(const SshHostKeyQuestion&) override { return SshFrontEnd::ConnectOnce; }
};

TEST(SftpCore, StoppedDownloadIsResumedWhenTheUserSays) {
    int port = atoi(Env("ZV_SSH_PORT").c_str());
    if (port == 0) GTEST_SKIP() << "run through tests/ssh/with_sshd.sh";
    std::string root = Env("ZV_SSH_DIR") + "/shared/core_resume";
    ASSERT_EQ(0, system(("mkdir -p '" + root + "' && chown " + Env("ZV_SSH_USER") + " '" + root + "'").c_str()));
    std::string big = RandomBytes(48 << 20 | 99, 11), remote = root + "/big.bin";
    // The same size and time with its first megabyte changed: what a
    // resume takes from the partial instead of the server.
    std::string changed = std::string(1 << 20, '\0') + big.substr(1 << 20);

    struct Case {
        int answer;
        const std::string* after;  // the target afterwards; null: the old file kept
    } cases[] = {{kAnswerYes, &big}, {kAnswerNo, &changed}, {kAnswerCancel, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        WriteText(remote, big);
        ASSERT_EQ(0, system(("touch -d '2020-01-02 03:04:05 UTC' '" + remote + "'").c_str()));
        TempDir local;
        std::string target = local.File("big.bin"), partial = local.File(".big.bin.zvpartial");
        WriteText(target, "old local");
        Site site;
        site.name = "sftp test";
        site.ftpHost = SString(("127.0.0.1:" + std::to_string(port)).c_str());
        site.login = SString(Env("ZV_SSH_USER").c_str());
        site.password = SString(Env("ZV_SSH_PASSWORD").c_str());
        site.remoteDir = SString(root.c_str());
        site.localDir = SString(local.Path().c_str());
        site.ftp = 1;
        site.ftpProtocol = SiteSftp;
        SftpFrontEnd fe;
        FtpCore core(site, &fe, MODE_NORMAL);
        fe.Attach(&core);
        core.StartRemoteJob(JOB_CONNECT);
        core.StartLocalJob(JOB_CONNECT);
        ASSERT_TRUE(fe.WaitIdle());
        auto select = [&] {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            fe.remoteView.selected.clear();
            int row = core.remotePanel.FindByName("big.bin");
            ASSERT_GE(row, 0);
            fe.remoteView.SetSelected(row, true);
        };
        // Stopped after the first megabytes: the old file stays, the bytes
        // that came are kept beside it, nothing is asked.
        select();
        fe.overwriteAnswers.push_back({kOverwrite, ""});
        ASSERT_EQ(core.StartRemoteJob(JOB_DOWNLOAD), 1);
        auto start = std::chrono::steady_clock::now();
        while (core.ProgressDone() < (4 << 20) && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            core.Stop();
        }
        ASSERT_TRUE(fe.WaitIdle(10));
        EXPECT_TRUE(fe.asked.empty()) << fe.asked[0];
        EXPECT_EQ(ReadText(target), "old local");
        uint64_t kept = ReadText(partial).size();
        ASSERT_GT(kept, 32u) << "no partial";
        ASSERT_LT(kept, big.size());

        WriteText(remote, changed);
        ASSERT_EQ(0, system(("touch -d '2020-01-02 03:04:05 UTC' '" + remote + "'").c_str()));

        // Copied again: asked; then the overwrite question as ever.
        select();
        fe.answers.push_back(k.answer);
        fe.overwriteAnswers.push_back({kOverwrite, ""});
        ASSERT_EQ(core.StartRemoteJob(JOB_DOWNLOAD), 1);
        ASSERT_TRUE(fe.WaitIdle(60));
        ASSERT_EQ(fe.asked.size(), 1u);
        EXPECT_NE(fe.asked[0].find("was cut off after " + ByteCountText(kept - 32) + " ("), std::string::npos)
            << fe.asked[0];
        if (k.after) {
            EXPECT_TRUE(ReadText(target) == *k.after);
            EXPECT_FALSE(zfile::Exists(zfile::Utf8Path(partial)));
            // The progress counts the kept bytes once.
            EXPECT_EQ(uint64_t(core.ProgressDone()), big.size());
        } else {
            EXPECT_EQ(ReadText(target), "old local");
            EXPECT_EQ(ReadText(partial).size(), kept);
        }
        core.Close();
        fe.WaitIdle(30);
    }
}

}  // namespace
