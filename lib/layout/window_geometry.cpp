/*
 * Turns stored text and sizes into window placements and scroll positions by arithmetic alone; it
 * keeps no state, so each result depends only on the arguments.
 */
#include "lib/layout/window_geometry.h"
#include <string.h>

// A signed decimal number, leading spaces allowed, up to the first character
// that is not a digit; no digits give 0.
static int ReadNumber(const char* p) {
    while (*p == ' ') p++;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    unsigned v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + unsigned(*p++ - '0');
    // Negated as unsigned: "-2147483648" must not overflow a signed negation.
    return negative ? int(0u - v) : int(v);
}

Placement ParsePlacement(const char* text, int screenWidth, int screenHeight) {
    Placement pl{PlacementDefault, PlacementDefault, PlacementDefault, PlacementDefault};
    if (!text || !*text) return pl;
    // Each later number follows the next space; without that space it is
    // missing.
    const char* at[4] = {text, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4 && at[i - 1]; i++) {
        const char* space = strchr(at[i - 1], ' ');
        at[i] = space ? space + 1 : nullptr;
    }
    int v[4];
    for (int i = 0; i < 4; i++) v[i] = at[i] ? ReadNumber(at[i]) : 0;
    // Each pair counts only when complete: "10 20 300" gives x = 10 and y = 20 but leaves width
    // and height at PlacementDefault.
    if (at[2] && at[3]) {
        pl.width = v[2];
        pl.height = v[3];
    }
    if (at[0] && at[1]) {
        // On a screen 800 wide, -800 is kept and 800 becomes 0.
        pl.x = (v[0] >= -screenWidth && v[0] < screenWidth) ? v[0] : 0;
        pl.y = (v[1] >= -screenHeight && v[1] < screenHeight) ? v[1] : 0;
    }
    return pl;
}

static int Abs(int v) { return v < 0 ? -v : v; }

Rect GrowWindowRect(const Rect& w, int dw, int dh, int screenWidth, int screenHeight) {
    Rect r = w;
    // On a screen 1000 wide, a window from 700 to 950 has 700 > 50, so dw = 20 moves left to 680
    // and right stays.
    if (Abs(w.left) > Abs(screenWidth - w.right)) r.left -= dw; else r.right += dw;
    if (Abs(w.top) > Abs(screenHeight - w.bottom)) r.top -= dh; else r.bottom += dh;
    return r;
}

int ScrollTarget(int request, int position, int track, int lineStep, int page, int content) {
    int p = position;
    switch (request) {
    case ScrollLineUp: p -= lineStep; break;
    case ScrollLineDown: p += lineStep; break;
    case ScrollPageUp: p -= page; break;
    case ScrollPageDown: p += page; break;
    case ScrollThumbTrack: p = track; break;
    case ScrollTop: p = 0; break;
    case ScrollBottom: p = content - page; break;
    default: break;
    }
    // The lower limit comes second, so content shorter than the page ends at 0: content 300 and
    // page 400 give -100, then 0.
    if (p > content - page) p = content - page;
    if (p < 0) p = 0;
    return p;
}

int ScrollAfterResize(int position, int client, int content) {
    // With position 50, client 400 and content 420, 420 < 450 lowers the position to 20.
    if (content < client + position) position = content - client;
    return position < 0 ? 0 : position;
}
