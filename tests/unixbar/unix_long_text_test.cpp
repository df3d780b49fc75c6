// Text of any length from the screen, the site, the dialog's fields or the
// UnixBar store goes through the composition, the request and the
// configuration checks whole, and never ends the program (a fatal report
// would close every session at once).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/unixbar/unix_compose.h"
#include "app/unixbar/unix_request.h"
#include "app/unixbar/unixbar_config.h"
#include "tests/support/fatal_catcher.h"
#include "tests/unixbar/memory_unixbar_store.h"

namespace {

const int Long = 5000;

// A long value without spaces, so white-space compression keeps it as is,
// and different for each field.
std::string LongText(char c) { return std::string(Long, c); }

bool Holds(const SString& line, const std::string& part) {
    return std::string(line.Text()).find(part) != std::string::npos;
}

TEST(UnixLongText, EveryCommandComposesLongFieldsWhole) {
    // The buttons that make each command use its fields (find: every
    // criterion and the command to execute).
    static const struct {
        const char* command;
        std::vector<int> checked;
        std::vector<int> used;  // fields whose whole text is in the line
    } rows[] = {
        {"!ls", {}, {120}},
        {"!cp", {}, {120, 121}},
        {"!mv", {}, {120, 121}},
        {"!rm", {}, {120}},
        {"!mkdir", {150}, {120}},
        {"!rmdir", {}, {120}},
        {"!ps", {152}, {120}},
        {"!kill", {}, {}},
        {"!chmod", {150}, {120}},
        {"!chown", {}, {120, 121}},
        {"!chgrp", {}, {120, 121}},
        {"!find", {150, 151, 152, 153, 154, 155, 156, 161}, {131, 120, 121, 122, 123, 130}},
        {"run #A as #U", {}, {120, 121}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        std::string selection = LongText('s'), user = LongText('u');
        UnixDialogState s = EmptyUnixState(UnixKindOf(row.command), row.command);
        std::string fatal = FatalMessageOf([&] { InitialUnixState(s, selection.c_str(), user.c_str()); });
        EXPECT_EQ(fatal, "");
        for (int id = 120; id < 140; id++)
            if (s.HasField(id)) s.Field(id) = LongText(char('a' + id - 120)).c_str();
        if (s.kind == UnixPs) s.Button(150) = UnixClear;
        for (int id : row.checked) s.Button(id) = UnixChecked;
        UnixComposition out;
        SString result;
        fatal = FatalMessageOf([&] {
            out = ComposeUnixLine(s, 0);
            result = FinishUnixLine(out.line);
        });
        EXPECT_EQ(fatal, "");
        for (int id : row.used) EXPECT_TRUE(Holds(result, s.FieldText(id))) << "field " << id;
        EXPECT_FALSE(Holds(result, "\r") || Holds(result, "\n"));
    }
}

TEST(UnixLongText, LinesAreTheFieldsJoined) {
    std::string from = LongText('f'), to = LongText('t'), name = LongText('n');
    std::string copy, found;
    EXPECT_EQ(FatalMessageOf([&] {
                  UnixDialogState s = EmptyUnixState(UnixCp, "!cp");
                  s.Field(120) = from.c_str();
                  s.Field(121) = to.c_str();
                  copy = ComposeUnixLine(s, 0).line.Text();
                  UnixDialogState f = EmptyUnixState(UnixFind, "!find");
                  InitialUnixState(f, name.c_str(), "");
                  f.Field(131) = "";
                  f.Button(153) = UnixChecked;
                  found = FinishUnixLine(ComposeUnixLine(f, 0).line).Text();
              }),
              "");
    EXPECT_EQ(copy, "cp " + from + " " + to + " ");
    EXPECT_EQ(found, "find . -name " + name + " -newer " + name + " -print");
}

TEST(UnixLongText, RequestsAndStoredValues) {
    std::string key = LongText('k'), command = "grep #A " + LongText('c'), description = LongText('d');
    MemoryUnixBarStore store;
    SString value;
    EXPECT_EQ(FatalMessageOf([&] { value = JoinCommandValue(command.c_str(), description.c_str()); }), "");
    EXPECT_EQ(std::string(value.Text()), command + ";" + description);
    store.Write(key.c_str(), value);

    UnixRequest r;
    EXPECT_EQ(FatalMessageOf([&] { r = ResolveUnixRequest(key.c_str(), store); }), "");
    EXPECT_TRUE(r.dialog);
    EXPECT_EQ(std::string(r.command.Text()), command);
    EXPECT_EQ(std::string(r.title.Text()), key + ": " + description);

    // The refusal of a taken name names it.
    SArray<SString> taken;
    taken.Add(SString(key.c_str()));
    SString message;
    int fault = -1;
    EXPECT_EQ(FatalMessageOf([&] { fault = CheckCommandFields(CmdInfo{key.c_str(), "x", "y"}, taken, message); }),
              "");
    EXPECT_EQ(fault, 1);
    EXPECT_TRUE(Holds(message, key));
}

}  // namespace
