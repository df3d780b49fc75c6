// The composition rules of every Unix command dialog.
#include "app/unixbar/unix_compose.h"
#include "lib/base/text.h"
#include "lib/settings/settings.h"
#include <initializer_list>
#include <string.h>

// Builds the command line for each kind of dialog from its state alone. InitialUnixState fills in
// the first values, ComposeUnixLine picks the Compose function of the kind, and FinishUnixLine
// tidies the finished preview. The Compose functions read fields through Text, so a line break in
// a field cannot get into the line. Some also alter check and enabled states, which the caller has
// to carry back to its controls. Words leaves a space after each word, so pieces can be joined
// without looking at what follows.
const char UnixForbiddenChars[] = " *?";

SString UnixForbiddenWarning() {
    SString s;
    s.Format("You may not use characters '%s' here.", UnixForbiddenChars);
    return s;
}

namespace {

// A field as the rules read it: its first line, white space compressed.
SString Text(const UnixDialogState& state, int id) {
    if (!state.HasField(id)) return SString();
    SString s = FirstLine(state.FieldText(id));
    if (!s.IsEmpty()) {
        char* w = s.Writable();
        CompressSpaces(w);
        s = SString(w);  // drop the bytes past the new end
    }
    return s;
}

bool HasForbidden(const char* text) { return strpbrk(text, UnixForbiddenChars) != nullptr; }

// A checked field: a forbidden character warns and takes the focus there.
void CheckField(const UnixDialogState& state, int id, UnixComposition& out) {
    // The warning does not stop the composition: the caller still gets the line, and Execute is
    // decided separately.
    if (HasForbidden(Text(state, id))) {
        out.warning = UnixForbiddenWarning();
        out.focus = id;
    }
}

bool Usable(const UnixDialogState& state, int id) {
    // HasButton comes first because it also keeps the index in range. A box that is checked but
    // disabled does not count, nor does the third state.
    return state.HasButton(id) && state.buttonEnabled[id - 150] && state.buttons[id - 150] == UnixChecked;
}

// "-" and the letters of the usable buttons first.., then a space; or nothing.
SString Flags(const UnixDialogState& state, int first, const char* const* letters, int count) {
    SString joined;
    for (int i = 0; i < count; i++)
        if (letters[i] && Usable(state, first + i)) joined += letters[i];
    if (joined.IsEmpty()) return joined;
    SString flags("-");
    flags += joined;
    flags += " ";
    return flags;
}

// Offset of the checked radio among first..last, 0 when none is.
int Radio(const UnixDialogState& state, int first, int last) {
    // No radio checked reads the same as the first one, so the first choice of a group must be the
    // one that adds nothing to the line.
    for (int id = first; id <= last; id++)
        if (state.Checked(id)) return id - first;
    return 0;
}

// Appends each word followed by a space. Fields are appended, never
// formatted: their text has no length limit.
void Words(SString& line, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        line += w;
        line += " ";
    }
}

void SetEnabled(UnixDialogState& state, int id, bool on) {
    if (state.HasButton(id)) state.buttonEnabled[id - 150] = on;
}

void Clear(UnixDialogState& state, int id) {
    if (state.HasButton(id)) state.Button(id) = UnixClear;
}

void ComposeLs(UnixDialogState& s, int clicked, UnixComposition& out) {
    // These come before Flags, which skips disabled boxes: with 151 checked, a checked 152 adds no
    // "d".
    SetEnabled(s, 152, !s.Checked(151));
    SetEnabled(s, 154, !s.Checked(153));
    SetEnabled(s, 155, !s.Checked(153));
    if (clicked == 154 && s.Checked(154)) Clear(s, 155);
    if (clicked == 155 && s.Checked(155)) Clear(s, 154);
    static const char* const letters[] = {"a", "R", "d", "l", "x", "C", "b", "F", nullptr, "t", "tc", "tu", "r"};
    out.line = "ls ";
    // Button 158 has a null letter and adds nothing, so the initial 156 to 158 give "ls -bF ". An
    // empty file is allowed, and execute stays -1.
    out.line += Flags(s, 150, letters, 13);
    SString file = Text(s, 120);
    if (!file.IsEmpty()) Words(out.line, {file});
}

