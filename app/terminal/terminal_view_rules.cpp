/*
 * Holds the arithmetic of the terminal view, without window calls: pixels to cells, scrolling,
 * following the cursor, splitting a row into paint runs, selection spans and word bounds. Rows
 * from 0 up are the screen, while negative rows reach back into the history, down to
 * -historyLength. ViewGeometry carries the cell size, grid size and visible part; FitClient and
 * FollowCursor modify it, while the scrolling functions only return a new first column or row for
 * the caller to apply.
 */
#include "app/terminal/terminal_view_rules.h"
#include <string.h>

namespace {

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rounds towards minus infinity, so that pixels above or left of the
// window fall into the cells there.
inline int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Shared by both axes. The result is kept within low .. high, except that an unknown request
// returns the position untouched.
int Scrolled(int position, int visible, int low, int high, int request, int thumb) {
    int target = position;
    switch (request) {
    case ScrollLineUp: target = position - 1; break;
    case ScrollLineDown: target = position + 1; break;
    case ScrollPageUp: target = position - visible; break;
    case ScrollPageDown: target = position + visible; break;
    case ScrollThumbTrack: target = thumb; break;
    case ScrollTop: target = low; break;
    case ScrollBottom: target = high; break;
    default: return position;
    }
    if (target > high) target = high;
    if (target < low) target = low;
    return target;
}

// One axis of following the cursor.
int Follow(int first, int visible, int count, int cursor) {
    // A cursor outside the grid leaves the view where it is.
    if (cursor < 0 || cursor >= count) return first;
    if (cursor < first) return cursor;
    // Moves just far enough to make the cursor the last visible cell: with 10 visible from 0,
    // cursor 12 gives 3, showing 3 to 12.
    if (cursor >= first + visible) return cursor + 1 - visible;
    return first;
}

}  // namespace

TermPoint CellUnderMouse(const ViewGeometry& g, int x, int y) {
    TermPoint p = {0, 0};
    if (g.cellWidth <= 0 || g.cellHeight <= 0) return p;
    // Half a cell is added because a selection ends at the boundary between characters, not on
    // one. With cells 8 wide, x = 11 gives column 1 and x = 13 gives column 2. The column may
    // equal width, the boundary after the last character.
    p.column = Clamp(FloorDiv(x + g.cellWidth / 2, g.cellWidth) + g.firstColumn, 0, g.width);
    p.row = Clamp(FloorDiv(y, g.cellHeight) + g.firstRow, -g.historyLength, g.height - 1);
    return p;
}

int ScrolledColumn(const ViewGeometry& g, int request, int thumb) {
    // The last position that still fills the window; it is 0 when the whole width fits.
    int high = g.width - g.visibleColumns;
    if (high < 0) high = 0;
    return Scrolled(g.firstColumn, g.visibleColumns, 0, high, request, thumb);
}

int ScrolledRow(const ViewGeometry& g, int request, int thumb) {
    int high = g.height - g.visibleRows;
    if (high < 0) high = 0;
    return Scrolled(g.firstRow, g.visibleRows, -g.historyLength, high, request, thumb);
}

int DragScrolledRow(const ViewGeometry& g, int y) {
    if (y < 0) return ScrolledRow(g, ScrollLineUp, 0);
    // The first pixel below the visible rows already scrolls. Each call moves at most one row, so
    // a steady drag needs repeated calls.
    if (y >= g.visibleRows * g.cellHeight) return ScrolledRow(g, ScrollLineDown, 0);
    return g.firstRow;
}

// Negative like the history rows themselves, and cut off at ScrollBackBarLimit for longer
// histories.
int VerticalBarMinimum(int historyLength) {
    return -(historyLength < ScrollBackBarLimit ? historyLength : ScrollBackBarLimit);
}

void FitClient(ViewGeometry& g, int clientWidth, int clientHeight) {
    if (g.cellWidth <= 0 || g.cellHeight <= 0) return;
    g.visibleColumns = Clamp(clientWidth / g.cellWidth, 0, g.width);
    g.visibleRows = Clamp(clientHeight / g.cellHeight, 0, g.height);
    if (g.firstColumn + g.visibleColumns > g.width) g.firstColumn = g.width - g.visibleColumns;
    if (g.firstColumn < 0) g.firstColumn = 0;
    // Pulls the view back when it would reach below the grid: with height 24 and 10 visible rows,
    // a first row of 20 becomes 14. The next line then stops it at the oldest history row.
    if (g.firstRow + g.visibleRows > g.height) g.firstRow = g.height - g.visibleRows;
    if (g.firstRow < -g.historyLength) g.firstRow = -g.historyLength;
}

bool FollowCursor(ViewGeometry& g, int cursorColumn, int cursorRow) {
    if (g.visibleColumns <= 0 || g.visibleRows <= 0) return false;
    int column = Follow(g.firstColumn, g.visibleColumns, g.width, cursorColumn);
    int row = Follow(g.firstRow, g.visibleRows, g.height, cursorRow);
    bool changed = column != g.firstColumn || row != g.firstRow;
    g.firstColumn = column;
    g.firstRow = row;
    return changed;
}

