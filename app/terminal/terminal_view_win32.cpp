#include "app/terminal/terminal_view_win32.h"
#include "app/terminal/terminal_font_choice.h"
#include <windowsx.h>
#include <commdlg.h>
#include <string.h>
#include "app/terminal/history_dlg_win32.h"
#include "app/terminal/terminal_colors.h"
#include "app/terminal/terminal_keys.h"
#include "app/terminal/terminal_selection.h"
#include "lib/win/win_framework.h"

namespace {

const DWORD ViewStyle = WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS;

// Posted to the view once while work waits: a flood of output changes
// cells, the cursor and the history length on every line, and the window
// hears of it (invalidation, caret, scroll bars) once a batch.
const UINT DeferredMessage = WM_USER + 1;

COLORREF PaletteColour(int index) {
    const TerminalRGB& c = TerminalPalette[index & 15];
    return RGB(c.red, c.green, c.blue);
}

// Word characters are judged on the character the OEM byte stands for, so
// that box-drawing codes never count as letters.
bool IsOemAlphaNumeric(unsigned char c) {
    if (c < 0x80) return IsCharAlphaNumericA(char(c)) != 0;
    char in[2] = {char(c), 0}, out[2] = {0, 0};
    OemToCharBuffA(in, out, 1);
    if (static_cast<unsigned char>(out[0]) < 0x80) return false;  // no ANSI counterpart
    return IsCharAlphaNumericA(out[0]) != 0;
}

// Cell advances for ExtTextOutA, so every glyph lands in its cell whatever
// the font's own widths.
struct CellAdvances {
    int width = 0;
    INT dx[256];
    const INT* For(int cellWidth) {
        if (cellWidth != width) {
            for (int i = 0; i < 256; i++) dx[i] = cellWidth;
            width = cellWidth;
        }
        return dx;
    }
};
CellAdvances advances;

// Solid brushes of the palette, made on first use and kept.
HBRUSH PaletteBrush(int index) {
    static HBRUSH brushes[16];
    if (!brushes[index & 15]) brushes[index & 15] = CreateSolidBrush(PaletteColour(index));
    return brushes[index & 15];
}

}  // namespace

