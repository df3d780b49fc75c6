// Full repaints of the terminal window under Wine against the plainest way
// to draw the same text: one ExtTextOutA per row in one colour, on the same
// window in the same run. Screens of 80x25 and 132x50: plain text as `cat`
// shows it, a top-like screen (a reverse-video header, a bold row), and
// words in changing colours as `ls --color` shows them (several attribute
// runs a row). Prints the median of many repaints of each kind and their
// ratio, and for information the time of the same rows cut into their
// colour runs, a bare opaque call each, and for the Unicode grid a paint
// that has to draw every cell's picture first. The same screens again in the xterm emulation over UTF-8 (the
// Unicode grid, drawn from its cells) and a screen of accented, box-drawing
// and wide characters, each against one bare ExtTextOutW of the row's UTF-16
// text.
//
//   scripts/wine-run build/win32/bench/terminal/terminal_paint_bench.exe
// (with DISPLAY set to an X server, e.g. an Xvfb).
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>
#include "app/terminal/headless_terminal_view.h"
#include "app/terminal/terminal_view_win32.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/win/message_loop.h"
#include "lib/win/win_main.h"

namespace {

class NullStream : public SOStream {
public:
    int Write(const void*, int n) override { return n; }
};

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ProcessMessage(m);
}

double Now() {
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string PlainScreen(int w, int h) {
    std::string s = "\x1b[2J";
    for (int row = 0; row < h; row++) {
        std::string line = std::to_string(row + 100) + " The quick brown fox jumps over the lazy dog, line " +
                           std::to_string(row + 100) + ". Pack my box with five dozen liquor jugs.";
        line.resize(size_t(w - 3), ' ');
        s += "\x1b[" + std::to_string(row + 1) + ";1H" + line;
    }
    return s;
}

std::string TopScreen(int w, int h) {
    std::string s = "\x1b[2J\x1b[Htop - 03:17:08 up 26 min,  0 user,  load average: 0.60, 1.61, 1.26\r\n"
                    "Tasks: 198 total,   1 running, 197 sleeping,   0 stopped,   0 zombie\r\n"
                    "%Cpu(s):  0.1 us,  0.1 sy,  0.0 ni, 99.7 id,  0.0 wa,  0.0 hi,  0.0 si,  0.0 st\r\n"
                    "MiB Mem :  24102.2 total,  19704.8 free,    789.3 used,   3934.4 buff/cache\r\n"
                    "MiB Swap:      0.0 total,      0.0 free,      0.0 used.  23312.9 avail Mem\r\n\r\n";
    std::string header = "    PID USER      PR  NI    VIRT    RES    SHR S  %CPU  %MEM     TIME+ COMMAND";
    header.resize(size_t(w), ' ');
    s += "\x1b[7m" + header + "\x1b[0m";
    for (int row = 7; row <= h; row++) {
        char line[200];
        snprintf(line, sizeof line, "%7d root      20   0  %6d   %4d   %4d S   0.0   0.0   0:00.%02d kworker/%d:1",
                 row * 37, row * 911, row * 13, row * 7, row, row);
        s += "\x1b[" + std::to_string(row) + ";1H" + (row == 8 ? "\x1b[1m" : "") + line + "\x1b[0m";
    }
    return s;
}

// Rows of words in changing colours: file names in blue, green and cyan,
// a reverse-video header, bold numbers.
std::string ColouredScreen(int w, int h) {
    static const char* words[] = {"drwxr-xr-x", "root", "4096", "Dec", "22", "06:40", "bin", "src", "main.c",
                                  "README.md", "build", "lib", "1.2", "99.7", "top", "kworker/0:1"};
    static const char* colours[] = {"\x1b[0m", "\x1b[1;34m", "\x1b[0;32m", "\x1b[1;36m", "\x1b[0m", "\x1b[1m"};
    std::string s = "\x1b[2J";
    unsigned seed = 7;
    for (int row = 0; row < h; row++) {
        s += "\x1b[" + std::to_string(row + 1) + ";1H";
        if (row == 5) s += "\x1b[7m";
        int column = 0;
        while (column < w - 12) {
            seed = seed * 1103515245u + 12345u;
            if (row != 5 && (seed >> 20) % 3 == 0) s += colours[(seed >> 16) % 6];
            std::string word = words[(seed >> 8) % 16];
            s += word + "  ";
            column += int(word.size()) + 2;
        }
        s += "\x1b[0m";
    }
    return s;
}

// Rows of UTF-8 text as `ls` and `mc` show it: accented names, box
// drawing, a few wide characters, colours.
std::string Utf8Screen(int w, int h) {
    static const char* words[] = {"caf\xc3\xa9", "na\xc3\xafve", "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x82",
                                  "\xe4\xb8\xad\xe6\x96\x87", "r\xc3\xa9sum\xc3\xa9", "\xc3\x85ngstr\xc3\xb6m",
                                  "src", "README.md"};
    static const char* colours[] = {"\x1b[0m", "\x1b[1;34m", "\x1b[38;5;208m", "\x1b[38;2;10;200;90m"};
    std::string s = "\x1b[2J";
    unsigned seed = 11;
    for (int row = 0; row < h; row++) {
        s += "\x1b[" + std::to_string(row + 1) + ";1H";
        int column = 0;
        while (column < w - 14) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 20) % 3 == 0) s += colours[(seed >> 16) % 4];
            std::string word = words[(seed >> 8) % 8];
            s += word + "  ";
            column += 12;
        }
        s += "\x1b[0m";
    }
    return s;
}

