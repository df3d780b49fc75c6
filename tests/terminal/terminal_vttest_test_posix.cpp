// vttest (Debian's package) in a pseudo-terminal, its output fed to the
// xterm emulation and the emulation's answers written back: it must start
// by itself (it asks for the device attributes and waits for the answer),
// and every screen of its menus 1, 2, 3 and 6 that xterm passes must look
// as the screen itself says it should. vttest runs as "24x80.80" (the
// window does not switch to 132 columns), so its 132-column passes are
// drawn in 80. The VT220 shifts of menu 3 write the upper half as raw bytes
// (GR), which a UTF-8 session reads as parts of characters: they run in a
// second session in ISO 8859-1 ("28591"), as they would in an xterm
// started in that locale. A text picture of each screen goes to vttest/ in
// the build tree, with the table of results. Skipped when vttest is not
// installed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include "tests/terminal/terminal_test_util.h"

namespace {

bool Installed(const char* path) { return access(path, X_OK) == 0; }

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class Vttest {
public:
    explicit Vttest(const char* charset) : t(80, 24, false) {
        t.term.xterm = true;
        t.term.ResetTerminal();
        t.term.SetCharset(charset);
        t.term.mapCRtoNL = false;  // Return is CR on a pseudo-terminal
        winsize size = {24, 80, 0, 0};
        pid = forkpty(&fd, nullptr, nullptr, &size);
        if (pid == 0) {
            setenv("TERM", "xterm", 1);
            execl("/usr/bin/vttest", "vttest", "24x80.80", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Vttest() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (fd >= 0) close(fd);
    }
    // Feeds what vttest writes, answering as the terminal answers, until
    // its output since the last keys holds the text and it has then been
    // quiet for a while (or the time is up); false when the text never came.
    bool Await(const char* until, double quiet = 0.3, double limit = 15) {
        double start = Now(), last = start;
        for (;;) {
            double now = Now();
            bool seen = output.find(until) != std::string::npos;
            if ((seen && now - last > quiet) || now - start > limit) return seen;
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return output.find(until) != std::string::npos;
            t.term.Write(buffer, int(n));
            output.append(buffer, size_t(n));
            last = Now();
            if (!t.sent.text.empty()) {
                if (write(fd, t.sent.text.data(), t.sent.text.size()) < 0) return false;
                t.sent.text.clear();
            }
        }
    }
    // Typed keys go through the terminal's keyboard path, as a user's do.
    void Type(const std::string& keys) {
        output.clear();
        for (char c : keys) t.term.OnChar(static_cast<unsigned char>(c), 1);
        if (write(fd, t.sent.text.data(), t.sent.text.size()) < 0) {}
        t.sent.text.clear();
    }
    std::string Row(int r) { return t.term.RowText(r); }
    const TermCell& Cell(int c, int r) { return t.term.CellRow(r)[c]; }
    std::string Picture() {
        std::string s;
        for (int r = 0; r < t.term.height; r++) s += t.term.RowText(r) + "\n";
        return s;
    }
    TestTerminal t;
    std::string output;  // what vttest wrote since the last keys
    int fd = -1;
    pid_t pid = -1;
};

// What a screen shows that it should not; empty when it looks right.
typedef std::function<std::string(Vttest&)> ScreenCheck;

struct Step {
    const char* name;   // the screen's name in the table, null for a menu step
    const char* keys;   // typed first
    const char* until;  // what vttest writes once the screen is drawn
    ScreenCheck check;
};

std::string Expect(bool ok, const std::string& what) { return ok ? std::string() : what + "; "; }

std::string RowIs(Vttest& v, int r, const std::string& want) {
    return Expect(v.Row(r) == want, "row " + std::to_string(r) + " is \"" + v.Row(r) + "\"");
}

std::string RowStarts(Vttest& v, int r, const std::string& want) {
    return Expect(v.Row(r).compare(0, want.size(), want) == 0, "row " + std::to_string(r) + " is \"" + v.Row(r) + "\"");
}

bool Has(Vttest& v, const std::string& text, int times = 1) {
    std::string picture = v.Picture();
    int n = 0;
    for (size_t at = picture.find(text); at != std::string::npos; at = picture.find(text, at + 1)) n++;
    return n == times;
}

// "The screen should be cleared, and have an unbroken border of *'s and
// +'s around the edge, and exactly in the middle there should be a frame of
// E's around this text with one (1) free position around it."
std::string Border(Vttest& v) {
    std::string e;
    e += RowIs(v, 0, std::string(80, '*')) + RowIs(v, 23, std::string(80, '*'));
    e += RowIs(v, 1, "*" + std::string(78, '+') + "*") + RowIs(v, 22, "*" + std::string(78, '+') + "*");
    std::string frame = "*+" + std::string(8, ' ') + std::string(60, 'E') + std::string(8, ' ') + "+*";
    e += RowIs(v, 8, frame) + RowIs(v, 15, frame);
    for (int r = 2; r < 22; r++) {
        std::string row = v.Row(r);
        e += Expect(row.size() == 80 && row.compare(0, 2, "*+") == 0 && row.compare(78, 2, "+*") == 0,
                    "row " + std::to_string(r) + " is \"" + row + "\"");
        if (r > 8 && r < 15) e += Expect(row.compare(10, 2, "E ") == 0 && row.compare(68, 2, " E") == 0, "frame row " + std::to_string(r));
    }
    return e + Expect(v.Row(13).find("Push <RETURN>") != std::string::npos, "no prompt in the frame");
}

// "The left/right margins should have letters in order": I-Z and i-z,
// the rest of each row empty.
std::string Autowrap(Vttest& v) {
    std::string e = RowIs(v, 0, "Test of autowrap, mixing control and print characters.") +
                    RowIs(v, 1, "The left/right margins should have letters in order:");
    for (int r = 2; r < 20; r++) {
        char left = char('I' + r - 2);
        e += RowIs(v, r, std::string(1, left) + std::string(78, ' ') + char(left + 32));
    }
    return e + RowIs(v, 21, "Push <RETURN>");
}

std::string Columns(Vttest& v, bool light) {
    std::string e = Expect(v.t.term.Xterm().reverseScreen == light, light ? "not reverse video" : "reverse video");
    std::string digits;
    for (int i = 1; i < 80; i++) digits += char('0' + i % 10);
    e += RowIs(v, 0, digits) + RowIs(v, 1, "");
    std::string text = std::string("This is 80 column mode, ") + (light ? "light" : "dark") + " background.";
    for (int r = 2; r <= 19; r++) e += RowIs(v, r, std::string(size_t(r), ' ') + text + (r == 19 ? "Push <RETURN>" : ""));
    return e;
}

std::string Scrolled(Vttest& v, const char* kind, bool whole) {
    std::string e;
    std::string line = std::string(kind) + " scroll down region " + (whole ? "[1..24] size 24" : "[12..13] size 2") + " Line ";
    if (whole) {
        e += RowIs(v, 0, "Push <RETURN>");
        for (int r = 1; r < 24; r++) e += RowIs(v, r, line + std::to_string(30 - r));
    } else {
        for (int r = 0; r < 24; r++) e += RowIs(v, r, r == 11 ? "Push <RETURN>" : r == 12 ? line + "29" : "");
    }
    return e;
}

// The words of each label say its renditions ("bold underline blink").
std::string Renditions(Vttest& v, bool light) {
    std::string e = Expect(v.t.term.Xterm().reverseScreen == light, light ? "not reverse video" : "reverse video");
    e += RowIs(v, 0, "                   Graphic rendition test pattern:");
    for (int r = 3; r <= 17; r += 2) {
        std::string row = v.Row(r);
        for (int half = 0; half < 2; half++) {
            size_t from = half ? 39 : 0, at = row.find_first_not_of(' ', from);
            if (at == std::string::npos || (!half && at >= 39)) {
                e += "row " + std::to_string(r) + " without a label; ";
                continue;
            }
            size_t end = half ? row.size() : row.find("  ", at);
            std::string label = row.substr(at, end - at);
            uint16_t want = (label.find("bold") != std::string::npos ? CellBold : 0) |
                            (label.find("underline") != std::string::npos ? CellUnderline : 0) |
                            (label.find("blink") != std::string::npos ? CellBlink : 0) |
                            (label.find("negative") != std::string::npos ? CellInverse : 0);
            for (size_t c = at; c < at + label.size(); c++) {
                if (row[c] == ' ') continue;
                if ((v.Cell(int(c), r).flags & ~CellWide) != want) {
                    e += "\"" + label + "\" drawn wrong at column " + std::to_string(c) + "; ";
                    break;
                }
            }
        }
    }
    return e + Expect(v.Row(22).find(light ? "Light background. Push <RETURN>" : "Dark background. Push <RETURN>") != std::string::npos, "no prompt");
}

// "There should be ten characters of each flavour, and a rectangle of
// 5 x 4 A's filling the top left of the screen."
std::string SavedCursor(Vttest& v) {
    std::string e;
    for (int r = 0; r < 4; r++) e += RowIs(v, r, "AAAAA");
    e += RowIs(v, 7, "           normal      bold        underscored blinking    reversed");
    const char* names[] = {"stars:", "line:", "x'es:", "diamonds:"};
    const char* glyphs[] = {"*", "\xE2\x94\x80", "x", "\xE2\x97\x86"};
    const uint16_t flavours[] = {0, CellBold, CellUnderline, CellBlink, CellInverse};
    for (int i = 0; i < 4; i++) {
        std::string want = names[i];
        want += std::string(11 - want.size(), ' ');
        for (int g = 0; g < 5; g++) {
            for (int k = 0; k < 10; k++) want += glyphs[i];
            if (g < 4) want += "  ";
        }
        e += RowIs(v, 9 + 2 * i, want);
        for (int g = 0; g < 5; g++)
            for (int k = 0; k < 10; k++)
                if ((v.Cell(11 + 12 * g + k, 9 + 2 * i).flags & ~CellWide) != flavours[g]) {
                    e += std::string(names[i]) + " group " + std::to_string(g) + " drawn wrong; ";
                    k = 10;
                }
    }
    return e;
}

std::string CharacterSets(Vttest& v) {
    std::string ascii1 = " !\"#$%&'()*+,-./0123456789:;<=>?", ascii2 = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
                ascii3 = "`abcdefghijklmnopqrstuvwxyz{|}~";
    std::string uk1 = " !\"\xC2\xA3$%&'()*+,-./0123456789:;<=>?";
    std::string dec2 = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^\xC2\xA0";  // 0x5F is a no-break space
    std::string dec3 = "\xE2\x97\x86\xE2\x96\x92\xE2\x90\x89\xE2\x90\x8C\xE2\x90\x8D\xE2\x90\x8A\xC2\xB0\xC2\xB1"
                       "\xE2\x90\xA4\xE2\x90\x8B\xE2\x94\x98\xE2\x94\x90\xE2\x94\x8C\xE2\x94\x94\xE2\x94\xBC"
                       "\xE2\x8E\xBA\xE2\x8E\xBB\xE2\x94\x80\xE2\x8E\xBC\xE2\x8E\xBD\xE2\x94\x9C\xE2\x94\xA4"
                       "\xE2\x94\xB4\xE2\x94\xAC\xE2\x94\x82\xE2\x89\xA4\xE2\x89\xA5\xCF\x80\xE2\x89\xA0\xC2\xA3\xC2\xB7";
    auto pair = [](const std::string& a, int pad) { return "         " + a + std::string(size_t(pad), ' ') + a; };
    std::string e;
    e += RowIs(v, 2, "Character set B (US ASCII)");
    e += RowIs(v, 3, pair(ascii1, 6)) + RowIs(v, 4, pair(ascii2, 6)) + RowIs(v, 5, pair(ascii3, 7));
    e += RowIs(v, 6, "Character set A (British)");
    e += RowIs(v, 7, pair(uk1, 6)) + RowIs(v, 8, pair(ascii2, 6)) + RowIs(v, 9, pair(ascii3, 7));
    e += RowIs(v, 10, "Character set 0 (DEC Special graphics and line drawing)");
    e += RowIs(v, 11, pair(ascii1, 6)) + RowIs(v, 12, pair(dec2, 6)) + RowIs(v, 13, pair(dec3, 7));
    // The alternate ROM sets 1 and 2 are not fitted: they show the standard characters.
    e += RowIs(v, 15, pair(ascii1, 6)) + RowIs(v, 16, pair(ascii2, 6)) + RowIs(v, 17, pair(ascii3, 7));
    e += RowIs(v, 19, pair(ascii1, 6)) + RowIs(v, 20, pair(ascii2, 6)) + RowIs(v, 21, pair(ascii3, 7));
    return e;
}

// The 32 characters of ISO Latin-1 from U+00A0 + 32 * part (0, 1 or 2):
// what its 96-character set shows for 0x20-0x3F, 0x40-0x5F, 0x60-0x7F in
// GL, and for 0xA0-0xFF in GR.
std::string Latin1(int part) {
    std::string s;
    for (char32_t c = 0xA0 + 32 * char32_t(part); c < 0xC0 + 32 * char32_t(part); c++) AppendUtf8(s, c);
    return s;
}

// The same in ASCII: DEL is nothing there.
std::string Ascii(int part) {
    std::string s;
    for (int c = 0x20 + 32 * part; c < 0x40 + 32 * part && c < 0x7F; c++) s += char(c);
    return s;
}

std::string ShiftInOut(Vttest& v) {
    std::string e = RowIs(v, 0, "         These are the G0 and G1 character sets.");
    e += RowStarts(v, 2, "Character set B (US ASCII)");
    for (int k = 0; k < 3; k++) e += RowIs(v, 3 + k, std::string(9, ' ') + Ascii(k));
    // G1 is ISO Latin-1 ("ESC - A", as vttest designates it for a VT300 and up).
    e += RowStarts(v, 6, "Character set A (ISO Latin-1)");
    for (int k = 0; k < 3; k++) e += RowIs(v, 7 + k, std::string(9, ' ') + Latin1(k));
    return e;
}

size_t Characters(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char b : utf8) n += (b & 0xC0) != 0x80;
    return n;
}

// "Maps G1 into GR (LS1R)", G2 into GL (LS2), ...: five groups of three
// rows, 0x20-0x7F at column 5 and 0xA0-0xFF at column 40, each set ISO
// Latin-1. GL shows it in the LS2 and LS3 groups, GR in all.
std::string LockingShifts(Vttest& v) {
    std::string e = RowIs(v, 0, "         Locking shifts, with NRC disabled:");
    const char* names[] = {"G1 into GR (LS1R)", "G2 into GL (LS2)", "G2 into GR (LS2R)", "G3 into GL (LS3)", "G3 into GR (LS3R)"};
    for (int g = 0; g < 5; g++) {
        int top = 2 + 4 * g;
        std::string in = std::string("G") + names[g][1];
        e += RowStarts(v, top, "Character set A (ISO Latin-1) in " + in);
        e += Expect(v.Row(top).find(std::string("Maps ") + names[g]) == 47, "row " + std::to_string(top) + " is \"" + v.Row(top) + "\"");
        bool left = g == 1 || g == 3;
        for (int k = 0; k < 3; k++) {
            std::string l = left ? Latin1(k) : Ascii(k);
            e += RowIs(v, top + 1 + k, "    " + l + std::string(35 - Characters(l), ' ') + Latin1(k));
        }
    }
    return e + RowIs(v, 23, "Push <RETURN>");
}

// "NNN: (c)" for each of 32-127 after SS2 or SS3, sixteen rows of six, the
// character of G2 or G3 (ISO Latin-1) between the brackets.
std::string SingleShifts(Vttest& v, int g) {
    std::string gn = std::to_string(g);
    std::string e = RowIs(v, 0, "Testing single-shift G" + gn + " into GL (SS" + gn + ") with NRC disabled");
    e += RowIs(v, 1, "G" + gn + " is ISO Latin-1");
    for (int r = 0; r < 16; r++) {
        std::string want = "    ";
        for (int j = 0; j < 6; j++) {
            int code = 32 + 16 * j + r;
            char label[16];
            snprintf(label, sizeof label, "%3d: (", code);
            want += label;
            AppendUtf8(want, char32_t(code + 0x80));
            want += j < 5 ? ")    " : ")";
        }
        e += RowIs(v, 4 + r, want);
    }
    return e + RowIs(v, 23, "Push <RETURN>");
}

std::string Reports(Vttest& v, const char* text, int oks) {
    std::string e = Expect(Has(v, text), std::string("no \"") + text + "\"");
    e += Expect(Has(v, "-- OK", oks), "not " + std::to_string(oks) + " OKs");
    return e + Expect(!Has(v, "Bad") && !Has(v, "Not expected") && !Has(v, "Unknown"), "a report refused");
}

const char* Menu = "Enter choice number";
const char* Prompt = "Push <RETURN>";

const Step steps[] = {
    {"1.1 cursor movements: border", "1\r", Prompt, Border},
    {"1.2 the same, the 132-column pass", "\r", Prompt, Border},
    {"1.3 autowrap, controls and text mixed", "\r", Prompt, Autowrap},
    {"1.4 the same, the 132-column pass", "\r", Prompt, Autowrap},
    {"1.5 controls inside sequences", "\r", Prompt,
     [](Vttest& v) {
         std::string e;
         for (int r = 3; r <= 6; r++) e += RowIs(v, r, "A B C D E F G H I");
         return e;
     }},
    {"1.6 leading zeros in sequences", "\r", Prompt, [](Vttest& v) { return RowIs(v, 3, "This is a correct sentence"); }},
    {nullptr, "\r", Menu, nullptr},
    {"2.1 wrap around mode", "2\r", Prompt,
     [](Vttest& v) {
         std::string e;
         for (int r = 0; r < 3; r++) e += RowIs(v, r, std::string(80, '*'));
         return e + RowIs(v, 3, "") + RowStarts(v, 4, "This should be three identical lines");
     }},
    {"2.2 tab setting and resetting", "\r", Prompt,
     [](Vttest& v) {
         std::string stars = "      *";
         for (int i = 0; i < 12; i++) stars += "     *";
         return RowIs(v, 0, stars) + RowIs(v, 1, stars);
     }},
    {"2.3 132 columns (80 here), light background", "\r", Prompt, [](Vttest& v) { return Columns(v, true); }},
    {"2.4 80 columns, light background", "\r", Prompt, [](Vttest& v) { return Columns(v, true); }},
    {"2.5 132 columns (80 here), dark background", "\r", Prompt, [](Vttest& v) { return Columns(v, false); }},
    {"2.6 80 columns, dark background", "\r", Prompt, [](Vttest& v) { return Columns(v, false); }},
    {"2.7 soft scroll in a 2-row region", "\r", Prompt, [](Vttest& v) { return Scrolled(v, "Soft", false); }},
    {"2.8 soft scroll of the whole screen", "\r", Prompt, [](Vttest& v) { return Scrolled(v, "Soft", true); }},
    {"2.9 jump scroll in a 2-row region", "\r", Prompt, [](Vttest& v) { return Scrolled(v, "Jump", false); }},
    {"2.10 jump scroll of the whole screen", "\r", Prompt, [](Vttest& v) { return Scrolled(v, "Jump", true); }},
    {"2.11 origin mode, region at the bottom", "\r", Prompt,
     [](Vttest& v) {
         return RowIs(v, 22, "This line should be the one above the bottom of the screen. Push <RETURN>") +
                RowIs(v, 23, "Origin mode test. This line should be at the bottom of the screen.");
     }},
    {"2.12 origin mode, whole screen", "\r", Prompt,
     [](Vttest& v) {
         return RowIs(v, 0, "This line should be at the top of the screen. Push <RETURN>") +
                RowIs(v, 23, "Origin mode test. This line should be at the bottom of the screen.");
     }},
    {"2.13 graphic renditions, dark background", "\r", Prompt, [](Vttest& v) { return Renditions(v, false); }},
    {"2.14 graphic renditions, light background", "\r", Prompt, [](Vttest& v) { return Renditions(v, true); }},
    {"2.15 save and restore cursor", "\r", Prompt, SavedCursor},
    {nullptr, "\r", Menu, nullptr},
    {nullptr, "3\r", Menu, nullptr},
    {"3.8 VT100 character sets", "8\r", Prompt, CharacterSets},
    {nullptr, "\r", Menu, nullptr},
    {"3.9 shift in and shift out", "9\r", Prompt, ShiftInOut},
    {nullptr, "\r", Menu, nullptr},
    {nullptr, "0\r", Menu, nullptr},
    {nullptr, "6\r", Menu, nullptr},
    {nullptr, "1\r", "Finish this test with RETURN", nullptr},
    {"6.1 answerback (ENQ)", "\r", Prompt,
     // xterm's answerback is empty by default: only the RETURN comes back.
     [](Vttest& v) { return Expect(Has(v, "\n <13>\n"), "not only RETURN came back"); }},
    {nullptr, "\r", Menu, nullptr},
    {nullptr, "2\r", "Push the RETURN key", nullptr},
    {nullptr, "\r", "Push the RETURN key", nullptr},
    {"6.2 line feed and new line mode", "\r", Prompt, [](Vttest& v) { return Reports(v, "NewLine mode reset", 2); }},
    {nullptr, "\r", Menu, nullptr},
    {"6.3 device status reports", "3\r", Prompt, [](Vttest& v) { return Reports(v, "TERMINAL OK", 2); }},
    {nullptr, "\r", Menu, nullptr},
    {"6.4 primary device attributes", "4\r", Prompt, [](Vttest& v) { return Reports(v, "Report is: <27> [ ? 6 4 ; 2 2 c", 0); }},
    {nullptr, "\r", Menu, nullptr},
    {"6.5 secondary device attributes", "5\r", Prompt, [](Vttest& v) { return Reports(v, "Pp=41 (VT420)", 0); }},
    {nullptr, "\r", Menu, nullptr},
    {"6.6 tertiary device attributes", "6\r", Prompt,
     [](Vttest& v) {
         return Expect(v.Row(2).find("<27> P ! | 0 0 0 0 0 0 0 0 <27> \\  ok") != std::string::npos, "row 2 is \"" + v.Row(2) + "\"");
     }},
    {nullptr, "\r", Menu, nullptr},
    {"6.7 request terminal parameters", "7\r", Prompt, [](Vttest& v) { return Reports(v, "Parity NONE, 8 bits", 2); }},
    {nullptr, "\r", Menu, nullptr},
};

// Menu 3's VT220 shifts, in the ISO 8859-1 session.
const Step rawSteps[] = {
    {nullptr, "3\r", Menu, nullptr},
    {"3.10 VT220 locking shifts (ISO 8859-1 session)", "10\r", Prompt, LockingShifts},
    {nullptr, "\r", Menu, nullptr},
    {"3.11 VT220 single shifts, SS2 (ISO 8859-1 session)", "11\r", Prompt, [](Vttest& v) { return SingleShifts(v, 2); }},
    {"3.11 the same, SS3", "\r", Prompt, [](Vttest& v) { return SingleShifts(v, 3); }},
    {nullptr, "\r", Menu, nullptr},
};

// Types each step's keys and checks each screen, keeping its picture in dir
// as N.txt (n counts on across sessions) and its row in the table.
void RunSteps(Vttest& v, const Step* steps, size_t count, const std::string& dir, int& n, std::string& table) {
    // It asks for the device attributes first: the menu shows only if they came.
    ASSERT_TRUE(v.Await(Menu)) << v.Picture();
    EXPECT_NE(std::string::npos, v.Picture().find("VT100 test program")) << v.Picture();
    for (size_t i = 0; i < count; i++) {
        const Step& step = steps[i];
        v.Type(step.keys);
        bool drawn = v.Await(step.until);
        if (!step.name) {
            ASSERT_TRUE(drawn) << "no \"" << step.until << "\" after " << testing::PrintToString(step.keys) << "\n" << v.Picture();
            continue;
        }
        std::string problems = drawn ? step.check(v) : std::string("never drawn");
        std::ofstream(dir + "/" + std::to_string(++n) + ".txt") << step.name << "\n" << v.Picture();
        table += std::string("| ") + step.name + " | " + (problems.empty() ? "pass" : "FAIL: " + problems) + " |\n";
        EXPECT_EQ("", problems) << step.name << "\n" << v.Picture();
        if (!drawn) break;
    }
}

}  // namespace

TEST(Vttest, MenusOneTwoThreeAndSixAsTheirScreensSay) {
    if (!Installed("/usr/bin/vttest")) GTEST_SKIP() << "vttest is not installed";
    const char* build = getenv("ZV_BINARY_DIR");
    std::string dir = std::string(build ? build : ".") + "/vttest";
    mkdir(dir.c_str(), 0755);
    std::string table = "| screen | result |\n|---|---|\n";
    int n = 0;
    {
        Vttest v("UTF-8");
        ASSERT_GE(v.pid, 0);
        RunSteps(v, steps, sizeof steps / sizeof steps[0], dir, n, table);
    }
    {
        Vttest v("28591");
        ASSERT_GE(v.pid, 0);
        RunSteps(v, rawSteps, sizeof rawSteps / sizeof rawSteps[0], dir, n, table);
    }
    std::ofstream(dir + "/table.md") << table;
    printf("%s", table.c_str());
}
