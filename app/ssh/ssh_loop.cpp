// SshLoop's connect walk and loop, the same on both systems over the
// calls of ssh_loop_sys.h.
#include "app/ssh/ssh_loop.h"
#include "app/ssh/ssh_loop_sys.h"

using namespace ssh_loop_sys;

SshLoop::~SshLoop() {
    if (fd >= 0) Close(fd);
}

int SshLoop::ResolveHost(const char* host) {
    addresses.clear();
    return LookUp(host, &addresses) && !addresses.empty() ? 1 : -1;
}

bool SshLoop::ConnectTo(const std::vector<NetAddress>& list, int port) {
    toTry = list;
    toTryPort = port;
    return ConnectNext();
}

bool SshLoop::ConnectNext() {
    while (!toTry.empty()) {
        NetAddress a = toTry.front();
        toTry.erase(toTry.begin());
        a.SetPort((unsigned short)toTryPort);
        fd = StartConnect(a);
        if (fd < 0) continue;
        connectPending = true;
        return true;
    }
    return false;
}

int SshLoop::SendBytes(const void* bytes, int n) {
    if (fd < 0) return -1;
    out.Write(bytes, n);
    bytesSent += n;
    return n;
}

void SshLoop::DisconnectNow() {
    if (fd >= 0) Close(fd);
    fd = -1;
    out.Reset();
}

bool SshLoop::Flush() {
    while (!out.IsEmpty()) {
        long k = Send(fd, out.Data(), size_t(out.Length()));
        if (k < 0) return k == kWouldBlock;
        out.Read(nullptr, int(k));
    }
    return true;
}

bool SshLoop::Run(const std::function<bool()>& done, double seconds) {
    double end = Now() + seconds, lastTick = Now();
    bool more = false;
    while (!done()) {
        if (!listener.idle || (listener.idle() && fd < 0)) return false;
        if (Now() > end) return false;
        if (Now() - lastTick >= 1) {
            lastTick = Now();
            listener.tick();
        }
        if (fd < 0) return done();
        Ready ready;
        if (!Wait(fd, connectPending || !out.IsEmpty(), more ? 0 : 100, &ready)) return false;
        if (connectPending && (ready.writable || ready.failed)) {
            connectPending = false;
            if (ConnectFailed(fd, ready)) {
                DisconnectNow();
                if (!ConnectNext()) listener.closed();
                continue;
            }
            listener.connected();
        }
        if (fd >= 0 && !out.IsEmpty() && !Flush()) {
            DisconnectNow();
            listener.closed();
            continue;
        }
        bool closed = false;
        if (fd >= 0 && ready.readable) {
            if (receiveBuffer.empty()) receiveBuffer.resize(262144);
            long k = Receive(fd, receiveBuffer.data(), receiveBuffer.size());
            if (k > 0) in.Write(receiveBuffer.data(), int(k));
            else if (k != kWouldBlock) closed = true;
        }
        if (!in.IsEmpty() || more) {
            double t0 = Now();
            more = listener.received(in);
            double spent = Now() - t0;
            if (spent > longestReceive) longestReceive = spent;
        }
        if (closed) {
            DisconnectNow();
            listener.closed();
        }
        if (fd >= 0 && !out.IsEmpty()) Flush();
    }
    return true;
}
