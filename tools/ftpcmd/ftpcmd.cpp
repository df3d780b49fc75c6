// ftpcmd: one FTP operation from the command line, through the program's
// FTP client, for tests and debugging.
//
//   ftpcmd [--user U] [--password P] [--ascii] [--tls explicit|implicit|auto]
//          [--trust SHA256] [--plain-ok] [--charset NAME] HOST[:PORT] COMMAND [ARGS]
//
// --charset: the character set of names on the server, as a site stores
// it ("Automatic", the default; "UTF-8"; "ANSI", "OEM" or a code page
// number such as "28591" or "932"). Names in arguments are UTF-8, and so
// is every name printed, whatever the server's set; the set in use is
// printed to stderr after the connect.
//
// --tls: FTP over TLS (AUTH TLS required, TLS from the first byte, or AUTH
// TLS when the server has it); --trust takes a certificate that fails its
// checks when it has that SHA-256 fingerprint; --plain-ok lets "auto" go on
// in clear when the server refuses AUTH. A refused certificate prints
// "certificate" lines (subject, issuer, validity, names, fingerprint,
// problems). After the connect the protection is printed to stderr.
//
// HOST may be an IPv6 address, bare or in brackets ("[::1]:2121").
// sftp://HOST[:PORT] runs the same commands over SFTP (port 22 by default);
// --known-hosts FILE names the known_hosts file its host key must be in
// (default: the user's own); --key FILE logs in with a private key. An unknown or changed host key is refused:
// this program asks nothing. The negotiated algorithms go to stderr.
//
// --resume (get, get-new; binary type): a cut download keeps what came beside the
// target, and a later one of the same remote file (same size and time)
// fetches only the rest; "resumed N" on stderr says from which byte.
//
// Commands: ls [DIR], pwd, cd DIR, get REMOTE LOCAL, get-new REMOTE LOCAL,
// put LOCAL REMOTE, mkdir DIR, rmdir DIR, rm FILE, mv OLD NEW. Exits 0 on
// success; otherwise prints "error N" (and the server's reply for 12003).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "app/ftp/ftp_listing.h"
#include "app/sftp/sftp_client.h"
#include "lib/base/net_address.h"

using namespace zinet;

