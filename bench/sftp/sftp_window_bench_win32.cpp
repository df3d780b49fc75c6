// The FTP window's SFTP rate under Wine against ftpcmd.exe in the same run,
// on loopback against the test sshd (run_window_bench.sh starts it and
// makes the file): bench.bin downloaded by the real window's Copy command
// and by `ftpcmd.exe sftp://... get`, then uploaded back by both, alternated
// ftpcmd, window, ... for --rounds N (default 2); every rate, then the best
// of each and the ratio window/ftpcmd. ftpcmd's times include starting
// the process and logging in, which the window did before its Copy: the
// time of `ftpcmd.exe ... pwd` in the same round is also taken off them
// for a second ratio.
//   sftp_window_bench.exe --mib N [--rounds N] FTPCMD.EXE
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "app/ftp_window/ftp_window_win32.h"
#include "lib/base/file_system.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_main.h"

namespace fs = std::filesystem;

namespace {

const char* const FileName = "bench.bin";

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

// A Unix path of the server's side as Wine shows it.
std::string Dos(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Done>
bool PumpUntil(Done done, int seconds = 900) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (Seconds(start) > seconds) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
    }
    return true;
}

int RowOf(const PanelModel& panel, const char* name) {
    const EntryArray& rows = panel.Entries();
    for (int i = 0; i < rows.Count(); i++)
        if (strcmp(rows[i].name, name) == 0) return i;
    return -1;
}

void SelectRow(HWND list, int row) {
    SetFocus(list);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

struct Bench {
    std::string ftpcmd, known, remoteDir, local;
    uint64_t bytes;

    std::string RemoteFile() const { return remoteDir + "/" + FileName; }
    std::string Upload() const { return remoteDir + "/up.bin"; }
    std::string Target() const { return local + "\\" + FileName; }

    Site MakeSite() const {
        Site site;
        site.Init();
        site.name = "bench sftp window";
        site.ftp = 1;
        site.ftpProtocol = SiteSftp;
        site.ftpHost = SString(("127.0.0.1:" + Env("ZV_SSH_PORT")).c_str());
        site.login = SString(Env("ZV_SSH_USER").c_str());
        site.password = SString(Env("ZV_SSH_PASSWORD").c_str());
        site.remoteDir = SString(remoteDir.c_str());
        site.localDir = SString(local.c_str());
        return site;
    }

    double Tool(const std::string& args) {
        std::string line = "\"" + ftpcmd + "\" --user " + Env("ZV_SSH_USER") + " --password " +
                           Env("ZV_SSH_PASSWORD") + " --known-hosts \"" + known + "\" sftp://127.0.0.1:" +
                           Env("ZV_SSH_PORT") + " " + args;
        STARTUPINFOA si = {sizeof si};
        PROCESS_INFORMATION pi;
        auto t = std::chrono::steady_clock::now();
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
        WaitForSingleObject(pi.hProcess, INFINITE);
        double s = Seconds(t);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        return code == 0 ? s : -1;
    }
    double ToolGet() {
        fs::remove(Target());
        double s = Tool("get " + RemoteFile() + " \"" + Target() + "\"");
        return s > 0 && fs::file_size(Target()) == bytes ? s : -1;
    }
    double ToolPut() {
        double s = Tool("put \"" + Target() + "\" " + Upload());
        return s > 0 && fs::file_size(Dos(Upload())) == bytes ? s : -1;
    }

    // down: the remote row copied into the local folder; else the local
    // row copied up (as up.bin, renamed there by the script's server side:
    // the window sends it under its own name, removed first).
    double Window(bool down) {
        if (down) fs::remove(Target());
        else fs::remove(Dos(remoteDir + "/" + FileName + ".up/" + FileName));
        Site site = MakeSite();
        if (!down) site.remoteDir = SString((remoteDir + "/" + FileName + ".up").c_str());
        HWND h = OpenFtpWindow(site);
        FTPWindow* w = FtpWindowFromHandle(h);
        if (!w) return -1;
        int side = down ? SIDE_REMOTE : SIDE_LOCAL;
        PanelModel& panel = down ? w->Core().remotePanel : w->Core().localPanel;
        HWND list = w->Panel(side).ListHandle();
        if (!PumpUntil([&] { return !w->Core().Busy() && RowOf(panel, FileName) >= 0; }, 60)) return -1;
        SelectRow(list, RowOf(panel, FileName));
        PumpUntil([&] { return w->ActiveSide() == side; }, 5);
        auto t = std::chrono::steady_clock::now();
        SendMessageA(h, WM_COMMAND, 205, 0);  // the Copy button, towards the other side
        PumpUntil([&] { return !w->Core().Busy(); });
        double s = Seconds(t);
        std::string landed = down ? Target() : Dos(remoteDir + "/" + FileName + ".up/" + FileName);
        bool ok = fs::exists(landed) && fs::file_size(landed) == bytes;
        DestroyWindow(h);
        PumpUntil([&] { return !IsWindow(h); }, 30);
        return ok ? s : -1;
    }
};

// The server's host keys in the known_hosts of this profile (the window
// reads that one) and of the tool.
std::string TrustServer() {
    std::string lines;
    for (const char* t : {"ed25519", "ecdsa", "rsa"}) {
        std::ifstream in(Dos(Env("ZV_SSH_DIR") + "/host_" + t + ".pub"));
        std::string type, blob;
        in >> type >> blob;
        lines += "[127.0.0.1]:" + Env("ZV_SSH_PORT") + " " + type + " " + blob + "\n";
    }
    std::string profile = Env("USERPROFILE");
    fs::create_directories(profile + "\\.ssh");
    std::string path = profile + "\\.ssh\\known_hosts";
    std::ofstream(path, std::ios::binary) << lines;
    return path;
}

}  // namespace

