// The composition rules of the Unix command dialogs, one row a case: the
// command, the selection and user name for the initial values, the changes
// made in the dialog, the button just clicked, then the preview, Execute's
// state and the line Execute returns.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "app/unixbar/unix_compose.h"

namespace {

// Applies "120=text|b151=1|..." to the state: a field text or a button state.
void Apply(UnixDialogState& s, const char* ops) {
    std::string all(ops);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('|', start);
        // The last change has no bar after it; start then becomes one past the end of the text,
        // which ends the loop.
        if (end == std::string::npos) end = all.size();
        std::string op = all.substr(start, end - start);
        start = end + 1;
        if (op.empty()) continue;
        size_t eq = op.find('=');
        ASSERT_NE(eq, std::string::npos) << op;
        // The first = splits the change, so a value may hold more of them, and an empty value such
        // as "131=" clears the field.
        std::string value = op.substr(eq + 1);
        if (op[0] == 'b') {
            int id = std::stoi(op.substr(1, eq - 1));
            ASSERT_TRUE(s.HasButton(id)) << op;
            s.Button(id) = std::stoi(value);
        } else {
            int id = std::stoi(op.substr(0, eq));
            ASSERT_TRUE(s.HasField(id)) << op;
            s.Field(id) = value.c_str();
        }
    }
}

// Gives the state before the user touches anything: empty for the command's kind, then filled from
// the selection and the user name. Tests make their changes on top of these initial values.
UnixDialogState Start(const char* command, const char* selection, const char* user) {
    UnixDialogState s = EmptyUnixState(UnixKindOf(command), command);
    InitialUnixState(s, selection, user);
    return s;
}

struct Case {
    // A leading ! names a built-in command. Other text is a user's own line, in which #A becomes
    // the selection and #U the user name: "##A#" with "v" gives "#v#", as a # before another
    // character stays.
    const char* command;
    // Text from the screen may hold line breaks. Just the part before the first one is used, so
    // "src\r\nrm -rf ~" counts as "src" and no second command gets into the line.
    const char* selection;
    const char* user;
    // Choosing another radio button needs the initial one cleared as well: ps starts with 150
    // checked, hence "b150=0|b152=1".
    const char* ops;
    // The button clicked last, or 0 for none. It matters where boxes exclude each other, because
    // the clicked one wins.
    int clicked;
    // The line before FinishUnixLine cuts its trailing spaces. The space after a field is there
    // even when the field is empty, so mv with two empty fields shows three spaces.
    const char* preview;
    // 0 disables Execute, as when a needed field is empty, and 1 enables it. The ls rows, which
    // need no field, leave it as it is.
    int execute;  // -1 unchanged
    const char* result;
};