void Measure(const char* kind, const std::string& screen, int w, int h, int repeats, bool xterm = false) {
    NullStream out;
    WinTerminalView view(1);
    Terminal term(&out, 1, w, h, &view);
    if (xterm) {
        term.xterm = true;
        term.SetCharset("UTF-8");
        term.ResetTerminal();
    }
    view.SetTerminal(&term);
    view.SetFont(TerminalFont().Description());
    WindowObjectGroup host;
    host.SetSize(1, 1);
    host.SetCell(0, 0, &view);
    static WindowClass holder;
    if (!holder.name) RegisterWindowClass(holder, "ZvPaintBench", 0, nullptr, DEFAULT_CURSOR, DEFAULT_BACKGROUND);
    host.Create(nullptr, holder.name, "Paint benchmark", WS_POPUP | WS_CLIPCHILDREN, 0, nullptr, 0, 0, 100, 100);
    Extent e = view.GridWindowSize();
    SetWindowPos(host.Handle(), nullptr, 0, 0, e.width, e.height, SWP_NOZORDER);
    ShowWindow(host.Handle(), SW_SHOWNOACTIVATE);
    term.Write(screen.data(), int(screen.size()));
    Pump();
    UpdateWindow(view.Handle());

    RECT client = {0, 0, 0, 0};
    if (!view.Handle() || !GetClientRect(view.Handle(), &client) || client.right <= 0 || client.bottom <= 0) {
        printf("no window to paint in (is DISPLAY an X server?)\n");
        exit(1);
    }
    int runs = 0;
    for (int row = 0; row < h; row++)
        for (int c = 0; c < w; c++)
            if (c == 0 || term.AttributeRow(row)[c] != term.AttributeRow(row)[c - 1]) runs++;

    // The rows' text as UTF-16, made before the timing (the bare call's).
    std::vector<std::u16string> rows;
    for (int row = 0; row < h; row++) rows.push_back(term.RowTextUtf16(row));
    // The same rows cut at every change of colours or attributes: a bare
    // opaque call a run, in the run's colours (for information).
    struct BareRun {
        int x, y;
        COLORREF fg, bg;
        std::u16string text;
        std::string bytes;
    };
    std::vector<BareRun> bareRuns;
    auto colourOf = [](TermColor c, COLORREF otherwise) {
        return (c & ColorKindMask) == ColorRGB ? COLORREF(RGB((c >> 16) & 255, (c >> 8) & 255, c & 255))
               : (c & ColorKindMask) == ColorIndexed ? COLORREF(RGB(c & 255, 128, 255 - (c & 255)))
                                                     : otherwise;
    };
    for (int row = 0; row < h; row++) {
        for (int c = 0; c < w;) {
            BareRun run{c * term.cellWidth, row * term.cellHeight, 0, 0, {}, {}};
            int end = c;
            if (xterm) {
                const TermCell* cells = term.CellRow(row);
                const TermCell& first = cells[c];
                while (end < w && cells[end].foreground == first.foreground &&
                       cells[end].background == first.background && cells[end].flags == first.flags) {
                    const TermCell& cell = cells[end];
                    if (!cell.IsContinuation()) {
                        char32_t code = cell.code;
                        if (code >= 0x10000) {
                            code -= 0x10000;
                            run.text += char16_t(0xD800 + (code >> 10));
                            run.text += char16_t(0xDC00 + (code & 0x3FF));
                        } else {
                            run.text += char16_t(code);
                        }
                    }
                    end++;
                }
                run.fg = colourOf(first.foreground, RGB(192, 192, 192));
                run.bg = colourOf(first.background, RGB(0, 0, 0));
            } else {
                const unsigned char* attrs = term.AttributeRow(row);
                while (end < w && attrs[end] == attrs[c]) end++;
                run.bytes.assign(reinterpret_cast<const char*>(term.CharRow(row)) + c, size_t(end - c));
                run.fg = RGB(attrs[c] & 15, 192, 192);
                run.bg = RGB(attrs[c] >> 4, 0, 0);
            }
            bareRuns.push_back(run);
            c = end;
        }
    }
    HDC dc = GetDC(view.Handle());
    HFONT font = HFONT(term.font);
    std::vector<double> viewTimes, plainTimes, paintTimes, runTimes;
    for (int i = 0; i < repeats; i++) {
        // The view's painting of the whole client.
        double t0 = Now();
        view.PaintCells(dc, client);
        GdiFlush();
        double t1 = Now();
        // The same text, one call a row, one colour.
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, RGB(192, 192, 192));
        SetBkColor(dc, RGB(0, 0, 0));
        for (int row = 0; row < h; row++) {
            RECT r = {0, row * term.cellHeight, w * term.cellWidth, (row + 1) * term.cellHeight};
            if (xterm)
                ExtTextOutW(dc, 0, r.top, ETO_OPAQUE, &r, reinterpret_cast<LPCWSTR>(rows[size_t(row)].data()),
                            UINT(rows[size_t(row)].size()), nullptr);
            else
                ExtTextOutA(dc, 0, r.top, ETO_OPAQUE, &r, reinterpret_cast<const char*>(term.CharRow(row)), UINT(w),
                            nullptr);
        }
        SelectObject(dc, old);
        GdiFlush();
        double t2 = Now();
        // A real WM_PAINT of everything.
        InvalidateRect(view.Handle(), nullptr, FALSE);
        UpdateWindow(view.Handle());
        GdiFlush();
        double t3 = Now();
        // The colour runs, a bare call each.
        old = SelectObject(dc, font);
        for (const BareRun& run : bareRuns) {
            SetTextColor(dc, run.fg);
            SetBkColor(dc, run.bg);
            int cells = xterm ? int(run.text.size()) : int(run.bytes.size());
            RECT r = {run.x, run.y, run.x + cells * term.cellWidth, run.y + term.cellHeight};
            if (xterm)
                ExtTextOutW(dc, run.x, run.y, ETO_OPAQUE, &r, reinterpret_cast<LPCWSTR>(run.text.data()),
                            UINT(run.text.size()), nullptr);
            else
                ExtTextOutA(dc, run.x, run.y, ETO_OPAQUE, &r, run.bytes.data(), UINT(run.bytes.size()), nullptr);
        }
        SelectObject(dc, old);
        GdiFlush();
        runTimes.push_back(Now() - t3);
        viewTimes.push_back(t1 - t0);
        plainTimes.push_back(t2 - t1);
        paintTimes.push_back(t3 - t2);
        if (i % 20 == 0) Pump();
    }
    // The Unicode grid's paint with none of its cells' pictures made yet
    // (the first paint of a screen of new characters and colours).
    std::vector<double> coldTimes;
    for (int i = 0; xterm && i < 20; i++) {
        view.ForgetCellPictures();
        double t0 = Now();
        view.PaintCells(dc, client);
        GdiFlush();
        coldTimes.push_back(Now() - t0);
    }
    ReleaseDC(view.Handle(), dc);
    double v = Median(viewTimes), p = Median(plainTimes), m = Median(paintTimes), b = Median(runTimes);
    printf("%-20s %dx%d (%d attribute runs, %d colour runs, cells %dx%d, %d repaints): view %.1f us, WM_PAINT "
           "%.1f us, plain ExtTextOut %.1f us, bare runs %.1f us; view/plain %.2f, WM_PAINT/plain %.2f, "
           "view/bare runs %.2f\n",
           kind, w, h, runs, int(bareRuns.size()), term.cellWidth, term.cellHeight, repeats, v * 1e6, m * 1e6,
           p * 1e6, b * 1e6, v / p, m / p, v / b);
    if (xterm)
        printf("%-20s %dx%d without the cells' pictures: view %.1f us, view/plain %.2f\n", kind, w, h,
               Median(coldTimes) * 1e6, Median(coldTimes) / p);
    fflush(stdout);
    DestroyWindow(host.Handle());
    view.SetTerminal(nullptr);
}

