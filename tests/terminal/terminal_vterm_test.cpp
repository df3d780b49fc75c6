// Cross-checks the emulator against libvterm on what the two share: the
// same bytes must leave the same text, colours and cursor. libvterm is an
// independent implementation of the same VT100 sequences.
//
// Where the VT100 emulation departs from a real VT100 on purpose, the
// streams keep out of the way: it never wraps (libvterm runs with DECAWM
// off), its region does not move the cursor home or limit IL, DL and cursor
// motion (streams set a region only with CUP after it, and use IL and DL
// only without one), ED 1 and EL 1 stop before the cursor column, ESC 7
// keeps a stack, CHA and VPA are relative moves that scroll or wrap when
// aimed past the screen, and bytes above 0x7F show OEM glyphs.
#include <gtest/gtest.h>
#include <vterm.h>
#include <random>
#include <string>
#include "tests/terminal/terminal_test_util.h"

namespace {

const unsigned char AnsiToPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class VTermScreen80 {
public:
    VTermScreen80(int w, int h) : w(w), h(h) {
        vt = vterm_new(h, w);
        vterm_set_utf8(vt, 0);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        Feed("\x1b[?7l");  // no auto-wrap, as the VT100 emulation
    }
    ~VTermScreen80() { vterm_free(vt); }
    void Feed(const std::string& s) { vterm_input_write(vt, s.data(), s.size()); }
    std::string Row(int r) {
        std::string s;
        for (int c = 0; c < w; c++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            s += cell.chars[0] ? char(cell.chars[0]) : ' ';
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The cell's colours as our attribute byte.
    unsigned Attr(int c, int r) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
        int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : AnsiToPalette[cell.fg.indexed.idx & 7];
        int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : AnsiToPalette[cell.bg.indexed.idx & 7];
        if (cell.attrs.bold) fg |= 8;
        return unsigned(fg | bg << 4);
    }
    VTermPos Cursor() {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
        return p;
    }
    int w, h;
    VTerm* vt;
    VTermScreen* screen;
};

// A random stream of the sequences both implement alike.
std::string RandomStream(std::mt19937& rng, bool withRegion) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::string s;
    static const char* words[] = {"alpha", "beta", "x", "0123456789", "The quick brown fox", "  ", "-=-", "#"};
    for (int i = 0; i < 120; i++) {
        int op = pick(withRegion ? 8 : 20);
        char seq[64];
        switch (op) {
        case 0: case 1: s += words[pick(8)]; break;
        case 2: s += "\r\n"; break;
        case 3: s += "\n"; break;
        case 4: snprintf(seq, sizeof seq, "\x1b[%d;%dH", pick(27), pick(84)); s += seq; break;
        case 5: s += "\x1bM"; break;
        case 6: s += "\x1b[" + std::to_string(pick(3) * 10 + 30 + pick(8)) + ";" + std::to_string(40 + pick(8)) + "m"; break;
        case 7:
            if (withRegion) {
                int top = 1 + pick(20);
                snprintf(seq, sizeof seq, "\x1b[%d;%dr\x1b[%d;%dH", top, top + 1 + pick(6), 1 + pick(25), 1 + pick(80));
                s += seq;
            } else {
                s += "\x1b[0m";
            }
            break;
        case 8: snprintf(seq, sizeof seq, "\x1b[%dJ", pick(2) * 2); s += seq; break;
        case 9: snprintf(seq, sizeof seq, "\x1b[%dK", pick(2) * 2); s += seq; break;
        case 10: snprintf(seq, sizeof seq, "\x1b[%dL", pick(4)); s += seq; break;
        case 11: snprintf(seq, sizeof seq, "\x1b[%dM", pick(4)); s += seq; break;
        case 12: snprintf(seq, sizeof seq, "\x1b[%d@", pick(90)); s += seq; break;
        case 13: snprintf(seq, sizeof seq, "\x1b[%dP", pick(90)); s += seq; break;
        case 14: snprintf(seq, sizeof seq, "\x1b[%dX", pick(20)); s += seq; break;
        case 15: snprintf(seq, sizeof seq, "\x1b[%d%c", pick(30), "ABCD"[pick(4)]); s += seq; break;
        case 16: snprintf(seq, sizeof seq, "\x1b[%dG\x1b[%dd", pick(81), pick(26)); s += seq; break;
        case 17: s += "\t"; break;
        case 18: s += "\x08"; break;
        case 19: snprintf(seq, sizeof seq, "\x1b[%d%c", pick(4), "ST"[pick(2)]); s += seq; break;
        }
    }
    return s;
}

void Compare(const std::string& stream, bool colours) {
    TestTerminal ours(80, 25, true);
    VTermScreen80 ref(80, 25);
    ours.Feed(stream);
    ref.Feed(stream);
    for (int r = 0; r < 25; r++) {
        ASSERT_EQ(ref.Row(r), ours.Row(r)) << "row " << r;
        if (!colours) continue;
        // A blank shows only its background; libvterm does not keep the
        // foreground of erased cells.
        for (int c = 0; c < 80; c++) {
            unsigned mask = ours.term.CharRow(r)[c] == ' ' ? 0xF0 : 0xFF;
            ASSERT_EQ(ref.Attr(c, r) & mask, ours.Attr(c, r) & mask) << "cell " << c << "," << r;
        }
    }
    VTermPos p = ref.Cursor();
    EXPECT_EQ(p.col, ours.term.cursorColumn);
    EXPECT_EQ(p.row, ours.term.cursorRow);
}

}  // namespace

TEST(AgainstLibvterm, RandomStreamsWithoutRegion) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 300; i++) {
        std::string s = RandomStream(rng, false);
        SCOPED_TRACE(testing::PrintToString(s));
        Compare(s, true);
        if (HasFatalFailure()) return;
    }
}

TEST(AgainstLibvterm, RandomStreamsWithRegions) {
    std::mt19937 rng(777);
    for (int i = 0; i < 300; i++) {
        std::string s = RandomStream(rng, true);
        SCOPED_TRACE(testing::PrintToString(s));
        Compare(s, true);
        if (HasFatalFailure()) return;
    }
}
