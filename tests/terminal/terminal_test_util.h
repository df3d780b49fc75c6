// Helpers shared by the terminal tests.
#pragma once
#include <string>
#include <vector>
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal.h"

// Collects what the terminal sends to the host.
class CaptureStream : public SOStream {
public:
    int Write(const void* b, int n) override {
        text.append(static_cast<const char*>(b), size_t(n));
        return n;
    }
    std::string text;
};

// A terminal set up as a session sets it up for a site.
struct TestTerminal {
    TestTerminal(int w, int h, bool vt100) : term(&sent, 100, w, h, &view) {
        term.vt100 = vt100;
        term.noWrap = vt100;
        term.ResetTerminal();
    }
    void Feed(const std::string& s) { term.Write(s.data(), int(s.size())); }
    std::string Row(int r) const {
        std::string s(reinterpret_cast<const char*>(term.CharRow(r)), size_t(term.width));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int r = 0; r < term.height; r++) rows.push_back(Row(r));
        return rows;
    }
    unsigned Attr(int c, int r) const { return term.AttributeRow(r)[c]; }

    CaptureStream sent;
    HeadlessTerminalView view;
    Terminal term;
};