// Streaming output: 2 MB of text lines written in 4 KiB pieces, with the
// messages handled after each piece as the session's receive loop does,
// into the window until the last line is painted, against the same
// terminal with no window.
void MeasureStream() {
    std::string bytes;
    for (int line = 0; bytes.size() < (2u << 20); line++)
        bytes += std::to_string(line) + ": the quick brown fox jumps over the lazy dog " + std::to_string(line * 7) +
                 "\r\n";
    auto run = [&](TerminalView* target, WinTerminalView* view) {
        NullStream out;
        Terminal term(&out, 1, 80, 25, target);
        WindowObjectGroup host;
        if (view) {
            view->SetTerminal(&term);
            view->SetFont(TerminalFont().Description());
            host.SetSize(1, 1);
            host.SetCell(0, 0, view);
            host.Create(nullptr, "ZvPaintBench", "Stream benchmark", WS_POPUP | WS_CLIPCHILDREN, 0, nullptr, 0, 0,
                        100, 100);
            Extent e = view->GridWindowSize();
            SetWindowPos(host.Handle(), nullptr, 0, 0, e.width, e.height, SWP_NOZORDER);
            ShowWindow(host.Handle(), SW_SHOWNOACTIVATE);
            Pump();
        }
        double t0 = Now();
        for (size_t at = 0; at < bytes.size(); at += 4096) {
            term.Write(bytes.data() + at, int(std::min(size_t(4096), bytes.size() - at)));
            Pump();
        }
        // Until the last line is on the screen.
        while (view && view->PaintPending()) {
            Sleep(1);
            Pump();
        }
        double t = Now() - t0;
        if (view) {
            DestroyWindow(host.Handle());
            view->SetTerminal(nullptr);
        }
        return t;
    };
    HeadlessTerminalView headless;
    double plain = run(&headless, nullptr);
    WinTerminalView view(1);
    double shown = run(&view, &view);
    printf("stream of %.1f MB in 4 KiB pieces: window %.0f ms, no window %.0f ms, ratio %.2f\n",
           double(bytes.size()) / (1 << 20), shown * 1e3, plain * 1e3, shown / plain);
}

