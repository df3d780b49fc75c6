#include "app/terminal/terminal_view_win32.h"
#include "app/terminal/terminal_font_choice.h"
#include <windowsx.h>
#include <commdlg.h>
#include <string.h>
#include <algorithm>
#include "app/terminal/history_dlg_win32.h"
#include "app/terminal/terminal_colors.h"
#include "app/terminal/terminal_keys.h"
#include "app/terminal/terminal_selection.h"
#include "app/terminal/terminal_unicode.h"
#include "lib/base/utf16_win32.h"
#include "lib/win/win_framework.h"

namespace {

const DWORD ViewStyle = WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS;

// Posted to the view once while work waits: a flood of output changes
// cells, the cursor and the history length on every line, and the window
// hears of it (invalidation, caret, scroll bars) once a batch.
const UINT DeferredMessage = WM_USER + 1;

COLORREF PaletteColour(int index) {
    // The mask wraps any index into the 16 palette entries, so 17 gives entry 1.
    const TerminalRGB& c = TerminalPalette[index & 15];
    return RGB(c.red, c.green, c.blue);
}

// Word characters are judged on the character the OEM byte stands for, so
// that box-drawing codes never count as letters.
// The ANSI byte an OEM byte becomes (the closest character where the ANSI
// code page lacks it), as the system's OEM-to-ANSI conversion gives it.
char OemToAnsiByte(unsigned char c) {
    char in = char(c), out = '?';
    WCHAR wide = 0;
    if (MultiByteToWideChar(CP_OEMCP, 0, &in, 1, &wide, 1) != 1) return out;
    WideCharToMultiByte(CP_ACP, 0, &wide, 1, &out, 1, nullptr, nullptr);
    return out;
}

bool IsOemAlphaNumeric(unsigned char c) {
    if (c < 0x80) return IsCharAlphaNumericW(WCHAR(c)) != 0;
    char ansi = OemToAnsiByte(c);
    if (static_cast<unsigned char>(ansi) < 0x80) return false;  // no ANSI counterpart
    WCHAR wide = 0;
    if (MultiByteToWideChar(CP_ACP, 0, &ansi, 1, &wide, 1) != 1) return false;
    return IsCharAlphaNumericW(wide) != 0;
}

// Cell advances for ExtTextOutA, so every glyph lands in its cell whatever
// the font's own widths.
struct CellAdvances {
    // No real cell width is 0, so the first call of For fills the table. Callers must pass a
    // positive width, which PaintCells ensures by leaving early otherwise.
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
// One table serves all views. It is filled again when a view with another cell width paints, so
// the pointer from For is good only until then.
CellAdvances advances;

// Solid brushes of the palette, made on first use and kept.
HBRUSH PaletteBrush(int index) {
    // The brushes are shared by all views and stay alive between paints, so a caller must select
    // them out again but not delete them.
    static HBRUSH brushes[16];
    if (!brushes[index & 15]) brushes[index & 15] = CreateSolidBrush(PaletteColour(index));
    return brushes[index & 15];
}

}  // namespace

namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceInstalled(void*, const char* face) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, Utf16(face).c_str(), LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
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
    // A page of -1 matches no real count of visible cells, so the first SetBar for each bar gets
    // past its comparison.
    for (BarState& b : bars) b = BarState{0, -1, -1, -1};  // nothing set yet
}

WinTerminalView::~WinTerminalView() {
    Destroy();
    DropComposing();
    if (caretBitmap) DeleteObject(caretBitmap);
    if (font) DeleteObject(font);
    for (HFONT f : fallbacks) DeleteObject(f);
    for (HFONT f : styled)
        if (f) DeleteObject(f);
}

HFONT WinTerminalView::StyledFont(HDC dc, bool bold, bool italic) {
    // 1 bold, 2 italic, 3 both. A bold face that does not keep the cell's
    // width is not used: bold then shows as the bright colour alone.
    int which = (bold ? 1 : 0) + (italic ? 2 : 0);
    if (which == 0) return font;
    if (!styledTried[which - 1]) {
        styledTried[which - 1] = true;
        LOGFONTA lf = fontDescription;
        if (bold) lf.lfWeight = FW_BOLD;
        if (italic) lf.lfItalic = TRUE;
        HFONT f = CreateFontFromLogFont(lf);
        if (f && bold && terminal) {
            HGDIOBJ old = SelectObject(dc, f);
            TEXTMETRICW m;
            bool same = GetTextMetricsW(dc, &m) && m.tmAveCharWidth == terminal->cellWidth &&
                        m.tmHeight <= terminal->cellHeight;
            SelectObject(dc, old);
            if (!same) {
                DeleteObject(f);
                f = nullptr;
                if (italic) {
                    lf.lfWeight = fontDescription.lfWeight;
                    f = CreateFontFromLogFont(lf);
                }
            }
        }
        styled[which - 1] = f;
    }
    return styled[which - 1] ? styled[which - 1] : font;
}

void WinTerminalView::SetTerminal(Terminal* t) {
    terminal = t;
    if (!terminal) return;
    // The terminal gets the handle as a plain number, and the view keeps ownership: it deletes the
    // font in SetFont and in the destructor. The cell size is not handed over here but in SetFont,
    // which does so only while a terminal is attached.
    terminal->font = intptr_t(font);
    if (hwnd) {
        RECT r;
        GetClientRect(hwnd, &r);
        ApplyClientSize(r.right, r.bottom);
        InvalidateAll();
    }
}

ViewGeometry WinTerminalView::Geometry() const {
    // The result is a snapshot, all zeros without a terminal. Changing it does not scroll
    // anything; callers work out a new position on the copy and then store it, mostly through
    // ScrollView.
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
    HFONT made = CreateFontFromLogFont(logFont);
    if (!made) return;
    // The composing bitmaps hold the old fonts selected, and their
    // pictures are of them.
    DropComposing();
    if (font) DeleteObject(font);
    font = made;
    // Bold and italic faces of the font are made when first drawn.
    fontDescription = logFont;
    for (HFONT& f : styled) {
        if (f) DeleteObject(f);
        f = nullptr;
    }
    styledTried[0] = styledTried[1] = styledTried[2] = false;
    // The fallbacks follow the new cell size when next needed.
    for (HFONT f : fallbacks) DeleteObject(f);
    fallbacks.clear();
    fallbackMaps.clear();
    fallbacksMade = false;
    fontOf.clear();
    glyphOf.clear();
    oneCell.clear();
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    // A font whose every character advances by exactly one cell is drawn
    // as it is; any other gets its advances and clipping to the cells
    // (which costs: the advances alone treble the time a string takes).
    int cell = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
    INT widths[256];
    exactCells = GetCharWidth32W(dc, 0, 255, widths) != 0 && metrics.tmOverhang == 0 && !metrics.tmItalic;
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
    // page: OEM as it is for an OEM font, otherwise converted OEM to ANSI
    // (the closest ANSI character, as the system's conversion gives it).
    // Looked up once here, painting then hands the font its glyphs, or these
    // characters where the font has no glyph table.
    glyphTable = false;
    UINT codePage = CP_OEMCP;
    if (charSet != OEM_CHARSET) {
        CHARSETINFO info;
        codePage = TranslateCharsetInfo(reinterpret_cast<DWORD*>(UINT_PTR(charSet)), &info, TCI_SRCCHARSET)
                       ? info.ciACP
                       : CP_ACP;
    }
    bool complete = true;
    for (int b = 0; b < 256; b++) {
        char shown = charSet != OEM_CHARSET ? OemToAnsiByte(static_cast<unsigned char>(b)) : char(b);
        if (MultiByteToWideChar(codePage, 0, &shown, 1, &byteChars[b], 1) != 1) {
            byteChars[b] = L'?';
            complete = false;
        }
    }
    glyphTable = complete && GetGlyphIndicesW(dc, byteChars, 256, glyphs, 0) == 256;
}

bool WinTerminalView::ChooseTerminalFont(HWND owner) {
    if (!TerminalFont().Choose(owner, CF_SCREENFONTS | CF_FIXEDPITCHONLY)) return false;
    SetFont(TerminalFont().Description());
    // Comes after SetFont because Size computes the window's extent from the cell size that
    // SetFont has just stored.
    RequestLayout(LayoutWindow);
    return true;
}

Extent WinTerminalView::GridWindowSize() const {
    RECT r = {0, 0, 0, 0};
    if (terminal) {
        // A grid of 80 x 25 with cells of 8 x 12 pixels needs a client area of 640 x 300; borders
        // and scroll bars are added below.
        r.right = terminal->width * terminal->cellWidth;
        r.bottom = terminal->height * terminal->cellHeight;
    }
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // AdjustWindowRectEx allows for the borders but not for scroll bars, so their thickness is
    // added by hand.
    return Extent{r.right - r.left + GetSystemMetrics(SM_CXVSCROLL),
                  r.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL)};
}

