// Feeds a byte file to libvterm the way termreplay feeds it to our
// terminal, so the two can be timed side by side as whole processes:
//
//   vterm_feed [--size WxH] [--utf8] [--chunk N] FILE
//
// Reads the file, writes it into a libvterm screen of W x H (80x25 unless
// given) in pieces of N bytes (4096 unless given), and prints the screen's
// rows as UTF-8 without trailing blanks (a wide character once), so a run
// also shows that the whole file was taken.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vterm.h>
#include <string>
#include <vector>
#include "lib/base/code_page.h"

static int Usage() {
    fprintf(stderr, "usage: vterm_feed [--size WxH] [--utf8] [--chunk N] FILE\n");
    return 2;
}

int main(int argc, char** argv) {
    int w = 80, h = 25, chunk = 4096;
    bool utf8 = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 256 || h > 256) return Usage();
        } else if (a == "--utf8") {
            utf8 = true;
        } else if (a == "--chunk" && i + 1 < argc) {
            chunk = atoi(argv[++i]);
            if (chunk < 1) return Usage();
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
        fprintf(stderr, "vterm_feed: cannot open %s\n", path);
        return 1;
    }
    VTerm* vt = vterm_new(h, w);
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    // Read as termreplay reads: a buffer of whole writes, used again and again.
    std::vector<char> buf(size_t(chunk) * size_t(chunk < 65536 ? 65536 / chunk : 1));
    size_t got;
    while ((got = fread(buf.data(), 1, buf.size(), f)) > 0) {
        for (size_t at = 0; at < got; at += size_t(chunk))
            vterm_input_write(vt, buf.data() + at, got - at < size_t(chunk) ? got - at : size_t(chunk));
    }
    fclose(f);

    for (int row = 0; row < h; row++) {
        std::string line;
        size_t keep = 0;
        for (int col = 0; col < w; col++) {
            VTermScreenCell cell;
            VTermPos pos = {row, col};
            if (!vterm_screen_get_cell(screen, pos, &cell)) continue;
            if (cell.chars[0] == (uint32_t)-1) continue;  // the right half of a wide character
            if (cell.chars[0] == 0) {
                line += ' ';
            } else {
                for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; k++) AppendUtf8(line, char32_t(cell.chars[k]));
                if (cell.chars[0] != ' ') keep = line.size();
            }
            if (cell.width == 2) col++;
        }
        line.resize(keep);
        printf("%s\n", line.c_str());
    }
    vterm_free(vt);
    return 0;
}
