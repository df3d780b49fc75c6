// The data channel: passive connections (EPSV, or PASV where the server has
// no EPSV) and the preliminary and final replies around each transfer.
#include "app/ftp/ftp_connection.h"

namespace zinet {

namespace {

// A PASV address that the control connection's peer cannot mean: none, or a
// private, loopback or link-local one while the peer is public.
bool Unroutable(const net::Address& peer, const unsigned char h[4]) {
    if (h[0] == 0) return true;
    unsigned char p[4];
    if (!peer.IPv4(p)) return false;
    auto local = [](const unsigned char a[4]) {
        return a[0] == 10 || a[0] == 127 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168) ||
               (a[0] == 169 && a[1] == 254) || (a[0] == 100 && (a[1] & 0xc0) == 64);
    };
    return local(h) && !local(p);
}

}  // namespace

bool Connection::OpenData() {
    CloseData();
    net::Address target = peer;
    FtpReply reply;
    bool haveTarget = false;
    if (!epsvRefused) {
        if (!Command("EPSV", &reply)) return false;
        unsigned short port;
        if (reply.code == 229 && FtpParseEpsv(reply.text, &port)) {
            target.SetPort(port);
            haveTarget = true;
        } else {
            epsvRefused = true;
        }
    }
    if (!haveTarget) {
        if (peer.Family() != 4) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
        if (!Command("PASV", &reply)) return false;
        unsigned char host[4];
        unsigned short port;
        if (reply.code != 227 || !FtpParsePasv(reply.text, host, &port)) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
        target = net::Address::FromIPv4(host, port);
        if (Unroutable(peer, host)) target = peer, target.SetPort(port);
    }
    net::Result r = data.Connect(target, timeouts.connect);
    if (r == net::Ok) return true;
    if (r == net::Aborted || abort) return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
    // The server waits for a connection that will not come; the control
    // connection itself is still fine.
    return Fail(r == net::TimedOut ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CANNOT_CONNECT);
}

bool Connection::StartTransfer(const std::string& command, bool* finished) {
    *finished = false;
    FtpReply reply;
    if (!Command(command, &reply)) return false;
    if (reply.code >= 100 && reply.code < 200) return true;
    CloseData();
    if (reply.code >= 200 && reply.code < 300) {
        *finished = true;
        return true;
    }
    return Fail(ERROR_INTERNET_EXTENDED_ERROR);
}

bool Connection::FinishTransfer() {
    FtpReply reply;
    if (!ReadReply(&reply)) return false;
    if (reply.code >= 100 && reply.code < 200) {
        if (!ReadReply(&reply)) return false;
    }
    if (reply.code >= 200 && reply.code < 300) return true;
    return Fail(ERROR_INTERNET_EXTENDED_ERROR);
}

}  // namespace zinet
