// The UnixBar configuration and how a request becomes a line or a dialog.
#include <gtest/gtest.h>
#include <string>
#include "app/unixbar/unix_command.h"
#include "app/unixbar/unix_request.h"
#include "app/unixbar/unixbar_config.h"
#include "memory_unixbar_store.h"

namespace {

// Checks the bar's configuration without a window or an INI file: MemoryUnixBarStore keeps the
// entries in order, and the tests look at them and at its write count directly. A value is a
// command and a description joined by a semicolon. ReadUnixBar turns the entries into records,
// WriteUnixBar and UpdateUnixCommand put changes back, and ResolveUnixRequest turns a key into a
// line to send or a dialog to open. Reading can also write, because a section without keys is
// filled with the defaults, so tests that want their own entries write them before the first read.
TEST(UnixBarConfig, SplitsAtTheLastSemicolon) {
    static const struct { const char* value; const char* command; const char* description; bool had; } rows[] = {
        {"!ls;list files", "!ls", "list files", true},
        {"echo a;echo b;two echoes", "echo a;echo b", "two echoes", true},
        {"uptime", "uptime", "", false},
        {"df -k;", "df -k", "", true},
        {";only a description", "", "only a description", true},
        {"", "", "", false},
    };
    for (auto row : rows) {
        SString command, description;
        // The result tells whether there was a semicolon, which the description cannot: "uptime"
        // and "df -k;" both give an empty one, but only the second returns true.
        EXPECT_EQ(SplitCommandValue(row.value, command, description), row.had) << row.value;
        EXPECT_STREQ(command.Text(), row.command) << row.value;
        EXPECT_STREQ(description.Text(), row.description) << row.value;
    }
    // Nothing is escaped. The command may hold semicolons because the split takes the last one, so
    // "echo a;b;desc" comes apart again as "echo a;b" and "desc".
    EXPECT_STREQ(JoinCommandValue("echo a;b", "desc").Text(), "echo a;b;desc");
}

TEST(UnixBarConfig, EmptySectionGetsTheTwelveDefaults) {
    MemoryUnixBarStore store;
    SArray<CmdInfo> bar;
    ASSERT_EQ(ReadUnixBar(store, bar), 12);
    static const char* const expected[][3] = {
        {"ls", "!ls", "list files"}, {"cp", "!cp", "copy files"}, {"mv", "!mv", "move files"},
        {"rm", "!rm", "remove files"}, {"mkdir", "!mkdir", "make directory"},
        {"rmdir", "!rmdir", "remove directory"}, {"ps", "!ps", "list processes"},
        {"kill", "!kill", "kill process"}, {"chmod", "!chmod", "change file mode"},
        {"chown", "!chown", "change file owner"}, {"chgrp", "!chgrp", "change file group"},
        {"find", "!find", "find files"}};
    for (int i = 0; i < 12; i++) {
        EXPECT_STREQ(bar[i].name.Text(), expected[i][0]);
        EXPECT_STREQ(bar[i].command.Text(), expected[i][1]);
        EXPECT_STREQ(bar[i].description.Text(), expected[i][2]);
    }
    // The defaults are written to the store as well as returned, so a user finds them there to
    // edit.
    EXPECT_EQ(store.entries[0].second, "!ls;list files");
    // A second build reads what is there and writes nothing.
    int writes = store.writes;
    SArray<CmdInfo> again;
    EXPECT_EQ(ReadUnixBar(store, again), 12);
    EXPECT_EQ(store.writes, writes);
}

TEST(UnixBarConfig, EmptyValuesAreSkippedAndKeepTheSection) {
    MemoryUnixBarStore store;
    store.Write("blank", "");
    store.Write("up", "uptime;how long");
    SArray<CmdInfo> bar;
    ASSERT_EQ(ReadUnixBar(store, bar), 1);
    EXPECT_STREQ(bar[0].name.Text(), "up");
    // Only empty values: the section has keys, so no defaults, and no buttons.
    MemoryUnixBarStore blanks;
    blanks.Write("a", "");
    SArray<CmdInfo> none;
    EXPECT_EQ(ReadUnixBar(blanks, none), 0);
    EXPECT_EQ(blanks.entries.size(), 1u);
}

TEST(UnixBarConfig, WriteInListOrderAndDeleteEverything) {
    MemoryUnixBarStore store;
    SArray<CmdInfo> records;
    // The store is empty, so this yields the twelve defaults, with ls as record 0 and find as
    // record 11.
    ReadUnixBar(store, records);
    // find to the top, ls deleted (still a record, no longer listed).
    int order[11] = {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    WriteUnixBar(store, records, order, 11);
    // Eleven entries with find in front show that the old section is cleared before the write.
    // Writing over existing keys would have kept ls and the old order.
    ASSERT_EQ(store.entries.size(), 11u);
    EXPECT_EQ(store.entries[0].first, "find");
    EXPECT_EQ(store.entries[0].second, "!find;find files");
    EXPECT_EQ(store.entries[1].first, "cp");
    // Nothing listed: the section goes, and the next build brings the defaults.
    WriteUnixBar(store, records, nullptr, 0);
    EXPECT_TRUE(store.entries.empty());
    SArray<CmdInfo> bar;
    EXPECT_EQ(ReadUnixBar(store, bar), 12);
    EXPECT_STREQ(bar[0].name.Text(), "ls");
}

TEST(UnixBarConfig, RenamingKeepsTheCommandAndMovesTheKeyToTheEnd) {
    MemoryUnixBarStore store;
    SArray<CmdInfo> bar;
    ReadUnixBar(store, bar);
    CmdInfo edited = bar[0];
    edited.name = "list";
    UpdateUnixCommand(store, "ls", edited);
    EXPECT_EQ(store.Read("ls").Length(), 0);
    EXPECT_EQ(store.entries.back().first, "list");
    EXPECT_EQ(store.entries.back().second, "!ls;list files");
    // A name changed only in case is renamed too: the store would keep the
    // old spelling of a key it finds without regard to case.
    CmdInfo cp = bar[1];
    cp.name = "CP";
    cp.description = "copy";
    UpdateUnixCommand(store, "cp", cp);
    EXPECT_EQ(store.entries.back().first, "CP");
    EXPECT_EQ(store.entries.back().second, "!cp;copy");
    for (auto& e : store.entries) EXPECT_NE(e.first, "cp");
    // The same name is written in place.
    CmdInfo mv = bar[2];
    mv.description = "move";
    UpdateUnixCommand(store, "mv", mv);
    EXPECT_EQ(store.entries[0].first, "mv");
    EXPECT_EQ(store.entries[0].second, "!mv;move");
}

TEST(UnixBarConfig, FieldChecks) {
    static const struct { const char* name; const char* command; const char* description; int fault; } rows[] = {
        {"up", "uptime", "how long", 0},
        {"", "uptime", "d", 1},
        {"up", "", "d", 2},
        {"up", "uptime", "", 3},
        {"a=b", "uptime", "d", 1},
        {"[x]", "uptime", "d", 1},
        {";x", "uptime", "d", 1},
        {"!ls", "uptime", "d", 1},
        {"!", "uptime", "d", 1},
        {"a!", "uptime", "d", 0},
        {"x", "echo a;b", "d", 0},
        {"x", "uptime", "one;two", 3},
        {"LS", "uptime", "d", 1},
        {"cp", "uptime", "d", 1},
        {"lsx", "uptime", "d", 0},
    };
    SArray<SString> taken;
    taken.Add(SString("ls"));
    taken.Add(SString("cp"));
    for (auto row : rows) {
        CmdInfo c{row.name, row.command, row.description};
        SString message;
        EXPECT_EQ(CheckCommandFields(c, taken, message), row.fault) << row.name << " " << row.description;
        EXPECT_EQ(message.IsEmpty(), row.fault == 0);
    }
    SString message;
    CheckCommandFields(CmdInfo{"Ls", "x", "y"}, taken, message);
    EXPECT_STREQ(message.Text(), "There is already a command named 'Ls'.");
}

TEST(UnixRequest, ButtonsAndBuiltins) {
    MemoryUnixBarStore store;
    store.Write("ls", "!ls;list files");
    store.Write("up", "uptime;how long");
    store.Write("pw", "grep #A /etc/passwd;look up");
    store.Write("bare", "echo #");
    store.Write("two", "echo a;echo b;both");
    store.Write("empty", "");
    // A dialog opens for a command starting with ! or holding a #; otherwise the line is ready to
    // send. "!ls" has no entry in the store and resolves as a built-in with an empty title, while
    // "ls" goes through its entry and gets a title from key and description. "bare" has no
    // description, so its title is the key alone. An empty or missing entry gives neither a dialog
    // nor a line.
    static const struct { const char* key; bool dialog; const char* command; const char* title; const char* line; } rows[] = {
        {"ls", true, "!ls", "ls: list files", ""},
        {"!ls", true, "!ls", "", ""},
        {"up", false, "uptime", "", "uptime"},
        {"pw", true, "grep #A /etc/passwd", "pw: look up", ""},
        {"bare", true, "echo #", "bare", ""},
        {"two", false, "echo a;echo b", "", "echo a;echo b"},
        {"empty", false, "", "", ""},
        {"missing", false, "", "", ""},
    };
    for (auto row : rows) {
        UnixRequest r = ResolveUnixRequest(row.key, store);
        EXPECT_EQ(r.dialog, row.dialog) << row.key;
        EXPECT_STREQ(r.command.Text(), row.command) << row.key;
        EXPECT_STREQ(r.title.Text(), row.title) << row.key;
        EXPECT_STREQ(r.line.Text(), row.line) << row.key;
    }
}

}  // namespace