const Case cases[] = {
    // ls: the initial boxes give -bF; 151 disables 152, whose letter then goes.
    {"!ls", "src", "", "", 0, "ls -bF src ", -1, "ls -bF src"},
    {"!ls", "", "", "", 0, "ls -bF ", -1, "ls -bF"},
    {"!ls", "", "", "b151=1|b152=1|b156=0|b157=0", 151, "ls -R ", -1, "ls -R"},
    {"!ls", "", "", "b152=1|b156=0|b157=0", 152, "ls -d ", -1, "ls -d"},
    {"!ls", "x", "", "b150=1|b153=1|b154=1|b156=0|b157=0", 154, "ls -al x ", -1, "ls -al x"},
    {"!ls", "", "", "b156=0|b157=0|b158=0|b160=1|b162=1", 160, "ls -tcr ", -1, "ls -tcr"},
    {"!ls", "", "", "b156=0|b157=0|b158=0|b161=1", 161, "ls -tu ", -1, "ls -tu"},
    {"!ls", "", "", "b155=1|b154=1|b156=0|b157=0", 155, "ls -C ", -1, "ls -C"},
    // cp and mv: both fields needed, the spaces stay after an empty field.
    {"!cp", "a.c", "", "", 0, "cp a.c  ", 0, "cp a.c"},
    {"!cp", "a.c", "", "121=dir/x", 0, "cp a.c dir/x ", 1, "cp a.c dir/x"},
    {"!mv", "", "", "", 0, "mv   ", 0, "mv"},
    {"!mv", "*.c", "", "121=old", 0, "mv *.c old ", 1, "mv *.c old"},
    // rm, mkdir, rmdir.
    {"!rm", "core", "", "", 0, "rm -i core ", 1, "rm -i core"},
    {"!rm", "tmp", "", "b150=1", 150, "rm -ri tmp ", 1, "rm -ri tmp"},
    {"!rm", "", "", "b151=0", 151, "rm  ", 0, "rm"},
    {"!mkdir", "a/b", "", "b150=1", 150, "mkdir -p a/b ", 1, "mkdir -p a/b"},
    {"!mkdir", "", "", "", 0, "mkdir  ", 0, "mkdir"},
    {"!rmdir", "old", "", "", 0, "rmdir old ", 1, "rmdir old"},
    // chown, chgrp: the owner first.
    {"!chown", "f1 f2", "", "121=joe", 0, "chown joe f1 f2 ", 1, "chown joe f1 f2"},
    {"!chown", "f1", "", "", 0, "chown f1 ", 0, "chown f1"},
    {"!chgrp", "", "", "121=staff", 0, "chgrp staff ", 0, "chgrp staff"},
    // ps: user, all processes with a full listing, the initial values.
    {"!ps", "", "joe", "b150=0|b152=1", 152, "ps -u joe ", 1, "ps -u joe"},
    {"!ps", "", "joe", "b150=0|b151=1|b155=0|b156=1", 156, "ps -fe", 1, "ps -fe"},
    {"!ps", "", "joe", "", 0, "ps ", 1, "ps"},
    {"!ps", "", "", "b150=0|b152=1", 152, "ps -u ", 0, "ps -u"},
    {"!ps", "", "", "b150=0|b153=1|121=tty 1|b155=0|b157=1", 153, "ps -lt \"tty 1\" ", 1, "ps -lt \"tty 1\""},
    {"!ps", "", "", "b150=0|b154=1|122=42", 154, "ps -p 42 ", 1, "ps -p 42"},
    // kill: the signal, the process id as a number.
    {"!kill", "1234", "", "b150=0|b153=1", 153, "kill -9 1234", 1, "kill -9 1234"},
    {"!kill", "1234", "", "", 0, "kill 1234", 1, "kill 1234"},
    {"!kill", "0", "", "b150=0|b151=1", 151, "kill -2 ", 0, "kill -2"},
    {"!kill", "abc", "", "", 0, "kill ", 0, "kill"},
    {"!kill", "77; rm x", "", "b150=0|b154=1", 154, "kill -USR1 77", 1, "kill -USR1 77"},
    {"!kill", "78", "", "b150=0|b155=1", 155, "kill -USR2 78", 1, "kill -USR2 78"},
    {"!kill", "79", "", "b150=0|b152=1", 152, "kill -3 79", 1, "kill -3 79"},
    // chmod: grant and remove clauses per permission, "a" for all three.
    {"!chmod", "notes", "",
     "b150=1|b151=1|b152=0|b153=0|b154=0|b155=0|b156=0|b157=0|b158=0|b159=0|b160=0", 0,
     "chmod u+r,go-r,u+w,go-w,a-x,u-s,g-s notes ", 1, "chmod u+r,go-r,u+w,go-w,a-x,u-s,g-s notes"},
    {"!chmod", "notes", "", "", 0, "chmod notes ", 0, "chmod notes"},
    {"!chmod", "run.sh", "", "b152=1|b155=1|b158=1", 0, "chmod a+x run.sh ", 1, "chmod a+x run.sh"},
    {"!chmod", "f", "", "b153=0|b156=0|b154=1|b159=1", 0, "chmod go-r,g+w,u+s f ", 1, "chmod go-r,g+w,u+s f"},
    {"!chmod", "", "", "b156=1", 0, "chmod o+r  ", 0, "chmod o+r"},
    // find: start ".", criteria with their fields, times and sizes, actions.
    {"!find", "", "", "131=|b150=1|120=*.c|b155=1|127=7", 155, "find . -name *.c -mtime -7 -print ", 1,
     "find . -name *.c -mtime -7 -print"},
    {"!find", "x", "joe", "b151=1|b152=1|122=wheel|b160=0", 0, "find . -name x -user joe -group wheel ", 1,
     "find . -name x -user joe -group wheel"},
    {"!find", "", "", "131=/tmp|b153=1|123=stamp", 0, "find /tmp -newer stamp -print ", 1,
     "find /tmp -newer stamp -print"},
    {"!find", "", "", "b154=1|124=30|125=2", 0, "find . -atime +30 -atime -2 -print ", 1,
     "find . -atime +30 -atime -2 -print"},
    {"!find", "", "", "b156=1|128=10|129=x", 0, "find . -size +10240c -print ", 1, "find . -size +10240c -print"},
    {"!find", "", "", "b156=1|128=3000000", 0, "find . -size +3072000000c -print ", 1,
     "find . -size +3072000000c -print"},
    {"!find", "", "", "b157=1|b158=1|b159=1", 158, "find . -type d -print ", 1, "find . -type d -print"},
    {"!find", "", "", "b159=1", 159, "find . -type l -print ", 1, "find . -type l -print"},
    {"!find", "", "", "b160=0|b161=1", 161, "find . ", 0, "find ."},
    {"!find", "", "", "b160=0|b161=1|130=grep -l x {}", 161, "find . -exec grep -l x {} \\; ", 1,
     "find . -exec grep -l x {} \\;"},
    {"!find", "", "", "b160=0", 0, "find . ", 1, "find ."},
    // user commands: #A and #U replaced, any other # kept.
    {"grep #A /etc/passwd", "root", "", "", 0, "grep root /etc/passwd", 1, "grep root /etc/passwd"},
    {"echo #", "x", "", "", 0, "echo #", 1, "echo #"},
    {"finger #U@#A;#X", "host", "joe", "", 0, "finger joe@host;#X", 1, "finger joe@host;#X"},
    {"##A#", "v", "", "", 0, "#v#", 1, "#v#"},
    // a selection of several rows is joined with single spaces; the user
    // name, the fields and a user command count up to a line break.
    {"!ls", "src\r\nrm -rf ~", "", "", 0, "ls -bF src rm -rf ~ ", -1, "ls -bF src rm -rf ~"},
    {"grep #A f", "a\nb", "", "", 0, "grep a b f", 1, "grep a b f"},
    {"!rm", "one  \r\n\r\n  two\r\nthree\r\n", "", "", 0, "rm -i one two three ", 1, "rm -i one two three"},
    {"echo #A.", "\r\nx y\r\n", "", "", 0, "echo x y.", 1, "echo x y."},
    {"!cp", "a.c\r\nb.c", "", "121=d", 0, "cp a.c b.c d ", 1, "cp a.c b.c d"},
    {"id #U", "", "joe\rrm x", "", 0, "id joe", 1, "id joe"},
    {"!cp", "", "", "120=a\nb|121=c", 0, "cp a c ", 1, "cp a c"},
    {"echo #A\nrm -rf ~", "x", "", "", 0, "echo x", 1, "echo x"},
    // fields are read with their white space compressed.
    {"!rm", "  a \t b  ", "", "", 0, "rm -i a b ", 1, "rm -i a b"},
};

