// The data channel: passive connections (EPSV, or PASV where the server has
// no EPSV), always to the control connection's peer, and the preliminary
// and final replies around each transfer.
#include "app/ftp/ftp_connection.h"

namespace zinet {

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
        unsigned char host[4];  // named by the reply, not used
        unsigned short port;
        if (reply.code != 227 || !FtpParsePasv(reply.text, host, &port)) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
        // Only the port is taken: the data connection goes where the control
        // connection goes, so a server cannot aim it (and an upload with it)
        // at another host.
        target.SetPort(port);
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
    if (protectData) {
        if (!Send(command)) return false;
        bool replied = false;
        if (!SecureData(&replied, &reply)) return false;
        if (!replied && !ReadReply(&reply)) return false;
    } else if (!Command(command, &reply)) {
        return false;
    }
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

namespace {

// A transfer given up before its data: the data connection closed and the
// server's replies read, so the control connection stays in step.
void SkipTransfer(Connection* c, bool replied, FtpReply* reply) {
    c->CloseData();
    if (!replied && !c->ReadReply(reply)) return;
    if (reply->code >= 100 && reply->code < 200) c->FinishTransfer();
}

}  // namespace

bool Connection::SecureData(bool* replied, FtpReply* reply) {
    *replied = false;
    std::shared_ptr<net::TlsResumption> resume;
    if (net::Tls* t = ctrl.TlsLayer()) resume = t->Resumption();
    bool resumed = false;
    net::Result r;
    if (inputPos < input.size()) {
        // A reply is already here: it decides whether a handshake follows.
        r = net::Watched;
    } else {
        data.SetWatch(&ctrl);
        r = data.StartTls(host, resume, timeouts.connect, &resumed);
    }
    while (r == net::Watched) {
        data.SetWatch(nullptr);
        if (!ReadReply(reply)) return false;
        *replied = true;
        if (reply->code < 100 || reply->code >= 200) {
            // Refused (or done without data): no handshake is coming.
            CloseData();
            return true;
        }
        r = data.TlsLayer() ? data.ContinueTls(timeouts.connect, &resumed)
                            : data.StartTls(host, resume, timeouts.connect, &resumed);
    }
    data.SetWatch(nullptr);
    if (r != net::Ok) {
        if (r == net::Aborted || abort) return SocketFail(r);
        SkipTransfer(this, *replied, reply);
        return Fail(ERROR_INTERNET_SECURITY_CHANNEL_ERROR);
    }
    // The data connection must come from the server the control connection
    // checked: resumed from its session, or showing the same certificate.
    const net::Certificate& cert = data.TlsLayer()->PeerCertificate();
    if (!resumed && (!cert.present || cert.sha256 != certificate)) {
        SkipTransfer(this, *replied, reply);
        return Fail(ERROR_INTERNET_SEC_CERT_ERRORS);
    }
    return true;
}

void Connection::EndData() {
    if (data.TlsLayer() && data.EndTls(timeouts.dataSend) == net::Ok) {
        // Wait for the server to close in turn, taking what it still sends
        // (TLS 1.3 session tickets): a socket closed with unread input ends
        // with a reset, which can cut off the last of the upload before the
        // server has read it.
        char buf[4096];
        size_t got = 0;
        while (data.ReceiveRaw(buf, sizeof buf, &got, timeouts.dataReceive) == net::Ok) {
        }
    }
    CloseData();
}

bool Connection::DataFailed(net::Result r) {
    if (r == net::Aborted || abort || r == net::TimedOut) return SocketFail(r);
    CloseData();
    FinishTransfer();
    return Fail(ERROR_INTERNET_CONNECTION_RESET);
}

}  // namespace zinet
