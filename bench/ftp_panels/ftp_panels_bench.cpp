// The panels' figures, as a one-shot program against vsftpd on loopback:
//   --copy MiB      a file of that size downloaded and uploaded through a
//                   window's remote worker (progress counted as the window
//                   would show it), against tools/ftpcmd get / put of the
//                   same file in the same run (native build only)
//   --list N        an N-entry remote directory listed into a panel, and
//                   the panel re-sorted; under Wine the panel is the real
//                   list view in a window
// Prints seconds, MB/s and the worker/ftpcmd ratios.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include "app/ftp_panels/ftp_core.h"
#include "lib/base/file_system.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_panels/scripted_front_end.h"
#ifdef _WIN32
#include "lib/win/message_loop.h"
#include "tests/ftp_panels/panels_test_window_win32.h"
#endif

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Site MakeSite(const FtpTestServer* s, const char* remote, const std::string& local) {
    Site site;
    site.name = "bench";
    site.ftpHost = SString(("127.0.0.1:" + std::to_string(s->port)).c_str());
    site.login = SString(FtpLogin().user.c_str());
    site.password = SString(FtpLogin().password.c_str());
    site.remoteDir = remote;
    site.localDir = SString(local.c_str());
    return site;
}

void Fill(const std::string& path, uint64_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); i++) block[i] = char(i * 131 + 7);
    for (uint64_t done = 0; done < bytes; done += block.size()) out.write(block.data(), std::streamsize(block.size()));
}

// A worker job in a scripted window: the time until both slots are idle.
double RunJob(ScriptedFrontEnd& fe, FtpCore& core, int code) {
    auto t = std::chrono::steady_clock::now();
    core.StartRemoteJob(code);
    fe.WaitIdle(600);
    return Seconds(t);
}

#ifndef _WIN32
double Ftpcmd(const std::string& tool, const FtpTestServer* s, const std::string& args) {
    std::string cmd = "'" + tool + "' --user " + FtpLogin().user + " --password " + FtpLogin().password +
                      " 127.0.0.1:" + std::to_string(s->port) + " " + args + " >/dev/null";
    auto t = std::chrono::steady_clock::now();
    if (system(cmd.c_str()) != 0) fprintf(stderr, "ftpcmd failed: %s\n", args.c_str());
    return Seconds(t);
}
#endif

int Copy(const FtpTestServer* s, int mib, const char* ftpcmd) {
    uint64_t bytes = uint64_t(mib) << 20;
    std::string name = "bench-" + std::to_string(zfile::ProcessId()) + ".bin";
    std::string served = JoinLocal(JoinLocal(s->root, "work"), name);
    Fill(served, bytes);
    std::string local = (fs::temp_directory_path() / ("zv-panels-bench-" + std::to_string(zfile::ProcessId()))).string();
    fs::create_directories(local);
    ScriptedFrontEnd fe;
    FtpCore core(MakeSite(s, "/work", local), &fe);
    fe.Attach(&core);
    core.StartRemoteJob(JOB_CONNECT);
    core.StartLocalJob(JOB_CONNECT);
    fe.WaitIdle();
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        fe.remoteView.SetSelected(core.remotePanel.FindByName(name.c_str()), true);
    }
    double get = RunJob(fe, core, JOB_DOWNLOAD);
    int64_t posts = fe.progressPosts;
    printf("worker get  %d MiB: %.2f s, %.0f MB/s, %lld progress updates\n", mib, get, bytes / get / 1e6,
           (long long)posts);
    fs::remove(served);
    {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        fe.localView.selected.clear();
        fe.localView.SetSelected(core.localPanel.FindByName(name.c_str()), true);
    }
    double put = RunJob(fe, core, JOB_UPLOAD);
    printf("worker put  %d MiB: %.2f s, %.0f MB/s\n", mib, put, bytes / put / 1e6);