namespace {

int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceInstalled(void*, const char* face) {
    LOGFONTA wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

FontObject& TerminalFont() {
    static FontObject font("Terminal Font", DefaultTerminalFont(FaceInstalled, nullptr));
    return font;
}

const char* TerminalWindowClass() {
    static WindowClass holder;
    if (!holder.name)
        RegisterWindowClass(holder, "TerminalWindow", CS_DBLCLKS, nullptr, LoadCursorW(nullptr, IDC_IBEAM), nullptr);
    return holder.name;
}

WinTerminalView::WinTerminalView(int id, DWORD exStyle)
    : WindowObjectArea(TerminalWindowClass(), ViewStyle, exStyle, id),
      terminal(nullptr),
      font(nullptr),
      barsPending(false),
      exactCells(false),
      glyphTable(false),
      nextPaint(0),
      dirty{0, 0, 0, 0},
      invalidPending(false),
      posted(false),
      caretPending(false),
      timerSet(false),
      nextBars(0) {
    for (BarState& b : bars) b = BarState{0, -1, -1, -1};  // nothing set yet
}

WinTerminalView::~WinTerminalView() {
    Destroy();
    if (font) DeleteObject(font);
}

void WinTerminalView::SetTerminal(Terminal* t) {
    terminal = t;
    if (!terminal) return;
    terminal->font = intptr_t(font);
    if (hwnd) {
        RECT r;
        GetClientRect(hwnd, &r);
        ApplyClientSize(r.right, r.bottom);
        InvalidateAll();
    }
}

ViewGeometry WinTerminalView::Geometry() const {
    ViewGeometry g = {};
    if (!terminal) return g;
    g.cellWidth = terminal->cellWidth;
    g.cellHeight = terminal->cellHeight;
    g.width = terminal->width;
    g.height = terminal->height;
    g.historyLength = terminal->HistoryLength();
    g.firstColumn = terminal->firstVisibleColumn;
    g.firstRow = terminal->firstVisibleRow;
    g.visibleColumns = terminal->visibleColumns;
    g.visibleRows = terminal->visibleRows;
    return g;
}

void WinTerminalView::SetFont(const char* description) {
    LOGFONTA logFont;
    LogFontFromDescription(description, logFont);
    HFONT made = CreateFontIndirectA(&logFont);
    if (!made) return;
    if (font) DeleteObject(font);
    font = made;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    // A font whose every character advances by exactly one cell is drawn
    // as it is; any other gets its advances and clipping to the cells
    // (which costs: the advances alone treble the time a string takes).
    int cell = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
    INT widths[256];
    exactCells = GetCharWidth32A(dc, 0, 255, widths) != 0 && metrics.tmOverhang == 0 && !metrics.tmItalic;
    for (int i = 0; i < 256 && exactCells; i++)
        if (widths[i] != cell) exactCells = false;
    MakeGlyphTable(dc, metrics.tmCharSet);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    if (!terminal) return;
    terminal->font = intptr_t(font);
    terminal->cellWidth = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
    terminal->cellHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
    terminal->fontCharSet = metrics.tmCharSet;
    if (!hwnd) return;
    RECT r;
    GetClientRect(hwnd, &r);
    ApplyClientSize(r.right, r.bottom);
    InvalidateAll();
    if (terminal->caretCreated) {
        DropCaret();
        MakeCaret();
    }
    UpdateScrollBars();
}

void WinTerminalView::MakeGlyphTable(HDC dc, int charSet) {
    // Each grid byte is the character it stands for in the font's own code
    // page: OEM as it is for an OEM font, otherwise converted OEM to ANSI,
    // just as the byte would go through OemToCharBuffA and ExtTextOutA.
    // Looked up once here, painting then hands the font its glyphs.
    glyphTable = false;
    UINT codePage = CP_OEMCP;
    if (charSet != OEM_CHARSET) {
        CHARSETINFO info;
        if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(UINT_PTR(charSet)), &info, TCI_SRCCHARSET)) return;
        codePage = info.ciACP;
    }
    WCHAR wide[256];
    for (int b = 0; b < 256; b++) {
        char byte = char(b), shown = byte;
        if (charSet != OEM_CHARSET) OemToCharBuffA(&byte, &shown, 1);
        if (MultiByteToWideChar(codePage, 0, &shown, 1, &wide[b], 1) != 1) return;
    }
    glyphTable = GetGlyphIndicesW(dc, wide, 256, glyphs, 0) == 256;
}

bool WinTerminalView::ChooseTerminalFont(HWND owner) {
    if (!TerminalFont().Choose(owner, CF_SCREENFONTS | CF_FIXEDPITCHONLY)) return false;
    SetFont(TerminalFont().Description());
    RequestLayout(LayoutWindow);
    return true;
}

Extent WinTerminalView::GridWindowSize() const {
    RECT r = {0, 0, 0, 0};
    if (terminal) {
        r.right = terminal->width * terminal->cellWidth;
        r.bottom = terminal->height * terminal->cellHeight;
    }
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return Extent{r.right - r.left + GetSystemMetrics(SM_CXVSCROLL),
                  r.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL)};
}

Extent WinTerminalView::Size(AreaDC, int mode) {
    Extent grid = GridWindowSize();
    if (mode != SizeMinimum || !terminal) return grid;
    // Room for the bars and one cell.
    RECT r = {0, 0, terminal->cellWidth, terminal->cellHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return Extent{r.right - r.left + GetSystemMetrics(SM_CXVSCROLL),
                  r.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL)};
}

bool WinTerminalView::Create(AreaWindow window) {
    if (!WindowObjectArea::Create(window)) return false;
    for (BarState& b : bars) b = BarState{0, -1, -1, -1};  // a new window's bars are unset
    if (terminal) {
        RECT r;
        GetClientRect(hwnd, &r);
        ApplyClientSize(r.right, r.bottom);
    }
    UpdateScrollBars();
    return true;
}

