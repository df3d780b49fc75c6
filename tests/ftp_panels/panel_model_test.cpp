// The panel model: sort clicks, selection and focus kept across a re-sort
// and a reread, counts and collection of the selection, notice edits.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp_panels/panel_model.h"
#include "tests/ftp_panels/recording_panel_view.h"
#include "tests/ftp_panels/test_entries.h"

namespace {

// Drives a PanelModel against a recording view, so sorting, selection and focus can be checked
// without a window. Entries and their order are read from the panel, selected rows and focus from
// the view, and the helpers join the two by row number. Each test gets a new fixture whose SetUp
// loads the same six entries out of order. Rows move with every sort, so the tests find entries by
// name.
class PanelModelTest : public ::testing::Test {
protected:
    // Must stay above panel, which is built with its address: members are constructed in this
    // order and destroyed in reverse.
    RecordingPanelView view;
    PanelModel panel{&view};

    void SetUp() override {
        EntryArray rows;
        rows.Add(MakeEntry(E_FILE, "b.txt", 200, 30));
        rows.Add(MakeEntry(E_DIR, "src", 0, 10));
        rows.Add(MakeEntry(E_FILE, "A.txt", 100, 20));
        rows.Add(MakeEntry(E_NONE, ""));
        rows.Add(MakeEntry(E_FILE, "c.bin", 5368709120LL, 40));
        rows.Add(MakeEntry(E_DIR, "docs", 0, 50));
        panel.SetEntries(rows, false);
    }
    // The up row has an empty name, so a listing that starts with it gives a string with a leading
    // space.
    std::string Order() {
        std::string out;
        for (int i = 0; i < panel.Count(); i++) out += std::string(i ? " " : "") + panel.Entries()[i].name.Text();
        return out;
    }
    // Names come in row order, not in the order of selecting. A selected up row adds no text and
    // would not be noticed here.
    std::string Selected() {
        std::string out;
        for (int r : view.SelectedRows()) out += std::string(out.empty() ? "" : " ") + panel.Entries()[r].name.Text();
        return out;
    }
    void Select(const char* name) { view.SetSelected(panel.FindByName(name), true); }
};

}  // namespace

TEST_F(PanelModelTest, FirstListingIsNameAscendingWithUpRowFirst) {
    EXPECT_EQ(panel.SortIndex(), 0);
    EXPECT_EQ(Order(), " docs src A.txt b.txt c.bin");
    EXPECT_EQ(view.rows, 6);
}

TEST_F(PanelModelTest, ColumnClicks) {
    // The sort index is twice the column, plus one when descending: column 1 gives 2, then 3. Each
    // step starts from the state the last one left, so the order of this table matters. The final
    // step goes from 5 to 0, which shows that a new column starts ascending whatever the direction
    // was before.
    struct Step { int column; int sortIndex; const char* order; } steps[] = {
        {0, 1, " src docs c.bin b.txt A.txt"},  // same column: descending
        {1, 2, " docs src A.txt b.txt c.bin"},  // new column: ascending
        {1, 3, " docs src c.bin b.txt A.txt"},  // folders stay before files
        {2, 4, " src docs A.txt b.txt c.bin"},
        {2, 5, " docs src c.bin b.txt A.txt"},
        {0, 0, " docs src A.txt b.txt c.bin"},
    };
    for (const Step& s : steps) {
        panel.SortByColumn(s.column);
        EXPECT_EQ(panel.SortIndex(), s.sortIndex);
        std::string order = Order();
        // Both folders have size 0, so either order is accepted here by rewriting "src docs" to
        // the expected form. Under the other sort indexes the order must match exactly.
        if (s.sortIndex == 2 || s.sortIndex == 3) {  // the two folders tie on size
            size_t p = order.find("src docs");
            if (p != std::string::npos) order.replace(p, 8, "docs src");
        }
        EXPECT_EQ(order, s.order) << "column " << s.column;
    }
}

