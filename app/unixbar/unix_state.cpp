// Saving and loading a Unix command dialog's fields and buttons.
#include "app/unixbar/unix_state.h"
#include "lib/settings/settings.h"
#include <stdio.h>
#include <string.h>

SString UnixStateSection(const char* key) {
    SString s("UNIX\\");
    s += key;
    return s;
}

// The store keeps texts on one line and gives a "|" back as CR LF; a field
// of one line cannot have held a line break, so it was a "|".
static SString RestoreBars(const SString& text) {
    if (!strchr(text, '\r') && !strchr(text, '\n')) return text;
    SString out;
    for (const char* c = text.Text(); *c; c++) {
        if (*c == '\r') out += "|";
        else if (*c != '\n') out += SString(c, 1);
    }
    return out;
}

void LoadUnixState(const char* key, UnixDialogState& state) {
    SString section = UnixStateSection(key);
    char name[16];
    for (int i = 1; i < UnixFieldCount; i++) {
        if (!state.hasField[i]) continue;
        snprintf(name, sizeof name, "ARG%d", i);
        SString value = GetOption(section, name, "#");
        if (value.At(0) != '#') state.fields[i] = RestoreBars(value);
    }
    for (int i = 0; i < UnixButtonCount; i++) {
        if (!state.hasButton[i]) continue;
        snprintf(name, sizeof name, "FLAG%d", i);
        SString value = GetOption(section, name, "");
        if (!value.IsEmpty()) state.buttons[i] = ReadDecimal(value);
    }
}

void SaveUnixState(const char* key, const UnixDialogState& state) {
    SString section = UnixStateSection(key);
    char name[16];
    for (int i = 1; i < UnixFieldCount; i++) {
        if (!state.hasField[i]) continue;
        snprintf(name, sizeof name, "ARG%d", i);
        // The store holds at most OptionTextMax characters as they read
        // back, where every "|" comes back as two; a longer field (a long
        // selection) keeps what fits.
        const SString& text = state.fields[i];
        int keep = 0, length = 0;
        for (const char* c = text.Text(); c[keep]; keep++) {
            length += c[keep] == '|' || c[keep] == '\r' ? 2 : c[keep] == '\n' ? 0 : 1;
            if (length > OptionTextMax) break;
        }
        SetOption(section, name, keep < text.Length() ? SString(text, keep) : text);
    }
    for (int i = 0; i < UnixButtonCount; i++) {
        if (!state.hasButton[i]) continue;
        snprintf(name, sizeof name, "FLAG%d", i);
        SetOption(section, name, state.buttons[i] != UnixClear ? "1" : "0");
    }
}
