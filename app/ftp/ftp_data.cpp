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

bool Connection::DataFailed(net::Result r) {
    if (r == net::Aborted || abort || r == net::TimedOut) return SocketFail(r);
    CloseData();
    FinishTransfer();
    return Fail(ERROR_INTERNET_CONNECTION_RESET);
}

}  // namespace zinet
