/*
 * Builds the test site from environment variables, turns terminal cells into strings to search,
 * feeds windows characters and button commands, and decodes screenshots into pixel counts. The
 * screen checks go through Row, so they compare text without trailing spaces. Steps queued with
 * Then run on a second thread once Start is called, because a modal dialog blocks the test's
 * thread. That thread writes the titles and texts it saw without a lock, so they are to be read
 * only after Finish has joined it.
 */
#include "tests/telnet/telnet_gui_support_win32.h"
#include <stdlib.h>
#include <string.h>
#include "lib/base/sfile.h"
#include "lib/settings/settings.h"
#include <map>
#include "tests/support/own_window_win32.h"
#include "tests/support/screenshot_win32.h"

// Gives 0 when the variable is unset or does not start with a number.
int TelnetPort() {
    const char* p = getenv("ZV_TELNET_PORT");
    return p ? atoi(p) : 0;
}
const char* TestUser() {
    const char* u = getenv("ZV_TELNET_USER");
    return u ? u : "zvtelnet";
}
const char* TestPassword() {
    const char* p = getenv("ZV_TELNET_PASSWORD");
    return p ? p : "";
}

Site AccountSite(const char* host, int emulation) {
    // The window opens at its own size, showing the whole terminal, not at
    // a place stored by an earlier run.
    DeleteOption("Windows", "Telnet zvtest");
    Site s;
    s.Init();
    s.name = "zvtest";
    s.host = host;
    s.port = TelnetPort();
    s.login = TestUser();
    s.password = TestPassword();
    s.width = 80;
    s.height = 25;
    s.normalColor = 0x07;
    s.reverseColor = 0x70;
    s.localEcho = 0;
    s.mapCrToNl = 1;
    s.emulation = emulation;
    // VT100 and ANSI over their OEM bytes, xterm in UTF-8 (a new site's).
    s.charset = emulation == SiteEmulationXterm ? "UTF-8" : "OEM";
    return s;
}

