// The Telnet window's portable decisions: command states, the layout of
// toolbar, UnixBar and terminal, the clock and the preferences' size check.
#include <gtest/gtest.h>
#include <string>
#include "app/telnet/telnet_commands.h"

// Asks for every listed command's state under two opposite sets of inputs, so a command that
// ignores its input fails in one of them. Save and Help are enabled in both; starting and stopping
// a log swap places.
TEST(TelnetCommands, StatesFollowTheirInputs) {
    TelnetCommandInputs off;
    TelnetCommandInputs on;
    // The one flag here whose false value enables commands, so it is set apart from the rest.
    on.historyEmpty = false;
    on.connected = on.logging = on.clipboardHasText = on.hasSelection = true;
    on.siteFtp = on.siteTelnet = true;
    on.ftpAvailable = on.newConnectionAvailable = on.sitesAvailable = on.unixbarConfigAvailable = true;
    on.toolbar = true;
    on.unixbar = 2;
    // The bar is at position 1 in this set and 2 in the other, so each position command is checked
    // in exactly one of them.
    off.toolbar = false;
    off.unixbar = 1;
    struct {
        int id;
        bool enabledOff, enabledOn, checkedOff, checkedOn;
    } cases[] = {
        {IDM_SHOW_HISTORY, false, true, false, false},
        {IDM_CLEAR_HISTORY, false, true, false, false},
        {IDM_DISCONNECT, false, true, false, false},
        {IDM_START_LOGGING, true, false, false, false},
        {IDM_STOP_LOGGING, false, true, false, false},
        {IDM_PASTE, false, true, false, false},
        {IDM_COPY, false, true, false, false},
        {IDM_SEND, false, true, false, false},
        {IDM_FTP_SESSION, false, true, false, false},
        {IDM_DUPLICATE, false, true, false, false},
        {IDM_NEW_CONNECTION, false, true, false, false},
        {IDM_SHOW_SITES, false, true, false, false},
        {IDM_TOOLBAR, true, true, false, true},
        {IDM_UNIXBAR_RIGHT, true, true, true, false},
        {IDM_UNIXBAR_TOP, true, true, false, true},
        {IDM_SAVE_SESSION, true, true, false, false},
        {IDM_HELP, true, true, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.enabledOff, TelnetCommandState(c.id, off).enabled);
        EXPECT_EQ(c.enabledOn, TelnetCommandState(c.id, on).enabled);
        EXPECT_EQ(c.checkedOff, TelnetCommandState(c.id, off).checked);
        EXPECT_EQ(c.checkedOn, TelnetCommandState(c.id, on).checked);
    }
    // The site's permission alone does not open a window that is not there.
    TelnetCommandInputs ftpOnly;
    // ftpAvailable keeps its default, so the command has the site's permission without a window to
    // open.
    ftpOnly.siteFtp = true;
    EXPECT_FALSE(TelnetCommandState(IDM_FTP_SESSION, ftpOnly).enabled);
}

// Choosing the position already in use gives 0, no bar; choosing the other moves the bar there
// directly, without passing through 0.
TEST(TelnetCommands, UnixbarCommandsToggle) {
    EXPECT_EQ(0, NextUnixbarPosition(1, IDM_UNIXBAR_RIGHT));
    EXPECT_EQ(1, NextUnixbarPosition(0, IDM_UNIXBAR_RIGHT));
    EXPECT_EQ(1, NextUnixbarPosition(2, IDM_UNIXBAR_RIGHT));
    EXPECT_EQ(0, NextUnixbarPosition(2, IDM_UNIXBAR_TOP));
    EXPECT_EQ(2, NextUnixbarPosition(1, IDM_UNIXBAR_TOP));
    EXPECT_EQ(0, NextUnixbarPosition(NextUnixbarPosition(0, IDM_UNIXBAR_RIGHT), IDM_UNIXBAR_RIGHT));
}