TEST_F(PanelModelTest, SelectionAndFocusSurviveResortAndReread) {
    Select("b.txt");
    Select("src");
    view.FocusRow(panel.FindByName("c.bin"));
    panel.SortByColumn(1);
    panel.SortByColumn(1);  // size descending
    EXPECT_EQ(Selected(), "src b.txt");
    EXPECT_STREQ(panel.Entries()[view.focus].name.Text(), "c.bin");

    // A reread: the server now spells one name differently and one file is gone.
    EntryArray fresh;
    fresh.Add(MakeEntry(E_NONE, ""));
    // The selection is carried over by name without regard to case, so "src" selects "SRC", while
    // the missing b.txt simply drops out.
    fresh.Add(MakeEntry(E_DIR, "SRC", 0, 10));
    fresh.Add(MakeEntry(E_FILE, "A.txt", 100, 20));
    // The size differs from the first listing, yet the focus must still find this entry, as it
    // goes by name.
    fresh.Add(MakeEntry(E_FILE, "c.bin", 1, 40));
    panel.SetEntries(fresh, true);
    EXPECT_EQ(Selected(), "SRC");
    EXPECT_STREQ(panel.Entries()[view.focus].name.Text(), "c.bin");
}

TEST_F(PanelModelTest, WithoutFocusTheUpRowGetsIt) {
    Select("A.txt");
    panel.Redisplay(true);
    EXPECT_EQ(view.focus, 0);
    EXPECT_EQ(panel.Entries()[0].type, E_NONE);
    // With false, neither the selection nor the focus is carried over, and the up row gets no
    // focus either.
    panel.Redisplay(false);
    EXPECT_EQ(view.focus, -1);
    EXPECT_EQ(Selected(), "");
}

TEST_F(PanelModelTest, CountAndCollect) {
    EntryArray rows;
    rows.Add(MakeEntry(E_NONE, ""));
    rows.Add(MakeEntry(E_DESKTOP, "/home/u/Desktop"));
    rows.Add(MakeEntry(E_MYCOMPUTER, ""));
    rows.Add(MakeEntry(E_DIR, "d"));
    // In 32 bits the sum of these two sizes would wrap to 1705032704.
    rows.Add(MakeEntry(E_FILE, "f1", 3000000000LL));
    rows.Add(MakeEntry(E_FILE, "f2", 3000000000LL));
    rows.Add(MakeEntry(E_DIRLINK, "l.lnk"));
    rows.Add(MakeEntry(E_FIXED, "C:\\", 100));
    panel.SetEntries(rows, false);
    for (int i = 0; i < panel.Count(); i++) view.SetSelected(i, true);
    SelectionCounts c = panel.CountSelection();
    EXPECT_EQ(c.bytes, 6000000000LL);  // past 4 GiB without wrapping
    EXPECT_EQ(c.files, 2);
    EXPECT_EQ(c.folders, 2);
    EXPECT_EQ(c.ups, 1);
    EXPECT_EQ(c.roots, 1);
    EXPECT_EQ(c.drives, 1);

    EntryArray all, transfer;
    EXPECT_EQ(panel.CollectSelection(all, false), 7);
    EXPECT_EQ(panel.CollectSelection(transfer, true), 5);
    std::string names;
    for (const Entry& e : transfer) names += std::to_string(e.type) + ",";
    // These are the numeric values of the entry kinds, so renumbering the enum breaks this check
    // even if the filter stays the same.
    EXPECT_EQ(names, "2,3,4,4,5,");
}

TEST_F(PanelModelTest, NoticeEdits) {
    EXPECT_EQ(panel.FindByName("a.txt"), -1);  // case-sensitive
    int row = panel.FindByName("A.txt");
    ASSERT_GE(row, 0);
    Select("b.txt");
    // A.txt is row 3 and the selected b.txt row 4, so the removal moves b.txt up to row 3 and its
    // selection has to move with it.
    panel.RemoveEntry(row);
    EXPECT_EQ(panel.FindByName("A.txt"), -1);
    EXPECT_EQ(Selected(), "b.txt");
    int added = panel.AppendEntry(MakeEntry(E_FILE, "A.txt", 1));
    EXPECT_EQ(added, panel.Count() - 1);  // at the end, not sorted in
    EXPECT_EQ(view.rows, panel.Count());
    panel.RenameItem(added, "Z.txt");
    EXPECT_STREQ(panel.Entries()[added].name.Text(), "Z.txt");
    panel.Clear();
    EXPECT_EQ(view.rows, 0);
}