TEST(UnixCompose, Table) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " / " + c.ops);
        UnixDialogState s = Start(c.command, c.selection, c.user);
        Apply(s, c.ops);
        UnixComposition out = ComposeUnixLine(s, c.clicked);
        EXPECT_STREQ(out.line.Text(), c.preview);
        EXPECT_EQ(out.execute, c.execute);
        EXPECT_STREQ(FinishUnixLine(out.line).Text(), c.result);
    }
}

TEST(UnixCompose, LsEnablesAndExclusions) {
    UnixDialogState s = Start("!ls", "", "");
    s.Button(151) = UnixChecked;
    s.Button(153) = UnixChecked;
    // The call is made for what it does to s: with 151 and 153 checked, the boxes 152, 154 and 155
    // are disabled. The enabled flags are indexed by the id minus 150.
    ComposeUnixLine(s, 151);
    EXPECT_FALSE(s.buttonEnabled[152 - 150]);
    EXPECT_FALSE(s.buttonEnabled[154 - 150]);
    EXPECT_FALSE(s.buttonEnabled[155 - 150]);
    s.Button(151) = UnixClear;
    s.Button(153) = UnixClear;
    s.Button(154) = UnixChecked;
    s.Button(155) = UnixChecked;
    // Both 154 and 155 are checked here, so the state alone cannot tell which one to keep; the
    // clicked id decides. The disabled boxes come back in the same call, now that 151 and 153 are
    // clear.
    ComposeUnixLine(s, 154);  // checking 154 clears 155
    EXPECT_TRUE(s.buttonEnabled[152 - 150]);
    EXPECT_TRUE(s.buttonEnabled[154 - 150]);
    EXPECT_EQ(s.Button(154), UnixChecked);
    EXPECT_EQ(s.Button(155), UnixClear);
    s.Button(155) = UnixChecked;
    ComposeUnixLine(s, 155);  // and the other way round
    EXPECT_EQ(s.Button(154), UnixClear);
}