// Covers all six pairs of toolbar and bar position. -1 marks a part that is not laid out. With the
// toolbar and the bar on top, they take rows 0 and 1 and the terminal row 2; a bar at the right
// adds a column and no row.
TEST(TelnetCommands, LayoutPlans) {
    struct {
        bool toolbar;
        int unixbar;
        int columns, rows, toolbarRow, barColumn, barRow, termRow;
    } cases[] = {
        {true, 0, 1, 2, 0, -1, -1, 1},
        {true, 1, 2, 2, 0, 1, 1, 1},
        {true, 2, 1, 3, 0, 0, 1, 2},
        {false, 0, 1, 1, -1, -1, -1, 0},
        {false, 1, 2, 1, -1, 1, 0, 0},
        {false, 2, 1, 2, -1, 0, 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toolbar << " " << c.unixbar);
        TelnetLayoutPlan p = PlanTelnetLayout(c.toolbar, c.unixbar);
        EXPECT_EQ(c.columns, p.columns);
        EXPECT_EQ(c.rows, p.rows);
        EXPECT_EQ(c.toolbarRow, p.toolbarRow);
        EXPECT_EQ(c.barColumn, p.unixbarColumn);
        EXPECT_EQ(c.barRow, p.unixbarRow);
        EXPECT_EQ(c.unixbar == 1, p.unixbarVertical);
        // The terminal stays in the first column even when the bar stands beside it.
        EXPECT_EQ(0, p.terminalColumn);
        EXPECT_EQ(c.termRow, p.terminalRow);
    }
}

// Hours are padded with a space to two places, and part seconds are dropped, so 5999 ms still
// reads 5 seconds. The last case is 39599000 ms, one second short of 11 hours.
TEST(TelnetCommands, ClockReadsHoursMinutesSeconds) {
    struct {
        unsigned long ms;
        const char* text;
    } cases[] = {
        {0, " 0:00:00"},       {5000, " 0:00:05"},         {5999, " 0:00:05"},
        {61000, " 0:01:01"},   {3600000, " 1:00:00"},      {36000000 + 59 * 60000 + 59000, "10:59:59"},
    };
    // Wrapped in a string so that characters are compared and not addresses.
    for (auto& c : cases) EXPECT_EQ(c.text, std::string(ClockText(c.ms))) << c.ms;
}

// Widths 1 and above are tried up to both sides of the limit: 256 passes and 257 fails. An empty
// field has a result of its own and no message, while zero, negative, non-numeric and oversized
// text share one result for each field.
TEST(TelnetCommands, PreferencesSizeCheck) {
    struct {
        const char *w, *h;
        ScreenSizeCheck result;
        const char* message;
    } cases[] = {
        {"80", "25", SizeOk, nullptr},
        {"256", "1", SizeOk, nullptr},
        {"", "25", WidthEmpty, nullptr},
        {"80", "", HeightEmpty, nullptr},
        {"0", "25", WidthInvalid, "Incorrect screen width"},
        {"257", "25", WidthInvalid, "Incorrect screen width"},
        {"-5", "25", WidthInvalid, "Incorrect screen width"},
        {"abc", "25", WidthInvalid, "Incorrect screen width"},
        {"80", "300", HeightInvalid, "Incorrect screen height"},
        {"99999999999", "25", WidthInvalid, "Incorrect screen width"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        int w = 0, h = 0;
        EXPECT_EQ(c.result, CheckScreenSize(c.w, c.h, &w, &h));
        const char* m = ScreenSizeMessage(c.result);
        // A null message is turned into an empty string first, because a std::string cannot be
        // built from null.
        EXPECT_EQ(std::string(c.message ? c.message : ""), std::string(m ? m : ""));
        if (c.result == SizeOk) {
            // The numbers handed back are checked for accepted sizes alone; a refused size
            // promises nothing about w and h.
            EXPECT_EQ(atoi(c.w), w);
            EXPECT_EQ(atoi(c.h), h);
        }
    }
}

// CR, LF and CR LF each end one line, and text after the last end counts as a line too. So
// "a\n\r\nb" has three: a, an empty one and b.
TEST(TelnetCommands, PasteLinesAndQuestions) {
    struct {
        const char* text;
        int lines;
    } cases[] = {
        {"", 0},         {"ls", 1},          {"ls\r\n", 1},          {"a\r\nb", 2},
        {"a\nb\n", 2},   {"a\rb\rc", 3},      {"\r\n\r\n", 2},       {"a\n\r\nb", 3},
    };
    for (auto& c : cases) EXPECT_EQ(c.lines, PasteLineCount(c.text)) << testing::PrintToString(c.text);
    // Null counts as no text, the same as an empty string.
    EXPECT_EQ(0, PasteLineCount(nullptr));
    EXPECT_STREQ("Paste 12 lines into the session?", PasteQuestion(12));
    EXPECT_STREQ("Close the session to host.example.org?", CloseQuestion("host.example.org"));
}