Extent WinTerminalView::Size(AreaDC, int mode) {
    Extent grid = GridWindowSize();
    // A grid that follows the window may grow with it as far as the
    // terminal goes (256 by 256 cells).
    if (mode == SizeMaximum && fitToWindow && terminal) {
        RECT r = {0, 0, 256 * terminal->cellWidth, 256 * terminal->cellHeight};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        return Extent{r.right - r.left + GetSystemMetrics(SM_CXVSCROLL),
                      r.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL)};
    }
    if (mode != SizeMinimum || !terminal) return grid;
    // Room for the bars and one cell.
    RECT r = {0, 0, terminal->cellWidth, terminal->cellHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return Extent{r.right - r.left + GetSystemMetrics(SM_CXVSCROLL),
                  r.bottom - r.top + GetSystemMetrics(SM_CYHSCROLL)};
}

bool WinTerminalView::Create(AreaWindow window) {
    if (!WindowObjectArea::Create(window)) return false;
    // Otherwise SetBar could find the state equal to what the previous window showed and leave the
    // new window's bars untouched.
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
    if (hwnd && blinkTimerSet) KillTimer(hwnd, BlinkTimer);
    timerSet = blinkTimerSet = blinkHidden = false;
    WindowObjectArea::Destroy();
}

RECT WinTerminalView::CellsToPixels(const TermRect& cells) const {
    int cw = terminal->cellWidth, ch = terminal->cellHeight;
    RECT r;
    // Cells left of or above the view give negative pixels. With firstVisibleRow -5 and cells 12
    // high, row -3 starts at (-3 + 5) * 12 = 24.
    r.left = (cells.left - terminal->firstVisibleColumn) * cw;
    r.right = (cells.right - terminal->firstVisibleColumn) * cw;
    r.top = (cells.top - terminal->firstVisibleRow) * ch;
    r.bottom = (cells.bottom - terminal->firstVisibleRow) * ch;
    return r;
}

void WinTerminalView::FittedGrid(int clientWidth, int clientHeight, int* columns, int* rows) const {
    int w = terminal && terminal->cellWidth > 0 ? terminal->cellWidth : 1;
    int h = terminal && terminal->cellHeight > 0 ? terminal->cellHeight : 1;
    int c = clientWidth / w, r = clientHeight / h;
    *columns = c < 1 ? 1 : c > 256 ? 256 : c;
    *rows = r < 1 ? 1 : r > 256 ? 256 : r;
}

int WinTerminalView::CharacterOf(WPARAM wParam) {
    if (IsWindowUnicode(hwnd)) {
        WCHAR unit = WCHAR(wParam);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pendingUnit = unit;
            return -1;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            WCHAR high = pendingUnit;
            pendingUnit = 0;
            if (!high) return 0xFFFD;
            return 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
        }
        pendingUnit = 0;
        return unit;
    }
    unsigned char byte = (unsigned char)(wParam & 0xFF);
    if (byte < 0x80) {
        pendingUnit = 0;
        return byte;
    }
    char bytes[2];
    int n = 0;
    if (pendingUnit) {
        bytes[n++] = char(pendingUnit);
        pendingUnit = 0;
    } else if (IsDBCSLeadByte(byte)) {
        pendingUnit = byte;
        return -1;
    }
    bytes[n++] = char(byte);
    WCHAR wide[2];
    int got = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, n, wide, 2);
    return got == 1 ? int(wide[0]) : 0xFFFD;
}

bool WinTerminalView::MouseReported(WPARAM keys) const {
    return terminal && terminal->xterm && terminal->Xterm().mouseMode != 0 && !(keys & MK_SHIFT);
}

bool WinTerminalView::ReportMouse(int button, bool press, bool motion, WPARAM keys, LPARAM at) {
    if (!MouseReported(keys)) return false;
    ViewGeometry g = Geometry();
    g.cellWidth = g.cellWidth > 0 ? g.cellWidth : 1;
    // The cell under the pointer itself, not the nearest boundary.
    TermPoint cell = CellUnderMouse(g, GET_X_LPARAM(at) - g.cellWidth / 2, GET_Y_LPARAM(at));
    if (cell.row < 0) return false;  // over the history: nothing of the host's
    if (cell.column >= terminal->width) cell.column = terminal->width - 1;
    if (cell.row >= terminal->height) cell.row = terminal->height - 1;
    int modifiers = ((keys & MK_CONTROL) ? termkey::ControlDown : 0) | (GetKeyState(VK_MENU) < 0 ? termkey::AltDown : 0);
    terminal->OnMouse(button, press, motion, cell.column, cell.row, modifiers);
    // Taken by the host even when this event was not one it reports.
    return true;
}

void WinTerminalView::Refit() {
    if (!hwnd) return;
    RECT r;
    GetClientRect(hwnd, &r);
    ApplyClientSize(r.right, r.bottom);
    InvalidateAll();
}

void WinTerminalView::ApplyClientSize(int width, int height) {
    if (!terminal || terminal->cellWidth <= 0) return;
    if (fitToWindow && fitGrid && !fitting && width > 0 && height > 0) {
        int columns, rows;
        FittedGrid(width, height, &columns, &rows);
        if (columns != terminal->width || rows != terminal->height) {
            fitting = true;
            fitGrid(columns, rows);
            fitting = false;
            if (!terminal) return;
        }
    }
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
    // The contents move against the view. Going from first row 0 to -3 with cells 12 high gives dy
    // = (0 + 3) * 12 = 36, so the picture moves down and the strip uncovered at the top is
    // invalidated. The caret is not placed here; callers see to it afterwards.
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
    // Bar ranges are inclusive. With 100 history rows and a fully visible grid of 25 rows the
    // range is -100 .. 24 and the page 25, so the thumb's last position is 24 - 25 + 1 = 0, the
    // screen itself.
    BarState vertical = {VerticalBarMinimum(terminal->HistoryLength()), terminal->height - 1, terminal->visibleRows,
                         terminal->firstVisibleRow};
    SetBar(SB_HORZ, horizontal, bars[0]);
    SetBar(SB_VERT, vertical, bars[1]);
    // Counts from the end of the work, so slow bar drawing pushes the next update of streaming
    // output further away.
    nextBars = NextTurn(start, GetTickCount(), BarsInterval);
}

// The tick count before which the next paint (or bar update) of output
// waits: at least the interval, and three times what this one took, so that
// such work takes at most a quarter of the time under a flood.
DWORD WinTerminalView::NextTurn(DWORD start, DWORD done, DWORD interval) {
    DWORD took = done - start;
    // With an interval of 100 ms, work of 50 ms is followed by a wait of 150 ms, which is 50 out
    // of 200; work of 10 ms waits the plain 100. The unsigned subtraction above stays right when
    // the tick count wraps.
    return done + (3 * took > interval ? 3 * took : interval);
}

void WinTerminalView::SetBar(int bar, const BarState& state, BarState& shown) {
    if (state.minimum == shown.minimum && state.maximum == shown.maximum && state.page == shown.page &&
        state.position == shown.position)
        return;
    SCROLLINFO info;
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL greys a bar that has nothing to scroll instead of hiding it. A bar that
    // came and went would change the client size and with it the number of visible cells.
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
    // The message carries 16 bits, so 0xFFFB has to be read as -5. ScrollBackBarLimit keeps the
    // lowest position within the range of a short.
    int thumb = short(HIWORD(request));  // the vertical range goes below 0
    int column = g.firstColumn, row = g.firstRow;
    if (bar == SB_HORZ) column = ScrolledColumn(g, code, thumb);
    else row = ScrolledRow(g, code, thumb);
    if (column == g.firstColumn && row == g.firstRow) return;
    ScrollView(column, row);
    PlaceCaret();
    // Paints at once, whatever the turn of streaming output, so that the text keeps up with a
    // dragged thumb.
    UpdateWindow(hwnd);
}

void WinTerminalView::WantedCaret(int* shape, int* width, int* height) const {
    // The shape the host chose (DECSCUSR: 0-2 a block, 3-4 an underline,
    // 5-6 a bar); a block over a wide character covers both its cells. The
    // block is the grey caret, so the character shows through it.
    int cursor = terminal->xterm ? terminal->Xterm().cursorShape : 0;
    *shape = cursor >= 5 ? 2 : cursor >= 3 ? 1 : 0;
    int w = terminal->cellWidth, h = terminal->cellHeight;
    if (*shape == 0 && terminal->HasCells() && terminal->cursorRow >= 0 && terminal->cursorRow < terminal->height &&
        terminal->cursorColumn < terminal->width - 1 && terminal->CellRow(terminal->cursorRow)[terminal->cursorColumn].IsWide())
        w *= 2;
    if (*shape == 1) h = h >= 16 ? h / 8 : 2;
    if (*shape == 2) w = w >= 10 ? 2 : 1;
    *width = w;
    *height = h;
}

