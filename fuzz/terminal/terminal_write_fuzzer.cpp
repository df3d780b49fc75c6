// Terminal::Write on arbitrary bytes, cut into writes at points taken from
// the input. The first byte picks the emulation, the wrap rule and the
// size; the second seeds the split points. Afterwards the history, the
// text saving and the selection are read back.
#include <stddef.h>
#include <stdint.h>
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal.h"

namespace {
class Sink : public SOStream {
public:
    int Write(const void*, int n) override { return n; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const int sizes[4][2] = {{80, 25}, {10, 4}, {132, 50}, {1, 1}};
    int config = data[0];
    unsigned seed = data[1] | 1u;
    data += 2;
    size -= 2;
    Sink host;
    HeadlessTerminalView view;
    Terminal term(&host, 100, sizes[config & 3][0], sizes[config & 3][1], &view);
    term.vt100 = (config & 4) != 0;
    term.noWrap = (config & 8) != 0 ? !term.vt100 : term.vt100;
    term.ResetTerminal();
    size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t n = (seed >> 16) % 64 + 1;
        if (n > size - at) n = size - at;
        term.Write(data + at, int(n));
        at += n;
    }
    for (int r = -term.HistoryLength(); r < term.height; r++) term.FetchRow(r);
    term.anchorRow = -term.HistoryLength();
    term.endColumn = term.width;
    term.endRow = term.height;
    term.selectionDirection = 1;
    term.GetSelectionText();
    term.SaveAsText(host);
    return 0;
}