int ApplicationMain(int argc, char** argv) {
    int mib = 1024, rounds = 2;
    std::string ftpcmd;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--mib") == 0 && i + 1 < argc) mib = atoi(argv[++i]);
        else if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, atoi(argv[++i]));
        else ftpcmd = argv[i];
    }
    if (ftpcmd.empty() || Env("ZV_SSH_PORT").empty()) {
        fprintf(stderr, "usage (through run_window_bench.sh): sftp_window_bench.exe --mib N [--rounds N] FTPCMD.EXE\n");
        return 2;
    }
    RegisterFtpWindowClass();
    std::string local = (fs::temp_directory_path() / ("zv-sftp-window-bench-" + std::to_string(zfile::ProcessId()))).string();
    fs::create_directories(local);
    Bench b{ftpcmd, TrustServer(), Env("ZV_SSH_DIR") + "/shared/bench-window", local, uint64_t(mib) << 20};
    // MiB/s: ftpcmd get, window get, ftpcmd put, window put; then ftpcmd's
    // two without its start and login.
    double best[6] = {0, 0, 0, 0, 0, 0};
    const char* names[4] = {"ftpcmd.exe GET", "window     GET", "ftpcmd.exe PUT", "window     PUT"};
    for (int round = 0; round < rounds; round++) {
        double start = b.Tool("pwd");
        double s[4] = {b.ToolGet(), b.Window(true), b.ToolPut(), b.Window(false)};
        printf("round %d: ftpcmd.exe start and login (pwd) %.2f s\n", round + 1, start);
        for (int k = 0; k < 4; k++) {
            double rate = s[k] > 0 ? mib / s[k] : 0;
            printf("round %d: %s %7.2f s %7.1f MiB/s%s\n", round + 1, names[k], s[k], rate, s[k] > 0 ? "" : " FAILED");
            best[k] = std::max(best[k], rate);
        }
        if (start > 0 && s[0] > start) best[4] = std::max(best[4], mib / (s[0] - start));
        if (start > 0 && s[2] > start) best[5] = std::max(best[5], mib / (s[2] - start));
        fflush(stdout);
    }
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    printf("SFTP %d MiB under Wine, best of %d (MiB/s; ftpcmd.exe net: without its start and login)\n", mib, rounds);
    printf("  GET  ftpcmd.exe %7.1f (net %7.1f)   window %7.1f   ratio %.2f (net %.2f)\n", best[0], best[4], best[1],
           ratio(best[1], best[0]), ratio(best[1], best[4]));
    printf("  PUT  ftpcmd.exe %7.1f (net %7.1f)   window %7.1f   ratio %.2f (net %.2f)\n", best[2], best[5], best[3],
           ratio(best[3], best[2]), ratio(best[3], best[5]));
    fs::remove_all(local);
    return 0;
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
