// Bytes per second through Terminal::Write (screen model only, headless
// notices, history on) side by side with libvterm on the same streams,
// 80x25, 4 KiB writes:
//   (a) plain text scrolling off the top, every line going to the history;
//   (b) cursor-addressed colour redraws of a full screen, as top sends;
//   (c) UTF-8 text with wide characters and combining marks;
// each through the VT100 and ANSI emulations over OEM bytes (a and b), the
// xterm emulation in UTF-8 (all three) and the VT100 and ANSI emulations in
// UTF-8 (c); and the Telnet receive loop on (a) in Telnet framing with
// doubled 255. After the runs it prints the ratios and the memory that
// 1,000,000 scrolled lines cost.
//
//   terminal_bench [benchmark options] [--save-streams DIR]
//
// --save-streams writes the three streams to DIR (plain.txt, top.txt,
// utf8.txt) and ends, for timing whole processes (termreplay against
// vterm_feed) on the same bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <vterm.h>
#include <map>
#include <vector>
#include <string>
#include "app/telnet/telnet_protocol.h"
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal.h"

namespace {

const int StreamSize = 4 << 20;
const int WriteSize = 4096;

std::string PlainText() {
    std::string s;
    static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing",
                                  "elit", "sed", "do", "eiusmod", "tempor", "-rw-r--r--", "1", "root", "4096"};
    unsigned seed = 1;
    for (int line = 0; int(s.size()) < StreamSize; line++) {
        std::string l = std::to_string(line) + ":";
        int len = 20 + int((seed = seed * 1103515245u + 12345u) >> 16) % 58;
        while (int(l.size()) < len) l += std::string(" ") + words[((seed = seed * 1103515245u + 12345u) >> 16) % 16];
        l.resize(size_t(len));
        s += l + "\r\n";
    }
    return s;
}

std::string TopLike() {
    std::string s;
    char buf[160];
    for (int frame = 0; int(s.size()) < StreamSize; frame++) {
        s += "\x1b[H\x1b[1;37;44m top - 12:00:00 up 1 day, load average: 0.00, 0.01, 0.05\x1b[K\x1b[0m";
        for (int row = 2; row <= 25; row++) {
            int pid = 1000 + (row * 37 + frame * 11) % 9000;
            snprintf(buf, sizeof buf, "\x1b[%d;1H\x1b[%dm%5d\x1b[0m root      20   0 %7d %6d %5d S %4.1f %4.1f   0:%02d.%02d \x1b[1;3%dmproc%d\x1b[0m\x1b[K",
                     row, 30 + row % 8, pid, 10000 + frame, 2000 + row, 1000 + row, (frame % 100) / 10.0,
                     row / 10.0, frame % 60, row, row % 8, row);
            s += buf;
        }
    }
    return s;
}

// (c) UTF-8 text scrolling: accented letters, CJK (two cells each), box
// drawing and combining marks among the words.
std::string Utf8Text() {
    std::string s;
    static const char* words[] = {"caf\xC3\xA9", "na\xC3\xAFve", "\xE4\xB8\xAD\xE6\x96\x87", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                  "\xED\x95\x9C\xEA\xB5\xAD", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", "e\xCC\x81", "lorem",
                                  "ipsum", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "-rw-r--r--", "root"};
    unsigned seed = 1;
    for (int line = 0; int(s.size()) < StreamSize; line++) {
        std::string l = std::to_string(line) + ":";
        int cells = 20 + int((seed = seed * 1103515245u + 12345u) >> 16) % 50;
        while (int(l.size()) < cells) l += std::string(" ") + words[((seed = seed * 1103515245u + 12345u) >> 16) % 12];
        s += l + "\r\n";
    }
    return s;
}

const std::string& Stream(int which) {
    static std::string a = PlainText(), b = TopLike(), c = Utf8Text();
    return which == 0 ? a : which == 1 ? b : c;
}

class Sink : public SOStream {
public:
    int Write(const void*, int n) override { return n; }
};

