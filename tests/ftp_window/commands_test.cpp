// Which commands the FTP window enables for a selection, the summary, the
// button labels, the context menus and the focus cycle.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp_window/ftp_commands.h"

namespace {

// The arguments are positional: Counts(1, 0, 0, 1, 0, 5) is one file and one root row with 5 bytes
// in total.
SelectionCounts Counts(int files, int folders, int ups = 0, int roots = 0, int drives = 0, int64_t bytes = 0) {
    SelectionCounts c;
    c.files = files;
    c.folders = folders;
    c.ups = ups;
    c.roots = roots;
    c.drives = drives;
    c.bytes = bytes;
    return c;
}

struct EnableCase {
    const char* what;
    int side;
    bool single, rootView;
    int focused;  // -1: no focused row
    SelectionCounts counts;
    // expected: mkdir open rename view delete copy bgcopy unzip size newwindow
    const char* expect;
};

// One digit for each command in the order listed at EnableCase::expect, so a mismatch shows at a
// glance which command differs. For example, 1110111011 has only view, the fourth, and unzip, the
// eighth, switched off.
std::string Flags(const CommandStates& c) {
    std::string s;
    for (bool b : {c.mkdir, c.open, c.rename, c.view, c.del, c.copy, c.bgCopy, c.unzip, c.size, c.openInNewWindow})
        s += b ? '1' : '0';
    return s;
}

// Each case turns a selection into a SelectionState and compares all ten flags at once. A new
// command needs a digit in Flags and in every expected string.
TEST(FtpCommands, EnabledBySelectionOnBothSides) {
    // Neighbouring cases differ in one thing to pin one rule. A remote directory can open in a new
    // window and a local one cannot. The root view limits only the local side: remote files keep
    // their commands while it is shown. With files selected but nothing focused, open, rename and
    // view go off, while delete, copy and size stay on.
    const EnableCase cases[] = {
        {"up row only, local", SIDE_LOCAL, false, false, E_NONE, Counts(0, 0, 1), "1100000000"},
        {"up row only, remote", SIDE_REMOTE, false, false, E_NONE, Counts(0, 0, 1), "1100000000"},
        {"one local file", SIDE_LOCAL, false, false, E_FILE, Counts(1, 0), "1111111110"},
        {"one remote file", SIDE_REMOTE, false, false, E_FILE, Counts(1, 0), "1111111110"},
        {"remote directory", SIDE_REMOTE, false, false, E_DIR, Counts(0, 1), "1110111011"},
        {"remote directory link", SIDE_REMOTE, false, false, E_DIRLINK, Counts(0, 1), "1110111011"},
        {"local directory", SIDE_LOCAL, false, false, E_DIR, Counts(0, 1), "1110111010"},
        {"local shortcut to a file", SIDE_LOCAL, false, false, E_FILELINK, Counts(1, 0), "1110111110"},
        {"desktop row", SIDE_LOCAL, false, false, E_DESKTOP, Counts(0, 1), "1100111010"},
        {"drive in the root view", SIDE_LOCAL, false, true, E_FIXED, Counts(0, 0, 0, 0, 1), "0100000010"},
        {"my computer row", SIDE_LOCAL, false, false, E_MYCOMPUTER, Counts(0, 0, 0, 1), "1100000000"},
        {"remote files while the local side shows the root view", SIDE_REMOTE, false, true, E_FILE, Counts(2, 0),
         "1111111110"},
        {"local files, nothing focused", SIDE_LOCAL, false, false, -1, Counts(2, 1), "1000111110"},
        {"single panel, local root view", SIDE_REMOTE, true, true, E_FILE, Counts(1, 0), "1111111110"},
        {"empty remote panel", SIDE_REMOTE, false, false, -1, Counts(0, 0), "1000000000"},
    };
    for (const EnableCase& c : cases) {
        SelectionState s;
        s.side = c.side;
        s.singlePanel = c.single;
        s.localRootView = c.rootView;
        // A focused value of -1 gives the type E_NONE, which the up row has as well, so hasFocus
        // is what tells the two apart: open is expected on for the up row and off without focus.
        s.hasFocus = c.focused >= 0;
        s.focusedType = c.focused >= 0 ? c.focused : E_NONE;
        s.counts = c.counts;
        EXPECT_EQ(Flags(DecideCommands(s)), c.expect) << c.what;
    }
}

// Only two states are set, so the disabled results also check that a fresh CommandStates starts
// with copy and unzip off. Refresh and close must come out enabled although no state was set for
// them.
TEST(FtpCommands, CommandIdsReachTheirStates) {
    CommandStates c;
    c.view = true;
    c.openInNewWindow = true;
    EXPECT_TRUE(CommandEnabled(c, CMD_VIEW));
    EXPECT_TRUE(CommandEnabled(c, CMD_OPEN_NEW_WINDOW));
    EXPECT_FALSE(CommandEnabled(c, CMD_COPY));
    EXPECT_FALSE(CommandEnabled(c, CMD_UNZIP));
    EXPECT_TRUE(CommandEnabled(c, CMD_REFRESH));  // not governed by the selection
    EXPECT_TRUE(CommandEnabled(c, CMD_CLOSE));
}

// A summary is given only when files are selected without folders, roots or drives; one such row
// among the files makes it empty. An up row is ignored: one file of 7 bytes plus the up row still
// gives 1 file. The leading space is the one that follows the prefix, as in the Total text below.
TEST(FtpCommands, SummaryTexts) {
    EXPECT_EQ(std::string(SelectionSummary(Counts(0, 0, 1))), "");
    EXPECT_EQ(std::string(SelectionSummary(Counts(2, 0, 0, 0, 0, 30))), " 2 files, 30 bytes");
    EXPECT_EQ(std::string(SelectionSummary(Counts(2, 1, 0, 0, 0, 30))), "");
    EXPECT_EQ(std::string(SelectionSummary(Counts(1, 0, 0, 1, 0, 5))), "");
    EXPECT_EQ(std::string(SelectionSummary(Counts(1, 0, 0, 0, 1, 5))), "");
    EXPECT_EQ(std::string(SelectionSummary(Counts(1, 0, 1, 0, 0, 7))), " 1 files, 7 bytes");
    // Sizes past 4 GiB add up right.
    EXPECT_EQ(std::string(SelectionSummary(Counts(2, 0, 0, 0, 0, 6000000000LL))), " 2 files, 6000000000 bytes");
    // Called directly, SummaryText does write out zero files, where SelectionSummary returned an
    // empty text.
    EXPECT_EQ(std::string(SummaryText(0, 0, "Total")), "Total 0 files, 0 bytes");
}

// label and tip start uninitialised, so each successful lookup is an ASSERT: the test stops before
// comparing pointers that were never set.
TEST(FtpCommands, ButtonLabelsFollowTheActiveSide) {
    const char *label, *tip;
    ASSERT_TRUE(ButtonText(CMD_COPY, SIDE_REMOTE, false, &label, &tip));
    EXPECT_STREQ(label, "Copy >>");
    EXPECT_STREQ(tip, "Copy remote files to local computer");
    ASSERT_TRUE(ButtonText(CMD_COPY, SIDE_LOCAL, false, &label, &tip));
    EXPECT_STREQ(label, "<< Copy");
    EXPECT_STREQ(tip, "Copy local files to remote site");
    ASSERT_TRUE(ButtonText(CMD_UNZIP, SIDE_REMOTE, false, &label, &tip));
    EXPECT_STREQ(label, "UnZip >>");
    ASSERT_TRUE(ButtonText(CMD_REFRESH, SIDE_LOCAL, false, &label, &tip));
    EXPECT_STREQ(label, "Refresh >");
    // The panels toggle reads by the mode, whichever side is active.
    ASSERT_TRUE(ButtonText(CMD_PANELS, SIDE_LOCAL, true, &label, &tip));
    // The label names the mode the button leads to, not the current one: true, for a single panel,
    // offers two panels.
    EXPECT_STREQ(label, "2 panels");
    EXPECT_STREQ(tip, "Two panels mode");
    ASSERT_TRUE(ButtonText(CMD_PANELS, SIDE_REMOTE, false, &label, &tip));
    EXPECT_STREQ(label, "1 panel");
    ASSERT_TRUE(ButtonText(CMD_CLOSE, SIDE_REMOTE, false, &label, &tip));
    EXPECT_STREQ(label, "Exit");
    // 0 is the id in the table's gap, and help has no button; neither may yield a text.
    EXPECT_FALSE(ButtonText(0, SIDE_REMOTE, false, &label, &tip));
    EXPECT_FALSE(ButtonText(CMD_HELP, SIDE_REMOTE, false, &label, &tip));
    // Eleven buttons, the place of the radios, Exit.
    EXPECT_EQ(kButtonTable[11].id, 0);
    EXPECT_EQ(kButtonTable[12].id, CMD_CLOSE);
}

// The order of the ids is pinned as well as their presence, and the returned count includes the
// zero entries: 12 for the remote menu and 11 for the local one. 280 is in the remote list only,
// and 277 sits in a different group on each side.
TEST(FtpCommands, ContextMenus) {
    const int* items;
    int n = ContextMenuItems(SIDE_REMOTE, &items);
    EXPECT_STREQ(ContextMenuName(SIDE_REMOTE), "FtpLeft_Menu");
    EXPECT_EQ(std::vector<int>(items, items + n),
              (std::vector<int>{261, 274, 280, 0, 205, 275, 277, 0, 263, 260, 0, 273}));
    n = ContextMenuItems(SIDE_LOCAL, &items);
    EXPECT_STREQ(ContextMenuName(SIDE_LOCAL), "FtpRight_Menu");
    EXPECT_EQ(std::vector<int>(items, items + n), (std::vector<int>{261, 274, 277, 0, 205, 275, 0, 263, 260, 0, 273}));
}

// Forward, a path box leads to its own panel and the panels lead to each other. Backward, a panel
// leads to its own path box and the path boxes lead to each other. With a single panel both
// directions just swap the remote panel and its path box. A focus outside these places stays where
// it is.
TEST(FtpCommands, FocusCycle) {
    struct {
        FocusPlace from;
        bool previous, single;
        FocusPlace to;
    } cases[] = {
        {FOCUS_REMOTE_PANEL, false, false, FOCUS_LOCAL_PANEL},
        {FOCUS_LOCAL_PATH, false, false, FOCUS_LOCAL_PANEL},
        {FOCUS_LOCAL_PANEL, false, false, FOCUS_REMOTE_PANEL},
        {FOCUS_REMOTE_PATH, false, false, FOCUS_REMOTE_PANEL},
        {FOCUS_REMOTE_PANEL, false, true, FOCUS_REMOTE_PATH},
        {FOCUS_REMOTE_PATH, false, true, FOCUS_REMOTE_PANEL},
        {FOCUS_LOCAL_PANEL, true, false, FOCUS_LOCAL_PATH},
        {FOCUS_REMOTE_PATH, true, false, FOCUS_LOCAL_PATH},
        {FOCUS_REMOTE_PANEL, true, false, FOCUS_REMOTE_PATH},
        {FOCUS_LOCAL_PATH, true, false, FOCUS_REMOTE_PATH},
        // The local path box is hidden in single-panel mode.
        {FOCUS_REMOTE_PATH, true, true, FOCUS_REMOTE_PANEL},
        {FOCUS_REMOTE_PANEL, true, true, FOCUS_REMOTE_PATH},
        {FOCUS_ELSEWHERE, false, false, FOCUS_ELSEWHERE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextFocus(c.from, c.previous, c.single), c.to) << c.from << " " << c.previous << " " << c.single;
    EXPECT_EQ(PanelTabTarget(SIDE_REMOTE, false), FOCUS_LOCAL_PANEL);
    // With a single panel there is no other panel to go to.
    EXPECT_EQ(PanelTabTarget(SIDE_REMOTE, true), FOCUS_ELSEWHERE);
    EXPECT_EQ(PanelTabTarget(SIDE_LOCAL, false), FOCUS_REMOTE_PANEL);
}

TEST(FtpCommands, PanelKeysAndEditing) {
    EXPECT_FALSE(BackspaceGoesUp(SIDE_REMOTE, "/"));
    EXPECT_TRUE(BackspaceGoesUp(SIDE_REMOTE, "/pub"));
    EXPECT_TRUE(BackspaceGoesUp(SIDE_LOCAL, "C:\\"));  // a drive root goes to the root view
    EXPECT_FALSE(BackspaceGoesUp(SIDE_LOCAL, ""));
    EXPECT_TRUE(FocusActivates(SIDE_LOCAL, false));
    EXPECT_TRUE(FocusActivates(SIDE_REMOTE, false));
    EXPECT_FALSE(FocusActivates(SIDE_REMOTE, true));
    // The types that accept a new name are files, directories and links to either. This has to
    // agree with the rename flag above, which is off for the desktop and drive rows.
    for (int t : {E_DIR, E_FILE, E_DIRLINK, E_FILELINK}) EXPECT_TRUE(CanEditLabel(t)) << t;
    for (int t : {E_NONE, E_DESKTOP, E_MYCOMPUTER, E_FIXED, E_CDROM}) EXPECT_FALSE(CanEditLabel(t)) << t;
}

}  // namespace
