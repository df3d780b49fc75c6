// A small FTP server inside the test program that says what a test wants it
// to say: PASV replies naming another host, listings with names no
// directory can hold, a data connection reset in the middle of a file, a
// greeting that never ends. It serves one client at a time on 127.0.0.1.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include "app/ftp/ftp_socket.h"

class HostileFtpServer {
public:
    struct Script {
        int waitLines = 0;            // "120" lines before the greeting, 50 ms apart; -1: for ever
        std::string greeting = "220 hostile server ready";  // without the line end
        std::map<std::string, std::string> replies;  // a verb's reply in place of the usual one (no line end)
        bool refuseEpsv = true;       // as a server without EPSV
        std::string pasvHost = "127,0,0,1";  // the host PASV names (the port is the real one)
        // The LIST text for a directory (the current one joined with the argument).
        std::function<std::string(const std::string& directory)> listing;
        std::string file;             // what RETR sends
        int listDelayMs = 0;          // LIST: the wait before the listing is sent
        size_t resetAfter = std::string::npos;  // RETR: reset the data connection after so many bytes
        size_t closeAfter = std::string::npos;  // RETR: close it in order after so many bytes (and say 226)
        long long sizeAnswer = -1;              // what SIZE answers; -1: "502"
    };

    explicit HostileFtpServer(Script script);
    ~HostileFtpServer();
    unsigned short Port() const { return port; }
    unsigned short DataPort() const { return dataPort; }
    // How often a command (its verb, as "LIST") came, and the argument it
    // came with last.
    int Count(const std::string& verb);
    std::string LastArgument(const std::string& verb);

private:
    void Run();
    void Serve(zinet::net::Socket* client);
    bool OpenData(zinet::net::Socket* data);
    Script script;
    zinet::net::Socket listener, dataListener;
    unsigned short port = 0, dataPort = 0;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::map<std::string, int> counts;
    std::map<std::string, std::string> arguments;
    std::thread thread;
};
