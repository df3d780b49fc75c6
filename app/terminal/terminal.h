// Terminal: the VT100 / ANSI emulator on top of the screen model. Bytes
// written to it are the host's output and change the screen; keys and
// characters given to OnKeyDown and OnChar become the bytes of the active
// emulation on the output stream. It answers nothing on its own.
#pragma once
#include <memory>
#include "app/terminal/terminal_charset.h"
#include "app/terminal/terminal_parser.h"
#include "app/terminal/terminal_xterm_parser.h"
#include "app/terminal/terminal_colors.h"
#include <vector>
#include "app/terminal/terminal_window.h"
#include "lib/base/sstream.h"

struct TermPoint {
    int column, row;
};

// The xterm emulation's state beside the screen model.
struct XtermModes {
    TermAttr attr;              // what is written next
    bool pendingWrap = false;   // the last column was written: the next character wraps first
    bool autoWrap = true, originMode = false, insertMode = false, newLineMode = false;
    bool cursorVisible = true, reverseScreen = false;
    int cursorShape = 0;        // DECSCUSR's number
    bool bracketedPaste = false, focusEvents = false, sgrMouse = false;
    int mouseMode = 0;          // 0, 9, 1000, 1002 or 1003
    bool altScreen = false;
    // G0-G3: 0 ASCII, 1 DEC line drawing, 2 UK, 3 ISO Latin-1 upper half
    // (96 characters), 4 DEC Supplemental, 5-9 the ISO Latin-2, Greek,
    // Hebrew, Latin-Cyrillic and Latin-5 upper halves (96 characters).
    int sets[4] = {0, 0, 0, 0};
    int shift = 0;              // the set in GL: 0 (SI), 1 (SO), 2 (LS2) or 3 (LS3)
    int rightShift = -1;        // the set in GR (LS1R-LS3R): 1-3; -1 the session's own upper half
    int singleShift = 0;        // 2 or 3 after SS2 or SS3: the set of the next character only
    bool tabs[256] = {};
    char32_t lastChar = 0;      // for REP
};

struct XtermSavedCursor {
    bool valid = false;
    int column = 0, row = 0;
    TermAttr attr;
    bool pendingWrap = false, originMode = false;
    int sets[4] = {0, 0, 0, 0};
    int shift = 0, rightShift = -1;
};

class Terminal : public TerminalWindow, public SOStream, private TerminalActions, private XtermActions {
public:
    enum { MaxParameters = TerminalParser::MaxParameters, TypedLineSize = 256, MaxSavedCursors = 256 };

    Terminal(SOStream* output, int controlId, int w, int h, TerminalView* view = nullptr);
    ~Terminal() override;

    void SelectionChanged() override;
    int OnCommand(int id) override;
    bool OnChar(int character, int repeat) override;
    bool OnKeyDown(int virtualKey, bool alt, int repeat) override;
    // The interpreter: logs, ends the selection, interprets, repaints.
    int Write(const void* bytes, int n) override;

    void ResetTerminal();
    // Logs everything written from now on to the end of the file (created
    // when missing); an empty path stops logging.
    void SetLogFile(const char* path);
    bool IsLogging() const { return logFile.IsOpen(); }
    void ResizeTerminal(int w, int h);
    // The window was resized: the screen is kept (terminal_resize.cpp).
    void KeepContentResize(int w, int h);
    // The session's character set by its stored name ("UTF-8", "OEM",
    // "ANSI", a code page number); false, the set unchanged, for a name
    // unknown or a code page the system lacks. OEM is the byte grid alone,
    // as it always was; any other set decodes the host's bytes into the
    // Unicode grid (TerminalWindow::EnableCells) and encodes what is typed
    // and pasted in the set.
    bool SetCharset(const char* name);
    const TerminalCharset* Charset() const { return charset.get(); }
    void SendText(const char* text);
    void ClearHistory();
    const SArray<SString>& CommandHistory() const { return commandHistory; }
    const char* TypedLine() const { return typedLine; }

    // The emulator's modes as the host last set them.
    unsigned char CurrentAttribute() const { return currentAttribute; }
    // Colours what is written next, as an SGR sequence would.
    void SetCurrentAttribute(unsigned char attribute) { currentAttribute = attribute; }
    int CharsetMode() const { return charsetMode; }
    int G0Mode() const { return g0Mode; }
    int G1Mode() const { return g1Mode; }
    int RegionTop() const { return regionTop; }
    int RegionBottom() const { return regionBottom; }
    bool KeyboardLocked() const { return keyboardLocked; }
    bool CursorKeysApplication() const { return cursorKeysApplication; }
    bool KeypadApplication() const { return keypadApplication; }
    int SavedCursorCount() const { return savedCursors.Count(); }

    // The xterm emulation (xterm set before ResetTerminal): its modes, the
    // title the host gave (UTF-8), the 256-colour palette in xterm's order.
    const XtermModes& Xterm() const { return xt; }
    const std::string& Title() const { return title; }
    // OSC 1 (and 0): the icon's name, kept without a notice, as the window
    // shows one caption, the title's.
    const std::string& IconName() const { return iconName; }
    const TerminalRGB& PaletteColour(int xtermIndex) const { return palette[xtermIndex & 0xFF]; }
    // The colour of cells in the default foreground or background: the
    // host's (OSC 10/11) once it set one, else the session's normal colour.
    // HostDefaultColour says whether the host set it (OSC 110/111 and a
    // reset give the session's back).
    TerminalRGB DefaultColour(bool foreground) const;
    bool HostDefaultColour(bool foreground) const { return foreground ? hostForeground : hostBackground; }
    // Mouse and focus reports while the host asked for them: button 0-2
    // (left, middle, right), 3 for a move with none held, 4 and 5 the wheel;
    // false when nothing was sent (the window then selects as usual).
    bool OnMouse(int button, bool press, bool motion, int column, int row, int modifiers);
    void OnFocus(bool gained);
    // Pasted text (UTF-8), bracketed while the host asked for it.
    void Paste(const char* text);

