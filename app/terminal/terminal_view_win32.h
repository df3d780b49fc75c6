// The terminal's window: a child window of class "TerminalWindow" (double
// clicks, both scroll bars) that shows a Terminal's grid and history,
// scrolls, follows the cursor with the caret, selects with the mouse,
// copies as OEM text, and hands keys and characters to the terminal. It is
// an area of its session window's layout and the terminal's TerminalView;
// as a MessageTranslator it gives key-down messages for its window to
// Terminal::OnKeyDown before the message loop turns them into characters.
//
// Typical use by a session window:
//   WinTerminalView* view = new WinTerminalView(id);   // an area
//   Terminal* terminal = new Terminal(&out, id, 80, 25, view);
//   view->SetTerminal(terminal);
//   view->SetFont(TerminalFont().Description());
//   table.SetCell(0, 1, view);                          // created with the window
// The terminal may go before the view (its destructor tells the view); the
// view then shows nothing. The session window should have WS_CLIPCHILDREN
// so its erase never paints over the view.
#pragma once
#include <windows.h>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "app/terminal/terminal.h"
#include "app/terminal/terminal_view_rules.h"
#include "lib/layout/window_areas_win32.h"
#include "lib/win/font_object.h"
#include "lib/win/message_loop.h"

// The persistent "Terminal Font" (settings section "Fonts", default
// "-12 Terminal") that every session starts with.
FontObject& TerminalFont();

// The window class "TerminalWindow", registered on first use.
const char* TerminalWindowClass();

class WinTerminalView : public WindowObjectArea, public TerminalView, public MessageTranslator {
public:
    // id: the child window's control id, which also tags the selection
    // notices (WM_COMMAND, notification 0) sent to the parent.
    explicit WinTerminalView(int id, DWORD exStyle = 0);
    ~WinTerminalView() override;

    // The terminal shown; its view must be this object. Not owned.
    void SetTerminal(Terminal* terminal);
    Terminal* GetTerminal() const { return terminal; }

    // A font description ("-12 Terminal"): the cell size and character set
    // come from it; the grid keeps its size, the visible part changes.
    void SetFont(const char* description);
    // Lets the user choose the "Terminal Font" among fixed-pitch screen
    // fonts, stores it and sets it here. Returns whether one was chosen.
    bool ChooseTerminalFont(HWND owner);

    // The host set the title (OSC 0 or 2, UTF-8): the owner shows it.
    std::function<void(const char* title)> titleChanged;

    // The selection as CF_UNICODETEXT on the clipboard; false without a
    // selection or when the clipboard cannot be had.
    bool CopySelection();
    void SelectAll();
    bool HasSelection() const;
    // The popup menu of the command history at the window's top-left corner
    // (nothing when the history is empty); the chosen entry is sent.
    void ShowHistoryMenu();
    // The history dialog; the chosen (possibly edited) text, empty when
    // cancelled or when the history is empty.
    SString ShowHistoryDialog(bool dropDown);

    // While set, the grid follows the window: each new client size asks
    // fitGrid for the columns and rows that fill it (the owner resizes the
    // terminal). Otherwise the grid keeps its size and the bars scroll it.
    bool fitToWindow = false;
    std::function<void(int columns, int rows)> fitGrid;
    // Whether the mouse goes to the host (it asked, and Shift is not held
    // with the mouse: Shift selects here as usual).
    bool MouseReported(WPARAM keys) const;
    // Fits the grid to the window now (after fitToWindow was set).
    void Refit();
    // The grid that fills a client area of the size (1..256 each).
    void FittedGrid(int clientWidth, int clientHeight, int* columns, int* rows) const;

    // The pixel size that shows the whole grid with both scroll bars.
    Extent GridWindowSize() const;
    ViewGeometry Geometry() const;

    // Area
    Extent Size(AreaDC dc, int mode) override;
    bool Create(AreaWindow window) override;
    void Destroy() override;

    // WindowObject
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // TerminalView
    void InvalidateCells(const TermRect& cells) override;
    void ScrollCells(const TermRect& cells, int dx, int dy) override;
    // Paints what is invalid when its turn has come (at most every
    // PaintInterval ms, or three times the last paint's cost): output is
    // painted in batches, not a line or a received piece at a time.
    void Update() override;
    void CursorMoved(int column, int row) override;
    // The bars follow the history length with the next batch.
    void HistoryChanged(int historyLength) override;
    void NotifyParent() override;
    void Bell() override;
    int Modifiers() override;
    SString ChooseHistory(const SArray<SString>& history, bool dropDown) override;
    void TitleChanged(const char* title) override;
    // Drops the caret and forgets the terminal, which may go before its window.
    void ModelGone() override;

