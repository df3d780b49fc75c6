// Replays a byte file into the terminal emulator the way a session does
// after applying a site, and prints the final screen.
//
//   termreplay [--size WxH] [--emulation vt100|ansi|xterm] [--charset NAME]
//              [--chunk N] [--attributes] [--cursor] [--history] FILE
//
// Prints the H screen rows as the raw bytes of the grid without trailing
// spaces, one per line (with --charset, a set's name as a site stores it:
// "UTF-8", "OEM", "ANSI" or a code page number, the rows as UTF-8: a wide
// character once, combining marks after their base); with --history the history rows first, oldest
// first; with --attributes one line per row of two hex digits per cell
// after the rows; with --cursor a last line "cursor COLUMN ROW".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal.h"

static int Usage() {
    fprintf(stderr,
            "usage: termreplay [--size WxH] [--emulation vt100|ansi|xterm] [--charset NAME] [--chunk N] "
            "[--attributes] [--cursor] [--history] FILE\n");
    return 2;
}

static void PrintRow(const unsigned char* row, int w) {
    while (w > 0 && row[w - 1] == ' ') w--;
    fwrite(row, 1, size_t(w), stdout);
    fputc('\n', stdout);
}

int main(int argc, char** argv) {
    int w = 80, h = 25, chunk = 0;
    bool vt100 = true, xterm = false, attributes = false, cursor = false, history = false;
    const char* path = nullptr;
    const char* charset = nullptr;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 256 || h > 256) return Usage();
        } else if (a == "--emulation" && i + 1 < argc) {
            std::string e = argv[++i];
            if (e == "vt100") vt100 = true;
            else if (e == "ansi") vt100 = false;
            else if (e == "xterm") xterm = true;
            else return Usage();
        } else if (a == "--charset" && i + 1 < argc) {
            charset = argv[++i];
        } else if (a == "--chunk" && i + 1 < argc) {
            chunk = atoi(argv[++i]);
            if (chunk < 1) return Usage();
        } else if (a == "--attributes") {
            attributes = true;
        } else if (a == "--cursor") {
            cursor = true;
        } else if (a == "--history") {
            history = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage();
        } else if (!path) {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path) return Usage();
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "termreplay: cannot open %s\n", path);
        return 1;
    }
    HeadlessTerminalView view;
    Terminal term(nullptr, 100, w, h, &view);
    // What a session does when it applies a site.
    term.normalColour = 7;
    term.reverseColour = 0x70;
    term.vt100 = vt100;
    term.noWrap = vt100;
    term.xterm = xterm;
    term.ResetTerminal();
    if (charset && !term.SetCharset(charset)) {
        fprintf(stderr, "termreplay: unknown character set %s\n", charset);
        fclose(f);
        return 2;
    }

    if (chunk > 0) {
        // Read as a session receives: a buffer of whole writes, used again
        // and again, so a long file costs no memory of its size.
        std::vector<char> buf(size_t(chunk) * size_t(chunk < 65536 ? 65536 / chunk : 1));
        size_t got;
        while ((got = fread(buf.data(), 1, buf.size(), f)) > 0) {
            for (size_t at = 0; at < got; at += size_t(chunk))
                term.Write(buf.data() + at, int(got - at < size_t(chunk) ? got - at : size_t(chunk)));
        }
    } else {
        // The whole file in one write.
        std::vector<char> data;
        char buf[65536];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + got);
        if (!data.empty()) term.Write(data.data(), int(data.size()));
    }
    fclose(f);

    if (history) {
        for (int r = -term.HistoryLength(); r < 0; r++) {
            if (charset) printf("%s\n", term.RowText(r).c_str());
            else if (term.FetchRow(r)) PrintRow(term.FetchedChars(), term.width);
            else fputc('\n', stdout);
        }
    }
    for (int r = 0; r < term.height; r++) {
        if (charset) printf("%s\n", term.RowText(r).c_str());
        else PrintRow(term.CharRow(r), term.width);
    }
    if (attributes) {
        for (int r = 0; r < term.height; r++) {
            const unsigned char* a = term.AttributeRow(r);
            for (int c = 0; c < term.width; c++) printf("%02x", a[c]);
            fputc('\n', stdout);
        }
    }
    if (cursor) printf("cursor %d %d\n", term.cursorColumn, term.cursorRow);
    return 0;
}
