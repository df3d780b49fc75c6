/*
 * Plays a scripted FTP server on a background thread, so that a test can decide what the client
 * under test is told. The constructor opens one loopback listener for control and one for data,
 * then starts the thread, which accepts a client and answers its commands one by one until it
 * quits, goes away or the server is stopped. The test's thread shares only the stop flag and the
 * mutex-guarded command records with it while it runs.
 */
#include "tests/ftp/ftp_hostile_server.h"
#include <algorithm>
#include <ctype.h>
#include <stdio.h>
#include <chrono>

using zinet::net::Address;
using zinet::net::Socket;

namespace {

const unsigned char kLoopback[4] = {127, 0, 0, 1};

bool SendText(Socket* s, const std::string& text) { return s->SendAll(text.data(), text.size(), 2000) == zinet::net::Ok; }

// One command line, without its CR LF; false when the client has gone.
bool ReadCommand(Socket* s, std::string* pending, std::string* line, const std::atomic<bool>& stop) {
    for (;;) {
        // A bare CR ends a command too, as many servers take it.
        size_t nl = pending->find_first_of("\r\n");
        if (nl != std::string::npos) {
            *line = pending->substr(0, nl);
            size_t next = nl + 1;
            if ((*pending)[nl] == '\r' && next < pending->size() && (*pending)[next] == '\n') next++;
            pending->erase(0, next);
            // Skipping empty lines also swallows an LF that arrives in a later read than its CR.
            if (line->empty()) continue;
            return true;
        }
        char buf[1024];
        size_t got = 0;
        zinet::net::Result r = s->Receive(buf, sizeof buf, &got, 100);
        // Waiting 100 ms at a time lets an idle connection notice stop; a time-out after that ends
        // the loop below.
        if (r == zinet::net::TimedOut && !stop) continue;
        if (r != zinet::net::Ok) return false;
        pending->append(buf, got);
    }
}

// An absolute name replaces the directory: "/" with "d" gives "/d", "/d" with "" stays "/d", and
// "/d" with "/x" gives "/x".
std::string Join(const std::string& dir, const std::string& name) {
    if (name.empty()) return dir;
    if (name[0] == '/') return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

HostileFtpServer::HostileFtpServer(Script s) : script(std::move(s)) {
    // Port 0 lets the system choose a free port, which LocalAddress then reads back. Both ports
    // must be set before the thread starts, since its replies name dataPort.
    Address at = Address::FromIPv4(kLoopback, 0), local;
    if (listener.Listen(&at) == zinet::net::Ok && listener.LocalAddress(&local)) port = local.Port();
    if (dataListener.Listen(&at) == zinet::net::Ok && dataListener.LocalAddress(&local)) dataPort = local.Port();
    thread = std::thread([this] { Run(); });
}

HostileFtpServer::~HostileFtpServer() {
    // Must come before the join: Run, OpenData and ReadCommand look at the flag between their 100
    // ms waits.
    stop = true;
    thread.join();
}

int HostileFtpServer::Count(const std::string& verb) {
    std::lock_guard<std::mutex> lock(mutex);
    // A verb that never came counts as 0. Verbs are stored in upper case, so ask for "LIST", not
    // "list".
    return counts[verb];
}

std::string HostileFtpServer::LastArgument(const std::string& verb) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = arguments.find(verb);
    return it == arguments.end() ? std::string() : it->second;
}

void HostileFtpServer::Run() {
    while (!stop) {
        Socket client;
        if (listener.Accept(&client, 100) != zinet::net::Ok) continue;
        Serve(&client);
    }
}

bool HostileFtpServer::OpenData(Socket* data) {
    // Gives the client about 3 seconds, 30 waits of 100 ms, to connect.
    for (int i = 0; i < 30 && !stop; i++)
        if (dataListener.Accept(data, 100) == zinet::net::Ok) return true;
    return false;
}

void HostileFtpServer::Serve(Socket* client) {
    for (int i = 0; script.waitLines < 0 || i < script.waitLines; i++) {
        if (stop || !SendText(client, "120 wait a little\r\n")) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!SendText(client, script.greeting + "\r\n")) return;
    std::string pending, line, cwd = "/";
    while (ReadCommand(client, &pending, &line, stop)) {
        size_t space = line.find(' ');
        // Without a space, substr takes the whole line as the verb and the argument is empty.
        std::string verb = line.substr(0, space), arg = space == std::string::npos ? "" : line.substr(space + 1);
        for (char& c : verb) c = char(toupper(static_cast<unsigned char>(c)));
        {
            // Recorded before the reply goes out, so a test whose call has returned with that
            // reply finds the command counted.
            std::lock_guard<std::mutex> lock(mutex);
            counts[verb]++;
            arguments[verb] = arg;
        }
        std::string reply;
        // A scripted reply replaces the whole command, not just its text: a scripted CWD leaves
        // cwd alone and a scripted LIST opens no data connection.
        auto own = script.replies.find(verb);
        if (own != script.replies.end()) {
            reply = own->second + "\r\n";
        } else if (verb == "USER") {
            reply = "331 password please\r\n";
        } else if (verb == "PASS") {
            reply = "230 logged in\r\n";
        } else if (verb == "FEAT") {
            reply = "211-Features:\r\n SIZE\r\n211 End\r\n";
        } else if (verb == "PWD") {
            reply = "257 \"" + cwd + "\" is the current directory\r\n";
        } else if (verb == "CWD") {
            cwd = Join(cwd, arg);
            reply = "250 changed\r\n";
        } else if (verb == "TYPE") {
            reply = "200 type set\r\n";
        } else if (verb == "EPSV") {
            char text[64];
            snprintf(text, sizeof text, "229 Entering Extended Passive Mode (|||%u|)\r\n", dataPort);
            reply = script.refuseEpsv ? "500 EPSV not understood\r\n" : text;
        } else if (verb == "PASV") {
            char text[128];
            // The port goes out as high and low byte: 50000 becomes 195,80, as 195 * 256 + 80 =
            // 50000.
            snprintf(text, sizeof text, "227 Entering Passive Mode (%s,%u,%u)\r\n", script.pasvHost.c_str(),
                     dataPort >> 8, dataPort & 0xff);
            reply = text;
        } else if (verb == "LIST" || verb == "RETR") {
            Socket data;
            // The data connection is accepted before the 150 is sent, so a client that waits for
            // the 150 before connecting gets 425.
            if (!OpenData(&data)) {
                reply = "425 no data connection\r\n";
            } else {
                if (!SendText(client, "150 here it comes\r\n")) return;
                if (verb == "LIST") {
                    if (script.listDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(script.listDelayMs));
                    std::string text = script.listing ? script.listing(Join(cwd, arg)) : "";
                    data.SendAll(text.data(), text.size(), 5000);
                    data.Close();
                } else if (script.resetAfter < script.file.size()) {
                    // The client has what was sent and waits for more when the reset comes.
                    data.SendAll(script.file.data(), script.resetAfter, 5000);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    data.CloseWithReset();
                } else {
                    // With closeAfter at its default npos, min gives the whole file; 300000 for an
                    // 800000-byte file cuts it there, with an orderly close.
                    data.SendAll(script.file.data(), std::min(script.closeAfter, script.file.size()), 5000);
                    data.Close();
                }
                reply = "226 transfer complete\r\n";  // whatever happened to the data
            }
        } else if (verb == "SIZE" && script.sizeAnswer >= 0) {
            reply = "213 " + std::to_string(script.sizeAnswer) + "\r\n";
        } else if (verb == "QUIT") {
            SendText(client, "221 bye\r\n");
            return;
        } else {
            reply = "502 not implemented\r\n";
        }
        if (!SendText(client, reply)) return;
    }
}
