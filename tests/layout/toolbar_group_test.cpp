/*
 * Checks how a toolbar arranges its areas in cells, and how the search for a text's longest
 * fitting prefix behaves. The toolbar tests fill a bar through AddArea, choose one row, one column
 * or wrapped rows with SetColumnsPerRow, and then measure and place it without a window. The
 * prefix test needs no bar: it passes its own width function and compares the result with a plain
 * count.
 */
#include <gtest/gtest.h>
#include <string.h>
#include "lib/layout/toolbar_group.h"
#include "lib/layout/space_area.h"
#include "tests/layout/layout_fixtures.h"

namespace {

// The bar deletes what is made here. A flag passed in is set on that deletion, so it has to
// outlive the bar.
FixedArea* Owned(int w, int h, bool* destroyed = nullptr) {
    FixedArea* a = new FixedArea(w, h);
    a->ownedByParent = 1;
    a->destroyed = destroyed;
    return a;
}

TEST(ToolBarGroupTest, OneRowWhenColumnsPerRowIsZero) {
    ToolBarGroup bar;
    bar.columnSpacing = 1;
    FixedArea* a = Owned(20, 10);
    FixedArea* b = Owned(30, 12);
    SpaceArea* gap = new SpaceArea(4, 4);
    gap->ownedByParent = 1;
    bar.AddArea(a);
    bar.AddArea(gap);
    bar.AddArea(b);
    EXPECT_EQ(bar.Columns(), 3);
    EXPECT_EQ(bar.Rows(), 1);
    // No minimum length along the row; the height still counts.
    EXPECT_TRUE(bar.Size(nullptr, SizeMinimum) == (Extent{0, 12}));
    // The length is 20 + 1 + 4 + 1 + 30 = 56, and the height is that of the tallest area, 12.
    EXPECT_TRUE(bar.Size(nullptr, SizePreferred) == (Extent{56, 12}));
    bar.Place(nullptr, Rect{0, 0, 56, 12});
    EXPECT_TRUE(a->Bounds() == (Rect{0, 0, 20, 12}));
    EXPECT_TRUE(gap->Bounds() == (Rect{21, 0, 25, 12}));
    EXPECT_TRUE(b->Bounds() == (Rect{26, 0, 56, 12}));
}

TEST(ToolBarGroupTest, OneColumnWhenColumnsPerRowIsOne) {
    ToolBarGroup bar;
    bar.SetColumnsPerRow(1);
    FixedArea* a = Owned(20, 10);
    FixedArea* b = Owned(30, 10);
    FixedArea* c = Owned(25, 10);
    bar.AddArea(a);
    bar.AddArea(b);
    bar.AddArea(c);
    int col, row;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(bar.FindCell(i == 0 ? a : i == 1 ? b : c, &col, &row));
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, i);
    }
    // The width is the widest area's, and now the height is the direction without a minimum.
    EXPECT_TRUE(bar.Size(nullptr, SizeMinimum) == (Extent{30, 0}));
    bar.Place(nullptr, Rect{0, 0, 30, 30});
    EXPECT_TRUE(a->Bounds() == (Rect{0, 0, 30, 10}));
    EXPECT_TRUE(c->Bounds() == (Rect{0, 20, 30, 30}));
}

TEST(ToolBarGroupTest, ChangingColumnsPerRowKeepsTheAreasInOrder) {
    ToolBarGroup bar;
    bool gone[5] = {};
    FixedArea* areas[5];
    for (int i = 0; i < 5; i++) bar.AddArea(areas[i] = Owned(10, 10, &gone[i]));
    bar.SetColumnsPerRow(2);
    EXPECT_EQ(bar.Columns(), 2);
    EXPECT_EQ(bar.Rows(), 3);
    // Moving the areas to other cells must neither destroy them nor clear their ownership, or
    // RemoveAll would not delete them at the end.
    for (int i = 0; i < 5; i++) {
        EXPECT_FALSE(gone[i]);
        EXPECT_EQ(bar.ChildAt(i), areas[i]);
        EXPECT_EQ(areas[i]->ownedByParent, 1);
    }
    // The next area goes by the count of cells: a new row, the hole stays.
    FixedArea* extra = Owned(10, 10);
    // Five areas in two columns make six cells, number 5 being empty. The new area takes number 6
    // and opens a fourth row, hence the eight columns later.
    bar.AddArea(extra);
    EXPECT_EQ(bar.ChildAt(5), nullptr);
    EXPECT_EQ(bar.ChildAt(6), extra);
    // Back to one row: empty cells keep their places.
    bar.SetColumnsPerRow(0);
    EXPECT_EQ(bar.Columns(), 8);
    EXPECT_EQ(bar.Rows(), 1);
    EXPECT_EQ(bar.ChildAt(4), areas[4]);
    EXPECT_EQ(bar.ChildAt(6), extra);
    bar.RemoveAll();
    for (bool g : gone) EXPECT_TRUE(g);
}

// Widths by character: narrow i, wide m, everything else 6 pixels.
int CharWidths(void* calls, const char* text, int n) {
    ++*static_cast<int*>(calls);
    int w = 0;
    for (int i = 0; i < n; i++) w += text[i] == 'i' ? 2 : text[i] == 'm' ? 10 : 6;
    return w;
}

TEST(EllipsisPrefixTest, FindsTheLongestPrefixThatFits) {
    const char* texts[] = {"abcdefghij", "mimimimimimimimi", "iiiiiiiiiimmmmmm", "m", "ab"};
    for (const char* t : texts) {
        int len = int(strlen(t));
        for (int room = 0; room <= 100; room++) {
            int calls = 0;
            int got = EllipsisPrefix(t, len, room, CharWidths, &calls);
            // The longest fitting prefix, short of the whole text, counted one
            // character at a time.
            int want = 0;
            while (want + 1 < len && CharWidths(&calls, t, want + 1) <= room) want++;
            EXPECT_EQ(got, want) << t << " in " << room;
        }
    }
    int calls = 0;
    // The first 25 letters measure exactly 150, so a walk would take some 25 calls, while halving
    // 52 positions takes at most 6.
    EllipsisPrefix("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 52, 150, CharWidths, &calls);
    EXPECT_LE(calls, 6);  // a binary search, not a walk
}

}  // namespace
