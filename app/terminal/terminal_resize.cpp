// A new terminal size that keeps what is on the screen (the window was
// resized): the cursor's row stays in view, rows pushed off the top go to
// the history, the scrolling region becomes the whole screen. Lines are not
// reflowed: a row keeps its cells, cut or widened at the right edge.
#include "app/terminal/terminal.h"

namespace {

// Keeps the top-left part of a saved screen of ow x oh cells in nw x nh.
template <class T>
void Reshape(std::vector<T>& grid, int ow, int oh, int nw, int nh, const T& blank) {
    if (grid.size() != size_t(ow) * size_t(oh)) return;
    std::vector<T> out(size_t(nw) * size_t(nh), blank);
    for (int y = 0; y < oh && y < nh; y++)
        for (int x = 0; x < ow && x < nw; x++) out[size_t(y) * size_t(nw) + size_t(x)] = grid[size_t(y) * size_t(ow) + size_t(x)];
    grid.swap(out);
}

}  // namespace

void Terminal::KeepContentResize(int w, int h) {
    if (w == width && h == height) return;
    int ow = width, oh = height;
    // On the alternate screen (a full-screen program) nothing goes to the
    // history: the program draws the new size itself.
    bool alt = xterm && xt.altScreen;
    int top = !alt && cursorRow >= h ? cursorRow - h + 1 : 0;
    ResizeKeeping(w, h, top);
    regionTop = requestedTop = 0;
    regionBottom = requestedBottom = h - 1;
    lastColumn = lastRow = -1;
    if (!xterm) return;
    xt.pendingWrap = false;
    if (!otherCells.empty()) {
        PackedCell blank;
        blank.code = ' ';
        blank.look = 0;  // the default rendition
        blank.bits = 0;
        Reshape(otherCells, ow, oh, w, h, blank);
        Reshape(otherChars, ow, oh, w, h, (unsigned char)' ');
        Reshape(otherAttributes, ow, oh, w, h, (unsigned char)7);
        // The cut right half of a wide character on the saved screen.
        if (w < ow)
            for (int y = 0; y < h; y++) {
                PackedCell& c = otherCells[size_t(y) * size_t(w) + size_t(w - 1)];
                if (c.bits & PackedWide) {
                    c.code = ' ';
                    c.bits &= uint16_t(~PackedWide);
                }
            }
    }
    for (XtermSavedCursor& s : xtSaved) {
        if (s.column >= w) s.column = w - 1;
        if (s.row >= h) s.row = h - 1;
    }
}