namespace {

int Usage() {
    fprintf(stderr,
            "usage: ftpcmd [--user U] [--password P] [--ascii] [--tls explicit|implicit|auto]\n"
            "              [--trust SHA256] [--plain-ok] [--charset NAME] [--known-hosts FILE] [--key FILE] [--resume]\n"
            "              HOST[:PORT]|[ADDR]:PORT|sftp://HOST[:PORT] COMMAND [ARGS]\n"
            "commands: ls [DIR] | pwd | cd DIR | get REMOTE LOCAL | get-new REMOTE LOCAL |\n"
            "          put LOCAL REMOTE | mkdir DIR | rmdir DIR | rm FILE | mv OLD NEW\n");
    return 2;
}

void PrintCertificate() {
    FtpCertificate cert;
    if (!FtpLastCertificate(&cert)) return;
    printf("certificate subject %s\n", cert.subject.c_str());
    printf("certificate issuer %s\n", cert.issuer.c_str());
    printf("certificate valid %lld %lld\n", static_cast<long long>(cert.notBefore),
           static_cast<long long>(cert.notAfter));
    for (const std::string& n : cert.names) printf("certificate name %s\n", n.c_str());
    printf("certificate sha256 %s\n", cert.sha256.c_str());
    printf("certificate problems%s%s%s%s%s\n", cert.problems & FTP_CERT_UNTRUSTED ? " untrusted" : "",
           cert.problems & FTP_CERT_EXPIRED ? " expired" : "", cert.problems & FTP_CERT_NOT_YET_VALID ? " not-yet-valid" : "",
           cert.problems & FTP_CERT_WRONG_NAME ? " wrong-name" : "", cert.problems & FTP_CERT_INVALID ? " invalid" : "");
    if (!cert.trusted.empty()) printf("certificate trusted-was %s\n", cert.trusted.c_str());
}

int Failed() {
    DWORD e = LastError();
    printf("error %u\n", static_cast<unsigned>(e));
    if (e == ERROR_INTERNET_SEC_CERT_ERRORS || e == FTP_ERROR_CERT_CHANGED) PrintCertificate();
    if (!SftpLastFailure().empty()) printf("%s\n", SftpLastFailure().c_str());
    if (e == ERROR_INTERNET_EXTENDED_ERROR) {
        char text[4096];
        DWORD code = 0, len = sizeof text;
        if (InternetGetLastResponseInfo(&code, text, &len)) fputs(text, stdout);
    }
    return 1;
}

// Serves both pwd and cd, so a successful cd shows the directory the server reports rather than
// the argument typed.
int PrintDirectory(HINTERNET conn) {
    char dir[260];
    DWORD len = sizeof dir;
    if (!FtpGetCurrentDirectory(conn, dir, &len)) return Failed();
    printf("%s\n", dir);
    return 0;
}

int List(HINTERNET conn, const char* dir) {
    FIND_DATA fd;
    HINTERNET find = FtpFindFirstFile(conn, dir, &fd, INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_RELOAD, 0);
    if (!find) return LastError() == ERROR_NO_MORE_FILES ? 0 : Failed();
    do {
        std::string name;
        if (!FtpFindFullName(find, &name)) name = fd.cFileName;
        uint64_t size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        uint64_t t = (uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
        int y, mo, d, h, mi;
        FtpSplitFileTime(t, &y, &mo, &d, &h, &mi);
        printf("%c %llu %04d-%02d-%02d %02d:%02d %s\n", (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 'd' : 'f',
               static_cast<unsigned long long>(size), y, mo, d, h, mi, name.c_str());
    } while (InternetFindNextFile(find, &fd));
    DWORD e = LastError();
    InternetCloseHandle(find);
    if (e != ERROR_NO_MORE_FILES) {
        printf("error %u\n", static_cast<unsigned>(e));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string user, password;
    bool ascii = false, resume = false;
    FtpTlsOptions tls;
    SftpOptions sftp;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        if (!strcmp(argv[i], "--user") && i + 1 < argc) user = argv[++i];
        else if (!strcmp(argv[i], "--password") && i + 1 < argc) password = argv[++i];
        else if (!strcmp(argv[i], "--ascii")) ascii = true;
        else if (!strcmp(argv[i], "--resume")) resume = true;
        else if (!strcmp(argv[i], "--tls") && i + 1 < argc) {
            std::string m = argv[++i];
            if (m == "explicit") tls.mode = FTP_TLS_EXPLICIT;
            else if (m == "implicit") tls.mode = FTP_TLS_IMPLICIT;
            else if (m == "auto") tls.mode = FTP_TLS_AUTO;
            else return Usage();
        } else if (!strcmp(argv[i], "--trust") && i + 1 < argc) tls.trusted = argv[++i];
        else if (!strcmp(argv[i], "--plain-ok")) tls.allowPlain = true;
        else if (!strcmp(argv[i], "--charset") && i + 1 < argc) tls.charset = argv[++i];
        else if (!strcmp(argv[i], "--known-hosts") && i + 1 < argc) sftp.knownHostsPath = argv[++i];
        else if (!strcmp(argv[i], "--key") && i + 1 < argc) sftp.keyFile = argv[++i];
        else return Usage();
    }
    if (argc - i < 2) return Usage();
    std::string host = argv[i++];
    bool overSftp = host.compare(0, 7, "sftp://") == 0;
    if (overSftp) {
        host.erase(0, 7);
        if (!host.empty() && host.back() == '/') host.pop_back();
    }
    // HOST, HOST:PORT, [ADDR]:PORT or a bare IPv6 address; no port: the
    // protocol's own (990 for implicit TLS).
    unsigned short port = 0;
    std::string given = host;
    if (!SplitHostPort(given.c_str(), &host, &port) || host.empty()) return Usage();
    std::string cmd = argv[i++];
    std::vector<const char*> args(argv + i, argv + argc);
    struct Arity {
        const char* name;
        size_t min, max;
    } table[] = {{"ls", 0, 1},  {"pwd", 0, 0},   {"cd", 1, 1},    {"get", 2, 2}, {"get-new", 2, 2},
                 {"put", 2, 2}, {"mkdir", 1, 1}, {"rmdir", 1, 1}, {"rm", 1, 1},  {"mv", 2, 2}};
    bool known = false;
    for (const Arity& a : table)
        if (cmd == a.name) {
            if (args.size() < a.min || args.size() > a.max) return Usage();
            known = true;
        }
    if (!known) return Usage();

    HINTERNET session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) return Failed();
    HINTERNET conn = overSftp ? SftpConnect(session, host.c_str(), port, user.c_str(), password.c_str(), 0, sftp)
                              : FtpConnectTls(session, host.c_str(), port, user.c_str(), password.c_str(), 0, 0, tls);
    if (!conn) return Failed();
    if (overSftp) fprintf(stderr, "negotiated: %s\n", SftpLastNegotiated().c_str());
    std::string protocol;
    bool dataProtected = false;
    if (FtpGetSecurity(conn, &protocol, &dataProtected))
        fprintf(stderr, "security: %s%s\n", protocol.empty() ? "none" : protocol.c_str(),
                dataProtected ? ", data protected" : "");
    std::string charset;
    if (FtpGetCharset(conn, &charset)) fprintf(stderr, "charset: %s\n", charset.c_str());
    DWORD type = ascii ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_BINARY;
    int rc = 0;
    if (cmd == "ls") rc = List(conn, args.empty() ? "" : args[0]);
    else if (cmd == "pwd") rc = PrintDirectory(conn);
    else if (cmd == "cd") rc = FtpSetCurrentDirectory(conn, args[0]) ? PrintDirectory(conn) : Failed();
    else if (cmd == "get" || cmd == "get-new") {
        uint64_t have = 0;
        if (resume) {
            type |= FTP_TRANSFER_KEEP_PARTIAL | FTP_TRANSFER_RESUME;
            if (FtpResumableBytes(conn, args[0], args[1], &have) && have)
                fprintf(stderr, "resumed %llu\n", static_cast<unsigned long long>(have));
        }
        rc = FtpGetFile(conn, args[0], args[1], cmd == "get-new" ? TRUE : FALSE, 0, type, 0) ? 0 : Failed();
    }
    else if (cmd == "put") rc = FtpPutFile(conn, args[0], args[1], type, 0) ? 0 : Failed();
    else if (cmd == "mkdir") rc = FtpCreateDirectory(conn, args[0]) ? 0 : Failed();
    else if (cmd == "rmdir") rc = FtpRemoveDirectory(conn, args[0]) ? 0 : Failed();
    else if (cmd == "rm") rc = FtpDeleteFile(conn, args[0]) ? 0 : Failed();
    else if (cmd == "mv") rc = FtpRenameFile(conn, args[0], args[1]) ? 0 : Failed();
    InternetCloseHandle(conn);
    InternetCloseHandle(session);
    return rc;
}
