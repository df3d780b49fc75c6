// The FTP servers of the peer tests. ftp_servers.sh starts them: ctest runs
// it as a fixture and hands the state file over in ZV_FTP_SERVERS; a native
// test program run by hand starts them itself.
#pragma once
#include <string>
#include <vector>

struct FtpTestServer {
    std::string name;
    bool present = false;
    unsigned short port = 0;
    std::string root;  // the served tree, as a path of this build
};

struct FtpTestLogin {
    std::string user, password;  // may read and write
    std::string readUser;        // may only read (pyftpdlib)
    std::string deniedUser;      // refused at USER (vsftpd)
};

// Null when the state file does not mention the server; a server that is
// not installed is present == false. message says what went wrong.
const FtpTestServer* FindFtpServer(const std::string& name, std::string* message);
const FtpTestLogin& FtpLogin();

// Local file helpers for the tests.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
std::vector<std::string> DirectoryNames(const std::string& path);
std::string JoinLocal(const std::string& dir, const std::string& name);
