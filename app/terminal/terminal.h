// Terminal: the VT100 / ANSI emulator on top of the screen model. Bytes
// written to it are the host's output and change the screen; keys and
// characters given to OnKeyDown and OnChar become the bytes of the active
// emulation on the output stream. It answers nothing on its own.
#pragma once
#include <memory>
#include "app/terminal/terminal_charset.h"
#include "app/terminal/terminal_parser.h"
#include "app/terminal/terminal_window.h"
#include "lib/base/sstream.h"

struct TermPoint {
    int column, row;
};

class Terminal : public TerminalWindow, public SOStream, private TerminalActions {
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

private:
    // What the parser recognised.
    void Text(const unsigned char* p, int n) override;
    void Control(unsigned char c) override;
    void EscapeFinal(unsigned char c) override;
    void Sequence(unsigned char marker, const int* parameters, int count, unsigned char final) override;
    void Designate(int set, unsigned char c) override;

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
};
