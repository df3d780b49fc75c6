// The control channel: the connection to the server, lines and replies,
// commands, login and the features the server announces, and the commands
// that only need the control channel (directories, delete, rename).
#include <algorithm>
#include <ctype.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "app/ftp/ftp_connection.h"
#include "app/ftp/ftp_listing.h"
#include "lib/base/text.h"

namespace zinet {

namespace {

// ReadLine applies this limit to unread input that holds no line feed yet. With exactly 65536 such
// bytes it still receives once more, so the buffer can reach 65536 + 4096 bytes before the
// connection is given up.
const size_t kMaxLine = 64 * 1024;

}  // namespace

// A CR or LF inside an argument would end the command line early, and the server would take the
// rest as a second command. The pointer must not be null, which CheckArgument tests first.
bool HasLineBreak(const char* s) { return strchr(s, '\r') || strchr(s, '\n'); }

// Null is refused even when allowEmpty is set; that flag admits only the empty string.
bool CheckArgument(const char* s, bool allowEmpty) {
    if (!s || HasLineBreak(s) || (!allowEmpty && !*s)) return Fail(ERROR_INVALID_PARAMETER);
    return true;
}

// Takes a charset name or a code page number. The old converter and UTF-8 flag are dropped before
// the name is looked at, so after a false return charsetChoice is kCodePage with no converter, and
// Encode then refuses whatever is not ASCII.
bool Connection::ChooseCharset(const std::string& name) {
    const char* n = name.c_str();
    converter.reset();
    utf8 = false;
    // This choice is provisional: the ANSI code page serves for the greeting and login, and
    // SettleCharset may switch to UTF-8 once the server's features are known.
    if (!*n || EqualNoCase(n, "Automatic")) {
        charsetChoice = kAutomatic;
        codePage = SystemAnsiCodePage();
        converter.reset(CodePageConverter::Open(codePage));
        // Without the ANSI code page replies are read as UTF-8.
        if (!converter) utf8 = true;
        return true;
    }
    if (EqualNoCase(n, "UTF-8") || EqualNoCase(n, "UTF8") || EqualNoCase(n, "65001")) {
        charsetChoice = kUtf8;
        utf8 = true;
        codePage = 65001;
        return true;
    }
    charsetChoice = kCodePage;
    if (EqualNoCase(n, "ANSI")) {
        codePage = SystemAnsiCodePage();
    } else if (EqualNoCase(n, "OEM")) {
        codePage = SystemOemCodePage();
    } else {
        char* end = nullptr;
        long number = strtol(n, &end, 10);
        // The whole string has to be a number from 1 to 65535. "1252" passes; "1252x" stops at the
        // x, so *end is not zero; "70000" is out of range; and for "latin" end stays at n.
        if (end == n || *end || number <= 0 || number > 65535) return false;
        codePage = int(number);
    }
    converter.reset(CodePageConverter::Open(codePage));
    return converter != nullptr;
}

namespace {

// Whether FEAT's reply names the feature (a line of its own, the name first).
bool ListsFeature(const std::string& text, const char* feature) {
    // Starting at the first line break skips the reply's opening line. In "211-Features\r\n
    // UTF8\r\n211 End\r\n" the break is at 12, so the first line looked at starts at 14; its name
    // starts at 15 and ends at 19, four characters that match "UTF8".
    size_t pos = text.find("\r\n");
    size_t len = strlen(feature);
    while (pos != std::string::npos && pos + 2 < text.size()) {
        pos += 2;
        size_t nl = text.find("\r\n", pos);
        if (nl == std::string::npos) break;
        size_t a = text.find_first_not_of(' ', pos);
        // On a blank line the search for a non-space stops at the line break or beyond it, so a <
        // nl also rejects empty lines and npos.
        if (a < nl && nl - a >= len) {
            std::string f = text.substr(a, len);
            for (char& ch : f) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            // Only the server's text is put in upper case, so the caller must pass the feature in
            // capitals. The name has to end there or be followed by a space: "UTF8X" does not
            // count as "UTF8".
            if (f == feature && (nl - a == len || text[a + len] == ' ')) return true;
        }
        pos = nl;
    }
    return false;
}

bool IsAscii(const std::string& s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

const char kReplacementUtf8[] = "\xEF\xBF\xBD";

}  // namespace

// Called at the end of the login, with null when the server gave no feature list. It returns false
// only when the OPTS exchange itself fails; a server that refuses the option leaves the login
// intact. A code page picked by the caller is kept without asking.
bool Connection::SettleCharset(const std::string* features) {
    if (charsetChoice == kCodePage) return true;
    bool offered = features && ListsFeature(*features, "UTF8");
    // A server without FEAT may still take UTF-8 when asked.
    bool ask = offered || (!features && charsetChoice == kAutomatic);
    bool accepted = false;
    if (ask) {
        FtpReply reply;
        if (!Command("OPTS UTF8 ON", &reply)) return false;
        accepted = reply.code >= 200 && reply.code < 300;
    }
    // An announced UTF8 is enough, even if OPTS is then refused. Without a feature list a 2xx
    // reply to OPTS is needed; otherwise the ANSI code page stays.
    if (charsetChoice == kAutomatic && (offered || accepted)) {
        utf8 = true;
        codePage = 65001;
        converter.reset();
    }
    return true;
}

// Turns internal UTF-8 text, either a whole command or a bare path, into the server's bytes. The
// text is handled one path component at a time because replacedNames is keyed by single listing
// names. The output is written only on success.
bool Connection::Encode(const std::string& text, std::string* wire) {
    if (IsAscii(text)) {
        *wire = text;
        return true;
    }
    // A replacement character means that the name may have come from a listing that could not be
    // decoded. Converting it would give other bytes than the server's own, so the original bytes
    // are looked up instead.
    bool fromListing = !replacedNames.empty() && text.find(kReplacementUtf8) != std::string::npos;
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t slash = text.find('/', start);
        std::string piece = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string bytes;
        bool done = false;
        if (fromListing && piece.find(kReplacementUtf8) != std::string::npos) {
            // The piece may still carry the command in front of it.
            auto it = replacedNames.find(piece);
            size_t space = piece.find(' ');
            // The whole piece is tried first, which covers bare paths from CheckName and names
            // that contain spaces. Failing that, the first piece is cut at its first space: "DELE
            // " is copied and the rest looked up. In "DELE dir/name" the second piece has no
            // command in front and matches whole.
            if (it != replacedNames.end()) {
                out += it->second;
                done = true;
            } else if (start == 0 && space != std::string::npos &&
                       (it = replacedNames.find(piece.substr(space + 1))) != replacedNames.end()) {
                out.append(piece, 0, space + 1);
                out += it->second;
                done = true;
            }
        }
        if (!done) {
            // A piece with no entry in replacedNames is converted like any other. Outside UTF-8
            // mode a missing converter counts as failure, so no unconverted bytes are sent in its
            // place.
            bool ok = utf8 ? CleanUtf8(piece, &bytes) : converter && Utf8ToCodePage(*converter, piece, &bytes);
            if (!ok) return Fail(FTP_ERROR_NAME_NOT_REPRESENTABLE);
            out += bytes;
        }
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    *wire = out;
    return true;
}

// The reverse of Encode, for replies and listing names. A false result means the text is not a
// faithful copy, yet it is still filled in: ReadReply ignores the result and DecodeItem shows the
// text.
bool Connection::Decode(const std::string& wire, std::string* text) {
    if (IsAscii(wire)) {
        *text = wire;
        return true;
    }
    if (utf8 || !converter) return CleanUtf8(wire, text);
    return CodePageToUtf8(*converter, wire, text);
}

// A trial encoding whose bytes are thrown away. It lets callers refuse a name before anything is
// sent or changed; Rename, for one, must know that the new name fits before it sends RNFR.
bool Connection::CheckName(const char* s, bool allowEmpty) {
    if (!CheckArgument(s, allowEmpty)) return false;
    std::string wire;
    return Encode(s, &wire);
}

void Connection::DecodeItem(FtpListItem* item) {
    std::string text;
    if (Decode(item->name, &text)) {
        item->name = text;
        return;
    }
    item->replaced = true;
    // Remembers the raw bytes under the text shown, so that Encode can send the server its own
    // name back. Two names that decode to the same text share one entry, and the later bytes win.
    // Once the map is full, further names are shown but not remembered.
    if (replacedNames.size() < kMaxReplacedNames) replacedNames[text] = item->name;
    item->name = text;
}

void Connection::Status(DWORD status, const void* info, DWORD length, DWORD_PTR ctx) {
    // The pointer is loaded once, so the test and the call use the same callback even if it is
    // changed in between.
    INTERNET_STATUS_CALLBACK cb = callback.load();
    if (cb) cb(this, ctx, status, const_cast<void*>(info), length);
}

void Connection::StatusCount(DWORD status, size_t count, DWORD_PTR ctx) {
    // The callback gets a pointer to this local, which is valid only until the callback returns.
    // Counts above 32 bits are cut to their low part.
    DWORD n = static_cast<DWORD>(count);
    Status(status, &n, sizeof n, ctx);
}

void Connection::CloseData() {
    // Abort shuts the sockets down under the same mutex, so a close cannot run in the middle of
    // that.
    std::lock_guard<std::mutex> lock(sockMutex);
    data.Close();
}

void Connection::CloseControl() {
    std::lock_guard<std::mutex> lock(sockMutex);
    ctrl.Close();
}

// Meant to wake a call blocked on either socket. The flag is set before the shutdown, so the woken
// call finds it in SocketFail and reports a cancellation, not a reset. The sockets are shut down
// here but not closed.
void Connection::Abort() {
    abort = true;
    std::lock_guard<std::mutex> lock(sockMutex);
    ctrl.Shutdown();
    data.Shutdown();
}

// Turns a socket result into the caller's error. Cancelling comes first and leaves the sockets as
// they are; other failures, time-outs included, end the connection, because a late reply would be
// taken for the answer to the next command.
bool Connection::SocketFail(net::Result r) {
    if (r == net::Aborted || abort) return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
    return GiveUp(r == net::TimedOut ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CONNECTION_RESET);
}

bool Connection::GiveUp(DWORD error) {
    // Read before broken is set and the socket closed, so the closed status is sent once, however
    // often GiveUp is called afterwards.
    bool wasOpen = !broken && ctrl.IsOpen();
    broken = true;
    CloseData();
    CloseControl();
    // The window stops showing "Connected to server".
    if (wasOpen) Status(INTERNET_STATUS_CONNECTION_CLOSED, nullptr, 0, context);
    return Fail(error);
}

bool Connection::Usable() {
    // Tested before the socket state, so a cancelled connection reports the cancellation even if
    // it is closed as well.
    if (abort) return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
    if (broken || !ctrl.IsOpen()) return Fail(ERROR_INTERNET_CONNECTION_RESET);
    return true;
}

// Cuts a time-out down to what is left of the login deadline: with 30000 ms asked and 1200 ms left
// the result is 1200. Zero means the time is up, and callers must report a time-out without
// starting the wait.
int Connection::WaitLimit(int timeout) const {
    if (!haveDeadline) return timeout;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return left.count() < timeout ? static_cast<int>(left.count()) : timeout;
}

bool Connection::Send(const std::string& command) {
    if (!Usable()) return false;
    std::string line;
    // Encoding comes before any byte is sent, so a name that cannot be represented fails this
    // command but leaves the connection usable.
    if (!Encode(command, &line)) return false;
    line += "\r\n";
    int limit = WaitLimit(timeouts.send);
    if (limit == 0) return SocketFail(net::TimedOut);
    net::Result r = ctrl.SendAll(line.data(), line.size(), limit);
    return r == net::Ok || SocketFail(r);
}

// Hands out one line without its line ending. One receive may bring several lines or part of one;
// inputPos marks where the unread bytes start, and they stay in input for the next call.
bool Connection::ReadLine(std::string* line) {
    for (;;) {
        size_t nl = input.find('\n', inputPos);
        if (nl != std::string::npos) {
            size_t end = nl;
            // The CR is optional, so a line ended by a bare LF is accepted too.
            if (end > inputPos && input[end - 1] == '\r') end--;
            line->assign(input, inputPos, end - inputPos);
            inputPos = nl + 1;
            if (inputPos == input.size()) {
                input.clear();
                inputPos = 0;
            }
            return true;
        }
        if (input.size() - inputPos > kMaxLine) return abort ? SocketFail(net::Aborted) : GiveUp(FTP_ERROR_LINE_TOO_LONG);
        // Lines already handed out are dropped before more is received, so the buffer holds just
        // the unfinished line.
        if (inputPos > 0) {
            input.erase(0, inputPos);
            inputPos = 0;
        }
        char buf[4096];
        size_t got = 0;
        // Worked out anew for each receive, so a server that sends single bytes cannot stretch the
        // login deadline.
        int limit = WaitLimit(timeouts.receive);
        if (limit == 0) return SocketFail(net::TimedOut);
        net::Result r = ctrl.Receive(buf, sizeof buf, &got, limit);
        if (r != net::Ok) return SocketFail(r);
        input.append(buf, got);
    }
}

// Feeds lines to the parser until a reply is complete, then decodes its text and keeps text and
// code for the calling thread. Preliminary 1xx replies are returned like the others; callers that
// expect a final one must read again.
bool Connection::ReadReply(FtpReply* reply) {
    std::string line;
    for (;;) {
        if (!ReadLine(&line)) return false;
        // Telnet commands have no place in a reply; drop them.
        if (!line.empty() && static_cast<unsigned char>(line[0]) == 255) {
            // Each command is dropped as two bytes, and only at the start of the line: 255 241
            // followed by "220 ok" leaves "220 ok".
            size_t i = 0;
            while (i + 1 < line.size() && static_cast<unsigned char>(line[i]) == 255) i += 2;
            line.erase(0, std::min(i, line.size()));
        }
        FtpReplyParser::State s = parser.FeedLine(line.data(), line.size(), reply);
        if (s == FtpReplyParser::NeedMore) continue;
        // After a malformed reply it is no longer clear where the next one starts, so the
        // connection is given up as if it had been closed.
        if (s == FtpReplyParser::Malformed) return SocketFail(net::Closed);
        std::string text;
        Decode(reply->text, &text);
        reply->text = text;
        ThreadResponse().text = reply->text;
        ThreadResponse().code = static_cast<DWORD>(reply->code);
        // With 421 the server announces that it is closing the connection. The thread's response
        // is stored before this, so the caller can still read the server's reason.
        if (reply->code == 421) return SocketFail(net::Closed);
        return true;
    }
}

// True means that a complete reply arrived, whatever its code; judging the code is left to the
// caller. Simple is the variant that also demands a 2xx.
bool Connection::Command(const std::string& command, FtpReply* reply) {
    return Send(command) && ReadReply(reply);
}

bool Connection::Simple(const std::string& command, FtpReply* reply) {
    FtpReply local;
    if (!reply) reply = &local;
    if (!Command(command, reply)) return false;
    if (reply->code >= 200 && reply->code < 300) return true;
    return Fail(ERROR_INTERNET_EXTENDED_ERROR);
}

bool Connection::SetType(char t) {
    if (type == t) return true;
    if (!Simple(std::string("TYPE ") + t)) return false;
    // Recorded only after the server agreed, so a refused TYPE is sent again next time, while a
    // repeated one costs no round trip.
    type = t;
    return true;
}

// False means the command itself failed. A server that has no SIZE or answers oddly gives true
// with *known false, and *size is then left untouched.
bool Connection::RemoteSize(const std::string& path, uint64_t* size, bool* known) {
    *known = false;
    FtpReply reply;
    if (!Command("SIZE " + path, &reply)) return false;
    if (reply.code != 213) return true;
    // "213 800000": the digits after the code, nothing else on the line.
    size_t at = 4, end = reply.text.find("\r\n");
    // Catches a reply with nothing after the code: in "213\r\n" the break is at 3, before the
    // digits could start at 4. In "213 800000\r\n" it is at 10, so positions 4 to 9 are read.
    if (end == std::string::npos || end <= at) return true;
    uint64_t n = 0;
    for (size_t i = at; i < end; i++) {
        char ch = reply.text[i];
        // The bound is tested before multiplying: as long as n is at most (UINT64_MAX - 9) / 10, n
        // * 10 + 9 still fits in 64 bits.
        if (ch < '0' || ch > '9' || n > (UINT64_MAX - 9) / 10) return true;
        n = n * 10 + uint64_t(ch - '0');
    }
    *size = n;
    *known = true;
    return true;
}

bool Connection::ConnectControl(const char* server, unsigned short port) {
    std::string name = server;
    // The lengths given with these status texts count the terminating zero.
    Status(INTERNET_STATUS_RESOLVING_NAME, name.c_str(), static_cast<DWORD>(name.size() + 1), context);
    std::vector<net::Address> addresses;
    if (net::Resolve(server, port, &addresses) != net::Ok) return Fail(ERROR_INTERNET_NAME_NOT_RESOLVED);
    std::string first = addresses[0].Text();
    Status(INTERNET_STATUS_NAME_RESOLVED, first.c_str(), static_cast<DWORD>(first.size() + 1), context);
    // The status names the address being tried first and then the one
    // reached ("[::1]:21"), as the platform's client does.
    std::string text = addresses[0].TextWithPort();
    Status(INTERNET_STATUS_CONNECTING_TO_SERVER, text.c_str(), static_cast<DWORD>(text.size() + 1), context);
    size_t which = 0;
    net::Result r = ctrl.ConnectAny(addresses, timeouts.connect, &which);
    if (r == net::Ok) {
        // Keeps the address that answered, which need not be the first one. OpenData connects to
        // it again, changing only the port.
        peer = addresses[which];
        text = peer.TextWithPort();
        Status(INTERNET_STATUS_CONNECTED_TO_SERVER, text.c_str(), static_cast<DWORD>(text.size() + 1), context);
        return true;
    }
    return Fail(r == net::Aborted    ? ERROR_INTERNET_OPERATION_CANCELLED
                : r == net::TimedOut ? ERROR_INTERNET_TIMEOUT
                                     : ERROR_INTERNET_CANNOT_CONNECT);
}

// The greeting and the login share one deadline, the connection time-out:
// a server that keeps saying "120 wait" (or answers one byte at a time)
// cannot keep the caller waiting for ever.
bool Connection::Login(const char* user, const char* password) {
    haveDeadline = true;
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts.connect);
    bool ok = Greet(user, password);
    // Cleared on success and failure alike, so later commands go back to the plain time-outs for
    // each wait.
    haveDeadline = false;
    return ok;
}

// The order matters: TLS comes before USER so that the login is covered by it, PBSZ and PROT
// follow the login, and FEAT comes last because its reply settles the listing command and the
// charset.
bool Connection::Greet(const char* user, const char* password) {
    FtpReply reply;
    do {
        if (!ReadReply(&reply)) return false;
    } while (reply.code >= 100 && reply.code < 200);
    if (reply.code != 220) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    DWORD mode = tlsOptions.mode;
    if (mode == FTP_TLS_EXPLICIT || mode == FTP_TLS_AUTO) {
        if (!Command("AUTH TLS", &reply)) return false;
        if (reply.code == 234) {
            if (!StartControlTls()) return false;
        } else if (mode == FTP_TLS_EXPLICIT || !tlsOptions.allowPlain) {
            // Nothing of the login goes out in clear unless the caller said so.
            return Fail(FTP_ERROR_TLS_REFUSED);
        }
    }
    // Anonymous login needs both fields empty. An empty user with a password is sent as given.
    bool anonymous = (!user || !*user) && (!password || !*password);
    std::string u = anonymous ? "anonymous" : (user ? user : "");
    std::string p = anonymous ? "zavirev@" : (password ? password : "");
    if (!Command("USER " + u, &reply)) return false;
    // A server may accept USER alone with a 2xx, and PASS is then skipped. 332 asks for an
    // account; the password is tried anyway, and a second 332 ends the login because no account is
    // ever sent.
    if (reply.code == 331 || reply.code == 332) {
        if (!Command("PASS " + p, &reply)) return false;
        if (reply.code == 530) return Fail(ERROR_INTERNET_INCORRECT_PASSWORD);
        if (reply.code == 332) return Fail(ERROR_INTERNET_LOGIN_FAILURE);
    } else if (reply.code == 530) {
        return Fail(ERROR_INTERNET_INCORRECT_USER_NAME);
    }
    if (reply.code < 200 || reply.code >= 300) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    // StartControlTls sets tlsVersion once the certificate is accepted, so it tells whether the
    // control channel is encrypted. The reply code to PBSZ is not examined; PROT P has to succeed,
    // or the login fails instead of leaving transfers in clear.
    if (!tlsVersion.empty()) {
        // Listings and files go over TLS too.
        if (!Command("PBSZ 0", &reply)) return false;
        if (!Simple("PROT P")) return false;
        protectData = true;
    }
    // The features decide the listing command; a server without FEAT has
    // none of them.
    if (!Command("FEAT", &reply)) return false;
    bool features = reply.code == 211;
    if (features) {
        size_t pos = 0;
        while (pos < reply.text.size()) {
            size_t nl = reply.text.find("\r\n", pos);
            if (nl == std::string::npos) break;
            std::string line = reply.text.substr(pos, nl - pos);
            size_t a = line.find_first_not_of(' ');
            // The first line is the reply's own heading. The size test makes sure that four
            // characters follow the indent: " MLST type*;" has a = 1 and needs at least 5.
            if (pos > 0 && a != std::string::npos && line.size() >= a + 4) {
                std::string f = line.substr(a, 4);
                for (char& ch : f) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
                // MLSD has no feature line of its own; servers announce it through MLST.
                if (f == "MLST") mlsd = true;
            }
            pos = nl + 2;
        }
    }
    return SettleCharset(features ? &reply.text : nullptr);
}

bool Connection::StartControlTls() {
    bool resumed = false;
    int limit = WaitLimit(timeouts.connect);
    if (limit == 0) return SocketFail(net::TimedOut);
    // Such bytes came in clear but would be read later as if they had arrived over TLS.
    if (inputPos < input.size()) return GiveUp(ERROR_INTERNET_SECURITY_CHANNEL_ERROR);  // bytes before the handshake
    net::Result r = ctrl.StartTls(host, nullptr, limit, &resumed);
    if (r == net::Aborted || abort) return SocketFail(r);
    if (r == net::TimedOut) return SocketFail(r);
    if (r != net::Ok) return GiveUp(ERROR_INTERNET_SECURITY_CHANNEL_ERROR);
    // The version is stored only after the certificate passes, so a rejected one never marks the
    // channel as encrypted. Accept has already given the connection up by then.
    if (!Accept(ctrl.TlsLayer()->PeerCertificate())) return false;
    tlsVersion = ctrl.TlsLayer()->Version();
    return true;
}

// Copies the certificate's details to the calling thread before judging it, so that the caller can
// show them after a refusal. The old details are cleared first and cannot be mistaken for this
// server's.
bool Connection::Accept(const net::Certificate& cert) {
    FtpCertificate& out = ThreadCertificate();
    out = FtpCertificate();
    ThreadCertificatePresent() = cert.present;
    if (!cert.present) return GiveUp(ERROR_INTERNET_SEC_CERT_ERRORS);
    out.subject = cert.subject;
    out.issuer = cert.issuer;
    out.notBefore = cert.notBefore;
    out.notAfter = cert.notAfter;
    out.names = cert.names;
    out.sha256 = cert.sha256;
    out.problems = cert.problems;
    // SecureData compares the certificate of each data connection that was not resumed with this
    // fingerprint.
    certificate = cert.sha256;
    if (cert.problems == 0) return true;
    // The caller's fingerprint matters only when the certificate has problems: a match accepts it
    // in spite of them. A different one gives the "changed" error and is handed back beside the
    // new one; with none set, the problems themselves are the error.
    std::string trusted = net::NormalizeFingerprint(tlsOptions.trusted);
    if (!trusted.empty() && trusted == cert.sha256) return true;
    if (!trusted.empty()) {
        out.trusted = trusted;
        return GiveUp(FTP_ERROR_CERT_CHANGED);
    }
    return GiveUp(ERROR_INTERNET_SEC_CERT_ERRORS);
}

namespace {

BOOL ChangeDirectory(HINTERNET connection, const char* directory) {
    Call call(connection);
    if (!call.conn || !call.conn->CheckName(directory, false)) return FALSE;
    Connection* c = call.conn.p;
    if (c->remote) {
        if (!c->Usable() || !c->remote->SetDirectory(directory)) return FALSE;
        SetError(0);
        return TRUE;
    }
    FtpReply reply;
    if (!c->Command(std::string("CWD ") + directory, &reply)) return FALSE;
    // Cleared once the server has answered, even with a refusal, so the remembered directory is
    // not relied on until PWD is asked again.
    c->cwdKnown = false;
    if (reply.code < 200 || reply.code >= 300) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    return TRUE;
}

BOOL CurrentDirectory(HINTERNET connection, char* directory, DWORD* length) {
    Call call(connection);
    if (!call.conn) return FALSE;
    if (!directory || !length) return Fail(ERROR_INVALID_PARAMETER);
    std::string dir;
    if (call.conn->remote) {
        if (!call.conn->Usable() || !call.conn->remote->GetDirectory(&dir)) return FALSE;
    } else {
        FtpReply reply;
        if (!call.conn->Simple("PWD", &reply)) return FALSE;
        if (!FtpParseQuoted(reply.text, &dir)) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    }
    // Remembered before the buffer is checked, so a caller with too small a buffer still leaves
    // the directory known.
    call.conn->cwd = dir;
    call.conn->cwdKnown = true;
    // On failure *length is the size needed with the terminating zero, on success the length
    // without it: "/pub" needs 5 and returns 4.
    if (dir.size() + 1 > *length) {
        *length = static_cast<DWORD>(dir.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(directory, dir.c_str(), dir.size() + 1);
    *length = static_cast<DWORD>(dir.size());
    return TRUE;
}

BOOL Modify(HINTERNET connection, const char* command, const char* arg) {
    Call call(connection);
    if (!call.conn || !call.conn->CheckName(arg, false)) return FALSE;
    // Cleared before the server is asked, because a command whose reply is lost may still have
    // been carried out.
    call.conn->cache.Clear();
    if (RemoteConnection* r = call.conn->remote.get()) {
        if (!call.conn->Usable()) return FALSE;
        // The first letter of the command picks the operation: M for MKD, R for RMD, anything else
        // deletes a file. A new command passed to Modify must not break this.
        bool ok = command[0] == 'M' ? r->MakeDirectory(arg) : command[0] == 'R' ? r->RemoveDirectory(arg) : r->Delete(arg);
        if (!ok) return FALSE;
        SetError(0);
        return TRUE;
    }
    if (!call.conn->Simple(std::string(command) + " " + arg)) return FALSE;
    SetError(0);
    return TRUE;
}

BOOL ModifiedTime(HINTERNET connection, const char* file, FILETIME* utc) {
    Call call(connection);
    if (!call.conn || !call.conn->CheckName(file, false)) return FALSE;
    if (!utc) return Fail(ERROR_INVALID_PARAMETER);
    if (call.conn->remote) {
        uint64_t t = 0;
        if (!call.conn->Usable() || !call.conn->remote->ModifiedTime(file, &t)) return FALSE;
        utc->dwLowDateTime = static_cast<DWORD>(t);
        utc->dwHighDateTime = static_cast<DWORD>(t >> 32);
        SetError(0);
        return TRUE;
    }
    FtpReply reply;
    if (!call.conn->Command(std::string("MDTM ") + file, &reply)) return FALSE;
    // "213 YYYYMMDDHHMMSS[.sss]"
    const char* t = reply.text.c_str() + (reply.text.size() > 4 ? 4 : reply.text.size());
    int v[6] = {0, 0, 0, 0, 0, 0};
    const int width[6] = {4, 2, 2, 2, 2, 2};
    bool ok = reply.code == 213;
    for (int i = 0; ok && i < 6; i++)
        for (int k = 0; k < width[i]; k++, t++) {
            if (*t < '0' || *t > '9') {
                ok = false;
                break;
            }
            v[i] = v[i] * 10 + (*t - '0');
        }
    // "20240229123005" gives 2024, 2, 29, 12, 30, 5. The day is checked against 31 whatever the
    // month. A leap second of 60 is let through and becomes 59 below; a fraction after the seconds
    // is ignored.
    if (!ok || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 60)
        return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    uint64_t time = FtpFileTime(v[0], v[1], v[2], v[3], v[4], v[5] > 59 ? 59 : v[5]);
    utc->dwLowDateTime = static_cast<DWORD>(time);
    utc->dwHighDateTime = static_cast<DWORD>(time >> 32);
    SetError(0);
    return TRUE;
}

BOOL Rename(HINTERNET connection, const char* existing, const char* newName) {
    Call call(connection);
    if (!call.conn || !call.conn->CheckName(existing, false) || !call.conn->CheckName(newName, false)) return FALSE;
    Connection* c = call.conn.p;
    c->cache.Clear();
    if (c->remote) {
        if (!c->Usable() || !c->remote->Rename(existing, newName)) return FALSE;
        SetError(0);
        return TRUE;
    }
    FtpReply reply;
    if (!c->Command(std::string("RNFR ") + existing, &reply)) return FALSE;
    // 350 says that the server holds the old name and waits for the new one. RNTO must follow at
    // once, with no other command in between.
    if (reply.code != 350) return Fail(ERROR_INTERNET_EXTENDED_ERROR);
    if (!c->Simple(std::string("RNTO ") + newName)) return FALSE;
    SetError(0);
    return TRUE;
}

}  // namespace

// Sends nothing. The answer depends on the charset in use and on the names remembered from
// listings, so it can change after the login or a listing. An empty name fits; null does not.
BOOL FtpNameFits(HINTERNET connection, const char* name) {
    return Guarded<BOOL>(FALSE, [&] {
        Call call(connection);
        return call.conn && call.conn->CheckName(name, true) ? TRUE : FALSE;
    });
}
BOOL FtpSetCurrentDirectory(HINTERNET connection, const char* directory) {
    return Guarded<BOOL>(FALSE, [&] { return ChangeDirectory(connection, directory); });
}
BOOL FtpGetCurrentDirectory(HINTERNET connection, char* directory, DWORD* length) {
    return Guarded<BOOL>(FALSE, [&] { return CurrentDirectory(connection, directory, length); });
}
// The three calls that go through Modify differ only in the command word, which also selects the
// operation when the connection has a remote object.
BOOL FtpCreateDirectory(HINTERNET connection, const char* directory) {
    return Guarded<BOOL>(FALSE, [&] { return Modify(connection, "MKD", directory); });
}
BOOL FtpRemoveDirectory(HINTERNET connection, const char* directory) {
    return Guarded<BOOL>(FALSE, [&] { return Modify(connection, "RMD", directory); });
}
BOOL FtpDeleteFile(HINTERNET connection, const char* fileName) {
    return Guarded<BOOL>(FALSE, [&] { return Modify(connection, "DELE", fileName); });
}
BOOL FtpRenameFile(HINTERNET connection, const char* existing, const char* newName) {
    return Guarded<BOOL>(FALSE, [&] { return Rename(connection, existing, newName); });
}
BOOL FtpGetModifiedTime(HINTERNET connection, const char* file, FILETIME* utc) {
    return Guarded<BOOL>(FALSE, [&] { return ModifiedTime(connection, file, utc); });
}

}  // namespace zinet