HBITMAP WinTerminalView::CaretBitmap(int shape, int width, int height) {
    // The OEM grid's block is the system's grey caret. On the Unicode grid
    // the block turns the default background into the default foreground
    // and back (the caret inverts what is under it with its bitmap), so the
    // character under it shows in reverse whatever colours the host chose.
    if (shape != 0) return nullptr;
    if (!terminal->HasCells()) return HBITMAP(1);
    COLORREF invert = DefaultCellColour(true) ^ DefaultCellColour(false);
    if (caretBitmap && invert == caretColour && width == caretBitmapWidth && height == caretBitmapHeight)
        return caretBitmap;
    HDC screen = GetDC(hwnd);
    HBITMAP made = CreateCompatibleBitmap(screen, width, height);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, made);
    SetDCBrushColor(mem, invert);
    HGDIOBJ brush = SelectObject(mem, GetStockObject(DC_BRUSH));
    PatBlt(mem, 0, 0, width, height, PATCOPY);
    SelectObject(mem, brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(hwnd, screen);
    // The old bitmap goes only once the caret made of it has (the caller
    // destroys it before making the new one).
    if (caretBitmap) DeleteObject(caretBitmap);
    caretBitmap = made;
    caretColour = invert;
    caretBitmapWidth = width;
    caretBitmapHeight = height;
    return made;
}

void WinTerminalView::MakeCaret() {
    if (!terminal || terminal->caretCreated || !hwnd) return;
    WantedCaret(&caretShape, &caretWidth, &caretHeight);
    caretMadeColour = terminal->HasCells() ? DefaultCellColour(true) ^ DefaultCellColour(false) : 0;
    CreateCaret(hwnd, CaretBitmap(caretShape, caretWidth, caretHeight), caretWidth, caretHeight);
    terminal->caretCreated = true;
    terminal->caretShown = false;
    PlaceCaret();
}

void WinTerminalView::DropCaret() {
    // Doing nothing without a caret lets the focus, destroy and detach paths all call this, in any
    // order.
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
    if (terminal->xterm && !terminal->Xterm().cursorVisible) visible = false;  // DECTCEM off
    int shape, width, height;
    WantedCaret(&shape, &width, &height);
    COLORREF invert = terminal->HasCells() ? DefaultCellColour(true) ^ DefaultCellColour(false) : 0;
    if (shape != caretShape || width != caretWidth || height != caretHeight || invert != caretMadeColour) {
        DestroyCaret();
        caretShape = shape;
        caretWidth = width;
        caretHeight = height;
        caretMadeColour = invert;
        CreateCaret(hwnd, CaretBitmap(shape, width, height), width, height);
        terminal->caretShown = false;
    }
    SetCaretPos(column * terminal->cellWidth, row * terminal->cellHeight + terminal->cellHeight - height);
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
    // The :: is needed to reach the free function, which the member of the same name hides.
    if (terminal) ::SelectAll(*terminal);
}

bool WinTerminalView::CopySelection() {
    if (!HasSelection()) return false;
    // Unicode text; the system gives the older formats (CF_TEXT,
    // CF_OEMTEXT) to whoever asks for them.
    std::u16string text = terminal->SelectionTextUtf16();
    size_t n = text.size();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(WCHAR));
    if (!block) return false;
    WCHAR* p = static_cast<WCHAR*>(GlobalLock(block));
    if (n) memcpy(p, text.data(), n * sizeof(WCHAR));
    p[n] = 0;
    GlobalUnlock(block);
    if (!OpenClipboard(hwnd)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    bool given = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    if (!given) GlobalFree(block);
    return given;
}

void WinTerminalView::TitleChanged(const char* title) {
    if (titleChanged) titleChanged(title ? title : "");
}

void WinTerminalView::ShowHistoryMenu() {
    if (!terminal || !hwnd) return;
    const SArray<SString>& history = terminal->CommandHistory();
    if (history.Count() == 0) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (int i = 0; i < history.Count() && i < HistoryMenuEntries; i++)
        AppendMenuW(menu, MF_STRING, UINT_PTR(HistoryMenuFirstId + i), WideArg(HistoryMenuText(history[i])));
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
    // Empty rectangles are dropped here, so one test of left against right tells elsewhere whether
    // anything is dirty.
    if (cells.left >= cells.right || cells.top >= cells.bottom) return;
    if (dirty.left >= dirty.right) {
        dirty = cells;
    } else {
        // Grows to the bounding box of old and new. Columns 0..10 of row 3 joined with columns
        // 70..80 of row 20 make columns 0..80 of rows 3..20, so cells between them are repainted
        // as well.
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
    PostMessageW(hwnd, DeferredMessage, 0, 0);
}

void WinTerminalView::FlushDirty() {
    if (!hwnd || dirty.left >= dirty.right) return;
    // Dirty cells are kept in grid coordinates and become pixels only now, so a view that moved in
    // the meantime still invalidates the right place.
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
        // The signed difference also works across the wrap of the tick count: now = 5 and
        // nextPaint = 0xFFFFFFF0 give 21, which is due.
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
    // The wait is the shorter of the two, and 0 means nothing is left over. When the timer fires,
    // this method runs again and sets another one for whatever is still not due.
    if (wait && !timerSet) timerSet = SetTimer(hwnd, FlushTimer, UINT(wait), nullptr) != 0;
}

void WinTerminalView::InvalidateAll() {
    if (!hwnd) return;
    // The whole window becomes invalid, which covers whatever cells were noted.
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
    // Cells outside the client area have no pixels to move.
    if (!IntersectRect(&area, &r, &client)) return;
    // While something waits to be painted (output streaming in between two
    // paints), the cells are painted again from the grid rather than moved:
    // one paint then replaces a blit a line. Moving pixels is right only
    // when every cell shown is painted, since changed cells would move.
    if (dirty.left < dirty.right || invalidPending) {
        AddDirty(cells);
        return;
    }
    // The area serves as both scroll and clip rectangle, so no pixels are pushed over cells
    // outside the scrolled part.
    ScrollWindowEx(hwnd, dx * terminal->cellWidth, dy * terminal->cellHeight, &area, &area, nullptr, nullptr,
                   SW_INVALIDATE);
    // The uncovered strip is not painted yet, so further scrolls before the next WM_PAINT take the
    // repaint path above.
    invalidPending = true;
}

void WinTerminalView::Update() {
    // While output streams in, the screen is painted at its turn (see
    // NextTurn), not once a line; what is left is painted by the next
    // Update after that or when the queue falls idle.
    if (!hwnd || int(GetTickCount() - nextPaint) < 0) return;
    // UpdateWindow sends WM_PAINT only when part of the window is invalid, so the dirty cells must
    // be invalidated first.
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
            // The pixels were not moved along with the view, so all visible cells are marked for
            // repainting at their new places.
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
    // Clears the caret flags inside the terminal, so it must run while the pointer is set and the
    // object still usable.
    DropCaret();
    terminal = nullptr;
}

void WinTerminalView::NotifyParent() {
    if (hwnd) PostMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, 0), LPARAM(hwnd));
}

void WinTerminalView::Bell() { MessageBeep(0); }

int WinTerminalView::Modifiers() {
    int held = 0;
    if (GetKeyState(VK_SHIFT) < 0) held |= termkey::ShiftDown;
    if (GetKeyState(VK_CONTROL) < 0) held |= termkey::ControlDown;
    if (GetKeyState(VK_MENU) < 0) held |= termkey::AltDown;
    return held;
}

SString WinTerminalView::ChooseHistory(const SArray<SString>& history, bool dropDown) {
    // An empty history opens no dialog and gives an empty string.
    if (history.Count() == 0) return SString();
    HistoryDlg dialog(history, dropDown);
    dialog.DoModal(hwnd ? hwnd : GetActiveWindow());
    return dialog.Chosen();
}

int WinTerminalView::Translate(MSG& message) {
    if (!terminal || !hwnd || message.hwnd != hwnd) return 0;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return 0;
    bool alt = message.message == WM_SYSKEYDOWN;
    // F10 and Alt alone open the window's menus in every emulation.
    if (alt && (message.wParam == VK_F10 || message.wParam == VK_MENU) && GetKeyState(VK_SHIFT) >= 0 &&
        GetKeyState(VK_CONTROL) >= 0)
        return 0;
    return terminal->OnKeyDown(int(message.wParam), alt, LOWORD(message.lParam)) ? 1 : 0;
}

// The window