TEST(UnixCompose, PsFieldsFollowTheChoiceAndTakeTheFocus) {
    UnixDialogState s = Start("!ps", "", "joe");
    // ps starts with 150 checked, which needs no field, so all three fields are off. A focus of 0
    // means that no field asks for it.
    UnixComposition out = ComposeUnixLine(s, 0);
    EXPECT_FALSE(s.fieldEnabled[0]);
    EXPECT_FALSE(s.fieldEnabled[1]);
    EXPECT_FALSE(s.fieldEnabled[2]);
    EXPECT_EQ(out.focus, 0);
    static const struct { int radio, field; } rows[] = {{152, 120}, {153, 121}, {154, 122}};
    for (auto row : rows) {
        for (int id = 150; id <= 154; id++) s.Button(id) = id == row.radio;
        out = ComposeUnixLine(s, row.radio);
        EXPECT_EQ(out.focus, row.field);
        for (int f = 120; f <= 122; f++) EXPECT_EQ(s.fieldEnabled[f - 120], f == row.field) << f;
    }
    // Radio 154 is still checked, yet no focus is asked for: it follows the button just clicked,
    // not the state.
    out = ComposeUnixLine(s, 157);  // a listing radio moves nothing
    EXPECT_EQ(out.focus, 0);
}

TEST(UnixCompose, FindFocusAndTypeExclusion) {
    // Boxes 154, 155 and 156 have two fields each, one for the + bound and one for the - bound,
    // and the focus goes to the first: box 154 leads to 124, not 125.
    static const struct { int box, field; } rows[] = {{150, 120}, {151, 121}, {152, 122}, {153, 123},
                                                     {154, 124}, {155, 126}, {156, 128}, {161, 130}};
    for (auto row : rows) {
        UnixDialogState s = Start("!find", "", "");
        s.Button(row.box) = UnixChecked;
        EXPECT_EQ(ComposeUnixLine(s, row.box).focus, row.field) << row.box;
        s.Button(row.box) = UnixClear;  // unchecking moves nothing
        EXPECT_EQ(ComposeUnixLine(s, row.box).focus, 0) << row.box;
    }
    UnixDialogState s = Start("!find", "", "");
    s.Button(157) = s.Button(158) = s.Button(159) = UnixChecked;
    // All three types are checked at once, and the clicked one has to clear the other two, so that
    // a single -type reaches the line.
    ComposeUnixLine(s, 157);
    EXPECT_EQ(s.Button(157), UnixChecked);
    EXPECT_EQ(s.Button(158), UnixClear);
    EXPECT_EQ(s.Button(159), UnixClear);
}

TEST(UnixCompose, CheckedFieldsWarnAndComposeOn) {
    // A space, * or ? in one of these fields brings the warning and the focus, but the entry still
    // goes into the line unchanged. Which field is checked depends on the command: 120 for mkdir,
    // 121 for the other four.
    static const struct { const char* command; const char* ops; int field; const char* preview; } rows[] = {
        {"!cp", "120=a.c|121=my dir", 121, "cp a.c my dir "},
        {"!mv", "120=a|121=d*", 121, "mv a d* "},
        {"!mkdir", "120=new?", 120, "mkdir new? "},
        {"!chown", "120=f|121=a b", 121, "chown a b f "},
        {"!chgrp", "120=f|121=g*", 121, "chgrp g* f "},
    };
    for (auto row : rows) {
        UnixDialogState s = Start(row.command, "", "");
        Apply(s, row.ops);
        UnixComposition out = ComposeUnixLine(s, 0);
        EXPECT_STREQ(out.warning.Text(), "You may not use characters ' *?' here.") << row.command;
        EXPECT_EQ(out.focus, row.field) << row.command;
        EXPECT_STREQ(out.line.Text(), row.preview);
    }
    // A source with wild cards is not checked, and a clean target warns nothing.
    UnixDialogState s = Start("!cp", "*.c", "");
    s.Field(121) = "dir";
    UnixComposition out = ComposeUnixLine(s, 0);
    EXPECT_TRUE(out.warning.IsEmpty());
    EXPECT_EQ(out.focus, 0);
}

