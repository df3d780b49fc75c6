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
#include <vector>
#include "app/terminal/terminal_unicode.h"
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

// The xterm emulation against libvterm in UTF-8 with auto-wrap on:
// characters (wide ones once, combining marks after their base), colours
// and attributes of every cell that is not blank, and the cursor.
//
// Where libvterm 0.1 and xterm's documentation part, the streams keep out
// of the way and xterm decides: libvterm keeps the pending wrap across EL
// and ED (xterm ends it, so the streams never erase straight after filling
// the last column), treats CSI s as DECSLRM-less save like xterm but has
// no REP (not generated), and moves the cursor home on 1049 only through
// the save (streams use 1049 with absolute moves after it).
namespace {

const unsigned char AnsiToPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

class VTermUtf8 {
public:
    VTermUtf8(int w, int h) : w(w), h(h) {
        vt = vterm_new(h, w);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~VTermUtf8() { vterm_free(vt); }
    void Feed(const std::string& s) { vterm_input_write(vt, s.data(), s.size()); }
    VTermScreenCell Cell(int c, int r) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
        return cell;
    }
    // libvterm leaves the other half of a wide character that was partly
    // overwritten; xterm blanks it, and so is it read here.
    bool Broken(int c, int r) {
        VTermScreenCell cell = Cell(c, r);
        if (cell.chars[0] == 0xFFFFFFFFu) return true;
        // (a wide character whose right half was overwritten reads as one cell wide)
        if (cell.width == 1 && cell.chars[0] >= 0x300 && ClassOfChar(cell.chars[0]) == CharWide) return true;
        if (cell.width != 2 || c + 1 >= w) return false;
        uint32_t next = Cell(c + 1, r).chars[0];
        return next != 0 && next != 0xFFFFFFFFu;
    }
    // A narrow character written over the left half of a wide one, which
    // libvterm still reports two cells wide.
    bool NarrowOverWide(int c, int r) {
        VTermScreenCell cell = Cell(c, r);
        return cell.width == 2 && cell.chars[0] && cell.chars[0] != 0xFFFFFFFFu && ClassOfChar(cell.chars[0]) != CharWide;
    }
    std::string Row(int r) {
        std::string s;
        for (int c = 0; c < w;) {
            VTermScreenCell cell = Cell(c, r);
            if (NarrowOverWide(c, r)) {
                for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; i++) AppendUtf8(s, cell.chars[i]);
                c++;
                continue;
            }
            if (Broken(c, r)) {
                s += ' ';
                c++;
                continue;
            }
            if (!cell.chars[0]) s += ' ';
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; i++) AppendUtf8(s, cell.chars[i]);
            c += cell.width > 0 ? cell.width : 1;
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static TermColor Colour(const VTermColor& c, bool isDefault) {
        if (isDefault) return ColorDefault;
        if (VTERM_COLOR_IS_INDEXED(&c)) return IndexedColor(c.indexed.idx < 16 ? AnsiToPc[c.indexed.idx] : c.indexed.idx);
        return RGBColor(c.rgb.red, c.rgb.green, c.rgb.blue);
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

// The stream as its pieces, one operation each.
std::vector<std::string> XtermStream(std::mt19937& rng, bool wide) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<std::string> ops;
    // DECSC only on the main screen and DECRC only after one (libvterm has
    // a single saved cursor, xterm one per screen).
    bool alt = false, saved = false;
    // CUU, CUD, CNL and CPL only without margins: from below the bottom
    // margin xterm stops at the top margin, libvterm at the screen's top.
    bool region = false;
    static const char* words[] = {"alpha", "caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "e\xCC\x81", "0123456789",
                                  "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", "\xF0\x9F\x98\x80", "The quick brown fox jumps"};
    for (int i = 0; i < 150; i++) {
        char seq[64];
        std::string s;
        switch (pick(24)) {
        case 0: case 1: case 2: {
            // Wide characters and marks only in streams without ICH and DCH.
            static const int narrow[] = {0, 1, 4, 5, 7};
            s += words[wide ? pick(8) : narrow[pick(5)]];
            break;
        }
        case 3: s += "\r\n"; break;
        case 4: s += "\n"; break;
        case 5: snprintf(seq, sizeof seq, "\x1b[%d;%dH", 1 + pick(26), 1 + pick(82)); s += seq; break;
        case 6: s += "\x1bM"; break;
        case 7: {
            static const char* sgr[] = {"1", "3", "4", "5", "7", "9", "22", "23", "24", "27", "0", "39", "49"};
            s += std::string("\x1b[") + sgr[pick(13)] + "m";
            break;
        }
        case 8: snprintf(seq, sizeof seq, "\x1b[%d;%dm", 30 + pick(8) + 60 * pick(2), 40 + pick(8) + 60 * pick(2)); s += seq; break;
        case 9: snprintf(seq, sizeof seq, "\x1b[38;5;%dm\x1b[48;2;%d;%d;%dm", pick(256), pick(256), pick(256), pick(256)); s += seq; break;
        case 10: {
            int top = 1 + pick(20);
            if (region && pick(2)) {
                s += "\x1b[r";
                region = false;
                break;
            }
            snprintf(seq, sizeof seq, "\x1b[%d;%dr\x1b[%d;%dH", top, top + 1 + pick(6), 1 + pick(25), 1 + pick(80));
            s += seq;
            region = true;
            break;
        }
        case 11: snprintf(seq, sizeof seq, "\x1b[%d;%dH\x1b[%dJ", 1 + pick(25), 1 + pick(80), pick(3)); s += seq; break;
        case 12: snprintf(seq, sizeof seq, "\x1b[%d;%dH\x1b[%dK", 1 + pick(25), 1 + pick(80), pick(3)); s += seq; break;
        case 13: snprintf(seq, sizeof seq, "\x1b[%dL\x1b[%dG", pick(4), 1 + pick(80)); s += seq; break;
        case 14: snprintf(seq, sizeof seq, "\x1b[%dM\x1b[%dG", pick(4), 1 + pick(80)); s += seq; break;
        case 15: if (!wide && !region) { snprintf(seq, sizeof seq, "\x1b[%d@", pick(12)); s += seq; } break;
        case 16: if (!wide && !region) { snprintf(seq, sizeof seq, "\x1b[%dP", pick(12)); s += seq; } break;
        case 17: snprintf(seq, sizeof seq, "\x1b[%dX", pick(20)); s += seq; break;
        case 18: snprintf(seq, sizeof seq, "\x1b[%d%c", pick(30), region ? "CD"[pick(2)] : "ABCDEF"[pick(6)]); s += seq; break;
        case 19: snprintf(seq, sizeof seq, "\x1b[%dG\x1b[%dd", pick(81), pick(26)); s += seq; break;
        case 20: s += pick(2) ? "\t" : "\x08"; break;
        case 21: snprintf(seq, sizeof seq, "\x1b[%d%c", pick(4), "ST"[pick(2)]); s += seq; break;
        case 22:
            if (pick(2) && !alt) {
                s += "\x1b" "7";
                saved = true;
            } else if (saved && !alt) {
                s += "\x1b" "8";
            }
            break;
        case 23: {
            static const char* modes[] = {"\x1b[?1h", "\x1b[?1l", "\x1b[?25l", "\x1b[?25h", "\x1b[?7l", "\x1b[?7h"};
            int m = pick(8);
            if (m < 6) {
                if (!wide || m < 4) s += modes[m];
            } else if (!alt) {
                s += "\x1b[?1049h\x1b[H";
                alt = saved = true;
            } else {
                s += "\x1b[?1049l";
                alt = false;
            }
            break;
        }
        }
        ops.push_back(s);
    }
    return ops;
}

// True when both leave the same screen and cursor; the first difference in what.
bool SameAsXterm(const std::string& stream, std::string* what) {
    TestTerminal ours(80, 25, false);
    ours.term.xterm = true;
    ours.term.ResetTerminal();
    if (!ours.term.SetCharset("UTF-8")) {
        *what = "no UTF-8";
        return false;
    }
    VTermUtf8 ref(80, 25);
    ours.Feed(stream);
    ref.Feed(stream);
    char where[64];
    for (int r = 0; r < 25; r++) {
        if (ref.Row(r) != ours.term.RowText(r)) {
            *what = "row " + std::to_string(r) + ": libvterm \"" + ref.Row(r) + "\", ours \"" + ours.term.RowText(r) + "\"";
            return false;
        }
        for (int c = 0; c < 80; c++) {
            VTermScreenCell v = ref.Cell(c, r);
            const TermCell& o = ours.term.CellRow(r)[c];
            if (!v.chars[0] || v.chars[0] == ' ' || o.IsContinuation() || ref.Broken(c, r)) continue;
            bool stale = ref.NarrowOverWide(c, r);
            uint16_t flags = (v.attrs.bold ? CellBold : 0) | (v.attrs.italic ? CellItalic : 0) |
                             (v.attrs.underline == 1 ? CellUnderline : 0) | (v.attrs.blink ? CellBlink : 0) |
                             (v.attrs.reverse ? CellInverse : 0) | (v.attrs.strike ? CellStrike : 0);
            snprintf(where, sizeof where, "cell %d,%d", c, r);
            if (VTermUtf8::Colour(v.fg, VTERM_COLOR_IS_DEFAULT_FG(&v.fg)) != o.foreground) {
                *what = std::string(where) + " foreground";
                return false;
            }
            if (VTermUtf8::Colour(v.bg, VTERM_COLOR_IS_DEFAULT_BG(&v.bg)) != o.background) {
                *what = std::string(where) + " background";
                return false;
            }
            if (flags != (o.flags & ~CellWide) || (!stale && (v.width == 2) != o.IsWide())) {
                *what = std::string(where) + " attributes";
                return false;
            }
        }
    }
    VTermPos p = ref.Cursor();
    if (p.col != ours.term.cursorColumn || p.row != ours.term.cursorRow) {
        snprintf(where, sizeof where, "cursor: libvterm %d,%d, ours %d,%d", p.col, p.row, ours.term.cursorColumn, ours.term.cursorRow);
        *what = where;
        return false;
    }
    return true;
}

}  // namespace

TEST(AgainstLibvterm, XtermRandomStreamsInUtf8) {
    for (bool wide : {false, true}) {
        std::mt19937 rng(wide ? 2025 : 2024);
        for (int i = 0; i < 400; i++) {
            std::vector<std::string> ops = XtermStream(rng, wide);
            std::string stream, what;
            for (const std::string& op : ops) stream += op;
            if (SameAsXterm(stream, &what)) continue;
            // The shortest prefix that already differs, and its last operation.
            std::string prefix;
            for (const std::string& op : ops) {
                prefix += op;
                if (!SameAsXterm(prefix, &what)) {
                    ADD_FAILURE() << what << " after " << testing::PrintToString(op) << " in " << testing::PrintToString(prefix);
                    return;
                }
            }
        }
    }
}

// Recordings of real programs under TERM=xterm-256color in C.UTF-8 at
// 80x25 (recordings/README.md says how each was made), replayed through the
// xterm emulation and libvterm in 997- and 4096-byte writes (so sequences
// are cut): after each write every cell must hold the same character (a
// wide one once, marks after it) with the same width, colours and
// attributes (but dim and invisible, which libvterm 0.1.4 does not keep);
// a blank cell only its background (libvterm keeps no other attribute of
// an erased cell); and the cursor.
namespace {

std::string ReadRecording(const std::string& name) {
    const char* root = getenv("ZV_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/tests/terminal/recordings/" + name;
    std::string data;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
        fclose(f);
    }
    return data;
}

// The first difference between the two screens, empty when none.
std::string ScreenDifference(Terminal& ours, VTermUtf8& ref) {
    char where[96];
    for (int r = 0; r < ours.height; r++) {
        std::string mine = ours.RowText(r), theirs = ref.Row(r);
        if (mine != theirs) return "row " + std::to_string(r) + ":\n libvterm \"" + theirs + "\"\n ours     \"" + mine + "\"";
        for (int c = 0; c < ours.width; c++) {
            VTermScreenCell v = ref.Cell(c, r);
            const TermCell& o = ours.CellRow(r)[c];
            if (o.IsContinuation() || ref.Broken(c, r)) continue;
            snprintf(where, sizeof where, "cell %d,%d (U+%04X)", c, r, unsigned(o.code));
            if (VTermUtf8::Colour(v.bg, VTERM_COLOR_IS_DEFAULT_BG(&v.bg)) != o.background)
                return std::string(where) + " background";
            bool blank = !v.chars[0] || v.chars[0] == ' ';
            if (blank) continue;
            uint16_t flags = (v.attrs.bold ? CellBold : 0) | (v.attrs.italic ? CellItalic : 0) |
                             (v.attrs.underline == 1 ? CellUnderline : 0) |
                             (v.attrs.underline == 2 ? CellDoubleUnderline : 0) | (v.attrs.blink ? CellBlink : 0) |
                             (v.attrs.reverse ? CellInverse : 0) | (v.attrs.strike ? CellStrike : 0);
            if (VTermUtf8::Colour(v.fg, VTERM_COLOR_IS_DEFAULT_FG(&v.fg)) != o.foreground)
                return std::string(where) + " foreground";
            if (flags != (o.flags & ~(CellWide | CellDim | CellInvisible)))
                return std::string(where) + " attributes";
            if ((v.width == 2) != o.IsWide() && !ref.NarrowOverWide(c, r)) return std::string(where) + " width";
        }
    }
    return std::string();
}

std::string ScreenPicture(Terminal& t) {
    std::string s;
    for (int r = 0; r < t.height; r++) s += t.RowText(r) + "\n";
    return s;
}

}  // namespace

TEST(AgainstLibvterm, XtermRecordingsOfRealPrograms) {
    static const char* recordings[] = {"vim-xterm.rec", "less-xterm.rec", "top-xterm.rec", "htop-xterm.rec",
                                       "man-xterm.rec", "mc-xterm.rec", "tmux-xterm.rec", "bash-xterm.rec",
                                       "vim-rgb-xterm.rec"};
    for (size_t chunk : {size_t(997), size_t(4096)})
    for (const char* name : recordings) {
        SCOPED_TRACE(std::string(name) + " in writes of " + std::to_string(chunk));
        std::string data = ReadRecording(name);
        ASSERT_GT(data.size(), 500u);
        TestTerminal ours(80, 25, false);
        ours.term.xterm = true;
        ours.term.ResetTerminal();
        ASSERT_TRUE(ours.term.SetCharset("UTF-8"));
        VTermUtf8 ref(80, 25);
        std::string held;  // the start of a character cut at the end of a write
        for (size_t at = 0; at < data.size();) {
            size_t n = std::min(chunk, data.size() - at);
            ours.Feed(data.substr(at, n));
            // libvterm 0.1.4 misplaces text after a write that ends inside a
            // UTF-8 character (less-xterm.rec, cut inside U+65E5, leaves a
            // row's old text behind; fed one byte at a time it does not), so
            // it gets its writes at character boundaries; ours get the cut.
            std::string piece = held + data.substr(at, n);
            size_t keep = piece.size();
            for (size_t back = 1; back <= 3 && back <= piece.size(); back++) {
                unsigned char b = static_cast<unsigned char>(piece[piece.size() - back]);
                if ((b & 0xC0) == 0x80) continue;
                if (b >= 0xC0 && back < size_t(b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2)) keep = piece.size() - back;
                break;
            }
            held = piece.substr(keep);
            ref.Feed(piece.substr(0, keep));
            at += n;
            std::string difference = ScreenDifference(ours.term, ref);
            VTermPos p = ref.Cursor();
            if (difference.empty() && (p.col != ours.term.cursorColumn || p.row != ours.term.cursorRow))
                difference = "cursor: libvterm " + std::to_string(p.col) + "," + std::to_string(p.row) + ", ours " +
                             std::to_string(ours.term.cursorColumn) + "," + std::to_string(ours.term.cursorRow);
            EXPECT_EQ("", difference) << "after " << at << " of " << data.size() << " bytes\n" << ScreenPicture(ours.term);
            if (!difference.empty()) break;
        }
    }
}
