// Composing a Unix command line from a dialog's state. The dialog reads its
// controls into a UnixDialogState, calls ComposeUnixLine after every change
// and shows what comes back; nothing here touches a window.
#pragma once
#include "app/unixbar/unix_command.h"

struct UnixLabel {
    int id;        // 0: unused
    SString text;
};

struct UnixComposition {
    SString line;      // the preview's text
    int execute = -1;  // Execute (button 1): 1 enabled, 0 disabled, -1 unchanged
    int focus = 0;     // control to give the focus to, 0 none
    SString warning;   // text of a warning box, empty for none
    UnixLabel labels[2];
};

// The initial values of a dialog before its saved state is loaded over them:
// the selection and the user name go into the fields as each command says.
// Both are cut at their first line break.
void InitialUnixState(UnixDialogState& state, const char* selection, const char* userName);

// Recomposes the line. clicked is the button just clicked (150..169) or 0
// for a field change or the first composition. Buttons whose check or
// enabled state the rules change (the ls exclusions and enables, the find
// type boxes, the ps fields) are changed in state; the dialog copies them
// back to its controls.
UnixComposition ComposeUnixLine(UnixDialogState& state, int clicked);

// What Execute returns: the preview text with its white space compressed.
SString FinishUnixLine(const char* preview);

// The forbidden characters of the checked fields and the warning about them.
extern const char UnixForbiddenChars[];  // " *?"
SString UnixForbiddenWarning();