namespace {

COLORREF Rgb(const TerminalRGB& c) { return RGB(c.red, c.green, c.blue); }

// The xterm palette's index (red 1, blue 4) of a PC colour (blue 1, red 4).
int XtermIndexOfPc(int i) { return (i & 0xA) | ((i & 1) << 2) | ((i & 4) >> 2); }

// A cell's colour as the screen shows it: the palette's first 16 (PC
// order; in xterm the host's palette, which OSC 4 may change), xterm's
// 16-255 from the terminal, 24-bit as it is; the default ones the host's
// (OSC 10/11) or else the session's normal colours.
COLORREF CellColour(const Terminal& t, TermColor c, bool foreground, bool bold) {
    switch (c & ColorKindMask) {
    case ColorRGB: return RGB((c >> 16) & 255, (c >> 8) & 255, c & 255);
    case ColorIndexed: {
        int i = int(c & 255);
        if (i < 16) {
            if (bold && foreground && i < 8) i += 8;
            return t.xterm ? Rgb(t.PaletteColour(XtermIndexOfPc(i))) : PaletteColour(i);
        }
        return Rgb(t.PaletteColour(i));
    }
    default: {
        if (t.HostDefaultColour(foreground)) return Rgb(t.DefaultColour(foreground));
        int i = foreground ? (t.normalColour & 15) : (t.normalColour >> 4);
        return PaletteColour(bold && foreground && i < 8 ? i + 8 : i);
    }
    }
}

struct CellLook {
    COLORREF foreground, background;
    bool hidden;
};

CellLook LookOf(const Terminal& t, const TermCell& cell) {
    bool bold = (cell.flags & CellBold) != 0;
    COLORREF fg = CellColour(t, cell.foreground, true, bold);
    COLORREF bg = CellColour(t, cell.background, false, false);
    if (cell.flags & CellInverse) std::swap(fg, bg);
    if (cell.flags & CellDim) fg = RGB(GetRValue(fg) * 2 / 3, GetGValue(fg) * 2 / 3, GetBValue(fg) * 2 / 3);
    return CellLook{fg, bg, (cell.flags & CellInvisible) != 0};
}

int Utf16Of(char32_t c, WCHAR* out) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        out[0] = WCHAR(0xD800 + (c >> 10));
        out[1] = WCHAR(0xDC00 + (c & 0x3FF));
        return 2;
    }
    out[0] = c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? WCHAR(0xFFFD) : WCHAR(c);
    return 1;
}

}  // namespace

COLORREF WinTerminalView::DefaultCellColour(bool foreground) const {
    return CellColour(*terminal, ColorDefault, foreground, false);
}

void WinTerminalView::BlinkTick() {
    // The other phase for the rows that hold blinking cells; with none on
    // the screen any more the timer stops (and the next one shown starts
    // it again, shown first).
    blinkHidden = !blinkHidden;
    bool any = false;
    if (terminal && terminal->HasCells()) {
        int top = std::max(terminal->firstVisibleRow, -terminal->HistoryLength());
        int bottom = std::min(terminal->firstVisibleRow + terminal->visibleRows + 1, terminal->height);
        int left = std::max(terminal->firstVisibleColumn - 1, 0);
        int right = std::min(terminal->firstVisibleColumn + terminal->visibleColumns + 1, terminal->width);
        for (int row = top; row < bottom; row++) {
            const TermCell* cells = nullptr;
            if (row >= 0) cells = terminal->CellRow(row);
            else if (terminal->FetchRow(row)) cells = terminal->FetchedCells();
            if (!cells) continue;
            bool blinks = false;
            for (int x = left; x < right && !blinks; x++) blinks = (cells[x].flags & CellBlink) != 0;
            if (!blinks) continue;
            any = true;
            RECT r = CellsToPixels(TermRect{left, row, right, row + 1});
            InvalidateRect(hwnd, &r, FALSE);
            invalidPending = true;
        }
    }
    if (!any) {
        KillTimer(hwnd, BlinkTimer);
        blinkTimerSet = false;
        blinkHidden = false;
    }
}

void WinTerminalView::MakeFallbacks(HDC dc) {
    if (fallbacksMade) return;
    fallbacksMade = true;
    static const wchar_t* const names[] = {L"DejaVu Sans Mono", L"DejaVu Sans", L"MS Gothic", L"SimSun",
                                           L"Segoe UI Symbol", L"Arial Unicode MS", L"Noto Sans CJK JP",
                                           L"Noto Sans Mono CJK JP", L"WenQuanYi Zen Hei", L"Unifont",
                                           L"Segoe UI Emoji", L"Symbola"};
    HGDIOBJ old = GetCurrentObject(dc, OBJ_FONT);
    for (const wchar_t* name : names) {
        LOGFONTW lf = {};
        lf.lfHeight = terminal && terminal->cellHeight > 0 ? terminal->cellHeight : 16;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = DEFAULT_QUALITY;
        wcsncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
        HFONT f = CreateFontIndirectW(&lf);
        if (!f) continue;
        // Only a font the system really has under that name.
        SelectObject(dc, f);
        WCHAR face[LF_FACESIZE] = L"";
        GetTextFaceW(dc, LF_FACESIZE, face);
        if (_wcsicmp(face, name) == 0) fallbacks.push_back(f);
        else DeleteObject(f);
    }
    SelectObject(dc, old);
}

HFONT WinTerminalView::FontOfCharacter(char32_t c) {
    HDC dc = GetDC(hwnd);
    HFONT f = FontFor(dc, c);
    ReleaseDC(hwnd, dc);
    return f;
}