    // MessageTranslator
    int Translate(MSG& message) override;

    // The pace of output: paints at most every PaintInterval ms, the bars
    // at most every BarsInterval ms (and each no sooner than three times
    // what the last one took).
    enum : DWORD { PaintInterval = 20, BarsInterval = 50 };
    // Whether output or changes still wait to reach the screen (painting
    // and the bars follow in batches).
    bool PaintPending() const {
        return posted || timerSet || barsPending || dirty.left < dirty.right || invalidPending;
    }
    // Whether the font draws every character exactly one cell wide (then
    // text goes out without per-character advances or clipping).
    bool ExactCells() const { return exactCells; }
    // Blinking cells alternate between shown and hidden every BlinkInterval
    // ms while any is on the screen (BlinkRunning), focused or not.
    enum : UINT { BlinkInterval = 500 };
    bool BlinkRunning() const { return blinkTimerSet; }
    // The font that draws the character on the Unicode grid: the chosen
    // one (which may reach further through the system's font links) or the
    // fallback that holds it.
    HFONT FontOfCharacter(char32_t c);
    // Whether the Unicode grid is composed off the window (as it is unless
    // its bitmaps cannot be made); tests turn it off to see the rows drawn
    // on the window, the way without the bitmaps.
    bool composing = true;
    // Forgets the pictures of cells the Unicode grid is composed from (the
    // benchmark times a paint that has to draw them all again).
    void ForgetCellPictures() {
        cellPictures.clear();
        picturePixels.clear();
    }
    // Paints the client rectangle on the context (the WM_PAINT work; the
    // benchmark calls it directly).
    void PaintCells(HDC dc, const RECT& update);

private:
    void ApplyClientSize(int width, int height);
    bool ReportMouse(int button, bool press, bool motion, WPARAM keys, LPARAM at);
    // A WM_CHAR's character as a code point; -1 while the first half of a
    // surrogate pair or a double-byte character waits for the rest.
    int CharacterOf(WPARAM wParam);
    // The caret the cursor wants now, and the one made.
    void WantedCaret(int* shape, int* width, int* height) const;
    int caretShape = -1, caretWidth = 0, caretHeight = 0;
    // The block caret's bitmap (null for the others; the system's grey
    // caret on the OEM grid): the default colours' difference.
    HBITMAP CaretBitmap(int shape, int width, int height);
    HBITMAP caretBitmap = nullptr;
    COLORREF caretColour = 0, caretMadeColour = 0;
    int caretBitmapWidth = 0, caretBitmapHeight = 0;
    WCHAR pendingUnit = 0;
    // The Unicode grid composed off the window from its cells' pictures
    // and copied to it (false when its bitmaps cannot be made: the rows
    // are then drawn on the window by PaintCellRow).
    bool PaintComposed(HDC dc, const RECT& update, const ViewGeometry& g, const TermRect& cells);
    // A cell's picture: its character (or glyph index), marks, font and
    // colours, drawn by the system once and kept.
    struct CellKey {
        HFONT font;
        char32_t code, mark0, mark1;
        COLORREF foreground, background;
        bool wide, byGlyph;
        bool operator==(const CellKey& o) const {
            return font == o.font && code == o.code && mark0 == o.mark0 && mark1 == o.mark1 &&
                   foreground == o.foreground && background == o.background && wide == o.wide && byGlyph == o.byGlyph;
        }
    };
    struct CellKeyHash {
        size_t operator()(const CellKey& k) const;
    };
    // overhangs: the character's ink leaves its cells, so the picture is
    // its background and the character is drawn over the row.
    const uint32_t* CellPicture(const CellKey& key, int width, int height, bool* overhangs);
    // Makes the pictures of the keys (none of them known yet) a text call
    // for each font and colours, on a strip of slots.
    void MakeCellPictures(const CellKey* keys, int count);
    HDC stripDC = nullptr;
    HBITMAP stripBitmap = nullptr;
    uint32_t* stripBits = nullptr;
    int stripSlots = 0;
    HFONT stripFont = nullptr;
    void DropComposing();
    std::unordered_map<CellKey, size_t, CellKeyHash> cellPictures;  // offset into picturePixels << 1 | overhangs
    std::vector<uint32_t> picturePixels;
    HDC backDC = nullptr, glyphDC = nullptr;
    HBITMAP backBitmap = nullptr, glyphBitmap = nullptr;
    uint32_t *backBits = nullptr, *glyphBits = nullptr;
    int backWidth = 0, backHeight = 0, glyphWidth = 0, glyphHeight = 0;
    HFONT glyphFont = nullptr;
    // A Unicode grid's row drawn on the window: backgrounds other than
    // filled (what the row was filled with), a text call per font and
    // colour, underline and strike-through lines.
    void PaintCellRow(HDC dc, const TermCell* row, int y, const TermRect& cells, const ViewGeometry& g,
                      COLORREF filled);
    // The colour of the default foreground or background on the Unicode grid.
    COLORREF DefaultCellColour(bool foreground) const;
    // The font and text colour selected while a paint runs.
    HFONT paintFont = nullptr;
    COLORREF shownBackground = CLR_INVALID;  // the default background last painted
    COLORREF paintColour = 0;
    // Blinking text (SGR 5 and 6): while a paint shows a blinking cell the
    // blink timer runs; each tick hides or shows them again, repainting
    // only their rows, and stops the timer when none is left.
    void BlinkTick();
    bool blinkShown = false;     // the last paint drew a blinking cell
    bool blinkHidden = false;    // the phase that leaves them out
    bool blinkTimerSet = false;  // BlinkTimer runs
    void PaintSelection(HDC dc, int row, int y, const TermRect& cells, const ViewGeometry& g);
    // The font that draws the character: the chosen one, or the first
    // fallback that has its glyph (looked up once a character).
    HFONT FontFor(HDC dc, char32_t c);
    std::unordered_map<char32_t, HFONT> fontOf;
    // Supplementary-plane characters a fallback draws: their glyph indices.
    std::unordered_map<char32_t, WORD> glyphOf;
    // The fallback fonts the system has, made on first need, and their
    // character maps ('cmap' tables, read on first need).
    void MakeFallbacks(HDC dc);
    bool fallbacksMade = false;
    std::vector<std::vector<unsigned char>> fallbackMaps;
    std::unordered_set<char32_t> oneCell;  // of the chosen font, exactly a cell wide
    std::vector<HFONT> fallbacks;
    // The chosen font's bold, italic and bold italic faces (made on first
    // use; null where not used).
    HFONT StyledFont(HDC dc, bool bold, bool italic);
    LOGFONTA fontDescription = {};
    HFONT styled[3] = {nullptr, nullptr, nullptr};
    bool styledTried[3] = {false, false, false};
    void ScrollView(int newFirstColumn, int newFirstRow);
    void UpdateScrollBars();
    void OnScroll(int bar, WPARAM request);
    void PlaceCaret();
    void MakeCaret();
    void DropCaret();
    RECT CellsToPixels(const TermRect& cells) const;
    void MakeGlyphTable(HDC dc, int charSet);
    void AddDirty(const TermRect& cells);
    void FlushDirty();
    // FlushDirty and the bars now, or when their turn comes (a timer).
    void FlushSoon();
    void InvalidateAll();
    void Defer();

    Terminal* terminal;
    HFONT font;
    bool barsPending;  // the scroll bars wait for the deferred batch
    bool exactCells;   // every character of the font advances one cell
    bool glyphTable;   // glyphs holds the font's glyph for every grid byte
    WORD glyphs[256];
    WCHAR byteChars[256];  // the character each grid byte stands for (OEM code page)
    DWORD nextPaint;  // before this tick count output paints nothing
    static DWORD NextTurn(DWORD start, DWORD done, DWORD interval);
    // Changed cells not yet handed to the window (model coordinates, right
    // and bottom exclusive; empty when left >= right), whether the window
    // has an update region of ours, whether the deferred message is on its
    // way, and whether the caret waits to be placed.
    TermRect dirty;
    bool invalidPending;
    bool posted;
    bool caretPending;
    bool timerSet;  // FlushTimer runs
    DWORD nextBars;  // before this tick count output sets no bars
    // What each bar was last set to (horizontal, vertical).
    struct BarState {
        int minimum, maximum, page, position;
    };
    BarState bars[2];
    bool fitting = false;  // fitGrid is running: its own resizes are not fitted again
    void SetBar(int bar, const BarState& state, BarState& shown);
    enum { FlushTimer = 1, BlinkTimer = 2 };
};
