// The Telnet window's decisions that need no window: which commands are
// enabled and checked, how toolbar, UnixBar and terminal share the window,
// what the connection clock reads and what the preferences dialog accepts.
#pragma once
#include "app/telnet/telnet_ids.h"
#include "lib/base/sstring.h"

// What the command states depend on.
struct TelnetCommandInputs {
    bool historyEmpty = true;     // the terminal's command history
    bool connected = false;       // the socket is connected
    bool logging = false;         // a log file is open
    bool clipboardHasText = false;  // CF_OEMTEXT available
    bool hasSelection = false;
    bool siteFtp = false;         // the site allows FTP
    bool siteTelnet = false;      // the site allows Telnet
    bool toolbar = true;          // the toolbar is shown
    int unixbar = 1;              // 0 hidden, 1 right, 2 top
    // Commands whose windows are not part of this program yet stay off.
    bool ftpAvailable = false;
    bool newConnectionAvailable = false;
    bool sitesAvailable = false;
    bool unixbarConfigAvailable = false;
};

struct CommandState {
    bool enabled;
    bool checked;
};

CommandState TelnetCommandState(int commandId, const TelnetCommandInputs& in);

// The UnixBar position after the "at right" (217) or "at top" (218)
// command: the same command again hides the bar.
int NextUnixbarPosition(int current, int commandId);

// Where toolbar, UnixBar and terminal go in the window's table.
struct TelnetLayoutPlan {
    int columns, rows;
    int toolbarRow;   // -1: no toolbar (it spans every column)
    int unixbarColumn, unixbarRow;  // -1: hidden
    bool unixbarVertical;
    int terminalColumn, terminalRow;
};
TelnetLayoutPlan PlanTelnetLayout(bool toolbar, int unixbar);

// "%2d:%02d:%02d" of the elapsed milliseconds.
SString ClockText(unsigned long elapsedMs);

// The preferences dialog's check of the size fields.
enum ScreenSizeCheck {
    SizeOk,
    WidthEmpty,     // focus to the width field, beep
    HeightEmpty,
    WidthInvalid,   // "Incorrect screen width"
    HeightInvalid,  // "Incorrect screen height"
};
ScreenSizeCheck CheckScreenSize(const char* widthText, const char* heightText, int* width, int* height);
const char* ScreenSizeMessage(ScreenSizeCheck check);

// The lines a paste holds (CR LF, LF or CR end one; text after the last
// end is a line too) and the question asked before a paste of more than
// one into a host that did not turn bracketed paste on.
int PasteLineCount(const char* text);
SString PasteQuestion(int lines);
// The question before a connected session's window closes.
SString CloseQuestion(const char* host);

