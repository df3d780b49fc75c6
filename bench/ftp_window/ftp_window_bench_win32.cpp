// The FTP window's figures under Wine, against vsftpd on loopback:
//   --copy MiB   the file bench-window.bin (run_bench.sh makes it) downloaded
//                by the real FTP window's Copy command and, in the same run,
//                by a window's remote worker alone (the core with a scripted
//                front end, as bench/ftp_panels measures it), alternated
//                worker, window, ... for --rounds N (before --copy;
//                default 4); each rate and the ratio of the total times
//   --list N     the time from Enter on the row of the N-entry directory
//                list-N in the window's remote panel to its rows shown
//                (the list view holding them and painted)
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <chrono>
#include <filesystem>
#include <string>
#include "app/ftp_window/ftp_window_win32.h"
#include "lib/base/file_system.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_main.h"
#include "tests/ftp/ftp_test_servers.h"
#include "tests/ftp_panels/scripted_front_end.h"

namespace fs = std::filesystem;

namespace {

const char* const FileName = "bench-window.bin";

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Site MakeSite(const FtpTestServer* s, const char* remote, const std::string& local) {
    Site site;
    site.Init();
    site.name = "bench window";
    site.ftp = 1;
    site.ftpHost = SString(("127.0.0.1:" + std::to_string(s->port)).c_str());
    site.login = SString(FtpLogin().user.c_str());
    site.password = SString(FtpLogin().password.c_str());
    site.remoteDir = remote;
    site.localDir = SString(local.c_str());
    return site;
}

// Runs the window's messages until done() holds (at most seconds).
template <class Done>
bool PumpUntil(Done done, int seconds = 600) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (Seconds(start) > seconds) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
    }
    return true;
}

int RowOf(HWND list, FTPWindow* w, const char* name) {
    const EntryArray& rows = w->Core().remotePanel.Entries();
    for (int i = 0; i < rows.Count(); i++)
        if (strcmp(rows[i].name, name) == 0) return i;
    return -1;
}

// Selects and focuses one row of the remote panel, as a click does.
void SelectRow(HWND list, int row) {
    SetFocus(list);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

struct Bench {
    const FtpTestServer* server;
    std::string local;
    int mib;

    uint64_t Bytes() const { return uint64_t(mib) << 20; }
    std::string Target() const { return local + "\\" + FileName; }

    double Worker() {
        fs::remove(Target());
        ScriptedFrontEnd fe;
        FtpCore core(MakeSite(server, "/work", local), &fe);
        fe.Attach(&core);
        core.StartRemoteJob(JOB_CONNECT);
        core.StartLocalJob(JOB_CONNECT);
        fe.WaitIdle();
        {
            std::lock_guard<std::recursive_mutex> lock(WindowThreadLock());
            fe.remoteView.SetSelected(core.remotePanel.FindByName(FileName), true);
        }
        auto t = std::chrono::steady_clock::now();
        core.StartRemoteJob(JOB_DOWNLOAD);
        fe.WaitIdle(600);
        double s = Seconds(t);
        if (fs::file_size(Target()) != Bytes()) fprintf(stderr, "worker: wrong size\n");
        return s;
    }

    double Window() {
        fs::remove(Target());
        HWND h = OpenFtpWindow(MakeSite(server, "/work", local));
        FTPWindow* w = FtpWindowFromHandle(h);
        if (!w) return -1;
        HWND list = w->Panel(SIDE_REMOTE).ListHandle();
        PumpUntil([&] { return !w->Core().Busy() && RowOf(list, w, FileName) >= 0; });
        SelectRow(list, RowOf(list, w, FileName));
        PumpUntil([&] { return w->ActiveSide() == SIDE_REMOTE; }, 5);
        auto t = std::chrono::steady_clock::now();
        // The Copy button ("Copy >>" while the remote panel is active).
        SendMessageA(h, WM_COMMAND, 205, 0);
        PumpUntil([&] { return !w->Core().Busy(); });
        double s = Seconds(t);
        if (!fs::exists(Target()) || fs::file_size(Target()) != Bytes()) fprintf(stderr, "window: wrong size\n");
        DestroyWindow(h);
        PumpUntil([&] { return !IsWindow(h); }, 30);
        return s;
    }
};

int Copy(const FtpTestServer* s, int mib, int rounds) {
    std::string local = (fs::temp_directory_path() / ("zv-window-bench-" + std::to_string(zfile::ProcessId()))).string();
    fs::create_directories(local);
    Bench b{s, local, mib};
    double worker = 0, window = 0;
    for (int round = 0; round < rounds; round++) {
        double k = b.Worker(), w = b.Window();
        printf("round %d: worker %.2f s (%.0f MB/s), window %.2f s (%.0f MB/s)\n", round + 1, k, b.Bytes() / k / 1e6, w,
               b.Bytes() / w / 1e6);
        fflush(stdout);
        worker += k;
        window += w;
    }
    printf("copy %d MiB: worker %.0f MB/s, window %.0f MB/s, ratio window/worker time %.3f\n", mib,
           rounds * b.Bytes() / worker / 1e6, rounds * b.Bytes() / window / 1e6, window / worker);
    fs::remove_all(local);
    return 0;
}

int List(const FtpTestServer* s, int entries) {
    std::string dir = "list-" + std::to_string(entries);
    HWND h = OpenFtpWindow(MakeSite(s, "/work", fs::temp_directory_path().string()));
    FTPWindow* w = FtpWindowFromHandle(h);
    if (!w) return 1;
    HWND list = w->Panel(SIDE_REMOTE).ListHandle();
    PumpUntil([&] { return !w->Core().Busy() && RowOf(list, w, dir.c_str()) >= 0; });
    for (int run = 0; run < 3; run++) {
        SelectRow(list, RowOf(list, w, dir.c_str()));
        PumpUntil([&] { return w->ActiveSide() == SIDE_REMOTE; }, 5);
        auto t = std::chrono::steady_clock::now();
        // Enter on the row: a key for the list view, through the window's
        // accelerators as the message loop hands it over.
        PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageA(list, WM_KEYUP, VK_RETURN, 0xC01C0001);
        PumpUntil([&] {
            return !w->Core().Busy() && SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) >= entries;
        });
        UpdateWindow(list);
        double shown = Seconds(t);
        printf("list %d entries: %.3f s from Enter to %d rows shown\n", entries, shown,
               int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)));
        fflush(stdout);
        // Back up for the next run.
        w->Core().StartRemoteJob(JOB_CHDIR, "..");
        PumpUntil([&] { return !w->Core().Busy() && RowOf(list, w, dir.c_str()) >= 0; });
    }
    DestroyWindow(h);
    PumpUntil([&] { return !IsWindow(h); }, 30);
    return 0;
}

}  // namespace

int ApplicationMain(int argc, char** argv) {
    std::string message;
    const FtpTestServer* s = FindFtpServer("vsftpd", &message);
    if (!s || !s->present) {
        fprintf(stderr, "vsftpd: %s\n", s ? "not installed" : message.c_str());
        return 1;
    }
    RegisterFtpWindowClass();
    int rounds = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--rounds") == 0) rounds = atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : 1;
        else if (strcmp(argv[i], "--copy") == 0) Copy(s, atoi(argv[i + 1]), rounds);
        else if (strcmp(argv[i], "--list") == 0) List(s, atoi(argv[i + 1]));
    }
    return 0;
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
