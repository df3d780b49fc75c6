// What the FTP window lets the user do with the active panel's selection:
// which commands are enabled, the selection summary, the button labels that
// show the direction, the context menus' items, and where Tab, Shift+Tab,
// Enter and the panels' own keys lead. The window only applies the answers.
#pragma once
#include "app/ftp_panels/panel_model.h"
#include "app/ftp_window/ftp_window_ids.h"
#include "lib/base/sstring.h"

// The active panel as the decisions see it.
struct SelectionState {
    int side = SIDE_LOCAL;
    bool singlePanel = false;
    bool localRootView = false;  // the local directory is empty (drives and desktop)
    bool hasFocus = false;       // a row has the focus
    int focusedType = E_NONE;    // its kind when it has
    SelectionCounts counts;
};

struct CommandStates {
    bool mkdir = false, open = false, rename = false, view = false, del = false;
    bool copy = false, bgCopy = false, unzip = false, size = false;
    bool openInNewWindow = false;  // context menu of the remote panel only
};

CommandStates DecideCommands(const SelectionState& s);
// The state of one command id (ids the table does not govern are enabled).
bool CommandEnabled(const CommandStates& states, int id);

// Rows whose name may be edited in place (rename).
bool CanEditLabel(int type);

// The middle part of the status line: " 2 files, 30 bytes" for files only,
// empty when nothing but up rows is selected or when a folder, root or drive
// (whose sizes are unknown) is part of the selection.
SString SelectionSummary(const SelectionCounts& counts);
// The part's text for files, bytes and a prefix ("%s %d files, %lld bytes";
// empty when files is 0 and the prefix is empty).
SString SummaryText(int files, long long bytes, const char* prefix);

// The command buttons, top to bottom; id 0 is where the mode radios and the
// stretching spacer go.
struct ButtonLabels {
    int id;
    const char* localLabel;
    const char* localTip;
    const char* remoteLabel;
    const char* remoteTip;
};
enum { kButtonRows = 13 };
extern const ButtonLabels kButtonTable[kButtonRows];
// The label and tooltip of button id for the active side; the panels
// toggle (278) reads by single-panel mode instead. False for unknown ids.
bool ButtonText(int id, int side, bool singlePanel, const char** label, const char** tip);

// Context menus: resource names and their items in order (0 = separator).
const char* ContextMenuName(int side);
int ContextMenuItems(int side, const int** items);

// Keyboard focus among the two panels and the two path boxes.
enum FocusPlace { FOCUS_REMOTE_PANEL, FOCUS_LOCAL_PANEL, FOCUS_REMOTE_PATH, FOCUS_LOCAL_PATH, FOCUS_ELSEWHERE };
// Where Tab (previous = false) or Shift+Tab leads from a place; FOCUS_ELSEWHERE
// when the accelerator does not apply there.
FocusPlace NextFocus(FocusPlace from, bool previous, bool singlePanel);
// Tab pressed inside a panel's own key handling: the other panel, or
// FOCUS_ELSEWHERE (remote panel in single-panel mode).
FocusPlace PanelTabTarget(int side, bool singlePanel);

// Backspace in a panel: whether it goes up (".."): not at the remote "/",
// not in the local root view.
bool BackspaceGoesUp(int side, const char* directory);
// Whether a panel getting the focus makes its side active; in single-panel
// mode the remote side is active already.
bool FocusActivates(int side, bool singlePanel);