void WinTerminalView::Destroy() {
    DropCaret();
    if (hwnd && timerSet) KillTimer(hwnd, FlushTimer);
    timerSet = false;
    WindowObjectArea::Destroy();
}

RECT WinTerminalView::CellsToPixels(const TermRect& cells) const {
    int cw = terminal->cellWidth, ch = terminal->cellHeight;
    RECT r;
    r.left = (cells.left - terminal->firstVisibleColumn) * cw;
    r.right = (cells.right - terminal->firstVisibleColumn) * cw;
    r.top = (cells.top - terminal->firstVisibleRow) * ch;
    r.bottom = (cells.bottom - terminal->firstVisibleRow) * ch;
    return r;
}

void WinTerminalView::ApplyClientSize(int width, int height) {
    if (!terminal || terminal->cellWidth <= 0) return;
    ViewGeometry g = Geometry();
    FitClient(g, width, height);
    terminal->visibleColumns = g.visibleColumns;
    terminal->visibleRows = g.visibleRows;
    if (g.firstColumn != terminal->firstVisibleColumn || g.firstRow != terminal->firstVisibleRow)
        ScrollView(g.firstColumn, g.firstRow);
    UpdateScrollBars();
    PlaceCaret();
}

void WinTerminalView::ScrollView(int newFirstColumn, int newFirstRow) {
    int dx = (terminal->firstVisibleColumn - newFirstColumn) * terminal->cellWidth;
    int dy = (terminal->firstVisibleRow - newFirstRow) * terminal->cellHeight;
    terminal->firstVisibleColumn = newFirstColumn;
    terminal->firstVisibleRow = newFirstRow;
    if (hwnd && (dx || dy)) ScrollWindowEx(hwnd, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    UpdateScrollBars();
}

void WinTerminalView::UpdateScrollBars() {
    if (!hwnd || !terminal) return;
    DWORD start = GetTickCount();
    // Setting a bar redraws it, which is slow: only what changed is set.
    BarState horizontal = {0, terminal->width - 1, terminal->visibleColumns, terminal->firstVisibleColumn};
    BarState vertical = {VerticalBarMinimum(terminal->HistoryLength()), terminal->height - 1, terminal->visibleRows,
                         terminal->firstVisibleRow};
    SetBar(SB_HORZ, horizontal, bars[0]);
    SetBar(SB_VERT, vertical, bars[1]);
    nextBars = NextTurn(start, GetTickCount(), BarsInterval);
}

// The tick count before which the next paint (or bar update) of output
// waits: at least the interval, and three times what this one took, so that
// such work takes at most a quarter of the time under a flood.
DWORD WinTerminalView::NextTurn(DWORD start, DWORD done, DWORD interval) {
    DWORD took = done - start;
    return done + (3 * took > interval ? 3 * took : interval);
}

void WinTerminalView::SetBar(int bar, const BarState& state, BarState& shown) {
    if (state.minimum == shown.minimum && state.maximum == shown.maximum && state.page == shown.page &&
        state.position == shown.position)
        return;
    SCROLLINFO info;
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = state.minimum;
    info.nMax = state.maximum;
    info.nPage = UINT(state.page);
    info.nPos = state.position;
    SetScrollInfo(hwnd, bar, &info, TRUE);
    shown = state;
}

void WinTerminalView::OnScroll(int bar, WPARAM request) {
    if (!terminal) return;
    ViewGeometry g = Geometry();
    int code = LOWORD(request);
    int thumb = short(HIWORD(request));  // the vertical range goes below 0
    int column = g.firstColumn, row = g.firstRow;
    if (bar == SB_HORZ) column = ScrolledColumn(g, code, thumb);
    else row = ScrolledRow(g, code, thumb);
    if (column == g.firstColumn && row == g.firstRow) return;
    ScrollView(column, row);
    PlaceCaret();
    UpdateWindow(hwnd);
}

void WinTerminalView::MakeCaret() {
    if (!terminal || terminal->caretCreated || !hwnd) return;
    CreateCaret(hwnd, HBITMAP(1), terminal->cellWidth, terminal->cellHeight);  // the grey block
    terminal->caretCreated = true;
    terminal->caretShown = false;
    PlaceCaret();
}

void WinTerminalView::DropCaret() {
    if (!terminal || !terminal->caretCreated) return;
    DestroyCaret();
    terminal->caretCreated = false;
    terminal->caretShown = false;
}

void WinTerminalView::PlaceCaret() {
    if (!terminal || !terminal->caretCreated) return;
    int column = terminal->cursorColumn - terminal->firstVisibleColumn;
    int row = terminal->cursorRow - terminal->firstVisibleRow;
    bool visible = column >= 0 && column < terminal->visibleColumns && row >= 0 && row < terminal->visibleRows;
    SetCaretPos(column * terminal->cellWidth, row * terminal->cellHeight);
    if (visible && !terminal->caretShown) {
        ShowCaret(hwnd);
        terminal->caretShown = true;
    } else if (!visible && terminal->caretShown) {
        HideCaret(hwnd);
        terminal->caretShown = false;
    }
}

bool WinTerminalView::HasSelection() const {
    return terminal && terminal->selectionDirection != 0;
}

void WinTerminalView::SelectAll() {
    if (terminal) ::SelectAll(*terminal);
}

bool WinTerminalView::CopySelection() {
    if (!HasSelection()) return false;
    SString text = terminal->GetSelectionText();
    int n = text.Length();
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, SIZE_T(n) + 1);
    if (!block) return false;
    char* p = static_cast<char*>(GlobalLock(block));
    if (n) memcpy(p, (const char*)text, size_t(n));
    p[n] = 0;
    GlobalUnlock(block);
    if (!OpenClipboard(hwnd)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    bool given = SetClipboardData(CF_OEMTEXT, block) != nullptr;
    CloseClipboard();
    if (!given) GlobalFree(block);
    return given;
}

void WinTerminalView::ShowHistoryMenu() {
    if (!terminal || !hwnd) return;
    const SArray<SString>& history = terminal->CommandHistory();
    if (history.Count() == 0) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (int i = 0; i < history.Count() && i < HistoryMenuEntries; i++)
        AppendMenuA(menu, MF_STRING, UINT_PTR(HistoryMenuFirstId + i), HistoryMenuText(history[i]));
    POINT corner = {0, 0};
    ClientToScreen(hwnd, &corner);
    // The chosen entry comes back as WM_COMMAND to this window.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, corner.x, corner.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
}

SString WinTerminalView::ShowHistoryDialog(bool dropDown) {
    if (!terminal) return SString();
    return ChooseHistory(terminal->CommandHistory(), dropDown);
}

// TerminalView

void WinTerminalView::InvalidateCells(const TermRect& cells) {
    if (!hwnd || !terminal || terminal->cellWidth <= 0) return;
    AddDirty(cells);
}

void WinTerminalView::AddDirty(const TermRect& cells) {
    if (cells.left >= cells.right || cells.top >= cells.bottom) return;
    if (dirty.left >= dirty.right) {
        dirty = cells;
    } else {
        if (cells.left < dirty.left) dirty.left = cells.left;
        if (cells.top < dirty.top) dirty.top = cells.top;
        if (cells.right > dirty.right) dirty.right = cells.right;
        if (cells.bottom > dirty.bottom) dirty.bottom = cells.bottom;
    }
    Defer();
}

void WinTerminalView::Defer() {
    if (posted || !hwnd) return;
    posted = true;
    PostMessageA(hwnd, DeferredMessage, 0, 0);
}

void WinTerminalView::FlushDirty() {
    if (!hwnd || dirty.left >= dirty.right) return;
    RECT r = CellsToPixels(dirty);
    dirty = TermRect{0, 0, 0, 0};
    InvalidateRect(hwnd, &r, FALSE);
    invalidPending = true;
}

void WinTerminalView::FlushSoon() {
    // Painted (or the bars set) a moment ago: the next batch of output
    // waits its turn, so a flood costs a few paints a second.
    DWORD now = GetTickCount(), wait = 0;
    if (dirty.left < dirty.right) {
        if (int(now - nextPaint) >= 0) FlushDirty();
        else wait = nextPaint - now;
    }
    if (barsPending) {
        if (int(now - nextBars) >= 0) {
            barsPending = false;
            UpdateScrollBars();
        } else if (!wait || nextBars - now < wait) {
            wait = nextBars - now;
        }
    }
    if (wait && !timerSet) timerSet = SetTimer(hwnd, FlushTimer, UINT(wait), nullptr) != 0;
}

void WinTerminalView::InvalidateAll() {
    if (!hwnd) return;
    dirty = TermRect{0, 0, 0, 0};
    InvalidateRect(hwnd, nullptr, FALSE);
    invalidPending = true;
}

void WinTerminalView::ScrollCells(const TermRect& cells, int dx, int dy) {
    if (!hwnd || !terminal || terminal->cellWidth <= 0) return;
    if (dy != 0 && cells.top == 0 && terminal->firstVisibleRow < 0) {
        // Rows left the screen for the history, so every history row shown
        // is now another one.
        InvalidateAll();
        return;
    }
    RECT client, area, r = CellsToPixels(cells);
    GetClientRect(hwnd, &client);
    if (!IntersectRect(&area, &r, &client)) return;
    // While something waits to be painted (output streaming in between two
    // paints), the cells are painted again from the grid rather than moved:
    // one paint then replaces a blit a line. Moving pixels is right only
    // when every cell shown is painted, since changed cells would move.
    if (dirty.left < dirty.right || invalidPending) {
        AddDirty(cells);
        return;
    }
    ScrollWindowEx(hwnd, dx * terminal->cellWidth, dy * terminal->cellHeight, &area, &area, nullptr, nullptr,
                   SW_INVALIDATE);
    invalidPending = true;
}

void WinTerminalView::Update() {
    // While output streams in, the screen is painted at its turn (see
    // NextTurn), not once a line; what is left is painted by the next
    // Update after that or when the queue falls idle.
    if (!hwnd || int(GetTickCount() - nextPaint) < 0) return;
    FlushDirty();
    UpdateWindow(hwnd);
}

void WinTerminalView::CursorMoved(int column, int row) {
    if (!terminal) return;
    ViewGeometry g = Geometry();
    if (FollowCursor(g, column, row)) {
        if (dirty.left < dirty.right || invalidPending) {
            // Output is streaming in: the view moves now, but its pixels and
            // bars follow with the next paint, not with every carriage
            // return of a window narrower or lower than the grid.
            terminal->firstVisibleColumn = g.firstColumn;
            terminal->firstVisibleRow = g.firstRow;
            AddDirty(TermRect{g.firstColumn, g.firstRow, g.firstColumn + terminal->visibleColumns,
                              g.firstRow + terminal->visibleRows});
            barsPending = true;
        } else {
            ScrollView(g.firstColumn, g.firstRow);
        }
    }
    if (terminal->caretCreated) {
        caretPending = true;  // placed with the next batch
        Defer();
    }
}

void WinTerminalView::HistoryChanged(int historyLength) {
    if (!terminal || !hwnd) return;
    if (historyLength == 0) {
        // A new grid: its visible part is worked out again.
        if (terminal->firstVisibleRow < 0) terminal->firstVisibleRow = 0;
        RECT r;
        GetClientRect(hwnd, &r);
        ApplyClientSize(r.right, r.bottom);
        InvalidateAll();
        return;
    }
    barsPending = true;
    Defer();
}

void WinTerminalView::ModelGone() {
    DropCaret();
    terminal = nullptr;
}

void WinTerminalView::NotifyParent() {
    if (hwnd) PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, 0), LPARAM(hwnd));
}

