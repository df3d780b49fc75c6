// Assembles FTP server replies from control-connection lines: a one-line
// reply "ddd text", or a multi-line one from "ddd-text" to the first line
// that starts with the same "ddd ".
#pragma once
#include <stddef.h>
#include <string>

namespace zinet {

struct FtpReply {
    int code = 0;       // 100..599
    std::string text;   // every line of the reply, each ended with "\r\n"
};

class FtpReplyParser {
public:
    enum State { NeedMore, Complete, Malformed };

    // One line without its line end. Complete fills *out and starts over.
    State FeedLine(const char* line, size_t length, FtpReply* out);
    void Reset();

    // Limits against a server that never ends a reply.
    static const size_t kMaxReply = 256 * 1024;

private:
    int code = 0;  // of the multi-line reply under way, 0 when none
    std::string text;
};

// The leading three-digit code of a line, or 0.
int FtpReplyCode(const char* line, size_t length);
// The directory named by a 257 reply: the first quoted text with "" read as
// one quote; false when the reply has none.
bool FtpParseQuoted(const std::string& replyText, std::string* out);
// The address of a 227 reply "(h1,h2,h3,h4,p1,p2)".
bool FtpParsePasv(const std::string& replyText, unsigned char host[4], unsigned short* port);
// The port of a 229 reply "(|||port|)".
bool FtpParseEpsv(const std::string& replyText, unsigned short* port);

}  // namespace zinet
