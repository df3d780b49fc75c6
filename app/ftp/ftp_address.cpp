// Socket addresses and host lookup, the same on every platform once the
// system's socket headers are in.
#include "app/ftp/ftp_socket.h"
#include "app/ftp/ftp_socket_os.h"
#include <string.h>

namespace ftpnet {

// Reads and changes socket addresses held as raw bytes with a length, and looks up host names to
// make lists of them. The family is worked out from the stored bytes at every use, and the port
// and IPv4 methods depend on it, so length and family must be in place before a port is set. An
// address with no length, or of another family, reports 0 and ignores a new port.
int Address::Family() const {
    if (length <= 0) return 0;
    int f = reinterpret_cast<const sockaddr*>(storage)->sa_family;
    return f == AF_INET ? 4 : f == AF_INET6 ? 6 : 0;
}

unsigned short Address::Port() const {
    if (Family() == 4) return ntohs(reinterpret_cast<const sockaddr_in*>(storage)->sin_port);
    if (Family() == 6) return ntohs(reinterpret_cast<const sockaddr_in6*>(storage)->sin6_port);
    return 0;
}

void Address::SetPort(unsigned short port) {
    if (Family() == 4) reinterpret_cast<sockaddr_in*>(storage)->sin_port = htons(port);
    if (Family() == 6) reinterpret_cast<sockaddr_in6*>(storage)->sin6_port = htons(port);
}

bool Address::IPv4(unsigned char out[4]) const {
    if (Family() != 4) return false;
    memcpy(out, &reinterpret_cast<const sockaddr_in*>(storage)->sin_addr, 4);
    return true;
}

Address Address::FromIPv4(const unsigned char bytes[4], unsigned short port) {
    Address a;
    memset(a.storage, 0, sizeof a.storage);
    sockaddr_in* in = reinterpret_cast<sockaddr_in*>(a.storage);
    in->sin_family = AF_INET;
    memcpy(&in->sin_addr, bytes, 4);
    in->sin_port = htons(port);
    a.length = sizeof(sockaddr_in);
    return a;
}

std::string Address::Text() const {
    StartSockets();
    char host[NI_MAXHOST];
    if (length <= 0 || getnameinfo(reinterpret_cast<const sockaddr*>(storage), length, host, sizeof host,
                                   nullptr, 0, NI_NUMERICHOST) != 0)
        return "";
    return host;
}

Result Resolve(const char* host, unsigned short port, std::vector<Address>* out) {
    StartSockets();
    out->clear();
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // No service name is passed, so the results carry no port; SetPort fills it in below.
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return Unresolved;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_addrlen > sizeof(Address::storage)) continue;
        if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
        Address a;
        memset(a.storage, 0, sizeof a.storage);
        memcpy(a.storage, ai->ai_addr, ai->ai_addrlen);
        a.length = static_cast<int>(ai->ai_addrlen);
        // Must come after the length is set: with length 0, Family() gives 0 and the port would be
        // dropped silently.
        a.SetPort(port);
        out->push_back(a);
    }
    freeaddrinfo(list);
    // Ok therefore means at least one address, which callers may index without a check.
    return out->empty() ? Unresolved : Ok;
}

}  // namespace ftpnet
