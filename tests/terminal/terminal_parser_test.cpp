// The parser alone: what it reports for each input, whole and fed one byte
// at a time (a sequence may be split across reads anywhere). The expected
// reports follow the sequences' documented grammar.
#include <gtest/gtest.h>
#include <string>
#include "app/terminal/terminal_parser.h"

using namespace std::string_literals;

namespace {

// Writes every report as a short token.
class Recorder : public TerminalActions {
public:
    std::string log;
    void Text(const unsigned char* p, int n) override { text.append(reinterpret_cast<const char*>(p), size_t(n)); }
    void Control(unsigned char c) override { Flush(), log += "C" + std::to_string(c) + " "; }
    void EscapeFinal(unsigned char c) override { Flush(), log += "E" + std::string(1, char(c)) + " "; }
    void Sequence(unsigned char marker, const int* p, int count, unsigned char final) override {
        Flush();
        log += "S";
        if (marker) log += char(marker);
        for (int i = 0; i < count; i++) log += (i ? ";" : "") + std::to_string(p[i]);
        log += std::string(1, char(final)) + " ";
    }
    void Designate(int set, unsigned char c) override { Flush(), log += "D" + std::to_string(set) + char(c) + " "; }
    void LineAttribute(unsigned char c) override { Flush(), log += "L" + std::string(1, char(c)) + " "; }
    void KeyDefinition(int key, const unsigned char* t, int n) override {
        Flush();
        log += "K" + std::to_string(key) + "=" + std::string(reinterpret_cast<const char*>(t), size_t(n)) + " ";
    }
    std::string Done() { return Flush(), log; }

private:
    std::string text;
    void Flush() {
        if (!text.empty()) log += "T(" + text + ") ";
        text.clear();
    }
};

struct ParseCase {
    std::string input;
    bool controlsShown;
    std::string reports;
};

const ParseCase parseCases[] = {
    {"ab\r\ncd", false, "T(ab) C13 C10 T(cd) "},
    {"\x1b[1;31mx", false, "S1;31m T(x) "},
    {"\x1b[m", false, "S0m "},
    {"\x1b[;5H", false, "S0;5H "},
    {"\x1b[?7l\x1b[=3F", false, "S?7l S=3F "},
    {"\x1b[99999999A", false, "S65535A "},                          // saturates
    {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17mz", false, "T(17mz) "},  // too many: dropped
    {"\x1b[12\r", false, "S12\r "},                                  // any other byte ends it
    {"\x1b(0\x1b)B\x1b#8\x1b" "7\x1b" "c", false, "D00 D1B L8 E7 Ec "},
    {"\x1bQ,1,2,/abc/x", false, "K12=abc T(x) "},  // ESC Q: pairs, the second of each a digit or the delimiter
    {"\x9b" "1m", false, "T(\x9b" "1m) "},                          // 0x9B is text normally
    {"\x01\x9b" "1m\x1b[0m", true, "T(\x01) S1m S0m "},             // a control glyph, and 0x9B starts CSI
};

TEST(TerminalParser, ReportsWholeAndSplit) {
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        Recorder whole;
        TerminalParser a(whole);
        a.ShowControls(c.controlsShown);
        a.Parse(reinterpret_cast<const unsigned char*>(c.input.data()), int(c.input.size()));
        EXPECT_EQ(c.reports, whole.Done());

        Recorder split;
        TerminalParser b(split);
        b.ShowControls(c.controlsShown);
        for (char ch : c.input) b.Parse(reinterpret_cast<const unsigned char*>(&ch), 1);
        EXPECT_EQ(c.reports, split.Done());
    }
}

TEST(TerminalParser, LongKeyDefinitionEndsAtItsLimit) {
    Recorder r;
    TerminalParser p(r);
    std::string in = "\x1bQ,1,/" + std::string(300, 'k') + "/";
    p.Parse(reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
    // 255 bytes of text; the byte that meets the limit is dropped, the
    // rest is text again.
    EXPECT_EQ("K1=" + std::string(255, 'k') + " T(" + std::string(44, 'k') + "/) ", r.Done());
}

}  // namespace
