// What a Unix command request (a UnixBar button's name or a built-in command
// name such as "!ls") turns into: a line sent at once, or a dialog with a
// command and a title.
#pragma once
#include "app/unixbar/unixbar_store.h"
#include "lib/base/sstring.h"

struct UnixRequest {
    bool dialog = false;  // a dialog composes the line
    SString command;      // the built-in name or the user command text
    SString title;        // the dialog's caption, empty for the template's own
    SString line;         // without a dialog: the line to send (may be empty)
};

// A key starting with "!" opens its built-in dialog. Any other key is a
// button: its stored value is split at the last ";"; a command that starts
// with "!" or holds "#" opens a dialog titled with the key (and ": " and the
// description when there was a ";"), any other is sent as it stands.
UnixRequest ResolveUnixRequest(const char* key, UnixBarStore& store);
