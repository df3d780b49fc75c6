// The UTF-8 decoder, the Unicode grid and the xterm emulation (its parser
// and interpreter; bit 4 of the first byte picks it) on arbitrary bytes. The decoder
// must give the same characters whether the input comes whole or cut at
// the fuzzer's points, each a Unicode scalar value, at most one per byte
// (and one for a sequence cut short). The terminal, set to UTF-8 (or, by
// bit 5, ISO 8859-1, where the upper half goes through the set in GR) and
// fed the same cuts, must keep its cursor on the screen and never hold
// half a wide character, on the screen or in the history.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal.h"

namespace {
class Sink : public SOStream {
public:
    int Write(const void*, int n) override { return n; }
};

void CheckAt(bool ok, int line) {
    if (!ok) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}
#define Check(ok) CheckAt((ok), __LINE__)

void CheckRow(const TermCell* c, int w) {
    for (int x = 0; x < w; x++) {
        if (c[x].IsWide()) Check(x + 1 < w && c[x + 1].IsContinuation());
        if (c[x].IsContinuation()) Check(x > 0 && c[x - 1].IsWide());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const int sizes[4][2] = {{80, 25}, {10, 4}, {132, 50}, {1, 1}};
    int config = data[0];
    unsigned seed = data[1] | 1u;
    data += 2;
    size -= 2;

    std::u32string whole(size + 1, U'\0'), split;
    Utf8Decoder a, b;
    int n = a.Decode(data, int(size), &whole[0]);
    Check(n <= int(size));
    whole.resize(size_t(n));
    char32_t last;
    if (a.Flush(&last)) whole += last;

    Sink host;
    HeadlessTerminalView view;
    Terminal term(&host, 100, sizes[config & 3][0], sizes[config & 3][1], &view);
    term.vt100 = (config & 4) != 0;
    term.noWrap = (config & 8) != 0 ? !term.vt100 : term.vt100;
    term.xterm = (config & 16) != 0;
    term.ResetTerminal();
    Check(term.SetCharset((config & 32) != 0 ? "28591" : "UTF-8"));
    size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t k = (seed >> 16) % 64 + 1;
        if (k > size - at) k = size - at;
        char32_t out[65];
        int got = b.Decode(data + at, int(k), out);
        Check(got <= int(k) + 1);
        split.append(out, size_t(got));
        term.Write(data + at, int(k));
        Check(term.cursorColumn >= 0 && term.cursorColumn < term.width);
        Check(term.cursorRow >= 0 && term.cursorRow < term.height);
        at += k;
    }
    if (b.Flush(&last)) split += last;
    Check(split == whole);
    for (char32_t c : whole) Check(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));

    for (int r = -term.HistoryLength(); r < term.height; r++) {
        if (term.FetchRow(r)) CheckRow(term.FetchedCells(), term.width);
        if (r >= 0) CheckRow(term.CellRow(r), term.width);
    }
    term.anchorRow = -term.HistoryLength();
    term.endColumn = term.width;
    term.endRow = term.height;
    term.selectionDirection = 1;
    term.SelectionTextUtf16();
    // Keys, mouse and paste in whatever modes the input left.
    term.OnKeyDown(0x26, true, 1);
    term.OnMouse(0, true, false, term.width - 1, term.height - 1, 7);
    term.Paste("\xE4\xB8\xAD");
    term.ResizeTerminal(term.width > 2 ? term.width - 1 : 3, term.height);
    term.Write("\xE4\xB8\xADx", 4);
    // (the VT100 and ANSI emulations keep the cursor where it was on a resize)
    if (term.xterm) Check(term.cursorColumn >= 0 && term.cursorColumn < term.width);
    for (int r = 0; r < term.height; r++) CheckRow(term.CellRow(r), term.width);
    return 0;
}
