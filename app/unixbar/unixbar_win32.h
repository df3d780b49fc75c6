// What a Telnet window calls to have a UnixBar and a "&Unix" menu: the menu
// entries, building the bar, and the commands 269, 270 and 300..399.
#pragma once
#include <windows.h>
#include "app/unixbar/unix_session.h"
#include "app/unixbar/unixbar_store.h"
#include "lib/base/sstring.h"

class ToolBarGroup;

// Appends one entry per built-in command ("ls" 301 ... "find" 312) to the
// fourth submenu ("&Unix") of the window's menu.
void AddUnixMenuEntries(HMENU windowMenu);
// The same entries appended to that submenu itself.
void AppendUnixMenuEntries(HMENU unixMenu);

// Empties the bar and fills it with one button per configured command
// (writing the defaults into an empty section), then a stretching space.
// The window lays itself out again afterwards.
void BuildUnixBar(ToolBarGroup& bar, UnixBarStore& store);

// The line a request composes: a button's plain command at once, else what
// its dialog returns (empty after Cancel).
SString ComposeUnixCommand(HWND owner, const char* key, const char* selection, const char* userName,
                           UnixBarStore& store);

// What UnixBarCommand did with a command.
enum UnixBarResult {
    UnixBarNotMine = 0,  // not a UnixBar command
    UnixBarDone = 1,     // handled
    UnixBarRebuild = 2,  // handled; the bar's commands changed: rebuild it and lay out
};

// WM_COMMAND of the window: 300 (a button, lParam its caption), 301..312
// (the menu's built-in commands), 269 and 270 (the button context menu).
// A composed line is typed into the session followed by Enter.
UnixBarResult UnixBarCommand(HWND owner, int id, LPARAM lParam, UnixSession& session, UnixBarStore& store);

// The configuration dialog of the whole bar; true when it ended with OK.
bool ConfigureUnixBar(HWND owner, UnixBarStore& store);
// The properties of one button; true when it was changed.
bool EditUnixButton(HWND owner, const char* name, UnixBarStore& store);
