/*
 * Joins the lines of the control channel into complete replies and takes values out of their text:
 * a quoted path, or the port of a passive connection. FtpReplyParser is fed one line at a time,
 * without its line end, and holds the opening code and the text so far between calls. The
 * functions that take values out keep no state and write their results only on success.
 */
#include "app/ftp/ftp_reply.h"
#include <string.h>

namespace zinet {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Gives 0 for a line that opens no reply. "220" alone is accepted, "2200" and "620 x" are not.
int FtpReplyCode(const char* line, size_t length) {
    if (length < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return 0;
    if (line[0] < '1' || line[0] > '5') return 0;
    if (length > 3 && line[3] != ' ' && line[3] != '-') return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

void FtpReplyParser::Reset() {
    code = 0;
    text.clear();
}

FtpReplyParser::State FtpReplyParser::FeedLine(const char* line, size_t length, FtpReply* out) {
    int lineCode = FtpReplyCode(line, length);
    // A code of 0 means no reply is open, so this line must start one.
    if (code == 0) {
        if (lineCode == 0) return Malformed;
        text.assign(line, length);
        text += "\r\n";
        if (length > 3 && line[3] == '-') {
            code = lineCode;
            return NeedMore;
        }
        out->code = lineCode;
        // The swap comes before Reset, which then clears whatever text the caller's reply held
        // before.
        out->text.swap(text);
        Reset();
        return Complete;
    }
    // Checked before the line is added, with 2 for its line end, so a reply that does not end
    // cannot grow without bound.
    if (text.size() + length + 2 > kMaxReply) {
        Reset();
        return Malformed;
    }
    text.append(line, length);
    text += "\r\n";
    // Only "ddd " with the opening code ends it; other lines are its text.
    if (lineCode == code && (length == 3 || line[3] == ' ')) {
        // For "211-Features", " MDTM", "211 End" the line codes are 211, 0 and 211, and the third
        // line ends the reply.
        out->code = code;
        out->text.swap(text);
        Reset();
        return Complete;
    }
    return NeedMore;
}

bool FtpParseQuoted(const std::string& t, std::string* out) {
    size_t open = t.find('"');
    if (open == std::string::npos) return false;
    std::string r;
    for (size_t i = open + 1; i < t.size(); i++) {
        if (t[i] == '"') {
            // A doubled quote stands for one quote in the path: "/a""b" in the reply gives /a"b.
            if (i + 1 < t.size() && t[i + 1] == '"') {
                r += '"';
                i++;
                continue;
            }
            *out = r;
            return true;
        }
        // A path may not run over a line end; this also keeps line breaks out of the CWD commands
        // built from it.
        if (t[i] == '\r' || t[i] == '\n') return false;
        r += t[i];
    }
    return false;
}

bool FtpParsePasv(const std::string& t, unsigned char host[4], unsigned short* port) {
    // Some servers leave out the parentheses: take the first run of six numbers.
    for (size_t start = 4; start < t.size(); start++) {
        // Tries only the first digit of each number. Starting at 4 skips the reply code and makes
        // start - 1 a valid index.
        if (!IsDigit(t[start]) || IsDigit(t[start - 1])) continue;
        unsigned v[6];
        size_t i = start;
        int n = 0;
        for (; n < 6; n++) {
            if (i >= t.size() || !IsDigit(t[i])) break;
            unsigned x = 0;
            int digits = 0;
            while (i < t.size() && IsDigit(t[i]) && digits < 4) {
                x = x * 10 + static_cast<unsigned>(t[i] - '0');
                i++;
                digits++;
            }
            // Four digits at most are read, so x cannot overflow; a value above 255 ends this
            // attempt and the search goes on.
            if (x > 255 || (i < t.size() && IsDigit(t[i]))) break;
            v[n] = x;
            if (n < 5) {
                if (i >= t.size() || t[i] != ',') break;
                i++;
            }
        }
        if (n == 6) {
            for (int k = 0; k < 4; k++) host[k] = static_cast<unsigned char>(v[k]);
            *port = static_cast<unsigned short>(v[4] * 256 + v[5]);
            return true;
        }
    }
    return false;
}

bool FtpParseEpsv(const std::string& t, unsigned short* port) {
    size_t open = t.find('(');
    if (open == std::string::npos || open + 4 >= t.size()) return false;
    char d = t[open + 1];
    // The server picks the delimiter; it must be printable and stand three times before the port,
    // as in "(|||50000|)".
    if (d < 33 || d > 126 || t[open + 2] != d || t[open + 3] != d) return false;
    size_t i = open + 4;
    unsigned long p = 0;
    int digits = 0;
    while (i < t.size() && IsDigit(t[i]) && digits < 6) {
        p = p * 10 + static_cast<unsigned long>(t[i] - '0');
        i++;
        digits++;
    }
    // Six digits at most were read, so p cannot overflow. A longer number fails because a digit
    // stands where the delimiter should.
    if (digits == 0 || p == 0 || p > 65535 || i >= t.size() || t[i] != d) return false;
    *port = static_cast<unsigned short>(p);
    return true;
}

}  // namespace zinet
