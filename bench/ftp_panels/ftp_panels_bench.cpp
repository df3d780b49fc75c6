// The panels' figures, as a one-shot program against vsftpd on loopback:
//   --copy MiB      a file of that size downloaded and uploaded through a
//                   window's remote worker (progress counted as the window
//                   would show it), against tools/ftpcmd get / put of the
//                   same file in the same run (native build only)
//   --rounds N      (before --copy) the downloads run N times each, in a
//                   rotated order, and their medians are compared; the
//                   client alone (flushed and not) is measured with them
//   --list N        an N-entry remote directory listed into a panel, and
//                   the panel re-sorted; under Wine the panel is the real
//                   list view in a window
// Prints seconds, MB/s and the worker/ftpcmd ratios.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif
#include "app/ftp/ftp_client.h"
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

#ifdef _WIN32
// Under Wine the copy runs in the real panels with their status line, so
// the progress is drawn as the user sees it while the worker copies.
class CopyWindow {
public:
    CopyWindow(const Site& site) : w(site, "Bench copy") {
        ShowWindow(w.Handle(), SW_SHOW);
        w.link.Core().StartRemoteJob(JOB_CONNECT);
        w.link.Core().StartLocalJob(JOB_CONNECT);
        Pump();
    }
    FtpCore& Core() { return w.link.Core(); }
    void Select(bool remote, const std::string& name) {
        HWND list = (remote ? w.link.RemotePanel() : w.link.LocalPanel()).ListHandle();
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        int row = (remote ? Core().remotePanel : Core().localPanel).FindByName(name.c_str());
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void Pump() {
        while (Core().Busy()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
        }
    }
    int64_t ProgressShown() const { return w.link.progressShown; }

private:
    PanelsTestWindow w;
};
#else
class CopyWindow {
public:
    CopyWindow(const Site& site) : core(site, &fe) {
        fe.Attach(&core);
        core.StartRemoteJob(JOB_CONNECT);
        core.StartLocalJob(JOB_CONNECT);
        Pump();
    }
    FtpCore& Core() { return core; }
    void Select(bool remote, const std::string& name) {
        std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
        RecordingPanelView& view = remote ? fe.remoteView : fe.localView;
        view.selected.clear();
        view.SetSelected((remote ? core.remotePanel : core.localPanel).FindByName(name.c_str()), true);
    }
    void Pump() { fe.WaitIdle(600); }
    int64_t ProgressShown() const { return fe.progressPosts; }

private:
    ScriptedFrontEnd fe;
    FtpCore core;
};
#endif

// A worker job: the time until both slots are idle.
double RunJob(CopyWindow& w, int code) {
    auto t = std::chrono::steady_clock::now();
    w.Core().StartRemoteJob(code);
    w.Pump();
    return Seconds(t);
}

// The client alone on a connection of its own, without the worker: the same
// download flushed to disk before it takes its name (as the worker's) and
// not, so that the worker's own cost and the flush's show apart.
double ClientGet(const FtpTestServer* s, const std::string& remote, const std::string& localFile, bool flushed) {
    using namespace zinet;
    HINTERNET session = InternetOpen("bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET c = InternetConnect(session, "127.0.0.1", (unsigned short)s->port, FtpLogin().user.c_str(),
                                  FtpLogin().password.c_str(), INTERNET_SERVICE_FTP, 0, 0);
    auto t = std::chrono::steady_clock::now();
    BOOL ok = c && FtpGetFile(c, remote.c_str(), localFile.c_str(), FALSE, flushed ? DWORD(FILE_FLAG_WRITE_THROUGH) : DWORD(0),
                              FTP_TRANSFER_TYPE_BINARY, 0);
    double seconds = Seconds(t);
    if (!ok) fprintf(stderr, "client get failed: %lu\n", (unsigned long)LastError());
    if (c) InternetCloseHandle(c);
    InternetCloseHandle(session);
    fs::remove(localFile);
    return seconds;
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

// Writes out every dirty page of the system, so that no measurement pays
// for the writing of the one before (natively; under Wine the host's cache
// cannot be reached).
void SettleDisk() {
#ifndef _WIN32
    sync();
#endif
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Downloads (and then uploads) the file in rounds; each round runs the ways
// of copying in a rotated order, with the disk settled before each, and the
// medians are compared.
int Copy(const FtpTestServer* s, int mib, int rounds, const char* ftpcmd) {
    uint64_t bytes = uint64_t(mib) << 20;
    std::string name = "bench-" + std::to_string(zfile::ProcessId()) + ".bin";
    std::string served = JoinLocal(JoinLocal(s->root, "work"), name);
    Fill(served, bytes);
    std::string local = (fs::temp_directory_path() / ("zv-panels-bench-" + std::to_string(zfile::ProcessId()))).string();
    fs::create_directories(local);
    std::string copied = JoinLocal(local, name), other = JoinLocal(local, "other.bin");
    {
        CopyWindow w(MakeSite(s, "/work", local));
        struct Way {
            const char* label;
            std::function<double()> run;
            std::vector<double> seconds;
        };
        int64_t shown = 0;
        std::vector<Way> gets;
        gets.push_back({"worker get (a new file)", [&] {
                            fs::remove(copied);
                            w.Select(true, name);
                            int64_t before = w.ProgressShown();
                            double t = RunJob(w, JOB_DOWNLOAD);
                            shown = w.ProgressShown() - before;
                            return t;
                        }, {}});
        gets.push_back({"client get, flushed (as over a file)", [&] { return ClientGet(s, "/work/" + name, other, true); }, {}});
        gets.push_back({"client get, not flushed", [&] { return ClientGet(s, "/work/" + name, other, false); }, {}});
#ifndef _WIN32
        std::string get = "get /work/" + name + " '" + other + "'";
        if (ftpcmd) {
            gets.push_back({"ftpcmd get", [&] {
                                double t = Ftpcmd(ftpcmd, s, get);
                                fs::remove(other);
                                return t;
                            }, {}});
            gets.push_back({"ftpcmd get + sync", [&] {
                                auto t = std::chrono::steady_clock::now();
                                Ftpcmd(ftpcmd, s, get);
                                if (system(("sync '" + other + "'").c_str()) != 0) fprintf(stderr, "sync failed\n");
                                double seconds = Seconds(t);
                                fs::remove(other);
                                return seconds;
                            }, {}});
        }
#endif
        for (int r = 0; r < rounds; r++) {
            for (size_t i = 0; i < gets.size(); i++) {
                Way& way = gets[(i + size_t(r)) % gets.size()];
                SettleDisk();
                way.seconds.push_back(way.run());
            }
        }
        for (const Way& way : gets) {
            double m = Median(way.seconds);
            printf("%-46s %d MiB: median %.2f s of %d, %.0f MB/s\n", way.label, mib, m, rounds, bytes / m / 1e6);
        }
        double worker = Median(gets[0].seconds);
        printf("worker get showed %lld progress updates in its last round\n", (long long)shown);
        printf("ratio worker/client get: %.2f against the flushed one, %.2f against the unflushed one\n",
               Median(gets[1].seconds) / worker, Median(gets[2].seconds) / worker);
        if (gets.size() > 3)
            printf("ratio worker/ftpcmd get: %.2f, against ftpcmd get + sync %.2f\n", Median(gets[3].seconds) / worker,
                   Median(gets[4].seconds) / worker);

        fs::remove(served);
        SettleDisk();
        w.Select(false, name);
        int64_t before = w.ProgressShown();
        double put = RunJob(w, JOB_UPLOAD);
        printf("worker put  %d MiB: %.2f s, %.0f MB/s, %lld progress updates shown\n", mib, put, bytes / put / 1e6,
               (long long)(w.ProgressShown() - before));
#ifndef _WIN32
        if (ftpcmd) {
            SettleDisk();
            double cput = Ftpcmd(ftpcmd, s, "put '" + copied + "' /work/ftpcmd-" + name);
            printf("ftpcmd put  %d MiB: %.2f s, %.0f MB/s; ratio worker/ftpcmd put %.2f\n", mib, cput,
                   bytes / cput / 1e6, cput / put);
            fs::remove(JoinLocal(JoinLocal(s->root, "work"), "ftpcmd-" + name));
        }
#endif
    }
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
    int rounds = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--rounds") == 0) rounds = atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : 1;
        else if (strcmp(argv[i], "--copy") == 0) Copy(s, atoi(argv[i + 1]), rounds, ftpcmd);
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