void ComposeCopy(UnixDialogState& s, bool move, UnixComposition& out) {
    CheckField(s, 121, out);
    SString from = Text(s, 120), to = Text(s, 121);
    out.labels[0].id = 122;
    out.labels[1].id = 123;
    // A space or wildcard in the source means several files, which need a directory as target:
    // "a.c b.c" changes both labels, and a single name changes them back.
    if (HasForbidden(from)) {
        out.labels[0].text = "Copy files:";
        out.labels[1].text = "To directory:";
    } else {
        out.labels[0].text = move ? "Copy file or directory:" : "Copy file:";
        out.labels[1].text = "To file:";
    }
    Words(out.line, {move ? "mv" : "cp", from, to});
    out.execute = !from.IsEmpty() && !to.IsEmpty();
}

void ComposeRm(UnixDialogState& s, UnixComposition& out) {
    static const char* const letters[] = {"r", "i"};
    SString file = Text(s, 120);
    out.line = "rm ";
    out.line += Flags(s, 150, letters, 2);
    Words(out.line, {file});
    out.execute = !file.IsEmpty();
}

void ComposeDir(UnixDialogState& s, const char* name, UnixComposition& out) {
    SString dir = Text(s, 120);
    out.line = name;
    // The flag carries its own spaces: "mkdir -p src " with 150 checked, "mkdir src " without.
    out.line += s.Checked(150) ? " -p " : " ";
    Words(out.line, {dir});
    out.execute = !dir.IsEmpty();
}

void ComposeOwner(UnixDialogState& s, const char* name, UnixComposition& out) {
    CheckField(s, 121, out);
    SString files = Text(s, 120), owner = Text(s, 121);
    Words(out.line, {name});
    if (!owner.IsEmpty()) Words(out.line, {owner});
    if (!files.IsEmpty()) Words(out.line, {files});
    out.execute = !files.IsEmpty() && !owner.IsEmpty();
}

void ComposePs(UnixDialogState& s, int clicked, UnixComposition& out) {
    int sel = Radio(s, 150, 154), list = Radio(s, 155, 157);
    // Radios 152 to 154 own fields 120 to 122, hence 118 + i; only the field of the selected one
    // is enabled.
    for (int i = 2; i <= 4; i++)
        if (s.HasField(118 + i)) s.fieldEnabled[118 + i - 120] = (sel == i);
    if (clicked >= 152 && clicked <= 154 && clicked == 150 + sel) out.focus = 118 + sel;
    out.line = "ps ";
    // Both groups share one dash: list 1 and sel 2 with "bob" give "ps -fu bob ".
    if (sel || list) out.line += "-";
    if (list == 1) out.line += "f";
    if (list == 2) out.line += "l";
    // A sel of 1 to 4 picks one letter of "eutp"; 1, the "e", takes no argument.
    if (sel > 0) out.line += SString("eutp" + (sel - 1), 1);
    if (sel > 1) out.line += " ";
    if (sel < 2) {
        out.execute = 1;
        return;
    }
    SString arg = Text(s, 118 + sel);
    out.execute = !arg.IsEmpty();
    if (arg.IsEmpty()) return;
    // An argument with spaces is quoted to stay one word for the shell: ps -u "bob ann".
    bool quoted = strchr(arg, ' ') != nullptr;
    if (quoted) out.line += "\"";
    out.line += arg;
    out.line += quoted ? "\" " : " ";
}

void ComposeKill(UnixDialogState& s, UnixComposition& out) {
    // USR1 and USR2 by name: their numbers differ between Unix systems.
    static const char* const signals[] = {"", "-2 ", "-3 ", "-9 ", "-USR1 ", "-USR2 "};
    int signal = Radio(s, 150, 155);
    // Zero counts as no process: it is left out of the line and Execute is disabled.
    int pid = ReadDecimal(Text(s, 120));
    out.line = "kill ";
    out.line += signals[signal];
    if (pid != 0) out.line.Format("%d", pid);
    out.execute = pid != 0;
}

