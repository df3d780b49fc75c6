// SFTP behind the FTP client's handle functions (app/ftp/ftp_client.h):
// once SftpRegister has run, InternetConnect with INTERNET_SERVICE_SFTP
// (or SftpConnect, with the window's questions) gives a connection handle
// that FtpFindFirstFile, FtpGetFile, FtpPutFile and the rest work on as on
// an FTP connection. The session is libssh2's over the handle layer's own
// socket, so time-outs, the status callback and closing the handle from
// another thread work as for FTP. Host keys are checked against the same
// known_hosts as the terminal's SSH sessions; nothing is trusted without
// the user's answer.
#pragma once
#include <string>
#include "app/ftp/ftp_client.h"
#include "app/ssh/ssh_session.h"

namespace zinet {

enum : DWORD {
    INTERNET_DEFAULT_SFTP_PORT = 22,
    // The host's key is not known and was not accepted (no question could
    // be asked, or the user cancelled); it changed since it was recorded
    // (never taken); the SSH negotiation failed; the server offers no SFTP.
    SFTP_ERROR_HOST_KEY_REFUSED = 0x20000101,
    SFTP_ERROR_HOST_KEY_CHANGED = 0x20000102,
    SFTP_ERROR_NEGOTIATION = 0x20000103,
    SFTP_ERROR_NO_SFTP = 0x20000104,
};

// What a connection asks its user, on the calling thread, before the call
// returns: the host key (as the terminal's SshFrontEnd::AskHostKey) and a
// password, passphrase or keyboard-interactive answer (false: cancelled).
class SftpQuestions {
public:
    virtual SshFrontEnd::HostKeyAnswer AskHostKey(const SshHostKeyQuestion& question) = 0;
    virtual bool AskText(const std::string& title, const std::string& instruction, const std::string& prompt,
                         bool echo, std::string* answer) = 0;

protected:
    ~SftpQuestions() {}
};

struct SftpOptions {
    std::string knownHostsPath;  // empty: DefaultKnownHostsPath()
    std::string keyFile;         // a private key to log in with, or empty
    SftpQuestions* questions = nullptr;  // null: an unknown host key is refused, no password asked
    // The running OpenSSH agent's keys are offered after the key file, as
    // the terminal's SSH does (SSH_AUTH_SOCK; on Windows the agent's pipe).
    bool useAgent = true;
};

// Makes InternetConnect take INTERNET_SERVICE_SFTP (default options).
void SftpRegister();
// Connects, checks the host key and logs in (the key file, the agent's
// keys, then the password given, then keyboard-interactive, then the password asked).
HINTERNET SftpConnect(HINTERNET session, const char* server, unsigned short port, const char* user,
                      const char* password, DWORD_PTR context, const SftpOptions& options);
// The algorithms agreed with the server of the calling thread's last
// SftpConnect ("kex hostkey cipher mac"), and the failure text of the last
// one that failed.
std::string SftpLastNegotiated();
std::string SftpLastFailure();

}  // namespace zinet
