// The FTP client: the operations, arguments, results and error numbers of
// the platform's FTP client functions, built on our own sockets. Callers read
// as they would with the platform's functions, from namespace zinet.
//
// Every call blocks. A failure is a false or null result with the reason in
// the calling thread's last-error code: ::GetLastError() in the Windows
// build, zinet::LastError() in both. A connection is used by one thread at a
// time; InternetCloseHandle from any other thread aborts the call that runs
// on that handle (it fails at once with ERROR_INTERNET_OPERATION_CANCELLED).
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "app/ftp/ftp_types.h"

namespace zinet {

typedef void* HINTERNET;
typedef void (*INTERNET_STATUS_CALLBACK)(HINTERNET handle, DWORD_PTR context, DWORD status, void* information,
                                         DWORD informationLength);

enum : DWORD {
    INTERNET_OPEN_TYPE_PRECONFIG = 0,
    INTERNET_OPEN_TYPE_DIRECT = 1,
    INTERNET_SERVICE_FTP = 1,
    // Our own: SFTP through the same handles, once app/sftp registered it
    // (SftpRegister); port 0 is 22.
    INTERNET_SERVICE_SFTP = 0x20000100,
    INTERNET_DEFAULT_FTP_PORT = 21,
    INTERNET_FLAG_RELOAD = 0x80000000u,
    INTERNET_FLAG_RAW_DATA = 0x40000000u,
    INTERNET_FLAG_PASSIVE = 0x08000000u,
    FTP_TRANSFER_TYPE_ASCII = 1,
    FTP_TRANSFER_TYPE_BINARY = 2,
    // Downloads in binary type: a cut download keeps what came beside the
    // target (app/ftp/ftp_partial.h) instead of removing it, and a resumed
    // one continues such a partial of the same remote file from its end
    // (SFTP: from that offset; FTP: REST, from the start where the server
    // does not answer 350). FTP identifies the file by SIZE and MDTM and
    // keeps partials of files of 1 MiB and more, of servers that answer
    // both.
    FTP_TRANSFER_KEEP_PARTIAL = 0x00010000,
    FTP_TRANSFER_RESUME = 0x00020000,

    // Options for InternetSetOption and InternetQueryOption, in milliseconds.
    INTERNET_OPTION_CONNECT_TIMEOUT = 2,
    INTERNET_OPTION_SEND_TIMEOUT = 5,
    INTERNET_OPTION_RECEIVE_TIMEOUT = 6,
    INTERNET_OPTION_DATA_SEND_TIMEOUT = 7,
    INTERNET_OPTION_DATA_RECEIVE_TIMEOUT = 8,

    // Status codes for the status callback.
    INTERNET_STATUS_RESOLVING_NAME = 10,
    INTERNET_STATUS_NAME_RESOLVED = 11,
    INTERNET_STATUS_CONNECTING_TO_SERVER = 20,
    INTERNET_STATUS_CONNECTED_TO_SERVER = 21,
    INTERNET_STATUS_REQUEST_SENT = 31,
    INTERNET_STATUS_RESPONSE_RECEIVED = 41,
    INTERNET_STATUS_CLOSING_CONNECTION = 50,
    INTERNET_STATUS_CONNECTION_CLOSED = 51,
    INTERNET_STATUS_HANDLE_CLOSING = 70,
    INTERNET_STATUS_REQUEST_COMPLETE = 100,
    INTERNET_STATUS_REDIRECT = 110,

    // Error numbers.
    ERROR_INTERNET_OUT_OF_HANDLES = 12001,
    ERROR_INTERNET_TIMEOUT = 12002,
    ERROR_INTERNET_EXTENDED_ERROR = 12003,
    ERROR_INTERNET_INTERNAL_ERROR = 12004,
    ERROR_INTERNET_NAME_NOT_RESOLVED = 12007,
    ERROR_INTERNET_INVALID_OPTION = 12009,
    ERROR_INTERNET_BAD_OPTION_LENGTH = 12010,
    ERROR_INTERNET_INCORRECT_USER_NAME = 12013,
    ERROR_INTERNET_INCORRECT_PASSWORD = 12014,
    ERROR_INTERNET_LOGIN_FAILURE = 12015,
    ERROR_INTERNET_OPERATION_CANCELLED = 12017,
    ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018,
    ERROR_INTERNET_CANNOT_CONNECT = 12029,
    ERROR_INTERNET_CONNECTION_ABORTED = 12030,
    ERROR_INTERNET_CONNECTION_RESET = 12031,
    ERROR_FTP_TRANSFER_IN_PROGRESS = 12110,
    ERROR_FTP_DROPPED = 12111,
    // This client's own limits (application numbers: bit 29 set, as Windows
    // keeps them free for programs). A listing past 64 MB fails with the
    // first and leaves the connection usable; a reply line past 64 KB gives
    // the connection up with the second.
    FTP_ERROR_LISTING_TOO_LARGE = 0x20000001,
    FTP_ERROR_LINE_TOO_LONG = 0x20000002,

