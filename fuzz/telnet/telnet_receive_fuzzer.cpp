// The Telnet receive loop on arbitrary bytes arriving in pieces, with the
// terminal and the automatic login behind it. Each piece is followed by a
// receive call, as socket read events would be.
#include <stddef.h>
#include <stdint.h>
#include "app/telnet/telnet_login.h"
#include "app/telnet/telnet_protocol.h"
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal.h"

namespace {
class Sink : public SOStream {
public:
    int Write(const void*, int n) override { return n; }
};
class Hook : public TelnetDataWatcher {
public:
    explicit Hook(AutoLogin& login) : login(login) {}
    void DataReceived(const char* d, int n) override { state = login.Offer(state, d, n); }
    AutoLogin& login;
    int state = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    unsigned seed = data[0] | 1u;
    data++;
    size--;
    Sink socket;
    TelnetDataStream stream(&socket);
    HeadlessTerminalView view;
    Terminal term(&stream, 100, 80, 25, &view);
    term.vt100 = (seed & 2) != 0;
    term.noWrap = term.vt100;
    term.ResetTerminal();
    AutoLogin login(&stream);
    login.SetAccount("user", "password");
    Hook hook(login);
    hook.state = login.StateAfterConnect();
    TelnetProtocol telnet(&socket, &term, &hook);
    telnet.Connected();
    SBuffer readBuffer;
    size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t n = (seed >> 16) % 512 + 1;
        if (n > size - at) n = size - at;
        readBuffer.Write(data + at, int(n));
        telnet.Receive(readBuffer);
        at += n;
    }
    return 0;
}