#ifndef _WIN32
    if (ftpcmd) {
        std::string copy = local + "/ftpcmd.bin";
        double cget = Ftpcmd(ftpcmd, s, "get /work/" + name + " '" + copy + "'");
        // The worker writes through (the data is on disk before the file
        // takes its name); ftpcmd does not: the same get with the flush.
        auto t = std::chrono::steady_clock::now();
        fs::remove(copy);
        double cgetSynced = Ftpcmd(ftpcmd, s, "get /work/" + name + " '" + copy + "'");
        if (system(("sync '" + copy + "'").c_str()) != 0) fprintf(stderr, "sync failed\n");
        cgetSynced = Seconds(t);
        double cput = Ftpcmd(ftpcmd, s, "put '" + copy + "' /work/ftpcmd-" + name);
        printf("ftpcmd get  %d MiB: %.2f s, %.0f MB/s\n", mib, cget, bytes / cget / 1e6);
        printf("ftpcmd get + flush to disk: %.2f s, %.0f MB/s\n", cgetSynced, bytes / cgetSynced / 1e6);
        printf("ftpcmd put  %d MiB: %.2f s, %.0f MB/s\n", mib, cput, bytes / cput / 1e6);
        printf("ratio worker/ftpcmd: get %.2f (against get + flush %.2f), put %.2f\n", cget / get, cgetSynced / get,
               cput / put);
        fs::remove(JoinLocal(JoinLocal(s->root, "work"), "ftpcmd-" + name));
    }
#endif
    fs::remove(JoinLocal(JoinLocal(s->root, "work"), name));
    fs::remove_all(local);
    return 0;
}

int List(const FtpTestServer* s, int entries) {
    // run_bench.sh makes the directory beforehand (file creation under
    // Wine takes minutes for 100 000 files); made here when missing.
    std::string dir = "list-" + std::to_string(entries);
    std::string served = JoinLocal(JoinLocal(s->root, "work"), dir);
    if (!fs::exists(served)) {
        fs::create_directories(served);
        for (int i = 0; i < entries; i++) std::ofstream(JoinLocal(served, "file" + std::to_string(i) + ".txt"));
    }
    std::string remote = "/work/" + dir;
    std::string local = fs::temp_directory_path().string();
#ifdef _WIN32
    // The real panel: a list view in a window, filled as the user sees it.
    PanelsTestWindow w(MakeSite(s, "/work", local), "Bench");
    ShowWindow(w.Handle(), SW_SHOW);
    FtpCore& core = w.link.Core();
    auto pump = [&] {
        while (core.Busy()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
        }
        UpdateWindow(w.link.RemotePanel().ListHandle());
    };
    core.StartRemoteJob(JOB_CONNECT);
    pump();
    auto t = std::chrono::steady_clock::now();
    core.StartRemoteJob(JOB_CHDIR, remote.c_str());
    pump();
    double listed = Seconds(t);
    int shown = int(SendMessageA(w.link.RemotePanel().ListHandle(), LVM_GETITEMCOUNT, 0, 0));
    t = std::chrono::steady_clock::now();
    core.remotePanel.SortByColumn(0);  // name descending
    UpdateWindow(w.link.RemotePanel().ListHandle());
    double sorted = Seconds(t);
#else
    ScriptedFrontEnd fe;
    FtpCore core(MakeSite(s, "/work", local), &fe);
    fe.Attach(&core);
    core.StartRemoteJob(JOB_CONNECT);
    fe.WaitIdle();
    auto t = std::chrono::steady_clock::now();
    core.StartRemoteJob(JOB_CHDIR, remote.c_str());
    fe.WaitIdle();
    double listed = Seconds(t);
    int shown = fe.remoteView.rows;
    t = std::chrono::steady_clock::now();
    core.remotePanel.SortByColumn(0);
    double sorted = Seconds(t);
#endif
    printf("list %d entries: %.3f s to a filled panel (%d rows); re-sort %.3f s\n", entries, listed, shown, sorted);
    return 0;
}

}  // namespace

int BenchMain(int argc, char** argv) {
    std::string message;
    const FtpTestServer* s = FindFtpServer("vsftpd", &message);
    if (!s || !s->present) {
        fprintf(stderr, "vsftpd: %s\n", s ? "not installed" : message.c_str());
        return 1;
    }
    const char* ftpcmd = getenv("ZV_FTPCMD");
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--copy") == 0) Copy(s, atoi(argv[i + 1]), ftpcmd);
        else if (strcmp(argv[i], "--list") == 0) List(s, atoi(argv[i + 1]));
    }
    return 0;
}

#ifdef _WIN32
#include "lib/win/win_main.h"
// Started like the program, so that the window framework and the common
// controls are there.
int ApplicationMain(int count, char** pieces) { return BenchMain(count, pieces); }
int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
#else
int main(int argc, char** argv) { return BenchMain(argc, argv); }
#endif
