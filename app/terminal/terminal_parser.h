// TerminalParser: splits the host's byte stream into what the emulator acts
// on (runs of text, control codes, escape finals, control sequences with
// their parameters and marker, character-set designations, line attributes
// and key definitions) and reports each to a TerminalActions. It keeps only
// the state of a sequence in progress; what the sequences mean is the
// emulator's.
#pragma once

class TerminalActions {
public:
    virtual ~TerminalActions() = default;
    // A run of bytes to show (every byte >= 0x20, or, while controls are
    // shown as glyphs, every byte but ESC and 0x9B).
    virtual void Text(const unsigned char* p, int n) = 0;
    // A control code other than ESC.
    virtual void Control(unsigned char c) = 0;
    // ESC followed by a byte that does not start a longer sequence.
    virtual void EscapeFinal(unsigned char c) = 0;
    // ESC [ (or 0x9B while controls are glyphs), an optional marker ('?' or
    // '=', else 0), count >= 1 parameters (0 where omitted), the final byte.
    // The array always holds MaxParameters entries; those past count are 0.
    virtual void Sequence(unsigned char marker, const int* parameters, int count, unsigned char final) = 0;
    // ESC ( c (set 0) or ESC ) c (set 1).
    virtual void Designate(int set, unsigned char c) = 0;
    // ESC # c.
    virtual void LineAttribute(unsigned char c) {}
    // ESC Q: a key number and its text (at most KeyTextSize bytes).
    virtual void KeyDefinition(int key, const unsigned char* text, int length) {}
};

class TerminalParser {
public:
    enum State {
        Ground,
        Escape,
        KeyDefinitionNumber,
        KeyDefinitionText,
        SequenceStart,
        SequenceParameters,
        Designation,
        LineAttributeByte,
    };
    enum { MaxParameters = 16, ParameterLimit = 65535, KeyTextSize = 255 };

    explicit TerminalParser(TerminalActions& actions) : actions(actions) {}

    // Reads n bytes; a sequence may end in a later call.
    void Parse(const unsigned char* p, int n);
    // Drops a sequence in progress.
    void Reset() { state = Ground; }
    // In the glyph set every control code but ESC is shown, and 0x9B starts
    // a control sequence.
    void ShowControls(bool on) { controlsShown = on; }
    State CurrentState() const { return State(state); }

private:
    void StartSequence();

    TerminalActions& actions;
    int state = Ground;
    bool controlsShown = false;
    int parameters[MaxParameters] = {};
    int parameterIndex = 0;
    unsigned char marker = 0;
    unsigned char keyDelimiter = 0;
    unsigned char keyText[KeyTextSize] = {};
    int keyIndex = 0;
};
