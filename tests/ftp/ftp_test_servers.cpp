/*
 * Finds or starts the FTP servers the tests talk to and offers small file helpers. The first
 * FindFtpServer or FtpLogin call runs Load, which takes the state file from the environment or, in
 * a native build, starts the servers itself, and parses it into one shared State. Later calls only
 * read that State.
 */
#include "tests/ftp/ftp_test_servers.h"
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct State {
    bool loaded = false;
    std::string error;
    std::vector<FtpTestServer> servers;
    FtpTestLogin login;
    std::string ownDir;  // servers this program started itself
};

State& TheState() {
    static State s;
    return s;
}

// Paths in the state file are the Linux side's; Wine sees them under Z:.
std::string LocalPath(const std::string& unixPath) {
#ifdef _WIN32
    // "/tmp/a/servers.txt" becomes "Z:\tmp\a\servers.txt".
    std::string p = "Z:" + unixPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
#else
    return unixPath;
#endif
}

#ifndef _WIN32
void StopOwnServers() {
    State& s = TheState();
    if (s.ownDir.empty()) return;
    std::string cmd = std::string("bash '") + ZV_FTP_SERVERS_SCRIPT + "' stop '" + s.ownDir + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "stopping the FTP servers failed\n");
}
#endif

void Load() {
    State& s = TheState();
    if (s.loaded) return;
    // Set before the work, so a failed load is not tried again; later lookups report the same
    // error.
    s.loaded = true;
    std::string file;
    const char* env = getenv("ZV_FTP_SERVERS");
    if (env && *env) {
        file = LocalPath(env);
    } else {
#ifdef _WIN32
        s.error = "ZV_FTP_SERVERS is not set: run the Windows tests through ctest, whose fixture starts the servers";
        return;
#else
        // mkdtemp writes the final name into this buffer, so it must be a writable array.
        char tmpl[] = "/tmp/zavirev-ftp-XXXXXX";
        if (!mkdtemp(tmpl)) {
            s.error = "cannot make a directory for the FTP servers";
            return;
        }
        s.ownDir = tmpl;
        std::string cmd = std::string("bash '") + ZV_FTP_SERVERS_SCRIPT + "' start '" + s.ownDir + "'";
        if (system(cmd.c_str()) != 0) {
            s.error = "ftp_servers.sh could not start the servers";
            return;
        }
        // TheState's static was built before this registration, so it is destroyed after the
        // handler has run and ownDir is still readable there.
        atexit(StopOwnServers);
        file = s.ownDir + "/servers.txt";
#endif
    }
    std::ifstream in(file);
    if (!in) {
        s.error = "cannot read " + file;
        return;
    }
    std::string line;
    // One record per line, split at white space: "login" and four words, "absent" and a name, or a
    // name, port and root. Blank lines are skipped.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "login") {
            words >> s.login.user >> s.login.password >> s.login.readUser >> s.login.deniedUser;
        } else if (kind == "absent") {
            FtpTestServer t;
            words >> t.name;
            s.servers.push_back(t);
        } else if (!kind.empty()) {
            FtpTestServer t;
            t.name = kind;
            t.present = true;
            std::string root;
            words >> t.port >> root;
            t.root = LocalPath(root);
            s.servers.push_back(t);
        }
    }
}

}  // namespace

// The pointer stays valid because the list is not changed after Load. message is written only when
// null is returned.
const FtpTestServer* FindFtpServer(const std::string& name, std::string* message) {
    Load();
    State& s = TheState();
    for (const FtpTestServer& t : s.servers)
        if (t.name == name) return &t;
    *message = s.error.empty() ? name + " is not in the server list" : s.error;
    return nullptr;
}

// The fields are empty when loading failed.
const FtpTestLogin& FtpLogin() {
    Load();
    return TheState().login;
}

// A missing file gives an empty string, just like an empty one; PathExists tells them apart.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing; an error counts
    // as not existing.
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> DirectoryNames(const std::string& path) {
    std::vector<std::string> names;
    // With ec, a directory that cannot be opened gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
    // The iteration order is unspecified; sorting lets tests compare against fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

// An absolute name replaces dir instead of being appended.
std::string JoinLocal(const std::string& dir, const std::string& name) { return (fs::path(dir) / name).string(); }