void WinTerminalView::Bell() { MessageBeep(0); }

int WinTerminalView::Modifiers() {
    int held = 0;
    if (GetKeyState(VK_SHIFT) < 0) held |= termkey::ShiftDown;
    if (GetKeyState(VK_CONTROL) < 0) held |= termkey::ControlDown;
    return held;
}

SString WinTerminalView::ChooseHistory(const SArray<SString>& history, bool dropDown) {
    if (history.Count() == 0) return SString();
    HistoryDlg dialog(history, dropDown);
    dialog.DoModal(hwnd ? hwnd : GetActiveWindow());
    return dialog.Chosen();
}

int WinTerminalView::Translate(MSG& message) {
    if (!terminal || !hwnd || message.hwnd != hwnd) return 0;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return 0;
    bool alt = message.message == WM_SYSKEYDOWN;
    return terminal->OnKeyDown(int(message.wParam), alt, LOWORD(message.lParam)) ? 1 : 0;
}

// The window

void WinTerminalView::PaintCells(HDC dc, const RECT& update) {
    if (!terminal || terminal->cellWidth <= 0 || !terminal->characters) return;
    bool caretWasShown = terminal->caretCreated && terminal->caretShown;
    if (caretWasShown) HideCaret(hwnd);
    ViewGeometry g = Geometry();
    TermRect cells = CellsToPaint(g, update.left, update.top, update.right, update.bottom);
    int saved = SaveDC(dc);
    SelectObject(dc, font);
    unsigned char blank = terminal->blankAttribute;
    int foreground = AttributeForeground(blank), background = AttributeBackground(blank);
    SetTextColor(dc, PaletteColour(foreground));
    SetBkColor(dc, PaletteColour(background));
    bool convert = terminal->fontCharSet != OEM_CHARSET;
    const INT* dx = exactCells ? nullptr : advances.For(g.cellWidth);
    UINT options = exactCells ? 0 : ETO_CLIPPED;
    SetBkMode(dc, TRANSPARENT);
    char text[256];
    WORD glyphRun[256];
    for (int row = cells.top; row < cells.bottom; row++) {
        int y = (row - g.firstRow) * g.cellHeight;
        const unsigned char* chars;
        const unsigned char* attrs;
        if (row >= 0) {
            chars = terminal->CharRow(row);
            attrs = terminal->AttributeRow(row);
        } else if (terminal->FetchRow(row)) {
            chars = terminal->FetchedChars();
            attrs = terminal->FetchedAttributes();
        } else {
            continue;  // painted blank below
        }
        // Backgrounds first, one fill a stretch of equal background, then
        // the text over them: a transparent string costs less than an
        // opaque one, and runs of several colours share one fill.
        for (int column = cells.left; column < cells.right;) {
            int end = BackgroundRunEnd(attrs, column, cells.right);
            HGDIOBJ brush = SelectObject(dc, PaletteBrush(AttributeBackground(attrs[column])));
            PatBlt(dc, (column - g.firstColumn) * g.cellWidth, y, (end - column) * g.cellWidth, g.cellHeight, PATCOPY);
            SelectObject(dc, brush);
            column = end;
        }
        for (int column = cells.left; column < cells.right;) {
            PaintRun run = NextPaintRun(chars, attrs, column, cells.right);
            int n = run.textEnd - run.textStart;
            if (n > 0) {
                if (AttributeForeground(run.attribute) != foreground) {
                    foreground = AttributeForeground(run.attribute);
                    SetTextColor(dc, PaletteColour(foreground));
                }
                RECT r = {(column - g.firstColumn) * g.cellWidth, y, (run.end - g.firstColumn) * g.cellWidth,
                          y + g.cellHeight};
                int x = (run.textStart - g.firstColumn) * g.cellWidth;
                if (glyphTable) {
                    for (int i = 0; i < n; i++) glyphRun[i] = glyphs[chars[run.textStart + i]];
                    ExtTextOutW(dc, x, y, options | ETO_GLYPH_INDEX | ETO_IGNORELANGUAGE, &r,
                                reinterpret_cast<LPCWSTR>(glyphRun), UINT(n), dx);
                } else {
                    const char* bytes = reinterpret_cast<const char*>(chars + run.textStart);
                    if (convert) {
                        OemToCharBuffA(bytes, text, DWORD(n));
                        bytes = text;
                    }
                    ExtTextOutA(dc, x, y, options, &r, bytes, UINT(n), dx);
                }
            }
            column = run.end;
        }
        int from, to;
        if (SelectedColumns(terminal->anchorColumn, terminal->anchorRow, terminal->endColumn, terminal->endRow,
                            terminal->selectionDirection, g.width, row, &from, &to)) {
            if (from < cells.left) from = cells.left;
            if (to > cells.right) to = cells.right;
            if (from < to) {
                RECT r = {(from - g.firstColumn) * g.cellWidth, y, (to - g.firstColumn) * g.cellWidth,
                          y + g.cellHeight};
                InvertRect(dc, &r);
            }
        }
    }
    // Rows that could not be read, and what lies right of and below the grid.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, PaletteColour(AttributeBackground(blank)));
    int gridRight = (cells.right - g.firstColumn) * g.cellWidth;
    int gridBottom = (cells.bottom - g.firstRow) * g.cellHeight;
    if (gridRight < update.right) {
        RECT r = {gridRight > update.left ? gridRight : update.left, update.top, update.right, update.bottom};
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
    }
    if (gridBottom < update.bottom) {
        RECT r = {update.left, gridBottom > update.top ? gridBottom : update.top, update.right, update.bottom};
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
    }
    for (int row = cells.top; row < cells.bottom && row < 0; row++) {
        if (row >= -terminal->HistoryLength()) continue;
        int y = (row - g.firstRow) * g.cellHeight;
        RECT r = {update.left, y, update.right, y + g.cellHeight};
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
    }
    RestoreDC(dc, saved);
    if (caretWasShown) ShowCaret(hwnd);
}

