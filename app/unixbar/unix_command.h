// The Unix commands the dialogs compose: the table of built-in commands, the
// controls each dialog template has, and the state of a dialog as the
// composition sees it (field texts, button states, what is enabled).
#pragma once
#include "lib/base/sstring.h"

enum {
    UnixFieldCount = 20,   // edit fields 120..139
    UnixButtonCount = 20,  // check boxes and radio buttons 150..169
};

// The kinds of dialog: one per built-in command, and user commands.
enum UnixKind {
    UnixLs, UnixCp, UnixMv, UnixRm, UnixMkdir, UnixRmdir, UnixPs, UnixKill,
    UnixChmod, UnixChown, UnixChgrp, UnixFind,
    UnixUser,  // template COMMAND, placeholders #A and #U
    UnixBuiltinCount = UnixUser,
};

struct UnixBuiltin {
    const char* command;      // "!ls"
    const char* description;  // "list files"
    int menuId;               // 301
    const char* templateName; // "LS"
};

// The twelve built-in commands in menu and default-bar order.
extern const UnixBuiltin UnixBuiltins[UnixBuiltinCount];

// The built-in command of that name ("!ls", compared without regard to case),
// or null.
const UnixBuiltin* FindUnixBuiltin(const char* command);
// The kind of dialog a command opens: a built-in one, else UnixUser.
UnixKind UnixKindOf(const char* command);
// The dialog template of a command: a built-in command's name without "!",
// else "command".
const char* UnixTemplateOf(const char* command);

// Button states as check boxes report them.
enum { UnixClear = 0, UnixChecked = 1, UnixThirdState = 2 };

// What a dialog shows, read from its controls (or, in tests, set up from the
// controls its template has).
struct UnixDialogState {
    UnixKind kind = UnixUser;
    SString command;  // the built-in name or the user command text
    SString fields[UnixFieldCount];
    bool hasField[UnixFieldCount] = {};
    bool fieldEnabled[UnixFieldCount] = {};
    int buttons[UnixButtonCount] = {};
    bool hasButton[UnixButtonCount] = {};
    bool buttonEnabled[UnixButtonCount] = {};

    SString& Field(int id) { return fields[id - 120]; }
    const char* FieldText(int id) const { return fields[id - 120].Text(); }
    int& Button(int id) { return buttons[id - 150]; }
    bool Checked(int id) const { return HasButton(id) && buttons[id - 150] == UnixChecked; }
    bool HasField(int id) const { return id >= 120 && id < 140 && hasField[id - 120]; }
    bool HasButton(int id) const { return id >= 150 && id < 170 && hasButton[id - 150]; }
};

// The edit fields and buttons a template of this kind has, as bit masks over
// 120..139 and 150..169 (labels such as 122 and 123 of CP are not fields).
unsigned UnixTemplateFields(UnixKind kind);
unsigned UnixTemplateButtons(UnixKind kind);

// A state with the controls of the kind's template, everything empty,
// clear and enabled.
UnixDialogState EmptyUnixState(UnixKind kind, const char* command);

// The part of text before its first CR or LF: text from the screen or the
// site must not press Enter in the middle of a composed line.
SString FirstLine(const char* text);

// The rows of a selection on one line: each run of white space that holds
// a CR or LF becomes one space, and line breaks at either end go (what
// white-space compression makes of them), so no row is lost and none can
// press Enter.
SString JoinLines(const char* text);
