// The built-in command table and the controls of each dialog template.
#include "app/unixbar/unix_command.h"
#include "app/unixbar/unixbar_ids.h"
#include "lib/base/text.h"
#include <string.h>
#include <string>

// Answers what a command name means for the dialogs: its kind, its template, the controls that
// template has, and an empty state built from those. The lookups by name go through
// FindUnixBuiltin, and UnixKindOf turns an entry's position into a UnixKind, so the rows must stay
// in the order of that enum. FirstLine and JoinLines are separate helpers that rid text of line
// breaks.
const UnixBuiltin UnixBuiltins[UnixBuiltinCount] = {
    {"!ls", "list files", IDM_UNIX_LS, "LS"},
    {"!cp", "copy files", IDM_UNIX_CP, "CP"},
    {"!mv", "move files", IDM_UNIX_MV, "MV"},
    {"!rm", "remove files", IDM_UNIX_RM, "RM"},
    {"!mkdir", "make directory", IDM_UNIX_MKDIR, "MKDIR"},
    {"!rmdir", "remove directory", IDM_UNIX_RMDIR, "RMDIR"},
    {"!ps", "list processes", IDM_UNIX_PS, "PS"},
    {"!kill", "kill process", IDM_UNIX_KILL, "KILL"},
    {"!chmod", "change file mode", IDM_UNIX_CHMOD, "CHMOD"},
    {"!chown", "change file owner", IDM_UNIX_CHOWN, "CHOWN"},
    {"!chgrp", "change file group", IDM_UNIX_CHGRP, "CHGRP"},
    {"!find", "find files", IDM_UNIX_FIND, "FIND"},
};

const UnixBuiltin* FindUnixBuiltin(const char* command) {
    if (!command) return nullptr;
    for (const UnixBuiltin& b : UnixBuiltins)
        if (EqualNoCase(b.command, command)) return &b;
    return nullptr;
}

UnixKind UnixKindOf(const char* command) {
    const UnixBuiltin* b = FindUnixBuiltin(command);
    // The distance from the table's start is the kind: "!mv" is entry 2, which is UnixMv.
    return b ? UnixKind(b - UnixBuiltins) : UnixUser;
}

const char* UnixTemplateOf(const char* command) {
    const UnixBuiltin* b = FindUnixBuiltin(command);
    // Skipping the "!" gives "ls" for "!ls"; the pointer leads into the table's literal, so the
    // caller frees nothing.
    return b ? b->command + 1 : "command";
}

// Bits for the controls first..last of a range starting at base.
static unsigned Range(int base, int first, int last) {
    unsigned bits = 0;
    // Bit 0 stands for base: Range(120, 120, 122) sets bits 0 to 2 and gives 7.
    for (int id = first; id <= last; id++) bits |= 1u << (id - base);
    return bits;
}

unsigned UnixTemplateFields(UnixKind kind) {
    switch (kind) {
    case UnixLs: case UnixRm: case UnixMkdir: case UnixRmdir: case UnixKill: case UnixChmod:
        return Range(120, 120, 120);
    case UnixCp: case UnixMv: case UnixChown: case UnixChgrp: case UnixUser:
        return Range(120, 120, 121);
    case UnixPs:
        return Range(120, 120, 122);
    case UnixFind:
        return Range(120, 120, 131);
    }
    return 0;
}

unsigned UnixTemplateButtons(UnixKind kind) {
    switch (kind) {
    case UnixLs: return Range(150, 150, 162);
    case UnixRm: return Range(150, 150, 151);
    case UnixMkdir: case UnixRmdir: return Range(150, 150, 150);
    case UnixPs: return Range(150, 150, 157);
    case UnixKill: return Range(150, 150, 155);
    case UnixChmod: return Range(150, 150, 160);
    case UnixFind: return Range(150, 150, 161);
    default: return 0;
    }
}

UnixDialogState EmptyUnixState(UnixKind kind, const char* command) {
    UnixDialogState s;
    s.kind = kind;
    s.command = command;
    unsigned fields = UnixTemplateFields(kind), buttons = UnixTemplateButtons(kind);
    // Bit i is control 120 + i; enabled starts out equal to present.
    for (int i = 0; i < UnixFieldCount; i++) s.hasField[i] = s.fieldEnabled[i] = (fields >> i) & 1;
    for (int i = 0; i < UnixButtonCount; i++) s.hasButton[i] = s.buttonEnabled[i] = (buttons >> i) & 1;
    return s;
}

SString FirstLine(const char* text) {
    if (!text) return SString();
    return SString(text, int(strcspn(text, "\r\n")));
}

SString JoinLines(const char* text) {
    if (!text || !strpbrk(text, "\r\n")) return SString(text);
    std::string out;
    for (const char* c = text; *c;) {
        // A run of white space (bytes 1..32), as the compression sees it.
        const char* end = c;
        bool lineBreak = false;
        // The cast keeps UTF-8 bytes above 127 from turning negative and passing as white space.
        for (; *end && (unsigned char)*end <= 32; end++) lineBreak |= *end == '\r' || *end == '\n';
        if (end == c) {
            out += *c++;
        } else {
            // A run without a line break is copied as it is; one with a break becomes a space only
            // between other characters, so "\na \r\n b\n" gives "a b".
            if (!lineBreak) out.append(c, end);
            else if (c != text && *end) out += ' ';
            c = end;
        }
    }
    return SString(out.c_str());
}
