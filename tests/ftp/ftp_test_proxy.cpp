/*
 * Accepts loopback clients on a background thread and relays each over its own connection to the
 * server port on 127.0.0.1. Run starts a Relay thread per client; Relay sends commands up in a
 * second thread while its own loop counts or searches the server's bytes, then cuts or stalls. The
 * two directions end each other through done, and the destructor ends them all through stop, both
 * polled between waits of 100 ms.
 */
#include "tests/ftp/ftp_test_proxy.h"
#include <chrono>
#include <memory>

FtpFaultProxy::FtpFaultProxy(unsigned short sp, Action a, const std::string& t, size_t n)
    : serverPort(sp), action(a), trigger(t), count(n) {
    listener.SetAbortFlag(&stop);
    if (listener.Listen() == zinet::net::Ok) {
        zinet::net::Address local;
        if (listener.LocalAddress(&local)) port = local.Port();
    }
    // Started last, so port is already set and needs no lock.
    thread = std::thread([this] { Run(); });
}

FtpFaultProxy::~FtpFaultProxy() {
    stop = true;
    thread.join();
}

void FtpFaultProxy::Run() {
    std::vector<std::unique_ptr<zinet::net::Socket>> clients;
    std::vector<std::thread> relays;
    while (!stop) {
        std::unique_ptr<zinet::net::Socket> client(new zinet::net::Socket);
        if (listener.Accept(client.get(), 100) != zinet::net::Ok) continue;
        // Only the unique_ptr moves into the vector, so this raw pointer stays valid when the
        // vector grows.
        zinet::net::Socket* c = client.get();
        clients.push_back(std::move(client));
        relays.emplace_back([this, c] { Relay(c); });
    }
    // The relays use sockets owned by clients, so they must end before that vector is destroyed.
    for (std::thread& t : relays) t.join();
}

void FtpFaultProxy::Relay(zinet::net::Socket* client) {
    client->SetAbortFlag(&stop);
    zinet::net::Socket server;
    server.SetAbortFlag(&stop);
    const unsigned char loop[4] = {127, 0, 0, 1};
    if (server.Connect(zinet::net::Address::FromIPv4(loop, serverPort), 2000) != zinet::net::Ok) return;
    std::atomic<bool> done{false};
    // Client to server in its own thread; server to client here, where the
    // fault is made.
    std::thread up([&] {
        char buf[4096];
        while (!done && !stop) {
            size_t got = 0;
            zinet::net::Result r = client->Receive(buf, sizeof buf, &got, 100);
            if (r == zinet::net::TimedOut) continue;
            if (r != zinet::net::Ok) break;
            if (hidePassive && got >= 4 && std::string(buf, 4) == "EPSV") {
                const char refusal[] = "502 EPSV not implemented.\r\n";
                if (client->SendAll(refusal, sizeof refusal - 1, 2000) != zinet::net::Ok) break;
                continue;
            }
            if (server.SendAll(buf, got, 2000) != zinet::net::Ok) break;
        }
        done = true;
        server.Shutdown();
    });
    std::string seen;
    size_t passed = 0;
    bool stalled = false;
    char buf[4096];
    while (!done && !stop) {
        size_t got = 0;
        zinet::net::Result r = server.Receive(buf, sizeof buf, &got, 100);
        if (r == zinet::net::TimedOut) continue;
        if (r != zinet::net::Ok) break;
        // A stalled relay keeps reading and drops the bytes, so the connection stays open and
        // client commands still get through.
        if (stalled) continue;
        if (hidePassive && got >= 4 && std::string(buf, 4) == "227 ") {
            std::string reply(buf, got);
            size_t open = reply.find('(');
            size_t comma = open;
            // Finds the fourth comma after the bracket, where the address ends: (127,0,0,1,200,10)
            // becomes (0,0,0,0,200,10).
            for (int i = 0; i < 4 && comma != std::string::npos; i++) comma = reply.find(',', comma + 1);
            if (open != std::string::npos && comma != std::string::npos) {
                reply.replace(open + 1, comma - open - 1, "0,0,0,0");
                if (client->SendAll(reply.data(), reply.size(), 2000) != zinet::net::Ok) break;
                continue;
            }
        }
        size_t pass = got;
        bool fire = false;
        if (action == Pass) {
        } else if (trigger.empty()) {
            if (passed + got >= count) {
                // With count 100, passed 80 and got 50, only 20 more bytes go out.
                pass = count - passed;
                fire = true;
            }
        } else {
            // Earlier chunks stay in seen, so a trigger split over two is still found. With before
            // 30 and the line ending at 42, 12 bytes of buf are passed.
            size_t before = seen.size();
            seen.append(buf, got);
            size_t at = seen.find(trigger);
            if (at != std::string::npos) {
                // Pass on the reply line that holds the trigger and nothing
                // after it, even when the server sent more in the same chunk.
                size_t nl = seen.find('\n', at + trigger.size());
                size_t end = nl == std::string::npos ? seen.size() : nl + 1;
                pass = end > before ? end - before : 0;
                fire = true;
            }
        }
        if (pass && client->SendAll(buf, pass, 2000) != zinet::net::Ok) break;
        passed += pass;
        if (fire) {
            triggered = true;
            if (action == Cut) break;
            stalled = true;
        }
    }
    // Must come before the join, so that up leaves its loop.
    done = true;
    client->Shutdown();
    server.Shutdown();
    up.join();
    client->Close();
}