HFONT WinTerminalView::FontFor(HDC dc, char32_t c) {
    // Plain ASCII and the marks' bases the chosen font holds stay in it;
    // anything else is looked up once: the chosen font when it has the
    // glyph, else the first fallback that has it (the grid keeps its cells
    // whatever font draws them).
    if (c < 0x80) return font;
    auto known = fontOf.find(c);
    if (known != fontOf.end()) return known->second;
    HFONT chosen = font;
    if (c >= 0x10000 && c <= 0x10FFFF) {
        // Beyond the BMP the system takes a surrogate pair as two
        // characters (Wine draws two boxes even in a font that has the
        // character): the first fallback whose character map holds it draws
        // it by its glyph index.
        MakeFallbacks(dc);
        HGDIOBJ old = SelectObject(dc, font);
        for (size_t i = 0; i < fallbacks.size(); i++) {
            if (fallbackMaps.size() <= i) {
                SelectObject(dc, fallbacks[i]);
                const DWORD cmap = 0x70616D63;  // 'cmap', as GetFontData takes the tag
                DWORD size = GetFontData(dc, cmap, 0, nullptr, 0);
                std::vector<unsigned char> table;
                if (size != GDI_ERROR && size > 0 && size < (64u << 20)) {
                    table.resize(size);
                    if (GetFontData(dc, cmap, 0, table.data(), size) != size) table.clear();
                }
                fallbackMaps.push_back(std::move(table));
            }
            const std::vector<unsigned char>& table = fallbackMaps[i];
            unsigned glyph = CmapGlyph(table.data(), unsigned(table.size()), c);
            if (glyph > 0 && glyph < 0xFFFF) {
                chosen = fallbacks[i];
                glyphOf[c] = WORD(glyph);
                break;
            }
        }
        SelectObject(dc, old);
    } else if (c < 0x10000) {
        WCHAR w = WCHAR(c);
        WORD glyph = 0xFFFF;
        HGDIOBJ old = SelectObject(dc, font);
        bool present = GetGlyphIndicesW(dc, &w, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 && glyph != 0xFFFF;
        // A character of the chosen font that advances exactly one cell
        // is drawn without advances, as ASCII is.
        INT advance = 0;
        if (present && terminal && GetCharWidth32W(dc, c, c, &advance) && advance == terminal->cellWidth &&
            ClassOfChar(c) == CharNarrow)
            oneCell.insert(c);
        if (!present) {
            MakeFallbacks(dc);
            for (HFONT f : fallbacks) {
                SelectObject(dc, f);
                if (GetGlyphIndicesW(dc, &w, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 && glyph != 0xFFFF) {
                    chosen = f;
                    break;
                }
            }
        }
        SelectObject(dc, old);
    }
    fontOf[c] = chosen;
    return chosen;
}

namespace {

// A DIB section of 32-bit pixels (0x00RRGGBB, top row first) on its own
// memory context.
bool MakeComposeBitmap(HDC reference, int width, int height, HDC* dc, HBITMAP* bitmap, uint32_t** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP made = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!made) return false;
    HDC mem = CreateCompatibleDC(reference);
    if (!mem) {
        DeleteObject(made);
        return false;
    }
    SelectObject(mem, made);
    SetBkMode(mem, TRANSPARENT);
    SelectObject(mem, GetStockObject(DC_BRUSH));
    *dc = mem;
    *bitmap = made;
    *bits = static_cast<uint32_t*>(pixels);
    return true;
}

uint32_t PixelOf(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

}  // namespace

size_t WinTerminalView::CellKeyHash::operator()(const CellKey& k) const {
    uint64_t h = uint64_t(uintptr_t(k.font)) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(k.code) << 1 | k.wide | uint64_t(k.byGlyph) << 40) + 0x9E3779B9 + (h << 6) + (h >> 2);
    h ^= (uint64_t(k.mark0) << 21 ^ k.mark1) + 0x9E3779B9 + (h << 6) + (h >> 2);
    h ^= (uint64_t(k.foreground) << 24 ^ k.background) + 0x9E3779B9 + (h << 6) + (h >> 2);
    return size_t(h ^ (h >> 29));
}

void WinTerminalView::DropComposing() {
    if (backDC) DeleteDC(backDC);
    if (backBitmap) DeleteObject(backBitmap);
    if (glyphDC) DeleteDC(glyphDC);
    if (glyphBitmap) DeleteObject(glyphBitmap);
    if (stripDC) DeleteDC(stripDC);
    if (stripBitmap) DeleteObject(stripBitmap);
    stripDC = nullptr;
    stripBitmap = nullptr;
    stripBits = nullptr;
    stripSlots = 0;
    stripFont = nullptr;
    backDC = glyphDC = nullptr;
    backBitmap = glyphBitmap = nullptr;
    backBits = glyphBits = nullptr;
    backWidth = backHeight = glyphWidth = glyphHeight = 0;
    cellPictures.clear();
    picturePixels.clear();
}

void WinTerminalView::MakeCellPictures(const CellKey* keys, int count) {
    // The pictures of one font and colours drawn together: one text call
    // puts each character in a slot of its own (its cells with a cell's
    // room on either side) on a strip, with an advance to the next slot; a
    // call costs far more than its characters.
    int cw = glyphWidth / 4, ch = glyphHeight, slot = 4 * cw;
    if (picturePixels.size() > (2u << 20)) {
        cellPictures.clear();
        picturePixels.clear();
    }
    if (!stripDC || stripSlots < count) {
        if (stripDC) {
            DeleteDC(stripDC);
            DeleteObject(stripBitmap);
            stripDC = nullptr;
        }
        stripFont = nullptr;
        if (!MakeComposeBitmap(glyphDC, 256 * slot, ch, &stripDC, &stripBitmap, &stripBits)) return;
        stripSlots = 256;
    }
    int stride = stripSlots * slot;
    bool done[256] = {};
    for (int i = 0; i < count; i++) {
        if (done[i]) continue;
        const CellKey& k = keys[i];
        int members[256], n = 0, units = 0;
        WCHAR text[256 * 6];
        INT dx[256 * 6];
        for (int j = i; j < count; j++) {
            const CellKey& o = keys[j];
            if (done[j] || o.font != k.font || o.foreground != k.foreground || o.background != k.background ||
                o.byGlyph != k.byGlyph)
                continue;
            done[j] = true;
            members[n++] = j;
            int start = units;
            if (o.byGlyph) {
                text[units++] = WCHAR(o.code);
            } else {
                units += Utf16Of(o.code, text + units);
                if (o.mark0) units += Utf16Of(o.mark0, text + units);
                if (o.mark1) units += Utf16Of(o.mark1, text + units);
            }
            for (int u = start; u < units; u++) dx[u] = u == units - 1 ? slot : 0;
        }
        SetDCBrushColor(stripDC, k.background);
        PatBlt(stripDC, 0, 0, n * slot, ch, PATCOPY);
        if (k.font != stripFont) {
            SelectObject(stripDC, k.font);
            stripFont = k.font;
        }
        SetTextColor(stripDC, k.foreground);
        RECT r = {0, 0, n * slot, ch};
        UINT options = ETO_CLIPPED | ETO_IGNORELANGUAGE | (k.byGlyph ? ETO_GLYPH_INDEX : 0);
        ExtTextOutW(stripDC, cw, 0, options, &r, text, UINT(units), dx);
        GdiFlush();
        uint32_t paper = PixelOf(k.background);
        for (int m = 0; m < n; m++) {
            const CellKey& key = keys[members[m]];
            int width = (key.wide ? 2 : 1) * cw, x0 = m * slot;
            bool outside = false;
            for (int y = 0; y < ch && !outside; y++) {
                const uint32_t* line = stripBits + size_t(y) * size_t(stride) + size_t(x0);
                for (int x = 0; x < slot && !outside; x++)
                    if ((x < cw || x >= cw + width) && (line[x] & 0xFFFFFF) != paper) outside = true;
            }
            size_t at = picturePixels.size();
            picturePixels.resize(at + size_t(width) * size_t(ch));
            for (int y = 0; y < ch; y++) {
                uint32_t* out = picturePixels.data() + at + size_t(y) * size_t(width);
                if (outside) {
                    for (int x = 0; x < width; x++) out[x] = paper;
                } else {
                    memcpy(out, stripBits + size_t(y) * size_t(stride) + size_t(x0 + cw), size_t(width) * sizeof(uint32_t));
                }
            }
            cellPictures.emplace(key, at << 1 | (outside ? 1 : 0));
        }
    }
}

const uint32_t* WinTerminalView::CellPicture(const CellKey& key, int width, int height, bool* overhangs) {
    auto known = cellPictures.find(key);
    if (known != cellPictures.end()) {
        *overhangs = (known->second & 1) != 0;
        return picturePixels.data() + (known->second >> 1);
    }
    // A screen's worth of new characters and colours at a time: past about
    // 8 MB the pictures start again.
    if (picturePixels.size() > (2u << 20)) {
        cellPictures.clear();
        picturePixels.clear();
    }
    // The system draws the cell's character, marks on their base, in its
    // colours and font, with a cell's room on either side: a glyph whose
    // ink reaches past its cells (box drawing meets its neighbours, italic
    // leans over) is drawn over its neighbours as a text call would.
    int margin = glyphWidth / 4, scratch = width + 2 * margin;
    SetDCBrushColor(glyphDC, key.background);
    PatBlt(glyphDC, 0, 0, scratch, height, PATCOPY);
    if (key.font != glyphFont) {
        SelectObject(glyphDC, key.font);
        glyphFont = key.font;
    }
    SetTextColor(glyphDC, key.foreground);
    WCHAR text[6];
    INT dx[6];
    int n = 0;
    if (key.byGlyph) {
        text[n++] = WCHAR(key.code);
    } else {
        n += Utf16Of(key.code, text);
        if (key.mark0) n += Utf16Of(key.mark0, text + n);
        if (key.mark1) n += Utf16Of(key.mark1, text + n);
    }
    for (int i = 0; i < n; i++) dx[i] = i == n - 1 ? width : 0;
    RECT r = {0, 0, scratch, height};
    UINT options = ETO_CLIPPED | ETO_IGNORELANGUAGE | (key.byGlyph ? ETO_GLYPH_INDEX : 0);
    ExtTextOutW(glyphDC, margin, 0, options, &r, text, UINT(n), n > 1 ? dx : nullptr);
    GdiFlush();
    uint32_t paper = PixelOf(key.background);
    bool outside = false;
    for (int y = 0; y < height && !outside; y++) {
        const uint32_t* line = glyphBits + size_t(y) * size_t(glyphWidth);
        for (int x = 0; x < scratch && !outside; x++)
            if ((x < margin || x >= margin + width) && (line[x] & 0xFFFFFF) != paper) outside = true;
    }
    size_t at = picturePixels.size();
    picturePixels.resize(at + size_t(width) * size_t(height));
    for (int y = 0; y < height; y++) {
        uint32_t* out = picturePixels.data() + at + size_t(y) * size_t(width);
        if (outside) {
            // Its cells show the background; the character is drawn later.
            for (int x = 0; x < width; x++) out[x] = paper;
        } else {
            memcpy(out, glyphBits + size_t(y) * size_t(glyphWidth) + size_t(margin), size_t(width) * sizeof(uint32_t));
        }
    }
    cellPictures.emplace(key, at << 1 | (outside ? 1 : 0));
    *overhangs = outside;
    return picturePixels.data() + at;
}

bool WinTerminalView::PaintComposed(HDC dc, const RECT& update, const ViewGeometry& g, const TermRect& cells) {
    // The screen is composed in a bitmap of the client's size from
    // pictures of its cells, each drawn by the system once for its
    // character, font and colours, and reaches the window in one copy: a
    // text call costs under Wine about as much as forty characters, and a
    // row of several colours would take a call for each.
    RECT client;
    if (!hwnd || !GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0) return false;
    int cw = g.cellWidth, ch = g.cellHeight;
    if (!glyphDC || glyphWidth != 4 * cw || glyphHeight != ch) {
        if (glyphDC) {
            DeleteDC(glyphDC);
            DeleteObject(glyphBitmap);
            glyphDC = nullptr;
        }
        cellPictures.clear();
        picturePixels.clear();
        glyphFont = nullptr;
        if (stripDC) {
            // Its slots are of the old cell size.
            DeleteDC(stripDC);
            DeleteObject(stripBitmap);
            stripDC = nullptr;
            stripSlots = 0;
        }
        if (!MakeComposeBitmap(dc, 4 * cw, ch, &glyphDC, &glyphBitmap, &glyphBits)) return false;
        glyphWidth = 4 * cw;
        glyphHeight = ch;
    }
    if (!backDC || backWidth != client.right || backHeight != client.bottom) {
        if (backDC) {
            DeleteDC(backDC);
            DeleteObject(backBitmap);
            backDC = nullptr;
        }
        if (!MakeComposeBitmap(dc, client.right, client.bottom, &backDC, &backBitmap, &backBits)) return false;
        backWidth = client.right;
        backHeight = client.bottom;
    }
    RECT area;
    if (!IntersectRect(&area, &update, &client)) return true;
    COLORREF windowBackground = DefaultCellColour(false);
    uint32_t filled = PixelOf(windowBackground);
    // What lies past the grid and rows that cannot be read: the default
    // background.
    for (int y = area.top; y < area.bottom; y++)
        for (int x = area.left; x < area.right; x++) backBits[size_t(y) * size_t(backWidth) + size_t(x)] = filled;
    blinkShown = false;
    const uint16_t lineFlags = CellUnderline | CellDoubleUnderline | CellStrike;
    for (int row = cells.top; row < cells.bottom; row++) {
        const TermCell* rowCells = nullptr;
        if (row >= 0) rowCells = terminal->CellRow(row);
        else if (terminal->FetchRow(row)) rowCells = terminal->FetchedCells();
        if (!rowCells) continue;
        int y0 = (row - g.firstRow) * ch;
        int top = std::max(y0, 0), bottom = std::min(y0 + ch, backHeight);
        if (top >= bottom) continue;
        int left = cells.left, right = cells.right;
        // A wide character whose right half is the first cell shown is drawn whole.
        if (left > 0 && rowCells[left].IsContinuation()) left--;
        bool lined = false;
        int overhanging = 0;  // cells whose characters are drawn over the row
        int overCells[256];
        CellKey overKeys[256];
        // Each cell's key (none for a blank: its background alone), and the
        // pictures the row lacks made together.
        CellKey keys[256];
        uint32_t blanks[256];
        bool blank[256] = {}, skip[256] = {};
        int missing = 0;
        CellKey misses[256];
        const size_t NotMade = ~size_t(0);
        size_t found[256];  // the picture's entry (offset << 1 | overhangs)
        for (int x = left; x < right; x++) {
            const TermCell& c = rowCells[x];
            if (c.IsContinuation()) {
                skip[x] = true;
                continue;
            }
            CellLook look = LookOf(*terminal, c);
            bool hidden = look.hidden;
            if (c.flags & CellBlink) {
                blinkShown = true;
                if (blinkHidden) hidden = true;
            }
            if (!hidden && (c.flags & lineFlags)) lined = true;
            if (hidden || (c.code == ' ' && !c.marks[0])) {
                blank[x] = true;
                blanks[x] = PixelOf(look.background);
                continue;
            }
            CellKey& key = keys[x];
            key = CellKey{};
            key.font = FontFor(backDC, c.code);
            if (key.font == font && (c.flags & (CellBold | CellItalic)))
                key.font = StyledFont(backDC, (c.flags & CellBold) != 0, (c.flags & CellItalic) != 0);
            key.byGlyph = c.code >= 0x10000 && key.font != font && glyphOf.count(c.code);
            key.code = key.byGlyph ? glyphOf[c.code] : c.code;
            if (!key.byGlyph) {
                key.mark0 = c.marks[0];
                key.mark1 = c.marks[1];
            }
            key.wide = c.IsWide();
            key.foreground = look.foreground;
            key.background = look.background;
            auto known = cellPictures.find(key);
            if (known != cellPictures.end()) {
                found[x] = known->second;
                continue;
            }
            found[x] = NotMade;
            int m = 0;
            while (m < missing && !(misses[m] == key)) m++;
            if (m == missing) misses[missing++] = key;
        }
        if (missing) MakeCellPictures(misses, missing);
        GdiFlush();
        for (int x = left; x < right; x++) {
            if (skip[x]) continue;
            const TermCell& c = rowCells[x];
            int span = c.IsWide() ? 2 : 1;
            int x0 = (x - g.firstColumn) * cw;
            int from = std::max(x0, 0), to = std::min(x0 + span * cw, backWidth);
            if (from >= to) continue;
            if (blank[x]) {
                // A blank: its background alone.
                uint32_t pixel = blanks[x];
                if (pixel == filled) continue;
                for (int y = top; y < bottom; y++) {
                    uint32_t* out = backBits + size_t(y) * size_t(backWidth);
                    for (int px = from; px < to; px++) out[px] = pixel;
                }
                continue;
            }
            bool overhangs = false;
            const uint32_t* picture;
            if (found[x] != NotMade) {
                overhangs = (found[x] & 1) != 0;
                picture = picturePixels.data() + (found[x] >> 1);
            } else {
                picture = CellPicture(keys[x], span * cw, ch, &overhangs);
            }
            if (overhangs) {
                overCells[overhanging] = x;
                overKeys[overhanging++] = keys[x];
            }
            size_t pictureWidth = size_t(span * cw), copied = size_t(to - from) * sizeof(uint32_t);
            for (int y = top; y < bottom; y++)
                memcpy(backBits + size_t(y) * size_t(backWidth) + size_t(from),
                       picture + size_t(y - y0) * pictureWidth + size_t(from - x0), copied);
        }
        // The characters whose ink leaves their cells, over the pictures
        // in the row's order: a transparent call for each font and colour
        // with advances to each of its cells.
        bool drawn[256] = {};
        for (int i = 0; i < overhanging; i++) {
            if (drawn[i]) continue;
            const CellKey& k = overKeys[i];
            WCHAR text[256 * 6];
            INT dx[256 * 6];
            int n = 0, lastUnit = -1, lastCell = overCells[i], first = overCells[i];
            for (int j = i; j < overhanging; j++) {
                const CellKey& o = overKeys[j];
                if (drawn[j] || o.font != k.font || o.foreground != k.foreground || o.byGlyph != k.byGlyph) continue;
                drawn[j] = true;
                if (lastUnit >= 0) dx[lastUnit] = (overCells[j] - lastCell) * cw;
                int startUnit = n;
                if (o.byGlyph) {
                    text[n++] = WCHAR(o.code);
                } else {
                    n += Utf16Of(o.code, text + n);
                    if (o.mark0) n += Utf16Of(o.mark0, text + n);
                    if (o.mark1) n += Utf16Of(o.mark1, text + n);
                }
                for (int u = startUnit; u < n; u++) dx[u] = 0;
                lastUnit = n - 1;
                lastCell = overCells[j];
            }
            dx[lastUnit] = (rowCells[lastCell].IsWide() ? 2 : 1) * cw;
            SelectObject(backDC, k.font);
            SetTextColor(backDC, k.foreground);
            RECT r = {0, y0, backWidth, y0 + ch};
            UINT options = ETO_CLIPPED | ETO_IGNORELANGUAGE | (k.byGlyph ? ETO_GLYPH_INDEX : 0);
            ExtTextOutW(backDC, (first - g.firstColumn) * cw, y0, options, &r, text, UINT(n), dx);
        }
        if (lined) {
            // Underlines and strike-through over the pictures, a line a run
            // of equal colour and lines.
            int thick = ch >= 20 ? 2 : 1;
            for (int column = left; column < right;) {
                const TermCell& c = rowCells[column];
                CellLook look = LookOf(*terminal, c);
                bool hidden = look.hidden || ((c.flags & CellBlink) && blinkHidden);
                uint16_t lines = hidden ? 0 : uint16_t(c.flags & lineFlags);
                int end = column + 1;
                const uint16_t kept = lineFlags | CellBlink | CellInvisible;
                while (end < right && (rowCells[end].flags & kept) == (c.flags & kept) &&
                       LookOf(*terminal, rowCells[end]).foreground == look.foreground)
                    end++;
                if (lines) {
                    int x = (column - g.firstColumn) * cw, w = (end - column) * cw;
                    if (end == right && rowCells[right - 1].IsWide()) w += cw;
                    SetDCBrushColor(backDC, look.foreground);
                    if (lines & (CellUnderline | CellDoubleUnderline))
                        PatBlt(backDC, x, y0 + ch - thick, w, thick, PATCOPY);
                    if (lines & CellDoubleUnderline) PatBlt(backDC, x, y0 + ch - 3 * thick, w, thick, PATCOPY);
                    if (lines & CellStrike) PatBlt(backDC, x, y0 + ch / 2, w, thick, PATCOPY);
                }
                column = end;
            }
        }
        PaintSelection(backDC, row, y0, cells, g);
    }
    GdiFlush();
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, backDC, area.left, area.top,
           SRCCOPY);
    return true;
}