LRESULT WinTerminalView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!terminal) return WindowObjectArea::HandleMessage(message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        DWORD start = GetTickCount();
        FlushDirty();
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintCells(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        invalidPending = false;
        nextPaint = NextTurn(start, GetTickCount(), PaintInterval);
        return 0;
    }
    case DeferredMessage:
        posted = false;
        FlushSoon();
        if (caretPending) {
            caretPending = false;
            PlaceCaret();
        }
        return 0;
    case WM_TIMER:
        if (wParam != FlushTimer) break;
        KillTimer(hwnd, FlushTimer);
        timerSet = false;
        FlushSoon();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // painting covers every pixel
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) ApplyClientSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        MakeCaret();
        return 0;
    case WM_KILLFOCUS:
        DropCaret();
        return 0;
    case WM_DESTROY:
        DropCaret();
        break;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        SetCapture(hwnd);
        terminal->tracking = true;
        StartSelection(*terminal, CellUnderMouse(Geometry(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_MOUSEMOVE:
        if (terminal->tracking) {
            int row = DragScrolledRow(Geometry(), GET_Y_LPARAM(lParam));
            if (row != terminal->firstVisibleRow) {
                ScrollView(terminal->firstVisibleColumn, row);
                PlaceCaret();
            }
            ExtendSelection(*terminal, CellUnderMouse(Geometry(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        terminal->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        terminal->SelectionChanged();
        break;
    case WM_LBUTTONDBLCLK: {
        terminal->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        // The word under the pointer itself: no rounding to a boundary.
        ViewGeometry g = Geometry();
        g.cellWidth = g.cellWidth > 0 ? g.cellWidth : 1;
        TermPoint cell = CellUnderMouse(g, GET_X_LPARAM(lParam) - g.cellWidth / 2, GET_Y_LPARAM(lParam));
        SelectWord(*terminal, cell, IsOemAlphaNumeric);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        ViewGeometry g = Geometry();
        int request = notches > 0 ? ScrollLineUp : ScrollLineDown;
        for (int i = 0; i < 3 * (notches < 0 ? -notches : notches); i++) g.firstRow = ScrolledRow(g, request, 0);
        if (g.firstRow != terminal->firstVisibleRow) {
            ScrollView(terminal->firstVisibleColumn, g.firstRow);
            PlaceCaret();
        }
        return 0;
    }
    case WM_CHAR:
        if (terminal->OnChar(int(wParam), LOWORD(lParam))) return 0;
        break;
    case WM_COMMAND:
        terminal->OnCommand(LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, wParam);
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, wParam);
        return 0;
    }
    return WindowObjectArea::HandleMessage(message, wParam, lParam);
}