// The classes whose box for one permission holds value: "u", "g", "o" or "a".
SString Classes(const UnixDialogState& s, int ownerBox, int value) {
    static const char letters[] = "ugo";
    SString who;
    int n = 0;
    for (int c = 0; c < 3; c++) {
        // The boxes of one permission lie three apart: read has 150, 153 and 156 for u, g and o.
        int id = ownerBox + 3 * c;
        if (s.HasButton(id) && s.buttons[id - 150] == value) {
            who += SString(letters + c, 1);
            n++;
        }
    }
    return n == 3 ? SString("a") : who;
}

void ComposeChmod(UnixDialogState& s, UnixComposition& out) {
    SString mode;
    auto clause = [&](const SString& who, const char* change) {
        if (who.IsEmpty()) return;
        if (!mode.IsEmpty()) mode += ",";
        mode += who;
        mode += change;
    };
    static const char* const grant[] = {"+r", "+w", "+x"};
    static const char* const remove[] = {"-r", "-w", "-x"};
    // A box in the third state matches neither value and leaves that permission alone. With 150
    // and 153 checked, 156 clear and the rest in the third state, the mode is "ug+r,o-r".
    for (int p = 0; p < 3; p++) {
        clause(Classes(s, 150 + p, UnixChecked), grant[p]);
        clause(Classes(s, 150 + p, UnixClear), remove[p]);
    }
    auto special = [&](int id, const char* on, const char* off) {
        if (!s.HasButton(id)) return;
        // The first character is the class and the rest the change: "u+s" splits into "u" and
        // "+s".
        if (s.buttons[id - 150] == UnixChecked) clause(SString(on, 1), on + 1);
        if (s.buttons[id - 150] == UnixClear) clause(SString(off, 1), off + 1);
    };
    special(159, "u+s", "u-s");
    special(160, "g+s", "g-s");
    SString file = Text(s, 120);
    out.line = "chmod ";
    if (!mode.IsEmpty()) Words(out.line, {mode});
    Words(out.line, {file});
    // With every box in the third state the mode is empty, and Execute stays disabled even when a
    // file is given.
    out.execute = !file.IsEmpty() && !mode.IsEmpty();
}

void ComposeFind(UnixDialogState& s, int clicked, UnixComposition& out) {
    static const int focusOf[] = {120, 121, 122, 123, 124, 126, 128};
    // Checking a box moves the focus to the first field of its test, so 155 goes to 126; clearing
    // it leaves the focus alone.
    if (clicked >= 150 && clicked <= 156 && s.Checked(clicked)) out.focus = focusOf[clicked - 150];
    // A newly checked type box clears the other two. All three may be clear, which adds no -type.
    if (clicked >= 157 && clicked <= 159 && s.Checked(clicked))
        for (int id = 157; id <= 159; id++)
            if (id != clicked) Clear(s, id);
    if (clicked == 161 && s.Checked(161)) out.focus = 130;

    // 64 bits leave room for the scaling below: 3000000 times 1024 is more than an int holds.
    long long n[6];
    for (int i = 0; i < 6; i++) n[i] = ReadDecimal(Text(s, 124 + i));

    SString from = Text(s, 131);
    Words(out.line, {"find", from.IsEmpty() ? "." : from.Text()});
    static const char* const tests[] = {"-name", "-user", "-group", "-newer"};
    for (int i = 0; i < 4; i++) {
        SString value = Text(s, 120 + i);
        if (s.Checked(150 + i) && !value.IsEmpty()) Words(out.line, {tests[i], value});
    }
    auto range = [&](int box, const char* test, long long older, long long newer, long long scale,
                     const char* unit) {
        // A zero bound is left out. Sizes are entered in units of 1024 bytes: 10 and 20 yield
        // "-size +10240c -size -20480c ".
        if (!s.Checked(box)) return;
        if (older != 0) out.line.Format("%s +%lld%s", test, older * scale, unit);
        if (newer != 0) out.line.Format("%s -%lld%s", test, newer * scale, unit);
    };
    range(154, "-atime", n[0], n[1], 1, " ");
    range(155, "-mtime", n[2], n[3], 1, " ");
    range(156, "-size", n[4], n[5], 1024, "c ");
    if (s.Checked(157))
        out.line += "-type f ";
    else if (s.Checked(158))
        out.line += "-type d ";
    else if (s.Checked(159))
        out.line += "-type l ";

    out.execute = 1;
    // -exec takes the place of -print when both are checked. Without a command the line gets no
    // action and Execute is disabled.
    if (s.Checked(161)) {
        SString command = Text(s, 130);
        if (!command.IsEmpty()) Words(out.line, {"-exec", command, "\\;"});
        out.execute = !command.IsEmpty();
    } else if (s.Checked(160)) {
        out.line += "-print ";
    }
}

