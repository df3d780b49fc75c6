// NetAddress to and from the system's socket addresses (sockaddr_storage
// holding a sockaddr_in or sockaddr_in6), written once for both systems.
// Include it after the system's socket headers (<netinet/in.h>, or
// <winsock2.h> and <ws2tcpip.h>): it uses their types and AF_ values, and
// writes the port in network order byte by byte, so that it needs no htons
// (which the Telnet sockets reach through their binding table).
#pragma once
#include <string.h>
#include "lib/base/net_address.h"

namespace net_sockaddr {

inline void PutPort(void* field, unsigned short port) {
    unsigned char b[2] = {(unsigned char)(port >> 8), (unsigned char)(port & 0xFF)};
    memcpy(field, b, 2);
}

inline unsigned short GetPort(const void* field) {
    unsigned char b[2];
    memcpy(b, field, 2);
    return (unsigned short)(b[0] << 8 | b[1]);
}

}  // namespace net_sockaddr

// Fills *s and returns the length of the address in it (0 for no family).
template <class Storage>
int ToSockaddr(const NetAddress& a, Storage* s) {
    memset(s, 0, sizeof *s);
    if (a.family == 6) {
        sockaddr_in6* in = reinterpret_cast<sockaddr_in6*>(s);
        in->sin6_family = AF_INET6;
        memcpy(&in->sin6_addr, a.bytes, 16);
        net_sockaddr::PutPort(&in->sin6_port, a.port);
        in->sin6_scope_id = a.scope;
        return int(sizeof *in);
    }
    if (a.family != 4) return 0;
    sockaddr_in* in = reinterpret_cast<sockaddr_in*>(s);
    in->sin_family = AF_INET;
    memcpy(&in->sin_addr, a.bytes, 4);
    net_sockaddr::PutPort(&in->sin_port, a.port);
    return int(sizeof *in);
}

// False for a family other than IPv4 and IPv6.
inline bool FromSockaddr(const sockaddr* s, NetAddress* a) {
    *a = NetAddress();
    if (s->sa_family == AF_INET) {
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(s);
        a->family = 4;
        memcpy(a->bytes, &in->sin_addr, 4);
        a->port = net_sockaddr::GetPort(&in->sin_port);
        return true;
    }
    if (s->sa_family == AF_INET6) {
        const sockaddr_in6* in = reinterpret_cast<const sockaddr_in6*>(s);
        a->family = 6;
        memcpy(a->bytes, &in->sin6_addr, 16);
        a->port = net_sockaddr::GetPort(&in->sin6_port);
        a->scope = in->sin6_scope_id;
        return true;
    }
    return false;
}
