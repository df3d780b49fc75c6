// FTP transfer rates on loopback against vsftpd: GET and PUT of a large file
// through our client and through curl in the same run, and a listing of a
// 100 000-entry directory. Prints the rates and our/curl ratios.
//
//   ftp_transfer_bench [--mib N] [--ours-only] [--tls]
//
// --tls: FTP over TLS against the vsftpd of tests/ftp/ftps_servers.sh (its
// state file in ZV_FTPS_SERVERS): explicit TLS with protected data, our
// client trusting the test certificate's fingerprint, curl with
// --ssl-reqd and the certificate as its CA file; no listing.
//
// The servers come from ZV_FTP_SERVERS (bench/ftp/run_bench.sh starts them),
// or are started by the program itself in the native build. --ours-only
// skips curl (the Windows build under Wine).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "tests/ftp/ftp_test_servers.h"

using namespace zinet;
namespace fs = std::filesystem;

namespace {

// Wall time in seconds since start, on the steady clock, so a change of the system time during a
// run cannot distort a figure. The timed helpers return it, and main keeps the smallest value of
// each kind.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The TLS server: port, root, certificate file and fingerprint.
struct TlsTarget {
    bool on = false;
    std::string pem, sha256, user, password;
};
// Filled by main before the first Connect or Curl call; both read it to choose between plain FTP
// and TLS.
TlsTarget tls;

// Gives one logged-in connection, which main uses for all of our transfers and the listing; a null
// result ends the run there.
HINTERNET Connect(HINTERNET session, const FtpTestServer& s) {
    if (tls.on) {
        FtpTlsOptions o;
        o.mode = FTP_TLS_EXPLICIT;
        o.trusted = tls.sha256;
        return FtpConnectTls(session, "127.0.0.1", s.port, tls.user.c_str(), tls.password.c_str(), 0, 0, o);
    }
    return InternetConnect(session, "127.0.0.1", s.port, FtpLogin().user.c_str(), FtpLogin().password.c_str(),
                           INTERNET_SERVICE_FTP, 0, 0);
}

// Times one download. The old local file is removed before the clock starts, so its deletion is
// not counted; on the first run there is nothing to remove, which is no error.
double OursGet(HINTERNET conn, const std::string& remote, const std::string& local) {
    fs::remove(local);
    auto t = std::chrono::steady_clock::now();
    // A failure ends the program: the short time of a broken transfer would otherwise win as the
    // best round.
    if (!FtpGetFile(conn, remote.c_str(), local.c_str(), FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0)) {
        fprintf(stderr, "GET failed: %u\n", static_cast<unsigned>(LastError()));
        exit(1);
    }
    return Seconds(t);
}

double OursPut(HINTERNET conn, const std::string& local, const std::string& remote) {
    auto t = std::chrono::steady_clock::now();
    if (!FtpPutFile(conn, local.c_str(), remote.c_str(), FTP_TRANSFER_TYPE_BINARY, 0)) {
        fprintf(stderr, "PUT failed: %u\n", static_cast<unsigned>(LastError()));
        exit(1);
    }
    return Seconds(t);
}

// Times one curl run from the start of the shell to its exit, so process start and login count
// too. The string goes through a shell, so callers put paths and URLs in single quotes.
double Curl(const std::string& args) {
    auto t = std::chrono::steady_clock::now();
    std::string cmd = "curl -s -S " + (tls.on ? "--ssl-reqd --cacert '" + tls.pem + "' " : std::string()) + args;
    if (system(cmd.c_str()) != 0) {
        fprintf(stderr, "curl failed: %s\n", cmd.c_str());
        exit(1);
    }
    return Seconds(t);
}

}  // namespace

