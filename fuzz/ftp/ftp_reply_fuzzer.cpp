// Server replies as the control connection delivers them: split into lines,
// assembled into replies, and the texts the client takes apart.
#include <stddef.h>
#include <stdint.h>
#include <string>
#include "app/ftp/ftp_reply.h"

using namespace zinet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FtpReplyParser parser;
    FtpReply reply;
    const char* p = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i < size && p[i] != '\n') continue;
        size_t len = i - start;
        if (len && p[start + len - 1] == '\r') len--;
        if (parser.FeedLine(p + start, len, &reply) == FtpReplyParser::Complete) {
            std::string dir;
            FtpParseQuoted(reply.text, &dir);
            unsigned char host[4];
            unsigned short port;
            FtpParsePasv(reply.text, host, &port);
            FtpParseEpsv(reply.text, &port);
        }
        start = i + 1;
    }
    return 0;
}
