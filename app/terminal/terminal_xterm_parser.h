// XtermParser: the byte stream of the xterm emulation split the way DEC's
// terminals and xterm split it: text, C0 controls (executed even inside a
// sequence), escape sequences with intermediates, control sequences with a
// private marker, parameters and sub-parameters (":"), intermediates and a
// final byte, operating-system commands (OSC) ended by BEL or ST, and
// device control strings (DCS) ended by ST. SOS, PM and APC are consumed
// and dropped; CAN and SUB cancel a sequence. State survives between calls.
#pragma once
#include <string>

struct XtermCsi {
    enum { MaxParameters = 32, ParameterLimit = 65535 };
    unsigned char marker = 0;          // '?', '>', '<', '=' or 0
    unsigned char intermediates[2] = {0, 0};
    int intermediateCount = 0;
    unsigned char final = 0;
    int count = 0;                     // parameters given (at least 1)
    int values[MaxParameters] = {};    // 0 where omitted
    bool sub[MaxParameters] = {};      // the value followed a ':'
    bool given[MaxParameters] = {};    // the value had digits
    int Param(int i, int otherwise) const { return i < count && values[i] ? values[i] : otherwise; }
};

class XtermActions {
public:
    virtual ~XtermActions() = default;
    // Bytes to show: every byte but the C0 controls and DEL.
    virtual void XtermText(const unsigned char* p, int n) = 0;
    // C0 controls outside sequences, and DEL (which a 96-character set in
    // GL shows as a character).
    virtual void XtermControl(unsigned char c) = 0;
    // ESC, intermediates (0x20-0x2F), final.
    virtual void XtermEscape(const unsigned char* intermediates, int n, unsigned char final) = 0;
    virtual void XtermSequence(const XtermCsi& s) = 0;
    // The text of an OSC; st: it ended with ST rather than BEL.
    virtual void XtermCommand(const std::string& text, bool st) = 0;
    // The text of a DCS after "ESC P" up to its ST (parameters, intermediates,
    // final and data as they came).
    virtual void XtermDeviceString(const std::string& text) { (void)text; }
    // A sequence was cut short by CAN, SUB or ESC.
    virtual void XtermCancelled() {}
};

class XtermParser {
public:
    enum { MaxCommandLength = 4096 };
    explicit XtermParser(XtermActions& actions) : actions(actions) {}
    void Parse(const unsigned char* p, int n);
    void Reset() { state = Ground; }
    bool InGround() const { return state == Ground; }

private:
    enum State { Ground, Escape, EscapeIntermediate, CsiEntry, CsiParam, CsiIntermediate, CsiIgnore, Command, CommandEscape, DeviceString, DeviceStringEscape, StringIgnore, StringEscape };
    void Clear();
    void Dispatch(unsigned char final);
    int WholeSequence(const unsigned char* p, int n);

    XtermActions& actions;
    int state = Ground;
    XtermCsi seq;
    std::string command;
};