// What a text call costs under Wine, by what it draws: 25 transparent
// ExtTextOutW calls (a screen's rows) of one letter, of 80 letters, of 80
// spaces and of 80 letters with per-character advances. The view's cost
// follows the number of calls far more than the number of characters.
void MeasureCalls() {
    NullStream out;
    WinTerminalView view(1);
    Terminal term(&out, 1, 80, 25, &view);
    view.SetTerminal(&term);
    view.SetFont(TerminalFont().Description());
    WindowObjectGroup host;
    host.SetSize(1, 1);
    host.SetCell(0, 0, &view);
    host.Create(nullptr, "ZvPaintBench", "Call benchmark", WS_POPUP | WS_CLIPCHILDREN, 0, nullptr, 0, 0, 100, 100);
    Extent e = view.GridWindowSize();
    SetWindowPos(host.Handle(), nullptr, 0, 0, e.width, e.height, SWP_NOZORDER);
    ShowWindow(host.Handle(), SW_SHOWNOACTIVATE);
    Pump();
    HDC dc = GetDC(view.Handle());
    HGDIOBJ old = SelectObject(dc, HFONT(term.font));
    SetBkMode(dc, TRANSPARENT);
    WCHAR letters[80], spaces[80];
    INT dx[80];
    for (int i = 0; i < 80; i++) {
        letters[i] = WCHAR(L'a' + i % 26);
        spaces[i] = L' ';
        dx[i] = term.cellWidth;
    }
    auto time = [&](const WCHAR* text, int n, const INT* advances) {
        std::vector<double> v;
        for (int r = 0; r < 200; r++) {
            double t0 = Now();
            for (int row = 0; row < 25; row++)
                ExtTextOutW(dc, 0, row * term.cellHeight, ETO_IGNORELANGUAGE, nullptr, text, UINT(n), advances);
            GdiFlush();
            v.push_back(Now() - t0);
        }
        return Median(v) / 25 * 1e6;
    };
    printf("one text call: 1 letter %.1f us, 80 letters %.1f us, 80 spaces %.1f us, 80 letters with advances "
           "%.1f us\n",
           time(letters, 1, nullptr), time(letters, 80, nullptr), time(spaces, 80, nullptr), time(letters, 80, dx));
    SelectObject(dc, old);
    ReleaseDC(view.Handle(), dc);
    DestroyWindow(host.Handle());
    view.SetTerminal(nullptr);
}

}  // namespace

int ApplicationMain(int, char**) {
    for (int size = 0; size < 2; size++) {
        int w = size ? 132 : 80, h = size ? 50 : 25, repeats = size ? 200 : 300;
        Measure("plain text", PlainScreen(w, h), w, h, repeats);
        Measure("top", TopScreen(w, h), w, h, repeats);
        Measure("colour words", ColouredScreen(w, h), w, h, repeats);
        Measure("xterm plain text", PlainScreen(w, h), w, h, repeats, true);
        Measure("xterm top", TopScreen(w, h), w, h, repeats, true);
        Measure("xterm colour words", ColouredScreen(w, h), w, h, repeats, true);
        Measure("xterm UTF-8 names", Utf8Screen(w, h), w, h, repeats, true);
    }
    MeasureCalls();
    MeasureStream();
    return 0;
}

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL); }