TEST(UnixCompose, CopyLabelsFollowTheSource) {
    // A source with a space, * or ? counts as several files, and the target is then labelled as a
    // directory. For a single name the mv label also allows for a directory; for several, both
    // commands use the same texts.
    static const struct { const char* command; const char* source; const char* from; const char* to; } rows[] = {
        {"!cp", "a.c", "Copy file:", "To file:"},
        {"!cp", "a.c b.c", "Copy files:", "To directory:"},
        {"!cp", "*.c", "Copy files:", "To directory:"},
        {"!mv", "a", "Copy file or directory:", "To file:"},
        {"!mv", "a?", "Copy files:", "To directory:"},
    };
    for (auto row : rows) {
        UnixDialogState s = Start(row.command, row.source, "");
        UnixComposition out = ComposeUnixLine(s, 0);
        EXPECT_EQ(out.labels[0].id, 122);
        EXPECT_STREQ(out.labels[0].text.Text(), row.from) << row.source;
        EXPECT_EQ(out.labels[1].id, 123);
        EXPECT_STREQ(out.labels[1].text.Text(), row.to) << row.source;
    }
}

TEST(UnixCompose, InitialValues) {
    // The selection fills both the name in 120 and the file for -newer in 123. Box 150 starts
    // checked because there is a selection; without one it stays clear, as the last find check
    // shows.
    UnixDialogState find = Start("!find", "*.h", "joe");
    EXPECT_STREQ(find.FieldText(120), "*.h");
    EXPECT_STREQ(find.FieldText(123), "*.h");
    EXPECT_STREQ(find.FieldText(121), "joe");
    EXPECT_STREQ(find.FieldText(131), ".");
    EXPECT_EQ(find.Button(150), UnixChecked);
    EXPECT_EQ(find.Button(160), UnixChecked);
    EXPECT_EQ(Start("!find", "", "joe").Button(150), UnixClear);

    UnixDialogState chmod = Start("!chmod", "f", "");
    // The third state leaves a permission as it is, so an untouched chmod dialog composes no
    // clause and keeps Execute disabled.
    for (int id = 150; id <= 160; id++) EXPECT_EQ(chmod.Button(id), UnixThirdState) << id;

    UnixDialogState ps = Start("!ps", "sel", "joe");
    EXPECT_STREQ(ps.FieldText(120), "joe");
    EXPECT_EQ(ps.Button(150), UnixChecked);
    EXPECT_EQ(ps.Button(155), UnixChecked);
}

TEST(UnixCommandTable, NamesIdsAndTemplates) {
    static const char* const names[] = {"ls", "cp", "mv", "rm", "mkdir", "rmdir",
                                        "ps", "kill", "chmod", "chown", "chgrp", "find"};
    // The order of UnixBuiltins is tied to the UnixKind values and to menu ids counting up from
    // 301, so a command put in the middle shifts all of them. The names array has to grow with
    // UnixBuiltinCount, since the loop indexes it by that count.
    for (int i = 0; i < UnixBuiltinCount; i++) {
        EXPECT_STREQ(UnixBuiltins[i].command + 1, names[i]);
        EXPECT_EQ(UnixBuiltins[i].menuId, 301 + i);
        EXPECT_EQ(UnixKindOf(UnixBuiltins[i].command), UnixKind(i));
        EXPECT_TRUE(strcasecmp(UnixTemplateOf(UnixBuiltins[i].command), UnixBuiltins[i].templateName) == 0);
    }
    EXPECT_EQ(UnixKindOf("!LS"), UnixLs);
    // An unknown name after the ! is treated as a user command and gets the same "command"
    // template.
    EXPECT_EQ(UnixKindOf("!tar"), UnixUser);
    EXPECT_STREQ(UnixTemplateOf("grep #A"), "command");
    EXPECT_STREQ(UnixTemplateOf("!tar"), "command");
}

}  // namespace
