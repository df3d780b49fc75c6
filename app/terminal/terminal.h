// Terminal: the VT100 / ANSI emulator on top of the screen model. Bytes
// written to it are the host's output and change the screen; keys and
// characters given to OnKeyDown and OnChar become the bytes of the active
// emulation on the output stream. It answers nothing on its own.
#pragma once
#include "app/terminal/terminal_window.h"
#include "lib/base/sstream.h"

struct TermPoint {
    int column, row;
};

class Terminal : public TerminalWindow, public SOStream {
public:
    enum ParserState {
        Ground,
        Escape,
        KeyDefinitionNumber,
        KeyDefinitionText,
        SequenceStart,
        SequenceParameters,
        Designation,
        LineAttribute,
    };
    enum { MaxParameters = 16, ParameterLimit = 65535, TypedLineSize = 256 };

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
    void SendText(const char* text);
    void ClearHistory();
    const SArray<SString>& CommandHistory() const { return commandHistory; }
    const char* TypedLine() const { return typedLine; }

    // The size and the cursor are the model's own (width, height,
    // cursorColumn, cursorRow of TerminalWindow).
    int parserState = Ground;
    unsigned char currentAttribute = 7;
    int charsetMode = 0;
    int g0Mode = 0, g1Mode = 3;
    int parameters[MaxParameters] = {};
    int parameterIndex = 0;
    unsigned char marker = 0;
    unsigned char keyDefinitionDelimiter = 0;
    unsigned char keyDefinitionText[255] = {};
    int keyDefinitionIndex = 0;
    int typedLineLength = 0;
    char typedLine[TypedLineSize] = {};
    bool keyboardLocked = false;
    int regionTop = 0, regionBottom = 0, requestedTop = 0, requestedBottom = 0;
    SArray<TermPoint> savedCursors;
    SOStream* output;
    SFile logFile;
    unsigned char normalColour = 7;
    unsigned char reverseColour = 0x70;
    bool noWrap = false;
    bool localEcho = false;
    bool mapCRtoNL = true;
    bool mapBStoDel = false;
    bool cursorKeysApplication = false;
    bool keypadApplication = false;
    bool regionEnabled = true;
    bool vt100 = false;
    SArray<SString> commandHistory;

private:
    void Place(int column, int row);
    void Move(int column, int row);
    void PutChar(unsigned char c);
    int GroundText(const unsigned char* p, int n);
    void Control(unsigned char c);
    void EscapeByte(unsigned char c);
    void Dispatch(unsigned char final);
    void PrivateMode(bool set);
    void ColourSetting(unsigned char final);
    void SelectGraphics();
    void Erase(int left, int top, int right, int bottom);
    void StartSequence();
    void Send(const char* bytes, int n, int repeat);
    void KeepTyped(unsigned char sent, int repeat);
    bool ChooseFromHistory(bool dropDown);
};
