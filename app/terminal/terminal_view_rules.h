// The decisions of the terminal's window, kept apart from the window so that
// they can be tested without one: which cell the mouse points at, where a
// scroll request or the cursor takes the view, how much of the grid a client
// area shows, which cells an update rectangle covers, the runs a row is
// painted in, the selected part of a row, word bounds, and the texts of the
// history menu. Pixels and cells are plain integers here.
#pragma once
#include "app/terminal/terminal.h"
#include "lib/base/sstring.h"

// What the view shows of the grid: cell size in pixels, grid size W x H,
// history length, and the visible part.
struct ViewGeometry {
    int cellWidth, cellHeight;
    int width, height;       // W, H
    int historyLength;
    int firstColumn, firstRow;
    int visibleColumns, visibleRows;
};

// The vertical scroll bar shows at most this many history rows; older rows
// stay reachable by line and page requests.
enum { ScrollBackBarLimit = 20479 };

// Scroll requests, numbered as the platform's SB_ codes (SB_TOP is also
// SB_LEFT, SB_BOTTOM also SB_RIGHT).
enum ScrollRequest {
    ScrollLineUp = 0,
    ScrollLineDown = 1,
    ScrollPageUp = 2,
    ScrollPageDown = 3,
    ScrollThumbPosition = 4,
    ScrollThumbTrack = 5,
    ScrollTop = 6,
    ScrollBottom = 7,
    ScrollEnd = 8,
};

// The cell boundary under a pixel: the column rounds to the nearest
// boundary (a click on the right half of a cell means the next column),
// clamped to 0 .. W (W is the boundary after the last column, so a drag to
// the right edge selects a full row's last character); the row is the one under the pixel (pixels above
// the window count as the rows above), clamped to -history .. H - 1.
TermPoint CellUnderMouse(const ViewGeometry& g, int x, int y);

// The position a scroll request takes the first visible column
// (horizontal) or row (vertical) to. thumb is the tracked thumb position.
// Line and page steps are clamped to 0 (columns) or -history (rows) at the
// low end and to W - visible (H - visible) at the high end; SB_TOP goes to
// the low end (the oldest history row), SB_BOTTOM to the high end (the
// screen's last rows); thumb position and end-scroll keep the position.
int ScrolledColumn(const ViewGeometry& g, int request, int thumb);
int ScrolledRow(const ViewGeometry& g, int request, int thumb);

// Dragging a selection above or below the visible rows scrolls one row
// that way on each move: the first visible row for a pointer at y.
int DragScrolledRow(const ViewGeometry& g, int y);

// The vertical scroll bar's range: -min(history, ScrollBackBarLimit) .. H - 1.
int VerticalBarMinimum(int historyLength);

// A client area of the given pixel size: how many whole cells it shows
// (clamped to 0 .. W and 0 .. H) and where the view must start so that it
// does not show past the grid. Changes visibleColumns/Rows and firstColumn/Row.
void FitClient(ViewGeometry& g, int clientWidth, int clientHeight);

// Brings the cursor cell into view, moving as little as possible; nothing
// when no cell is visible, and a cursor outside the grid moves nothing.
// Changes firstColumn/firstRow; returns whether either changed.
bool FollowCursor(ViewGeometry& g, int cursorColumn, int cursorRow);

// The cells an update rectangle (pixels, right and bottom exclusive) touches:
// left and top may be history rows; right at most W, bottom at most H.
TermRect CellsToPaint(const ViewGeometry& g, int left, int top, int right, int bottom);

// The end (exclusive) of the stretch from from on whose cells share the
// background (bits 4-7), at most to.
int BackgroundRunEnd(const unsigned char* attributes, int from, int to);

// A stretch of a row whose text is drawn with one call: cells from..end
// share the background, and every non-space among them the foreground (a
// space looks the same in any foreground, so it joins its neighbours). Only
// the text from textStart to textEnd (both within the stretch; equal when
// it is all spaces) needs drawing; the rest is background.
struct PaintRun {
    int end;
    int textStart, textEnd;
    unsigned char attribute;  // the background, and the foreground of the text
};
PaintRun NextPaintRun(const unsigned char* chars, const unsigned char* attributes, int from, int to);

// The selected columns of a row: the selection runs from (c1, r1) to, not
// including, (c2, r2) in reading order (direction 1: anchor first, -1: end
// first, 0: none). Returns false when the row holds nothing of it; otherwise
// from..to (to may be W for a whole row).
bool SelectedColumns(int anchorColumn, int anchorRow, int endColumn, int endRow, int direction, int width,
                     int row, int* from, int* to);

// The direction of a selection from its anchor to its end: -1 when the end
// lies before the anchor, 1 after, 0 at the same cell.
int SelectionDirectionOf(int anchorColumn, int anchorRow, int endColumn, int endRow);

// Word characters: alphanumerics (as the predicate says) and the twelve
// characters ! $ * + - . / @ \ ^ _ ~.
typedef bool (*AlphaNumericTest)(unsigned char c);
bool IsWordCharacter(unsigned char c, AlphaNumericTest isAlphaNumeric);
// The word around column in a row of n bytes: false when the byte there is
// not a word character; otherwise start (first word byte) and end (the
// first byte after the word, or n).
bool WordBounds(const unsigned char* row, int n, int column, AlphaNumericTest isAlphaNumeric, int* start,
                int* end);
// ASCII letters and digits (the tests' and the native build's test).
bool IsAsciiAlphaNumeric(unsigned char c);

// The history menu: at most this many entries, with ids HistoryMenuFirstId + index.
enum { HistoryMenuEntries = 20, HistoryMenuFirstId = 1000, HistoryMenuTextLimit = 255 };
// An entry's menu text: cut to 255 characters, every "&" doubled so that it
// shows as itself.
SString HistoryMenuText(const char* entry);