    // TLS (FtpConnectTls). The certificate failed its checks (the reasons
    // in FtpLastCertificate) and is not the one the caller trusts; the
    // same, but the caller trusted another certificate for this server
    // (it changed); the server refused AUTH TLS where encryption is
    // required, or where it is wanted and going on in clear was not
    // allowed (nothing of the login was sent); the TLS handshake or a TLS
    // record failed.
    ERROR_INTERNET_SEC_CERT_ERRORS = 12055,
    FTP_ERROR_CERT_CHANGED = 0x20000003,
    FTP_ERROR_TLS_REFUSED = 0x20000004,
    // A name or path holds a character the connection's character set
    // cannot carry (or is not well-formed UTF-8); nothing was sent.
    FTP_ERROR_NAME_NOT_REPRESENTABLE = 0x20000005,
    ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157,
};

// How a connection is encrypted.
enum FtpTlsMode : DWORD {
    FTP_TLS_NONE = 0,      // plain FTP
    FTP_TLS_EXPLICIT = 1,  // AUTH TLS on the control connection, required
    FTP_TLS_IMPLICIT = 2,  // TLS from the first byte (port 990 by default)
    FTP_TLS_AUTO = 3,      // AUTH TLS when the server has it
};

struct FtpTlsOptions {
    DWORD mode = FTP_TLS_NONE;
    // The SHA-256 fingerprint (hex, colons allowed) of a certificate the
    // user accepted for this server although it fails the checks; empty
    // for none. Only that certificate is taken.
    std::string trusted;
    // FTP_TLS_AUTO: go on in clear when the server refuses AUTH TLS;
    // otherwise the connect fails with FTP_ERROR_TLS_REFUSED before USER.
    bool allowPlain = false;
    // Not TLS but made at the same moment: the character set of names on
    // this connection. "" or "Automatic": UTF-8 when the server offers it
    // (FEAT lists UTF8; OPTS UTF8 ON is sent) or, without FEAT, accepts
    // OPTS UTF8 ON, otherwise the system's ANSI code page. "UTF-8": always
    // (OPTS UTF8 ON still sent when offered). "ANSI", "OEM" or a code page
    // number ("1252", "28591", "932"): that set, no OPTS. A name the
    // system does not know fails the connect with ERROR_INVALID_PARAMETER.
    std::string charset;
};

// The certificate of the calling thread's last TLS connect, for the
// trust dialog. problems: bits of FTP_CERT_*.
enum : unsigned {
    FTP_CERT_UNTRUSTED = 1,
    FTP_CERT_EXPIRED = 2,
    FTP_CERT_NOT_YET_VALID = 4,
    FTP_CERT_WRONG_NAME = 8,
    FTP_CERT_INVALID = 16,
};
struct FtpCertificate {
    std::string subject, issuer;
    int64_t notBefore = 0, notAfter = 0;  // seconds since 1970, UTC
    std::vector<std::string> names;
    std::string sha256;  // 64 upper-case hex digits
    unsigned problems = 0;
    std::string trusted;  // the fingerprint the caller trusted, when it differed
};

HINTERNET InternetOpen(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                       DWORD flags);
// Connects and logs in; the handle exists only after a completed login.
// Empty user and password log in as "anonymous".
HINTERNET InternetConnect(HINTERNET session, const char* server, unsigned short port, const char* user,
                          const char* password, DWORD service, DWORD flags, DWORD_PTR context);
// InternetConnect with TLS as options says. A certificate that fails its
// checks (system trust store, host name, validity) and is not
// options.trusted fails the connect before anything of the login is sent;
// FtpLastCertificate tells what it was.
HINTERNET FtpConnectTls(HINTERNET session, const char* server, unsigned short port, const char* user,
                        const char* password, DWORD flags, DWORD_PTR context, const FtpTlsOptions& options);
// false when the thread's last connect saw no certificate.
BOOL FtpLastCertificate(FtpCertificate* out);
// How the connection is protected: "TLS 1.3" and the like, or empty for
// plain FTP. *dataProtected: file data and listings are encrypted too.
BOOL FtpGetSecurity(HINTERNET connection, std::string* protocol, bool* dataProtected);
// The character set names travel in on the connection: "UTF-8" or the code
// page's number ("1252").
BOOL FtpGetCharset(HINTERNET connection, std::string* name);
// Whether a name or path can be sent on the connection as it stands: false
// with FTP_ERROR_NAME_NOT_REPRESENTABLE when its set lacks a character of
// it (nothing is sent either way).
BOOL FtpNameFits(HINTERNET connection, const char* name);
// Returns the previous callback. Set on a session, it is inherited by the
// connections made from it afterwards.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback);
// The calling thread's last server reply; *length is the buffer size in and
// the text length out.
BOOL InternetGetLastResponseInfo(DWORD* error, char* buffer, DWORD* length);
BOOL InternetSetOption(HINTERNET handle, DWORD option, void* buffer, DWORD length);
BOOL InternetQueryOption(HINTERNET handle, DWORD option, void* buffer, DWORD* length);
BOOL InternetCloseHandle(HINTERNET handle);

// Names and paths, in and out, are UTF-8: they are encoded in the
// connection's character set when a command is sent and decoded when a
// listing or reply is read. A listed name that is not valid in that set
// carries U+FFFD and FIND_DATA_NAME_REPLACED; given back as it was listed
// it still names the same file on the server.
// One item per call; ERROR_NO_MORE_FILES at the end. One listing may be open
// on a connection at a time. INTERNET_FLAG_RELOAD skips the listing cache.
HINTERNET FtpFindFirstFile(HINTERNET connection, const char* search, FIND_DATA* data, DWORD flags,
                           DWORD_PTR context);
BOOL InternetFindNextFile(HINTERNET find, void* data);
// The whole name of the item the find handle gave last (the record's
// cFileName holds at most 259 characters and cuts longer names); false for
// a handle that is not a find.
BOOL FtpFindFullName(HINTERNET find, std::string* name);
BOOL FtpSetCurrentDirectory(HINTERNET connection, const char* directory);
BOOL FtpGetCurrentDirectory(HINTERNET connection, char* directory, DWORD* length);
// Local paths (newFile, localFile) are UTF-8 as well; the file layer hands
// them to the system as UTF-16 on Windows.
// The local file appears only complete: the data goes to a temporary file
// beside it that replaces it at the end.
// In binary type a download whose length differs from the file's size as
// known before it fails with ERROR_INTERNET_CONNECTION_RESET and leaves the
// local file as it was: a server that closes the data connection early (or
// a reset that arrives as an orderly end) and still says 226 delivers no
// cut file. The size is the server's SIZE answer.
BOOL FtpGetFile(HINTERNET connection, const char* remoteFile, const char* newFile, BOOL failIfExists,
                DWORD attributes, DWORD flags, DWORD_PTR context);
// The same with the size the caller knows from a listing (knownSize > 0;
// 0 or less: unknown, the server's SIZE answer is asked). A length that
// differs from the listed size is taken only when SIZE, asked afterwards,
// confirms it (the file changed since it was listed). No check where no
// size is known: text type, or a server that neither lists a size nor
// answers SIZE.
BOOL FtpGetFileSized(HINTERNET connection, const char* remoteFile, const char* newFile, BOOL failIfExists,
                     DWORD attributes, DWORD flags, DWORD_PTR context, int64_t knownSize);
BOOL FtpPutFile(HINTERNET connection, const char* localFile, const char* newRemoteFile, DWORD flags,
                DWORD_PTR context);
// The bytes of a cut download beside newFile that FTP_TRANSFER_RESUME
// would keep: the partial of remoteFile as the server has it now (same
// size and modification time as when it was cut). 0 when there is none
// or the file changed. The server is asked only when a partial is there.
BOOL FtpResumableBytes(HINTERNET connection, const char* remoteFile, const char* newFile, uint64_t* bytes);
BOOL FtpCreateDirectory(HINTERNET connection, const char* directory);
BOOL FtpRemoveDirectory(HINTERNET connection, const char* directory);
BOOL FtpDeleteFile(HINTERNET connection, const char* fileName);
BOOL FtpRenameFile(HINTERNET connection, const char* existing, const char* newName);
// Our own: the file's last-modification time in UTC as the server's MDTM
// gives it; ERROR_INTERNET_EXTENDED_ERROR when the server has no MDTM or
// refuses it for that file.
BOOL FtpGetModifiedTime(HINTERNET connection, const char* file, FILETIME* utc);

// The calling thread's last-error code as the calls above left it.
DWORD LastError();

}  // namespace zinet