TermRect CellsToPaint(const ViewGeometry& g, int left, int top, int right, int bottom) {
    TermRect r = {0, 0, 0, 0};
    if (g.cellWidth <= 0 || g.cellHeight <= 0) return r;
    r.left = left / g.cellWidth + g.firstColumn;
    r.top = top / g.cellHeight + g.firstRow;
    // The + 1 makes the end exclusive and takes in a partly covered cell: with cells 8 wide and
    // the view at column 0, pixels 3 to 20 give cells 0 to 3.
    r.right = right / g.cellWidth + g.firstColumn + 1;
    r.bottom = bottom / g.cellHeight + g.firstRow + 1;
    if (r.right > g.width) r.right = g.width;
    if (r.bottom > g.height) r.bottom = g.height;
    // An area wholly beyond the grid becomes an empty rectangle rather than an inverted one.
    if (r.left > r.right) r.left = r.right;
    if (r.top > r.bottom) r.top = r.bottom;
    return r;
}

// The high four bits are the background. Needs from < to, since attributes[from] is read
// unconditionally.
int BackgroundRunEnd(const unsigned char* attributes, int from, int to) {
    int background = attributes[from] & 0xF0;
    int i = from + 1;
    while (i < to && (attributes[i] & 0xF0) == background) i++;
    return i;
}

// Finds the longest stretch that can be painted with one background and one text colour. Needs
// from < to; the first cell always belongs to the run, so a caller that continues at run.end makes
// progress.
PaintRun NextPaintRun(const unsigned char* chars, const unsigned char* attributes, int from, int to) {
    PaintRun run = {from, from, from, attributes[from]};
    int background = attributes[from] & 0xF0;
    int foreground = -1;  // none seen yet
    int i = from;
    for (; i < to; i++) {
        unsigned char a = attributes[i];
        if ((a & 0xF0) != background) break;
        // A blank shows no foreground, so its colour never ends a run. For two blanks, "ab", two
        // blanks and a "c" in another colour, the run ends at 6 and its text spans 2 to 4.
        if (chars[i] == ' ') continue;
        if (foreground < 0) {
            foreground = a & 0x0F;
            run.textStart = i;
        } else if ((a & 0x0F) != foreground) {
            break;
        }
        run.textEnd = i + 1;
    }
    run.end = i;
    if (foreground >= 0) {
        run.attribute = static_cast<unsigned char>(background | foreground);
    } else {
        run.textStart = run.textEnd = from;
    }
    return run;
}

// Rows decide first; columns count only within the same row.
int SelectionDirectionOf(int anchorColumn, int anchorRow, int endColumn, int endRow) {
    if (endRow != anchorRow) return endRow < anchorRow ? -1 : 1;
    if (endColumn != anchorColumn) return endColumn < anchorColumn ? -1 : 1;
    return 0;
}

// Puts the two ends in reading order and cuts out one row's share. With width 80, a selection from
// column 5 of row 2 to column 3 of row 4 gives 5 to 80, 0 to 80 and 0 to 3. The outputs are set
// only on true.
bool SelectedColumns(int anchorColumn, int anchorRow, int endColumn, int endRow, int direction, int width,
                     int row, int* from, int* to) {
    if (direction == 0) return false;
    int c1 = anchorColumn, r1 = anchorRow, c2 = endColumn, r2 = endRow;
    if (direction < 0) {
        c1 = endColumn; r1 = endRow; c2 = anchorColumn; r2 = anchorRow;
    }
    if (row < r1 || row > r2) return false;
    int f = row == r1 ? c1 : 0;
    int t = row == r2 ? c2 : width;
    if (f < 0) f = 0;
    if (t > width) t = width;
    // A selection ending at column 0 covers nothing in its last row.
    if (t <= f) return false;
    *from = f;
    *to = t;
    return true;
}

bool IsAsciiAlphaNumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsWordCharacter(unsigned char c, AlphaNumericTest isAlphaNumeric) {
    // The zero test is needed because strchr also finds the string's terminator.
    if (c != 0 && strchr("!$*+-./@\\^_~", c)) return true;
    return isAlphaNumeric(c);
}

// Widens from the given column both ways; end is exclusive, and both outputs are untouched on
// false.
bool WordBounds(const unsigned char* row, int n, int column, AlphaNumericTest isAlphaNumeric, int* start,
                int* end) {
    if (column < 0 || column >= n || !IsWordCharacter(row[column], isAlphaNumeric)) return false;
    int s = column;
    while (s > 0 && IsWordCharacter(row[s - 1], isAlphaNumeric)) s--;
    int e = column;
    while (e < n && IsWordCharacter(row[e], isAlphaNumeric)) e++;
    *start = s;
    *end = e;
    return true;
}

SString HistoryMenuText(const char* entry) {
    SString text;
    if (!entry) return text;
    int n = int(strlen(entry));
    // The limit counts characters of the entry, before any doubling.
    if (n > HistoryMenuTextLimit) n = HistoryMenuTextLimit;
    // Large enough for an entry made up entirely of ampersands.
    char out[2 * HistoryMenuTextLimit + 1];
    int o = 0;
    for (int i = 0; i < n; i++) {
        // Win32 menus take a single ampersand as the mnemonic mark, so "a&b" becomes "a&&b" to
        // show one.
        if (entry[i] == '&') out[o++] = '&';
        out[o++] = entry[i];
    }
    return SString(out, o);
}