// The user command with #A and #U replaced; any other "#" stays. Like the
// fields, the command counts only up to a line break.
void ComposeUser(UnixDialogState& s, UnixComposition& out) {
    SString argument = Text(s, 120), user = Text(s, 121);
    SString command = FirstLine(s.command);
    const char* c = command.Text();
    while (*c) {
        if (c[0] == '#' && (c[1] == 'A' || c[1] == 'U')) {
            // Replacements go straight to the output and are not scanned again, so a "#U" inside
            // the argument stays as text.
            out.line += c[1] == 'A' ? argument : user;
            c += 2;
            continue;
        }
        // The run includes the current character whatever it is, so a lone "#" is copied and the
        // loop moves on: "a#b#A" gives "a", "#b", then the argument.
        size_t run = strcspn(c + 1, "#") + 1;
        out.line += SString(c, int(run));
        c += run;
    }
    out.execute = 1;
}

}  // namespace

void InitialUnixState(UnixDialogState& s, const char* selection, const char* userName) {
    // The rows of the selection are joined into one line, while the user name is cut at its first
    // break.
    SString sel = JoinLines(selection), user = FirstLine(userName);
    auto field = [&](int id, const SString& text) {
        if (s.HasField(id)) s.Field(id) = text;
    };
    auto set = [&](int id, int value) {
        if (s.HasButton(id)) s.Button(id) = value;
    };
    switch (s.kind) {
    case UnixUser:
        field(120, sel);
        field(121, user);
        break;
    case UnixLs:
        set(156, UnixChecked);
        set(157, UnixChecked);
        set(158, UnixChecked);
        field(120, sel);
        break;
    case UnixPs:
        set(150, UnixChecked);
        set(155, UnixChecked);
        field(120, user);
        break;
    case UnixRm:
        set(151, UnixChecked);
        field(120, sel);
        break;
    case UnixChmod:
        field(120, sel);
        for (int id = 150; id <= 160; id++) set(id, UnixThirdState);
        break;
    case UnixKill:
        set(150, UnixChecked);
        field(120, sel);
        break;
    case UnixFind:
        field(120, sel);
        // The selection also waits in field 123 for -newer, but just the -name box is checked, and
        // only if something is selected.
        field(123, sel);
        if (!sel.IsEmpty()) set(150, UnixChecked);
        field(121, user);
        field(131, ".");
        set(160, UnixChecked);
        break;
    default:
        field(120, sel);
        break;
    }
}

UnixComposition ComposeUnixLine(UnixDialogState& s, int clicked) {
    UnixComposition out;
    switch (s.kind) {
    case UnixLs: ComposeLs(s, clicked, out); break;
    case UnixCp: ComposeCopy(s, false, out); break;
    case UnixMv: ComposeCopy(s, true, out); break;
    case UnixRm: ComposeRm(s, out); break;
    case UnixMkdir:
        CheckField(s, 120, out);
        ComposeDir(s, "mkdir", out);
        break;
    case UnixRmdir: ComposeDir(s, "rmdir", out); break;
    case UnixPs: ComposePs(s, clicked, out); break;
    case UnixKill: ComposeKill(s, out); break;
    case UnixChmod: ComposeChmod(s, out); break;
    case UnixChown: ComposeOwner(s, "chown", out); break;
    case UnixChgrp: ComposeOwner(s, "chgrp", out); break;
    case UnixFind: ComposeFind(s, clicked, out); break;
    case UnixUser: ComposeUser(s, out); break;
    }
    return out;
}

SString FinishUnixLine(const char* preview) {
    SString s(preview);
    if (s.IsEmpty()) return s;
    char* w = s.Writable();
    CompressSpaces(w);
    return SString(w);
}