// The row must be within the screen's height. A blank row gives an empty string.
std::string Row(Terminal& t, int row) {
    std::string s(reinterpret_cast<const char*>(t.CharRow(row)), size_t(t.width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string ScreenText(Terminal& t) {
    std::string s;
    for (int r = 0; r < t.height; r++) s += Row(t, r) + "\n";
    return s;
}

bool ScreenHas(Terminal& t, const std::string& text) {
    for (int r = 0; r < t.height; r++)
        if (Row(t, r).find(text) != std::string::npos) return true;
    return false;
}

bool ScreenHasRow(Terminal& t, const std::string& text) {
    for (int r = 0; r < t.height; r++)
        if (Row(t, r) == text) return true;
    return false;
}

bool PromptShown(Terminal& t) {
    // The two cells left of the cursor are read, so the column must be at least 2: after "zv$ "
    // the cursor is at 5 - 1 = 4 and cells 2 and 3 are compared.
    if (t.cursorRow < 0 || t.cursorRow >= t.height || t.cursorColumn < 2) return false;
    const unsigned char* row = t.CharRow(t.cursorRow);
    return row[t.cursorColumn - 2] == '$' && row[t.cursorColumn - 1] == ' ';
}

void Type(Telnet& session, const std::string& keys) {
    // Sent rather than posted, so each character is handled before the next. The unsigned type
    // keeps bytes above 127 from becoming negative.
    for (unsigned char c : keys) SendMessageA(session.View().Handle(), WM_CHAR, c, 1);
}

std::string ReadWholeFile(const std::string& path) {
    std::string s;
    SFile f;
    // A file that can't be opened and an empty one both give an empty string.
    if (!f.Open(path.c_str(), SFile::OpenRead)) return s;
    char buf[8192];
    int n;
    while ((n = f.Read(buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    f.Close();
    return s;
}

std::string MessageBoxText(HWND box) {
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

void Press(HWND dialog, int id) {
    // Posted, so the caller goes on even when the command opens another modal box.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

namespace {

BOOL CALLBACK FindEdit(HWND w, LPARAM found) {
    char cls[32];
    GetClassNameA(w, cls, sizeof cls);
    HWND* result = reinterpret_cast<HWND*>(found);
    // The first visible edit control wins; later ones leave the result alone.
    if (!*result && lstrcmpiA(cls, "Edit") == 0 && IsWindowVisible(w)) *result = w;
    return TRUE;
}

}  // namespace

void AnswerFileDialog(HWND dialog, const std::string& path) {
    HWND edit = nullptr;
    EnumChildWindows(dialog, FindEdit, LPARAM(&edit));
    // The text is set before this returns, so it is in place when the posted OK is handled.
    if (edit) SendMessageA(edit, WM_SETTEXT, 0, LPARAM(path.c_str()));
    Press(dialog, IDOK);
}

DialogDriver& DialogDriver::Then(const char* title, std::function<void(HWND)> action, bool again) {
    steps.push_back(Step{title, action, again});
    return *this;
}

void DialogDriver::Start() {
    thread = std::thread([this] {
        std::vector<HWND> handled;
        for (Step& s : steps) {
            HWND found = nullptr;
            // The unsigned difference stays right when the tick count wraps round to 0.
            for (DWORD start = GetTickCount(); !found && GetTickCount() - start < 15000; Sleep(20)) {
                found = FindOwnWindow("#32770", s.title.c_str());
                if (found && !IsWindowVisible(found)) found = nullptr;
                // A box answered before may still be closing.
                if (found && !s.again)
                    for (HWND h : handled)
                        if (h == found) found = nullptr;
            }
            // A missing dialog ends the whole sequence: later steps neither run nor appear in
            // seen.
            if (!found) {
                allFound = false;
                return;
            }
            handled.push_back(found);
            // The text is read before the action, which may close the box.
            seen.push_back(s.title + ": " + MessageBoxText(found));
            Sleep(100);  // let the dialog finish its initialisation
            s.action(found);
            Sleep(100);
        }
    });
}

bool DialogDriver::Finish() {
    // A second call, such as the destructor's, finds nothing to join.
    if (thread.joinable()) thread.join();
    return allFound;
}

int ScreenshotFacts::Count(unsigned rgb) const {
    for (const auto& h : histogram)
        if (h.first == rgb) return h.second;
    return 0;
}

bool ReadScreenshot(const char* name, ScreenshotFacts& facts) {
    std::string png = ReadWholeFile(ScreenshotPath(name));
    if (png.size() < 8 || png.compare(1, 3, "PNG") != 0) return false;
    auto be32 = [&](size_t at) {
        return unsigned((unsigned char)png[at]) << 24 | unsigned((unsigned char)png[at + 1]) << 16 |
               unsigned((unsigned char)png[at + 2]) << 8 | unsigned((unsigned char)png[at + 3]);
    };
    std::string z;
    for (size_t at = 8; at + 8 <= png.size();) {
        unsigned n = be32(at);
        std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            facts.width = int(be32(at + 8));
            facts.height = int(be32(at + 12));
        } else if (type == "IDAT") {
            z += png.substr(at + 8, n);
        }
        // Length, type and checksum take 4 bytes each besides the data: an IHDR at 8 with 13 data
        // bytes puts the next chunk at 33.
        at += 12 + n;
    }
    // Stored deflate blocks: a header byte, the length, its complement.
    std::string raw;
    // Starts after the two-byte zlib header. The block length is little-endian, unlike the chunk
    // lengths.
    for (size_t at = 2; at + 5 <= z.size();) {
        bool last = z[at] & 1;
        unsigned len = (unsigned char)z[at + 1] | unsigned((unsigned char)z[at + 2]) << 8;
        raw += z.substr(at + 5, len);
        at += 5 + len;
        if (last) break;
    }
    // Each row has a filter byte before its three bytes a pixel, so 80 pixels take 241 bytes. The
    // filter byte is skipped, so rows must be stored unfiltered.
    size_t stride = size_t(facts.width) * 3 + 1;
    if (facts.width <= 0 || raw.size() < stride * size_t(facts.height)) return false;
    std::map<unsigned, int> counts;
    for (int y = 0; y < facts.height; y++)
        for (int x = 0; x < facts.width; x++) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(raw.data()) + y * stride + 1 + x * 3;
            counts[unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]]++;
        }
    facts.colours = int(counts.size());
    facts.histogram.assign(counts.begin(), counts.end());
    return true;
}