void WinTerminalView::PaintCellRow(HDC dc, const TermCell* row, int y, const TermRect& cells, const ViewGeometry& g,
                                   COLORREF filled) {
    int left = cells.left, right = cells.right;
    // A wide character whose right half is the first cell shown is drawn whole.
    if (left > 0 && row[left].IsContinuation()) left--;
    // Each cell's look once: the fills, the text and the lines use these.
    const uint16_t lineFlags = CellUnderline | CellDoubleUnderline | CellStrike;
    COLORREF fg[256], bg[256];
    HFONT fonts[256];
    uint16_t flags[256];
    bool lined = false;
    for (int x = left; x < right; x++) {
        const TermCell& c = row[x];
        CellLook look = LookOf(*terminal, c);
        fg[x] = look.foreground;
        bg[x] = look.background;
        fonts[x] = c.IsContinuation() ? nullptr : FontFor(dc, c.code);
        if (fonts[x] == font && (c.flags & (CellBold | CellItalic)))
            fonts[x] = StyledFont(dc, (c.flags & CellBold) != 0, (c.flags & CellItalic) != 0);
        flags[x] = uint16_t(c.flags & (lineFlags | CellInvisible));
        if (c.flags & CellBlink) {
            blinkShown = true;
            if (blinkHidden) flags[x] |= CellInvisible;
        }
        if ((flags[x] & lineFlags) && !(flags[x] & CellInvisible)) lined = true;
    }
    // Backgrounds: the row was filled with the default one, so only the
    // stretches of other colours are filled, one fill a stretch.
    for (int column = left; column < right;) {
        if (bg[column] == filled) {
            column++;
            continue;
        }
        int end = column + 1;
        while (end < right && bg[end] == bg[column]) end++;
        SetDCBrushColor(dc, bg[column]);
        PatBlt(dc, (column - g.firstColumn) * g.cellWidth, y, (end - column) * g.cellWidth, g.cellHeight, PATCOPY);
        column = end;
    }
    // The text: one transparent call for each font and colour of the row,
    // however many runs of it there are; the cells of other groups between
    // them are skipped (spaces where the font draws every character a cell
    // wide, the advances otherwise). GDI's cost under Wine is per call far
    // more than per character.
    struct Group {
        HFONT font;
        COLORREF colour;
        int first, last;
        bool plain, glyphs;  // glyphs: drawn by glyph index (supplementary-plane characters)
    };
    Group groups[256];
    uint16_t groupOf[256];  // the cell's group, NoGroup for none
    const uint16_t NoGroup = 0xFFFF;
    int groupCount = 0;
    for (int x = left; x < right; x++) {
        const TermCell& c = row[x];
        groupOf[x] = NoGroup;
        if (c.IsContinuation() || (flags[x] & CellInvisible) || (c.code == ' ' && !c.marks[0])) continue;
        bool byGlyph = c.code >= 0x10000 && fonts[x] != font && glyphOf.count(c.code);
        // Plain text needs no advances (which cost more than the text
        // itself): the characters of a font whose every cell is exact
        // (the bold face is only used where it keeps the width). The
        // others of the same font and colour (wide ones, marks) go in a
        // call of their own with advances, leaving the rest plain.
        bool plain = exactCells && (fonts[x] == font || (fonts[x] == styled[0] && styled[0])) && !byGlyph &&
                     !c.IsWide() && !c.marks[0] && (c.code < 0x80 || oneCell.count(c.code));
        int k = 0;
        while (k < groupCount && (groups[k].font != fonts[x] || groups[k].colour != fg[x] ||
                                  groups[k].glyphs != byGlyph || groups[k].plain != plain))
            k++;
        if (k == groupCount) groups[groupCount++] = Group{fonts[x], fg[x], x, x, plain, byGlyph};
        groups[k].last = x;
        groupOf[x] = uint16_t(k);
    }
    WCHAR text[256 * 6];
    INT dx[256 * 6];
    // The groups of the font already selected first, then those of each
    // other font in turn: a row of normal and bold words selects a font
    // once, not at every change.
    int order[256], ordered = 0;
    bool placed[256] = {};
    for (HFONT next = paintFont; ordered < groupCount;) {
        HFONT other = nullptr;
        for (int k = 0; k < groupCount; k++) {
            if (placed[k]) continue;
            if (groups[k].font == next) {
                order[ordered++] = k;
                placed[k] = true;
            } else if (!other) {
                other = groups[k].font;
            }
        }
        next = other;
    }
    for (int o = 0; o < groupCount; o++) {
        int k = order[o];
        const Group& group = groups[k];
        int n = 0, lastUnit = -1, lastCell = group.first;
        for (int x = group.first; x <= group.last; x++) {
            if (groupOf[x] != k) {
                if (group.plain) text[n++] = L' ';
                continue;
            }
            const TermCell& c = row[x];
            if (lastUnit >= 0) dx[lastUnit] = (x - lastCell) * g.cellWidth;
            int startUnit = n;
            if (group.glyphs) {
                text[n++] = glyphOf[c.code];  // marks on these are left out
            } else {
                n += Utf16Of(c.code, text + n);
                for (char32_t mark : c.marks)
                    if (mark) n += Utf16Of(mark, text + n);
            }
            // Every unit of a cell starts where the cell does; the last one
            // moves on to the next cell of the group, so marks sit on their
            // base and a wide character takes its two cells.
            for (int i = startUnit; i < n; i++) dx[i] = 0;
            lastUnit = n - 1;
            lastCell = x;
        }
        int lastWidth = row[group.last].IsWide() ? 2 : 1;
        dx[lastUnit] = lastWidth * g.cellWidth;
        if (group.font != paintFont) {
            SelectObject(dc, group.font);
            paintFont = group.font;
        }
        if (group.colour != paintColour) {
            SetTextColor(dc, group.colour);
            paintColour = group.colour;
        }
        int x = (group.first - g.firstColumn) * g.cellWidth;
        if (group.plain) {
            ExtTextOutW(dc, x, y, ETO_IGNORELANGUAGE, nullptr, text, UINT(n), nullptr);
        } else {
            RECT r = {x, y, (group.last + lastWidth - g.firstColumn) * g.cellWidth, y + g.cellHeight};
            UINT options = ETO_CLIPPED | ETO_IGNORELANGUAGE | (group.glyphs ? ETO_GLYPH_INDEX : 0);
            ExtTextOutW(dc, x, y, options, &r, text, UINT(n), dx);
        }
    }
    if (!lined) return;
    // Underlines and strike-through, a line a run of equal colour and lines.
    int thick = g.cellHeight >= 20 ? 2 : 1;
    for (int column = left; column < right;) {
        uint16_t lines = (flags[column] & CellInvisible) ? 0 : uint16_t(flags[column] & lineFlags);
        int end = column + 1;
        while (end < right && fg[end] == fg[column] && flags[end] == flags[column]) end++;
        if (lines) {
            int x = (column - g.firstColumn) * g.cellWidth, w = (end - column) * g.cellWidth;
            if (end == right && row[right - 1].IsWide()) w += g.cellWidth;
            SetDCBrushColor(dc, fg[column]);
            if (lines & (CellUnderline | CellDoubleUnderline))
                PatBlt(dc, x, y + g.cellHeight - thick, w, thick, PATCOPY);
            if (lines & CellDoubleUnderline) PatBlt(dc, x, y + g.cellHeight - 3 * thick, w, thick, PATCOPY);
            if (lines & CellStrike) PatBlt(dc, x, y + g.cellHeight / 2, w, thick, PATCOPY);
        }
        column = end;
    }
}

