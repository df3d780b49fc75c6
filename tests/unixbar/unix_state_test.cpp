// The saved state of the Unix command dialogs, in a private corner of the
// real settings store.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/unixbar/unix_command.h"
#include "app/unixbar/unix_compose.h"
#include "app/unixbar/unix_state.h"
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"

namespace {

// Takes dialog states through a save and a load and checks both ends, the raw texts in the store
// and the fields and buttons that come back. The tests get a section name from Key, build a state
// with EmptyUnixState, mostly fill it with InitialUnixState, save it, and then load into a second
// state. Where the second state starts from other values, a loaded value can be told from an
// initial one. TearDown removes the sections whose keys came from Key, so a key made any other way
// would stay in the store.
class UnixStateTest : public StoreTest {
protected:
    // A key of this test's own; its section is removed afterwards.
    std::string Key(const char* name) {
        std::string key = base + "-" + name;
        for (char& c : key)
            if (c == '\\') c = '-';
        keys.push_back(key);
        return key;
    }
    void TearDown() override {
        for (auto& k : keys) DeleteSection(UnixStateSection(k.c_str()));
        StoreTest::TearDown();
    }
    std::vector<std::string> keys;
};

TEST_F(UnixStateTest, SavedAsArgAndFlagValues) {
    std::string key = Key("chmod");
    UnixDialogState s = EmptyUnixState(UnixChmod, "!chmod");
    InitialUnixState(s, "notes", "");
    // Buttons 152 to 160 are left in the third state a fresh chmod state starts in. FLAG numbers
    // are the button id less 150, so FLAG2 is button 152.
    s.Button(150) = UnixChecked;
    s.Button(151) = UnixClear;
    SaveUnixState(key.c_str(), s);
    std::string section = "UNIX\\" + key;
    // Starts as true, so the check below passes only if RawText itself reports the value as
    // missing.
    bool found = true;
    RawText(section, "ARG0", &found);
    EXPECT_FALSE(found) << "field 120 is never saved";
    EXPECT_EQ(RawText(section, "FLAG0"), "1");
    EXPECT_EQ(RawText(section, "FLAG1"), "0");
    EXPECT_EQ(RawText(section, "FLAG2"), "1") << "the third state is saved as 1";
    RawText(section, "FLAG11", &found);
    EXPECT_FALSE(found) << "the template has no button 161";

    // The next dialog shows the third-state boxes checked.
    UnixDialogState next = EmptyUnixState(UnixChmod, "!chmod");
    InitialUnixState(next, "other", "");
    LoadUnixState(key.c_str(), next);
    EXPECT_STREQ(next.FieldText(120), "other");
    EXPECT_EQ(next.Button(150), UnixChecked);
    EXPECT_EQ(next.Button(151), UnixClear);
    for (int id = 152; id <= 160; id++) EXPECT_EQ(next.Button(id), UnixChecked) << id;
}

TEST_F(UnixStateTest, FieldsComeBackExceptHashAndMissing) {
    std::string key = Key("find");
    std::string section = "UNIX\\" + key;
    UnixDialogState s = EmptyUnixState(UnixFind, "!find");
    // For find the first text lands in both 120 and 123, but only 123 is saved, as ARG3.
    InitialUnixState(s, "*.c", "joe");
    s.Field(122) = "";
    s.Field(130) = "grep x {} | head";
    SaveUnixState(key.c_str(), s);
    EXPECT_EQ(RawText(section, "ARG3"), "*.c");
    EXPECT_EQ(RawText(section, "ARG11"), ".");
    SetOption(section.c_str(), "ARG1", "#keep");  // a value starting with # is not loaded
    DeleteOption(section.c_str(), "ARG4");        // nor is a missing one

    UnixDialogState next = EmptyUnixState(UnixFind, "!find");
    InitialUnixState(next, "*.h", "ann");
    next.Field(124) = "initial";
    LoadUnixState(key.c_str(), next);
    EXPECT_STREQ(next.FieldText(120), "*.h");
    // ARG1 now holds #keep, which is passed over, so the name given to InitialUnixState stands.
    EXPECT_STREQ(next.FieldText(121), "ann");
    EXPECT_STREQ(next.FieldText(122), "");
    EXPECT_STREQ(next.FieldText(123), "*.c");
    EXPECT_STREQ(next.FieldText(124), "initial");
    EXPECT_STREQ(next.FieldText(130), "grep x {} | head") << "a bar survives the store's line escaping";
}

TEST_F(UnixStateTest, KeysKeepSeparateStatesAndLongFieldsAreCut) {
    std::string button = Key("ls"), menu = Key("!ls");
    UnixDialogState a = EmptyUnixState(UnixLs, "!ls");
    InitialUnixState(a, "", "");
    a.Button(150) = UnixChecked;
    SaveUnixState(button.c_str(), a);
    UnixDialogState b = EmptyUnixState(UnixLs, "!ls");
    InitialUnixState(b, "", "");
    LoadUnixState(menu.c_str(), b);
    // Nothing was saved under the menu's key, so the load leaves button 150 clear and the line has
    // no a.
    EXPECT_EQ(b.Button(150), UnixClear);
    EXPECT_STREQ(FinishUnixLine(ComposeUnixLine(b, 0).line).Text(), "ls -bF");
    LoadUnixState(button.c_str(), b);
    EXPECT_STREQ(FinishUnixLine(ComposeUnixLine(b, 0).line).Text(), "ls -abF");

    std::string cp = Key("cp");
    UnixDialogState c = EmptyUnixState(UnixCp, "!cp");
    c.Field(121) = std::string(3000, 'x').c_str();
    SaveUnixState(cp.c_str(), c);
    EXPECT_EQ(RawText("UNIX\\" + cp, "ARG1").size(), size_t(OptionTextMax));
}

// Every "|" of a field comes back from the store as two characters: a field
// with many of them is cut to what reads back, and the dialog opens again
// with it. One saved whole by an earlier version reads back cut.
TEST_F(UnixStateTest, FieldsWithBarsAreCutToWhatReadsBack) {
    std::string bars;
    while (bars.size() < 900) bars += "| a";
    const std::string pipes(600, '|');
    for (const std::string& text : {bars, pipes}) {
        std::string key = Key("bars");
        UnixDialogState c = EmptyUnixState(UnixCp, "!cp");
        c.Field(121) = text.c_str();
        SaveUnixState(key.c_str(), c);
        UnixDialogState back = EmptyUnixState(UnixCp, "!cp");
        LoadUnixState(key.c_str(), back);
        std::string got = back.Field(121).Text();
        EXPECT_EQ(text.substr(0, got.size()), got);
        EXPECT_GE(got.size(), text == pipes ? 511u : 680u);
        EXPECT_LE(OptionTextLength(got.c_str()), OptionTextMax);
    }
    std::string old = Key("old");
    WriteRawText("UNIX\\" + old, "ARG1", pipes);
    UnixDialogState back = EmptyUnixState(UnixCp, "!cp");
    LoadUnixState(old.c_str(), back);
    EXPECT_EQ(std::string(511, '|'), back.Field(121).Text());
}

}  // namespace