// range(1): 0 the VT100 emulation over OEM bytes (a session's default),
// 1 the xterm emulation in UTF-8, 2 the VT100 emulation in UTF-8, 3 the
// ANSI emulation over OEM bytes, 4 the ANSI emulation in UTF-8.
void Ours(benchmark::State& state) {
    const std::string& s = Stream(int(state.range(0)));
    int config = int(state.range(1));
    HeadlessTerminalView view;
    Terminal term(nullptr, 100, 80, 25, &view);
    // As a session applies its site: the ANSI emulation wraps.
    term.vt100 = config == 0 || config == 2;
    term.noWrap = term.vt100;
    term.xterm = config == 1;
    term.ResetTerminal();
    if (config == 1 || config == 2 || config == 4) term.SetCharset("UTF-8");
    for (auto _ : state) {
        for (size_t at = 0; at < s.size(); at += WriteSize)
            term.Write(s.data() + at, int(std::min(s.size() - at, size_t(WriteSize))));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    state.counters["history_rows"] = term.HistoryLength();
}

void Libvterm(benchmark::State& state) {
    const std::string& s = Stream(int(state.range(0)));
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, state.range(0) == 2 ? 1 : 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        for (size_t at = 0; at < s.size(); at += WriteSize)
            vterm_input_write(vt, s.data() + at, std::min(s.size() - at, size_t(WriteSize)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    vterm_free(vt);
}

std::string TelnetFramed() {
    // (a) with a 255 byte in every line, doubled, and a NOP every 4 KiB.
    std::string s;
    const std::string& a = Stream(0);
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == '\n') s += "\xff\xff";
        s += a[i];
        if (i % 4096 == 4095) s += "\xff\xf1";
    }
    return s;
}

void TelnetReceive(benchmark::State& state) {
    static std::string s = TelnetFramed();
    Sink socket;
    HeadlessTerminalView view;
    Terminal term(nullptr, 100, 80, 25, &view);
    term.vt100 = true;
    term.noWrap = true;
    term.ResetTerminal();
    TelnetProtocol telnet(&socket, &term);
    telnet.Connected();
    SBuffer readBuffer;
    for (auto _ : state) {
        for (size_t at = 0; at < s.size(); at += WriteSize) {
            readBuffer.Write(s.data() + at, int(std::min(s.size() - at, size_t(WriteSize))));
            telnet.Receive(readBuffer);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

// Registered in rounds that alternate between the two sides, so a burst of
// other work on the machine does not fall on one side only.
void RegisterRounds(int rounds) {
    for (int i = 0; i < rounds; i++) {
        for (int stream = 0; stream < 3; stream++) {
            // (a) and (b) over OEM bytes in VT100 and ANSI, all in xterm,
            // (c) in VT100 and ANSI over UTF-8.
            static const int configs[3][3] = {{0, 3, 1}, {0, 3, 1}, {1, 2, 4}};
            for (int config : configs[stream])
                benchmark::RegisterBenchmark("Ours", Ours)->Args({stream, config})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Libvterm", Libvterm)->Arg(stream)->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark("TelnetReceive", TelnetReceive)->Unit(benchmark::kMillisecond);
    }
}

// Keeps each benchmark's best rate over its rounds for the ratios printed
// at the end (the best of several runs is the least disturbed by other work
// on the machine, and both sides are treated alike).
class RateReporter : public benchmark::ConsoleReporter {
public:
    RateReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            double& best = rates[name];
            if (it->second.value > best) best = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

void MillionLines() {
    struct mallinfo2 before = mallinfo2();
    HeadlessTerminalView view;
    Terminal* term = new Terminal(nullptr, 100, 80, 25, &view);
    term->vt100 = true;
    term->noWrap = true;
    term->ResetTerminal();
    struct mallinfo2 start = mallinfo2();
    char line[96];
    std::string chunk;
    for (int i = 0; i < 1000000; i++) {
        int n = snprintf(line, sizeof line, "%d: scrolled line of text with some words in it\r\n", i);
        chunk.append(line, size_t(n));
        if (chunk.size() >= WriteSize) {
            term->Write(chunk.data(), int(chunk.size()));
            chunk.clear();
        }
    }
    term->Write(chunk.data(), int(chunk.size()));
    struct mallinfo2 end = mallinfo2();
    term->FlushHistory();
    long long fileSize = term->historyFile.Size();
    printf("1,000,000 lines: %d history rows, heap growth %.2f MB (%.2f bytes per row), "
           "history file %.1f MB, terminal with grids %zu bytes before the lines\n",
           term->HistoryLength(), double(end.uordblks - start.uordblks) / 1e6,
           double(end.uordblks - start.uordblks) / term->HistoryLength(), double(fileSize) / 1e6,
           size_t(start.uordblks - before.uordblks));
    delete term;
}

}  // namespace

// Writes the streams to files in the folder; false when one cannot be written.
bool SaveStreams(const char* folder) {
    static const char* names[3] = {"plain.txt", "top.txt", "utf8.txt"};
    for (int i = 0; i < 3; i++) {
        std::string path = std::string(folder) + "/" + names[i];
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return false;
        const std::string& s = Stream(i);
        bool ok = fwrite(s.data(), 1, s.size(), f) == s.size();
        if (fclose(f) != 0 || !ok) return false;
        printf("%s: %zu bytes\n", path.c_str(), s.size());
    }
    return true;
}

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i++) {
        if (std::string(argv[i]) == "--save-streams") {
            if (SaveStreams(argv[i + 1])) return 0;
            fprintf(stderr, "terminal_bench: cannot write the streams to %s\n", argv[i + 1]);
            return 1;
        }
    }
    Stream(0);
    Stream(1);
    Stream(2);
    RegisterRounds(5);
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto rate = [&](const char* name) { return reporter.rates.count(name) ? reporter.rates[name] : 0.0; };
    double oa = rate("Ours/0/0"), ob = rate("Ours/1/0"), va = rate("Libvterm/0"), vb = rate("Libvterm/1");
    double xa = rate("Ours/0/1"), xb = rate("Ours/1/1"), xc = rate("Ours/2/1"), uc = rate("Ours/2/2"), vc = rate("Libvterm/2");
    double tr = rate("TelnetReceive");
    double na = rate("Ours/0/3"), nb = rate("Ours/1/3"), nc = rate("Ours/2/4");
    printf("\nbest of 5 alternating rounds, 80x25, 4 KiB writes:\n");
    if (va > 0) printf("(a) plain text scrolling: %.1f MB/s vs libvterm %.1f MB/s, ratio %.2f\n", oa / 1e6, va / 1e6, oa / va);
    if (vb > 0) printf("(b) colour redraws:       %.1f MB/s vs libvterm %.1f MB/s, ratio %.2f\n", ob / 1e6, vb / 1e6, ob / vb);
    if (va > 0) printf("xterm emulation, UTF-8: (a) %.1f MB/s, ratio %.2f; (b) %.1f MB/s, ratio %.2f\n", xa / 1e6, xa / va, xb / 1e6, vb > 0 ? xb / vb : 0);
    if (vc > 0) printf("(c) UTF-8 text with wide characters: xterm %.1f MB/s, VT100 %.1f MB/s vs libvterm (UTF-8) %.1f MB/s, ratios %.2f and %.2f\n",
                       xc / 1e6, uc / 1e6, vc / 1e6, xc / vc, uc / vc);
    if (va > 0 && vb > 0 && vc > 0)
        printf("ANSI emulation: (a) %.1f MB/s, ratio %.2f; (b) %.1f MB/s, ratio %.2f; (c) in UTF-8 %.1f MB/s, ratio %.2f\n",
               na / 1e6, na / va, nb / 1e6, nb / vb, nc / 1e6, nc / vc);
    if (tr > 0) printf("Telnet receive loop on (a) framed: %.1f MB/s (%.2f of Terminal::Write alone)\n", tr / 1e6, oa > 0 ? tr / oa : 0);
    MillionLines();
    return 0;
}
