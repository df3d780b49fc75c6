// Reading, defaulting, editing and writing the UnixBar's commands.
#include "app/unixbar/unixbar_config.h"
#include "app/unixbar/unix_command.h"
#include "lib/base/text.h"
#include <string.h>

// Converts between the stored "command;description" values and CmdInfo records, and keeps the
// section's key order as the button order. Reading goes from the store's keys through
// SplitCommandValue into an array; writing goes through JoinCommandValue back to the store.
// CheckCommandFields guards the text format and has to run before a record is written, as the
// writing functions check no texts themselves.
bool SplitCommandValue(const char* value, SString& command, SString& description) {
    const char* semicolon = value ? strrchr(value, ';') : nullptr;
    if (!semicolon) {
        command = value;
        description = SString();
        return false;
    }
    // Splitting at the last ";" lets a command contain some itself: "cd /tmp; ls;show" becomes "cd
    // /tmp; ls" and "show".
    command = SString(value, int(semicolon - value));
    description = semicolon + 1;
    return true;
}

SString JoinCommandValue(const char* command, const char* description) {
    SString s(command);
    s += ";";
    s += description;
    return s;
}

void WriteDefaultUnixBar(UnixBarStore& store) {
    // Skipping the "!" gives the key, so "!ls" is stored under "ls" but keeps its "!" in the
    // value.
    for (const UnixBuiltin& b : UnixBuiltins) store.Write(b.command + 1, JoinCommandValue(b.command, b.description));
}

int ListUnixBar(UnixBarStore& store, SArray<CmdInfo>& commands) {
    SArray<SString> keys;
    store.Keys(keys);
    int added = 0;
    for (const SString& key : keys) {
        SString value = store.Read(key);
        if (value.IsEmpty()) continue;
        CmdInfo info;
        info.name = key;
        SplitCommandValue(value, info.command, info.description);
        commands.Add(info);
        added++;
    }
    return added;
}

int ReadUnixBar(UnixBarStore& store, SArray<CmdInfo>& commands) {
    SArray<SString> keys;
    store.Keys(keys);
    // The number of keys decides, not the number of usable commands. A bar saved with every
    // command deleted therefore gets the defaults back at the next call.
    if (keys.Count() == 0) WriteDefaultUnixBar(store);
    return ListUnixBar(store, commands);
}

void WriteUnixBar(UnixBarStore& store, const SArray<CmdInfo>& records, const int* order, int count) {
    // Write leaves an existing key in its place, so only an emptied section takes on the new
    // order.
    store.Clear();
    for (int i = 0; i < count; i++) {
        int r = order[i];
        // Skips indices without a record, such as the -1 a list box returns on error.
        if (r < 0 || r >= records.Count()) continue;
        store.Write(records[r].name, JoinCommandValue(records[r].command, records[r].description));
    }
}

void UpdateUnixCommand(UnixBarStore& store, const char* oldName, const CmdInfo& command) {
    // The store finds keys without regard to case: a name changed only in
    // case would keep the old spelling unless the old key goes first.
    if (oldName && *oldName && strcmp(oldName, command.name) != 0) store.Delete(oldName);
    store.Write(command.name, JoinCommandValue(command.command, command.description));
}

int CheckCommandFields(const CmdInfo& command, const SArray<SString>& taken, SString& message) {
    if (command.name.IsEmpty()) {
        message = "Please enter a command name.";
        return 1;
    }
    if (command.command.IsEmpty()) {
        message = "Please enter the command to run.";
        return 2;
    }
    if (command.description.IsEmpty()) {
        message = "Please enter a description.";
        return 3;
    }
    // A name starting with "!" would be taken for a built-in command.
    int first = command.name.At(0);
    if (strchr(command.name, '=') || first == '[' || first == ';' || first == '!') {
        message = "A command name may not contain '=' or start with '[', ';' or '!'.";
        return 1;
    }
    for (const SString& name : taken)
        if (EqualNoCase(name, command.name)) {
            message = "There is already a command named '";
            message += command.name;
            message += "'.";
            return 1;
        }
    if (strchr(command.description, ';')) {
        message = "A description may not contain ';'.";
        return 3;
    }
    return 0;
}