int main(int argc, char** argv) {
    long mib = 1024;
    bool oursOnly = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--mib") && i + 1 < argc) mib = atol(argv[++i]);
        else if (!strcmp(argv[i], "--ours-only")) oursOnly = true;
        else if (!strcmp(argv[i], "--tls")) tls.on = true;
    }
    std::string message;
    FtpTestServer tlsServer;
    const FtpTestServer* s = nullptr;
    if (tls.on) {
        const char* state = getenv("ZV_FTPS_SERVERS");
        std::ifstream in(state ? state : "");
        std::string name;
        // Each line starts with a word naming its kind; lines of other kinds are skipped. After
        // the wanted fields, getline drops the rest of the line, using name as a throwaway buffer.
        while (in >> name) {
            if (name == "login") {
                in >> tls.user >> tls.password;
            } else if (name == "vsftpd") {
                in >> tlsServer.port >> tlsServer.root >> tls.pem >> tls.sha256;
                // This record is filled by hand rather than by FindFtpServer, so it must be marked
                // present to pass the check below.
                tlsServer.present = true;
                s = &tlsServer;
            }
            std::getline(in, name);
        }
        message = "no vsftpd line in ZV_FTPS_SERVERS";
    } else {
        s = FindFtpServer("vsftpd", &message);
    }
    if (!s || !s->present) {
        fprintf(stderr, "no vsftpd: %s\n", s ? "not installed" : message.c_str());
        return 1;
    }
    std::string big = "work/bench.bin";
    std::string served = (fs::path(s->root) / big).string();
    uint64_t bytes = static_cast<uint64_t>(mib) << 20;
    // A file left by an earlier run is reused if its size matches; the content is not compared.
    // Another --mib value rewrites it.
    if (!fs::exists(served) || fs::file_size(served) != bytes) {
        std::ofstream out(served, std::ios::binary | std::ios::trunc);
        std::vector<char> block(1 << 20);
        // i * 131 alone would repeat every 256 bytes; i >> 9 shifts the pattern by one every 512.
        // Byte 0 is 0, while byte 512 is 67072 + 1, which is 1 in the low eight bits.
        for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<char>(i * 131 + (i >> 9));
        for (long m = 0; m < mib; m++) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    fs::path localDir = fs::path(s->root).parent_path() / "bench-local";
    fs::create_directories(localDir);
    std::string local = (localDir / "get.bin").string();
    std::string curlLocal = (localDir / "curl-get.bin").string();
    std::string netrc = (localDir / "netrc").string();
    {
        // The enclosing block closes the stream, so the login is on disk before curl reads it.
        std::ofstream n(netrc);
        if (tls.on)
            n << "machine 127.0.0.1 login " << tls.user << " password " << tls.password << "\n";
        else
            n << "machine 127.0.0.1 login " << FtpLogin().user << " password " << FtpLogin().password << "\n";
    }
    std::string url = "ftp://127.0.0.1:" + std::to_string(s->port) + "/";

    HINTERNET session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET conn = Connect(session, *s);
    if (!conn) {
        fprintf(stderr, "login failed: %u\n", static_cast<unsigned>(LastError()));
        return 1;
    }
    const int rounds = 3;
    // Start values above any real time, so the first round replaces them. With --ours-only the
    // curl ones stay as they are and are not printed.
    double ourGet = 1e9, curlGet = 1e9, ourPut = 1e9, curlPut = 1e9;
    // Our client and curl take turns within a round, so a slow spell of the machine tends to touch
    // both. GET must come before PUT, which uploads the file just downloaded.
    for (int r = 0; r < rounds; r++) {
        ourGet = std::min(ourGet, OursGet(conn, big, local));
        if (!oursOnly) {
            fs::remove(curlLocal);
            curlGet = std::min(curlGet, Curl("--netrc-file '" + netrc + "' -o '" + curlLocal + "' '" + url + big + "'"));
        }
        ourPut = std::min(ourPut, OursPut(conn, local, "work/bench-put.bin"));
        if (!oursOnly)
            curlPut = std::min(curlPut, Curl("--netrc-file '" + netrc + "' -T '" + local + "' '" + url + "work/bench-put-curl.bin'"));
    }
    double m = static_cast<double>(bytes) / (1 << 20);
    printf("file %ld MiB, best of %d\n", mib, rounds);
    printf("GET  ours %8.1f MiB/s", m / ourGet);
    // The ratio is curl's time over ours, so above 1 means ours is faster: 0.8 s against 0.5 s
    // gives 1.60.
    if (!oursOnly) printf("   curl %8.1f MiB/s   ratio %.2f", m / curlGet, curlGet / ourGet);
    printf("\nPUT  ours %8.1f MiB/s", m / ourPut);
    if (!oursOnly) printf("   curl %8.1f MiB/s   ratio %.2f", m / curlPut, curlPut / ourPut);
    printf("\n");
    if (tls.on) {
        // The TLS run ends here, without a listing, and also deletes the served file, which the
        // plain run keeps for next time.
        InternetCloseHandle(conn);
        InternetCloseHandle(session);
        fs::remove(local);
        fs::remove(curlLocal);
        fs::remove(served);
        fs::remove(fs::path(s->root) / "work/bench-put.bin");
        fs::remove(fs::path(s->root) / "work/bench-put-curl.bin");
        return 0;
    }

    // A directory of 100 000 entries, listed through the server.
    fs::path many = fs::path(s->root) / "many";
    // The files are made in ascending order, so the last one stands for the whole set; an
    // interrupted run is filled in again.
    if (!fs::exists(many / "entry-099999")) {
        fs::create_directories(many);
        for (int i = 0; i < 100000; i++) {
            char name[32];
            snprintf(name, sizeof name, "entry-%06d", i);
            std::ofstream((many / name).string()) << i;
        }
    }
    double ourList = 1e9, curlList = 1e9;
    size_t count = 0;
    for (int r = 0; r < rounds; r++) {
        auto t = std::chrono::steady_clock::now();
        FIND_DATA fd;
        HINTERNET find = FtpFindFirstFile(conn, "many", &fd, INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_RELOAD, 0);
        count = 0;
        if (find) {
            // The find call has already delivered the first entry, so it is counted before the
            // next is asked for: three entries take two successful InternetFindNextFile calls.
            do count++;
            while (InternetFindNextFile(find, &fd));
            InternetCloseHandle(find);
        }
        ourList = std::min(ourList, Seconds(t));
        // The slash at the end of the URL makes curl list the directory instead of fetching a
        // file.
        if (!oursOnly)
            curlList = std::min(curlList, Curl("--netrc-file '" + netrc + "' -o /dev/null '" + url + "many/'"));
    }
    printf("LIST ours %8.3f s for %zu entries", ourList, count);
    if (!oursOnly) printf("   curl %8.3f s (no parsing)   ratio %.2f", curlList, curlList / ourList);
    printf("\n");
    InternetCloseHandle(conn);
    InternetCloseHandle(session);
    fs::remove(local);
    fs::remove(curlLocal);
    fs::remove(netrc);
    return 0;
}
