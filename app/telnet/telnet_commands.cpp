/*
 * Makes the Telnet window's decisions from the arguments alone; nothing is kept between calls. The
 * UnixBar position (0 hidden, 1 right, 2 top) is shared by the command states, the toggle and the
 * layout plan, so a new position has to be handled in all three. The result of the size check
 * selects the message text.
 */
#include "app/telnet/telnet_commands.h"
#include "lib/settings/settings.h"

CommandState TelnetCommandState(int id, const TelnetCommandInputs& in) {
    switch (id) {
    case IDM_SHOW_HISTORY:
    case IDM_CLEAR_HISTORY: return {!in.historyEmpty, false};
    case IDM_DISCONNECT: return {in.connected, false};
    case IDM_START_LOGGING: return {!in.logging, false};
    case IDM_STOP_LOGGING: return {in.logging, false};
    case IDM_PASTE: return {in.clipboardHasText, false};
    case IDM_COPY:
    case IDM_SEND: return {in.hasSelection, false};
    case IDM_FTP_SESSION: return {in.siteFtp && in.ftpAvailable, false};
    case IDM_DUPLICATE: return {in.siteTelnet, false};
    case IDM_NEW_CONNECTION: return {in.newConnectionAvailable, false};
    case IDM_SHOW_SITES: return {in.sitesAvailable, false};
    case IDM_UNIXBAR_CONFIG: return {in.unixbarConfigAvailable, false};
    case IDM_TOOLBAR: return {true, in.toolbar};
    case IDM_UNIXBAR_RIGHT: return {true, in.unixbar == 1};
    case IDM_UNIXBAR_TOP: return {true, in.unixbar == 2};
    // Commands not listed are enabled and unchecked; one that depends on the window's state needs
    // its own case.
    default: return {true, false};
    }
}

int NextUnixbarPosition(int current, int commandId) {
    int wanted = commandId == IDM_UNIXBAR_TOP ? 2 : 1;
    // From 1, the "right" command gives 0 and the "top" command gives 2.
    return current == wanted ? 0 : wanted;
}

TelnetLayoutPlan PlanTelnetLayout(bool toolbar, int unixbar) {
    TelnetLayoutPlan p;
    int t = toolbar ? 1 : 0;
    p.columns = unixbar == 1 ? 2 : 1;
    // The terminal takes the last row. Toolbar and bar at top give 1 + 1 + 1 = 3 rows: toolbar 0,
    // bar 1, terminal 2. With the bar at right there are 2 rows and 2 columns, the bar beside the
    // terminal in row 1.
    p.rows = t + (unixbar == 2 ? 1 : 0) + 1;
    p.toolbarRow = toolbar ? 0 : -1;
    p.terminalColumn = 0;
    p.terminalRow = p.rows - 1;
    p.unixbarVertical = unixbar == 1;
    if (unixbar == 1) {
        p.unixbarColumn = 1;
        p.unixbarRow = p.terminalRow;
    } else if (unixbar == 2) {
        p.unixbarColumn = 0;
        p.unixbarRow = t;
    } else {
        p.unixbarColumn = p.unixbarRow = -1;
    }
    return p;
}

SString ClockText(unsigned long elapsed) {
    SString s;
    // Hours are not wrapped at 24. 3725000 ms gives " 1:02:05".
    s.Format("%2d:%02d:%02d", int(elapsed / 3600000), int((elapsed / 60000) % 60), int((elapsed / 1000) % 60));
    return s;
}

ScreenSizeCheck CheckScreenSize(const char* widthText, const char* heightText, int* width, int* height) {
    // Both fields are tested for emptiness before either range, and the outputs are written only
    // for SizeOk.
    if (!widthText || !*widthText) return WidthEmpty;
    if (!heightText || !*heightText) return HeightEmpty;
    int w = ReadDecimal(widthText), h = ReadDecimal(heightText);
    if (w < 1 || w > 256) return WidthInvalid;
    if (h < 1 || h > 256) return HeightInvalid;
    if (width) *width = w;
    if (height) *height = h;
    return SizeOk;
}

const char* ScreenSizeMessage(ScreenSizeCheck check) {
    switch (check) {
    case WidthInvalid: return "Incorrect screen width";
    case HeightInvalid: return "Incorrect screen height";
    // Null for the empty fields tells the caller to beep instead.
    default: return nullptr;
    }
}

int PasteLineCount(const char* text) {
    int lines = 0;
    const char* p = text ? text : "";
    bool open = false;
    for (; *p; p++) {
        if (*p == '\r' || *p == '\n') {
            // Skips the LF of a CR LF pair so that it ends one line, not two: "a\r\nb" counts 1 at
            // the pair and 1 for the open "b".
            if (*p == '\r' && p[1] == '\n') p++;
            lines++;
            open = false;
        } else {
            open = true;
        }
    }
    return lines + (open ? 1 : 0);
}

SString PasteQuestion(int lines) {
    SString s;
    s.Format("Paste %d lines into the session?", lines);
    return s;
}

SString CloseQuestion(const char* host) {
    SString s("Close the session to ");
    s += host ? host : "";
    s += "?";
    return s;
}
