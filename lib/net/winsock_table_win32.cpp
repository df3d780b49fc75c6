// The stubs of the binding table: each takes the library function's
// arguments, ignores them and fails as the library would fail.
#include "lib/net/winsock_table.h"

namespace {
#define ZV_WS_STUB(type, name, params, stub) \
    type PASCAL Stub_##name params { return stub; }
#define ZV_WS_VSTUB(name, params) \
    void PASCAL Stub_##name params {}
ZV_WINSOCK_FUNCTIONS(ZV_WS_STUB, ZV_WS_VSTUB)
#undef ZV_WS_STUB
#undef ZV_WS_VSTUB
int WSAAPI Stub_getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo** out) {
    if (out) *out = nullptr;
    return WSANOTINITIALISED;
}
void WSAAPI Stub_freeaddrinfo(struct addrinfo*) {}
}  // namespace

const char* const Winsock2FunctionNames[2] = {"getaddrinfo", "freeaddrinfo"};
const Winsock2Table Winsock2Stubs = {Stub_getaddrinfo, Stub_freeaddrinfo};

const char* const WinsockFunctionNames[WinsockTableSize] = {
#define ZV_WS_NAME(type, name, params, stub) #name,
#define ZV_WS_VNAME(name, params) #name,
    ZV_WINSOCK_FUNCTIONS(ZV_WS_NAME, ZV_WS_VNAME)
#undef ZV_WS_NAME
#undef ZV_WS_VNAME
};

const WinsockTable WinsockStubs = {
#define ZV_WS_ENTRY(type, name, params, stub) Stub_##name,
#define ZV_WS_VENTRY(name, params) Stub_##name,
    ZV_WINSOCK_FUNCTIONS(ZV_WS_ENTRY, ZV_WS_VENTRY)
#undef ZV_WS_ENTRY
#undef ZV_WS_VENTRY
};
