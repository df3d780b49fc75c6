// Loopback throughput of the buffered socket against a plain blocking socket
// copy in the same run. Run under Wine:
//   scripts/wine-run build/win32/bench/net/socket_throughput.exe [megabytes]
// Receive: a peer thread sends N bytes and closes; the socket drains them
// into readBuffer and its owner takes them in Received. Send: the owner
// writes N bytes at once and the peer counts them. Each is set against a
// blocking recv/send loop over the same loopback.
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "lib/net/socket.h"
#include "lib/net/winsocket.h"

namespace {

// The largest piece SendBytes hands to send and the default recv size of ReceiveBytes.
// FourByteSend also compares against it to pick out the calls it cuts down.
const int Chunk = 65536;

// Counter ticks divided by ticks per second give seconds from an arbitrary start, so only the
// difference of two calls means anything.
double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// Binds to port 0, so the system picks a free port, and getsockname reads it back. Because listen
// has already run when the constructor returns, a client can connect before the peer thread
// reaches accept. port is in host byte order.
struct Listener {
    SOCKET s;
    int port;
    Listener() {
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(s, 4);
        int len = sizeof sa;
        getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~Listener() { closesocket(s); }
};

SOCKET ConnectBlocking(int port) {
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(u_short(port));
    connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return c;
}

// send may take less than it is offered, so the loop goes by its return value: 100000 bytes go as
// 65536 and then 34464 if each call takes everything. An error ends the loop early, and the
// shortfall shows in the receiver's count.
void SendBytes(SOCKET c, long long total) {
    std::vector<char> buf(Chunk, 'x');
    while (total > 0) {
        int n = send(c, buf.data(), int(total < Chunk ? total : Chunk), 0);
        if (n <= 0) break;
        total -= n;
    }
}

// Returns the bytes received until recv gives 0 (the peer closed) or an error. The sender must
// therefore close its socket, or this never returns.
long long ReceiveBytes(SOCKET c, int piece = Chunk) {
    std::vector<char> buf(piece);
    long long got = 0;
    for (;;) {
        int n = recv(c, buf.data(), piece, 0);
        if (n <= 0) break;
        got += n;
    }
    return got;
}

// Runs the thread's messages until done() holds. After five seconds it prints the state of every
// listed socket once, then goes on waiting; there is no timeout.
void Pump(const std::function<bool()>& done) {
    double t0 = Now();
    bool told = false;
    while (!done()) {
        if (!told && Now() - t0 > 5) {
            told = true;
            for (Socket* s = SClassList<Socket>::first; s; s = s->SClassList<Socket>::next)
                printf("stuck: state %d error %d pending %d written %ld read %ld\n", s->state, s->error,
                       s->writeBuffer.Length(), s->bytesWritten, s->bytesRead);
            fflush(stdout);
        }
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // done() is asked again because the messages just dispatched may have satisfied it. The 1
        // ms limit lets the loop recheck even when no message arrives.
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

// Takes the data as it is announced and keeps the totals: Pump waits on closed, and taken is
// compared with the number of bytes sent.
class Sink : public Socket {
public:
    void Received(int count) override {
        taken += Read(nullptr, count);
        passes++;
    }
    long passes = 0;
    void Closed() override { closed = true; }
    long long taken = 0;
    bool closed = false;
};

// Bytes per second into readBuffer through Received.
double SocketReceive(long long total) {
    Listener l;
    std::thread peer([&] {
        SOCKET c = accept(l.s, nullptr, nullptr);
        SendBytes(c, total);
        closesocket(c);
    });
    Sink s;
    double t0 = Now();
    // The address goes in network byte order, the port in host order as Listener stores it. The
    // clock is already running, so connecting is part of the measured time, as in the blocking
    // runs.
    s.Connect(htonl(INADDR_LOOPBACK), l.port);
    Pump([&] { return s.closed; });
    double t = Now() - t0;
    // The thread uses l and total by reference, so it must be joined before they go out of scope.
    peer.join();
    if (s.taken != total) printf("receive: got %lld of %lld\n", s.taken, total);
    if (getenv("ZV_BENCH_DETAIL")) printf("receive: %ld passes with data, %.3f s\n", s.passes, t);
    return total / t;
}

double BlockingReceiveIn(long long total, int piece) {
    Listener l;
    std::thread peer([&] {
        SOCKET c = accept(l.s, nullptr, nullptr);
        SendBytes(c, total);
        closesocket(c);
    });
    double t0 = Now();
    SOCKET c = ConnectBlocking(l.port);
    long long got = ReceiveBytes(c, piece);
    double t = Now() - t0;
    closesocket(c);
    peer.join();
    if (got != total) printf("blocking receive: got %lld of %lld\n", got, total);
    return total / t;
}

double BlockingReceive(long long total) {
    return BlockingReceiveIn(total, Chunk);
}

// The same recv size as the socket's read pass.
double BlockingReceive8K(long long total) {
    return BlockingReceiveIn(total, Socket::ReceiveSize);
}

// Bytes per second from one Write of everything until the peer has it all.
double SocketSend(long long total) {
    Listener l;
    // Starts at -1 so that a peer that never stored a count differs from one that received 0
    // bytes. It is atomic because the peer thread writes it.
    std::atomic<long long> got(-1);
    std::thread peer([&] {
        SOCKET c = accept(l.s, nullptr, nullptr);
        got = ReceiveBytes(c);
        closesocket(c);
    });
    std::string data(size_t(total), 'y');
    Sink s;
    double t0 = Now();
    s.Connect(htonl(INADDR_LOOPBACK), l.port);
    s.Write(data.data(), int(data.size()));
    // An empty buffer alone is not enough: the connected state is required too, so the wait cannot
    // end before the connection is made.
    Pump([&] { return s.writeBuffer.IsEmpty() && s.state == Socket::StateConnected; });
    double tw = Now() - t0;
    // The peer counts until the connection closes, so this has to come before the join. tw stops
    // when the write buffer is empty, t only once the peer has finished counting.
    s.Disconnect();
    peer.join();
    double t = Now() - t0;
    if (getenv("ZV_BENCH_DETAIL")) printf("send: written in %.3f s, received in %.3f s\n", tw, t);
    if (got != total) printf("send: peer got %lld of %lld\n", (long long)got, total);
    return total / t;
}

double BlockingSend(long long total) {
    Listener l;
    std::atomic<long long> got(-1);
    std::thread peer([&] {
        SOCKET c = accept(l.s, nullptr, nullptr);
        got = ReceiveBytes(c);
        closesocket(c);
    });
    double t0 = Now();
    SOCKET c = ConnectBlocking(l.port);
    SendBytes(c, total);
    // Closing ends the peer's receive loop; joining first would wait forever. The time is taken
    // after the join, so it covers delivery and not just the send calls.
    closesocket(c);
    peer.join();
    double t = Now() - t0;
    if (got != total) printf("blocking send: peer got %lld of %lld\n", (long long)got, total);
    return total / t;
}

// The old rule, for comparison: 4 bytes per call while more than 65536 wait.
int(PASCAL* realSend)(SOCKET, const char*, int, int);
// Stands in for send in the function table: a call offering exactly 65536 bytes passes on only 4
// of them, while one offering 65535 goes through whole. The caller sees the short count and must
// send the rest itself.
int PASCAL FourByteSend(SOCKET h, const char* p, int n, int flags) {
    return realSend(h, p, n == Chunk ? 4 : n, flags);
}

// Keeps the highest rate, not the mean: runs of 90, 120 and 100 give 120.
double Best(double (*f)(long long), long long total, int runs) {
    double best = 0;
    for (int i = 0; i < runs; i++) {
        double r = f(total);
        if (r > best) best = r;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    long long mb = argc > 1 ? atoll(argv[1]) : 64;
    // Megabytes here are units of 2^20 bytes, so the default 64 is 67108864 bytes. M divides the
    // rates by the same unit.
    long long total = mb << 20;
    WSADATA d;
    // The blocking helpers call the socket functions directly, so the program does its own
    // startup, paired with WSACleanup at the end.
    WSAStartup(MAKEWORD(2, 2), &d);
    Winsock.Start();
    if (!Winsock.started) {
        printf("socket library not started\n");
        return 1;
    }
    const int runs = 3;
    const double M = 1 << 20;
    printf("%lld MB over loopback, best of %d runs\n", mb, runs);
    fflush(stdout);
    double sr = Best(SocketReceive, total, runs), br = Best(BlockingReceive, total, runs);
    double b8 = Best(BlockingReceive8K, total, runs);
    printf("receive: Socket %8.1f MB/s  blocking %8.1f MB/s  ratio %.2f"
           "  (blocking in 8192-byte pieces %8.1f MB/s, ratio %.2f)\n",
           sr / M, br / M, sr / br, b8 / M, sr / b8);
    fflush(stdout);
    double ss = Best(SocketSend, total, runs), bs = Best(BlockingSend, total, runs);
    printf("send:    Socket %8.1f MB/s  blocking %8.1f MB/s  ratio %.2f\n", ss / M, bs / M, ss / bs);
    fflush(stdout);
    // The real pointer must be saved before the table entry is replaced, since FourByteSend calls
    // through it. The entry is put back before the second run, so both send the same 262144 bytes
    // and differ only in the send function.
    realSend = Winsock.table.send;
    Winsock.table.send = FourByteSend;
    double old = SocketSend(256 << 10);
    Winsock.table.send = realSend;
    double fresh = SocketSend(256 << 10);
    printf("send of 256 KB, 4 bytes per call past 65536: %8.2f MB/s; 65536 per call: %8.1f MB/s\n", old / M,
           fresh / M);
    Winsock.Cleanup();
    WSACleanup();
    return 0;
}
