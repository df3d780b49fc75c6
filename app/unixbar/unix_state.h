// The saved state of a Unix command dialog: per key (a UnixBar button's name
// or a built-in command name) in the settings section "UNIX\" + key, the
// texts of fields 121..139 as ARG1..ARG19 and the buttons 150..169 as
// FLAG0..FLAG19 ("1" for checked and for the third state, else "0"). Field
// 120 holds the selection and is never saved.
#pragma once
#include "app/unixbar/unix_command.h"

SString UnixStateSection(const char* key);

// Puts the saved values over the state: a saved text that does not start
// with "#" (a missing one reads as "#") fills its field, a non-empty flag sets
// its button to the flag's number.
void LoadUnixState(const char* key, UnixDialogState& state);
void SaveUnixState(const char* key, const UnixDialogState& state);