    // Settings of the session, read at every use. The size and the cursor
    // are the model's own (width, height, cursorColumn, cursorRow of
    // TerminalWindow).
    unsigned char normalColour = 7;
    unsigned char reverseColour = 0x70;
    bool noWrap = false;
    bool localEcho = false;
    bool mapCRtoNL = true;
    bool mapBStoDel = false;
    bool vt100 = false;
    // The xterm emulation; vt100 is not looked at while it is set.
    bool xterm = false;
    // Alt with a character sends ESC before it (xterm's metaSendsEscape).
    bool altIsMeta = false;

private:
    // What the parser recognised.
    void Text(const unsigned char* p, int n) override;
    void Control(unsigned char c) override;
    void EscapeFinal(unsigned char c) override;
    void Sequence(unsigned char marker, const int* parameters, int count, unsigned char final) override;
    void Designate(int set, unsigned char c) override;

    // The xterm emulation (terminal_xterm.cpp).
    void XtermText(const unsigned char* p, int n) override;
    void XtermControl(unsigned char c) override;
    void XtermEscape(const unsigned char* intermediates, int n, unsigned char final) override;
    void XtermSequence(const XtermCsi& s) override;
    void XtermCommand(const std::string& text, bool st) override;
    void XtermDeviceString(const std::string& text) override;
    void XtermCancelled() override;
    void XtermReset(bool hard);
    void XtermPrint(const char32_t* codes, int n);
    void XtermAscii(const unsigned char* p, int n);
    // Whole UTF-8 characters put a row's run at a time (DecodeCellRun),
    // while they need nothing else; returns the bytes taken.
    int XtermUtf8(const unsigned char* p, int n);
    int Utf8Run(const unsigned char* p, int n);
    int XtermApplySets(const unsigned char* raw, char32_t* codes, int n);
    void XtermIndex();
    void XtermReverseIndex();
    void XtermPlace(int column, int row);
    void XtermMode(int mode, bool set, bool isPrivate);
    int XtermModeState(int mode, bool isPrivate) const;
    // XtermSequence of everything but SGR and CUP (kept out of line, so the
    // two that redraws are made of pay none of its set-up).
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void XtermOtherSequence(const XtermCsi& s);
    void XtermGraphics(const XtermCsi& s);
    void XtermSaveCursor(XtermSavedCursor& to);
    void XtermRestoreCursor(const XtermSavedCursor& from);
    void XtermSwitchScreen(bool alt, bool clear);
    void XtermErase(int left, int top, int right, int bottom);
    void XtermScroll(int top, int bottom, int n);
    void XtermBlank();
    unsigned char XtermByte() const;
    void Answer(const std::string& text);
    bool XtermKey(int key, bool alt, int repeat);
    void ResetPalette();

    void SetCharsetMode(int mode);
    void Place(int column, int row);
    void Move(int column, int row);
    void PutChar(unsigned char c);
    void DecodedText(const unsigned char* p, int n);
    void PutCodePoints(const char32_t* codes, int n);
    // A character cut short by a control or a sequence shows as U+FFFD.
    void EndCharacter();
    void PrivateMode(int mode, bool set);
    void ColourSetting(int n, unsigned char final);
    void SelectGraphics(const int* parameters, int count);
    void Erase(int left, int top, int right, int bottom);
    void Send(const char* bytes, int n, int repeat);
    void KeepTyped(unsigned char sent, int repeat);
    bool ChooseFromHistory(bool dropDown);

    TerminalParser parser;
    std::unique_ptr<TerminalCharset> charset;
    // Where the last character went, for the combining marks after it.
    int lastColumn = -1, lastRow = -1;
    unsigned char currentAttribute = 7;
    int charsetMode = 0;
    int g0Mode = 0, g1Mode = 3;
    int typedLineLength = 0;
    char typedLine[TypedLineSize] = {};
    bool keyboardLocked = false;
    int regionTop = 0, regionBottom = 0, requestedTop = 0, requestedBottom = 0;
    SArray<TermPoint> savedCursors;
    SOStream* output;
    SFile logFile;
    bool cursorKeysApplication = false;
    bool keypadApplication = false;
    bool regionEnabled = true;
    SArray<SString> commandHistory;

    XtermParser xtermParser{*this};
    XtermModes xt;
    // DECSC's cursor of each screen (the main one's is also 1049's), as xterm keeps them.
    XtermSavedCursor xtSaved[2];
    // (otherCells, the other screen's cells, are TerminalWindow's.)
    std::vector<unsigned char> otherChars, otherAttributes;
    std::string title, iconName;
    TerminalRGB palette[256];
    TerminalRGB defaultForeground = {0xC0, 0xC0, 0xC0}, defaultBackground = {0, 0, 0};
    bool hostForeground = false, hostBackground = false;  // set by OSC 10 / 11
    int mouseButtonsDown = 0;
    // The cells of a run of text being put (kept here: made once).
    TermCell printRun[256];
};
