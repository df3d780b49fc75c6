// The UnixBar configuration: reading the commands of the "UnixBar" section
// (with the twelve built-in commands as the defaults of an empty section),
// editing one command and writing the whole list back in a new order.
#pragma once
#include "app/unixbar/unixbar_store.h"
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

// One UnixBar command: the button's name, its command and description.
struct CmdInfo {
    SString name;
    SString command;
    SString description;
};

// Splits a stored value at its last ";" into command and description; a
// value without ";" is all command. Returns whether there was a ";".
bool SplitCommandValue(const char* value, SString& command, SString& description);
// The stored value: command ";" description.
SString JoinCommandValue(const char* command, const char* description);

// Writes the twelve built-in commands ("ls" = "!ls;list files", ...).
void WriteDefaultUnixBar(UnixBarStore& store);

// Appends the configured commands in button order, skipping keys with an
// empty value. A section without keys gets the defaults first. Returns the
// number appended.
int ReadUnixBar(UnixBarStore& store, SArray<CmdInfo>& commands);

// The commands of the section as they stand, without filling in defaults
// (what the configuration dialog lists).
int ListUnixBar(UnixBarStore& store, SArray<CmdInfo>& commands);

// Replaces the whole section with the records at the indices of order, in
// that order.
void WriteUnixBar(UnixBarStore& store, const SArray<CmdInfo>& records, const int* order, int count);

// Stores an edited button: a changed name (in case only, too) deletes the
// old key first.
void UpdateUnixCommand(UnixBarStore& store, const char* oldName, const CmdInfo& command);

// Checks an edited command before it is stored. Returns 0 when it can be
// stored, else the field at fault (1 name, 2 command, 3 description) with
// the reason in message: every field must be there; a name may not hold "="
// or start with "[" or ";" (the INI file would read another key or none)
// or "!" (the mark of a built-in command),
// nor be one of the taken names (it would replace that command); a
// description may not hold ";" (it would be cut at the next reading).
int CheckCommandFields(const CmdInfo& command, const SArray<SString>& taken, SString& message);
