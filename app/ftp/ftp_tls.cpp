// The portable part of the TLS layer: fingerprints as text.
#include "app/ftp/ftp_tls.h"
#include <ctype.h>

namespace zinet {
namespace net {

std::string NormalizeFingerprint(const std::string& text) {
    std::string hex;
    for (char ch : text) {
        if (ch == ':' || ch == ' ') continue;
        if (!isxdigit(static_cast<unsigned char>(ch))) return "";
        hex += static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    }
    return hex.size() == 64 ? hex : "";
}

std::string FingerprintText(const std::string& sha256) {
    std::string out;
    for (size_t i = 0; i < sha256.size(); i += 2) {
        if (i) out += ':';
        out += sha256.substr(i, 2);
    }
    return out;
}

}  // namespace net
}  // namespace zinet