void WinTerminalView::PaintSelection(HDC dc, int row, int y, const TermRect& cells, const ViewGeometry& g) {
    int from, to;
    if (!SelectedColumns(terminal->anchorColumn, terminal->anchorRow, terminal->endColumn, terminal->endRow,
                         terminal->selectionDirection, g.width, row, &from, &to))
        return;
    if (from < cells.left) from = cells.left;
    if (to > cells.right) to = cells.right;
    if (from < to) {
        RECT r = {(from - g.firstColumn) * g.cellWidth, y, (to - g.firstColumn) * g.cellWidth, y + g.cellHeight};
        InvertRect(dc, &r);
    }
}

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
    const INT* dx = exactCells ? nullptr : advances.For(g.cellWidth);
    UINT options = exactCells ? 0 : ETO_CLIPPED;
    SetBkMode(dc, TRANSPARENT);
    bool cellGrid = terminal->HasCells();
    if (cellGrid && composing && PaintComposed(dc, update, g, cells)) {
        RestoreDC(dc, saved);
        if (caretWasShown) ShowCaret(hwnd);
        if (blinkShown && !blinkTimerSet && hwnd)
            blinkTimerSet = SetTimer(hwnd, BlinkTimer, BlinkInterval, nullptr) != 0;
        return;
    }
    // Without the composing bitmaps the Unicode grid is drawn on the
    // window: filled with its default background first (one fill for every
    // row's blank stretches, and what lies past the grid), its rows then
    // fill only other colours and draw their text.
    COLORREF windowBackground = cellGrid ? DefaultCellColour(false) : PaletteColour(background);
    HGDIOBJ oldBrush = nullptr;
    if (cellGrid) {
        oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
        SetDCBrushColor(dc, windowBackground);
        PatBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, PATCOPY);
        paintFont = font;
        paintColour = PaletteColour(foreground);
        blinkShown = false;
    }
    WCHAR text[256];
    WORD glyphRun[256];
    for (int row = cells.top; row < cells.bottom; row++) {
        int y = (row - g.firstRow) * g.cellHeight;
        const unsigned char* chars;
        const unsigned char* attrs;
        if (cellGrid) {
            // The Unicode grid: UTF-16 text in the cells' own colours.
            const TermCell* rowCells = nullptr;
            if (row >= 0) rowCells = terminal->CellRow(row);
            else if (terminal->FetchRow(row)) rowCells = terminal->FetchedCells();
            if (!rowCells) continue;
            PaintCellRow(dc, rowCells, y, cells, g, windowBackground);
            PaintSelection(dc, row, y, cells, g);
            continue;
        }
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
        if (exactCells && glyphTable) {
            // The text a call per foreground of the row, however many runs
            // of it there are: the cells of other colours between them are
            // the font's space (a call costs far more than a character).
            int first[16], last[16];
            unsigned char owner[256];
            for (int k = 0; k < 16; k++) first[k] = last[k] = -1;
            for (int column = cells.left; column < cells.right;) {
                PaintRun run = NextPaintRun(chars, attrs, column, cells.right);
                int k = AttributeForeground(run.attribute) & 15;
                for (int i = run.textStart; i < run.textEnd; i++) owner[i] = static_cast<unsigned char>(k);
                if (run.textEnd > run.textStart) {
                    if (first[k] < 0) first[k] = run.textStart;
                    last[k] = run.textEnd;
                }
                for (int i = column; i < run.textStart; i++) owner[i] = 0xFF;
                for (int i = run.textEnd; i < run.end; i++) owner[i] = 0xFF;
                column = run.end;
            }
            for (int k = 0; k < 16; k++) {
                if (first[k] < 0) continue;
                if (k != foreground) {
                    foreground = k;
                    SetTextColor(dc, PaletteColour(foreground));
                }
                int n = 0;
                for (int i = first[k]; i < last[k]; i++) glyphRun[n++] = owner[i] == k ? glyphs[chars[i]] : glyphs[' '];
                ExtTextOutW(dc, (first[k] - g.firstColumn) * g.cellWidth, y, ETO_GLYPH_INDEX | ETO_IGNORELANGUAGE,
                            nullptr, reinterpret_cast<LPCWSTR>(glyphRun), UINT(n), nullptr);
            }
            PaintSelection(dc, row, y, cells, g);
            continue;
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
                    for (int i = 0; i < n; i++) text[i] = byteChars[chars[run.textStart + i]];
                    ExtTextOutW(dc, x, y, options, &r, text, UINT(n), dx);
                }
            }
            column = run.end;
        }
        PaintSelection(dc, row, y, cells, g);
    }
    if (cellGrid) {
        SelectObject(dc, oldBrush);
        RestoreDC(dc, saved);
        if (caretWasShown) ShowCaret(hwnd);
        // Blinking cells alternate while any is shown, and only then.
        if (blinkShown && !blinkTimerSet && hwnd)
            blinkTimerSet = SetTimer(hwnd, BlinkTimer, BlinkInterval, nullptr) != 0;
        return;
    }
    // Rows that could not be read, and what lies right of and below the grid.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, windowBackground);
    int gridRight = (cells.right - g.firstColumn) * g.cellWidth;
    int gridBottom = (cells.bottom - g.firstRow) * g.cellHeight;
    if (gridRight < update.right) {
        RECT r = {gridRight > update.left ? gridRight : update.left, update.top, update.right, update.bottom};
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
    }
    if (gridBottom < update.bottom) {
        RECT r = {update.left, gridBottom > update.top ? gridBottom : update.top, update.right, update.bottom};
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
    }
    for (int row = cells.top; row < cells.bottom && row < 0; row++) {
        if (row >= -terminal->HistoryLength()) continue;
        int y = (row - g.firstRow) * g.cellHeight;
        RECT r = {update.left, y, update.right, y + g.cellHeight};
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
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
        if (terminal && terminal->HasCells()) {
            // The host changed the default background (OSC 11): all of the
            // window shows it, past the grid too, and the caret follows.
            COLORREF background = DefaultCellColour(false);
            if (background != shownBackground) {
                if (shownBackground != CLR_INVALID) InvalidateRect(hwnd, nullptr, FALSE);
                shownBackground = background;
            }
            if (terminal->caretCreated && caretMadeColour != (DefaultCellColour(true) ^ background)) PlaceCaret();
        }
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
        if (wParam == BlinkTimer) {
            BlinkTick();
            return 0;
        }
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
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
        // The host's mouse reports, when it asked for them and Shift is up.
        bool press = message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;
        int button = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ? 0
                     : message == WM_MBUTTONDOWN || message == WM_MBUTTONUP ? 1 : 2;
        if (!terminal->tracking && ReportMouse(button, press, false, wParam, lParam)) {
            if (press) {
                SetFocus(hwnd);
                SetCapture(hwnd);
            } else if (GetCapture() == hwnd && !(wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON))) {
                ReleaseCapture();
            }
            return 0;
        }
        if (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP) break;
        if (message == WM_LBUTTONUP) {
            terminal->tracking = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            terminal->SelectionChanged();
            break;
        }
        SetFocus(hwnd);
        SetCapture(hwnd);
        terminal->tracking = true;
        StartSelection(*terminal, CellUnderMouse(Geometry(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!terminal->tracking) {
            int held = (wParam & MK_LBUTTON) ? 0 : (wParam & MK_MBUTTON) ? 1 : (wParam & MK_RBUTTON) ? 2 : 3;
            if (ReportMouse(held, true, true, wParam, lParam)) return 0;
        }
        if (terminal->tracking) {
            int row = DragScrolledRow(Geometry(), GET_Y_LPARAM(lParam));
            if (row != terminal->firstVisibleRow) {
                ScrollView(terminal->firstVisibleColumn, row);
                PlaceCaret();
            }
            ExtendSelection(*terminal, CellUnderMouse(Geometry(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        }
        return 0;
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
        if (notches != 0 && MouseReported(wParam)) {
            // The wheel's position is in screen coordinates.
            POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &p);
            LPARAM at = MAKELPARAM(p.x, p.y);
            for (int i = 0; i < (notches < 0 ? -notches : notches); i++)
                ReportMouse(notches > 0 ? 4 : 5, true, false, wParam, at);
            return 0;
        }
        ViewGeometry g = Geometry();
        int request = notches > 0 ? ScrollLineUp : ScrollLineDown;
        for (int i = 0; i < 3 * (notches < 0 ? -notches : notches); i++) g.firstRow = ScrolledRow(g, request, 0);
        if (g.firstRow != terminal->firstVisibleRow) {
            ScrollView(terminal->firstVisibleColumn, g.firstRow);
            PlaceCaret();
        }
        return 0;
    }
    case WM_CHAR: {
        // The Unicode grid takes code points: a character of a Unicode
        // window (surrogate pairs joined), or of an ANSI one converted from
        // the system's code page (a double-byte character, as the IME's
        // WM_IME_CHAR becomes, waits for its second byte). Without the grid
        // the byte goes as it always did.
        if (!terminal->HasCells()) {
            if (terminal->OnChar(int(wParam), LOWORD(lParam))) return 0;
            break;
        }
        int code = CharacterOf(wParam);
        if (code < 0) return 0;  // the first half of a pair
        if (terminal->OnChar(code, LOWORD(lParam))) return 0;
        break;
    }
    case WM_SYSCHAR:
        // Alt and a character is Meta (ESC and the character) where the
        // emulation wants it; Alt+Space still opens the system menu.
        if (terminal->xterm && terminal->altIsMeta && wParam != ' ') {
            int code = CharacterOf(wParam);
            if (code < 0 || terminal->OnChar(code, LOWORD(lParam))) return 0;
        }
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
