// Geometry of the layout engine with fixed leaves and no window.
#include <gtest/gtest.h>
#include <memory>
#include "lib/layout/table_group.h"
#include "lib/layout/space_area.h"
#include "tests/layout/layout_fixtures.h"
#include "tests/support/fatal_catcher.h"

namespace {

// Checks a table layout by giving it leaves of known size and comparing exact pixel results. A
// test fills cells with SetCell, then Size measures the minimum, Place hands out a rectangle, and
// the leaves' Bounds show where the space went. Later tests go on to layout requests, pointer
// dispatch, cell ownership, painting and invalidation, which rely on the same parent links and
// placed rectangles. Leaves on the stack stay the property of the test, so outside the ownership
// cases RemoveAll detaches them before the scope ends.
Rect R(int l, int t, int r, int b) { return Rect{l, t, r, b}; }

// One row of fixed leaves placed in a given width.
struct RowCase {
    const char* what;
    std::vector<int> widths;   // 0: an empty cell
    std::vector<int> weights;  // horizontal weight of each leaf
    // The margin is used both horizontally and vertically. The sign of the frame does not affect
    // geometry: its absolute value is the pixels taken on each side.
    int spacing, margin, frame;
    int minWidth;              // measured minimum
    int placeWidth;
    std::vector<int> columns;  // column sizes after placing
    std::vector<int> lefts;    // left edge of each leaf (-1 for empty cells)
};

// An empty column makes the measured minimum and the placed extent differ. With widths 30, 0, 50
// and spacing 2 the minimum is 30 + 0 + 50 + 2 * 2 = 84, but placing skips the empty column and
// its gap, so the last leaf starts at 32 and not at 34. At width 100 the spare 16 goes to the last
// column, giving 66, and it ends at 98.
const RowCase rowCases[] = {
    {"both weights 0 share 18 spare pixels 9 and 9", {30, 50}, {0, 0}, 2, 0, 0, 82, 100, {39, 59}, {0, 41}},
    {"weight 1 takes all spare space", {30, 50}, {0, 1}, 2, 0, 0, 82, 100, {30, 68}, {0, 32}},
    {"ten spare pixels over three give 3, 3, 4", {10, 10, 10}, {0, 0, 0}, 0, 0, 0, 30, 40, {13, 13, 14}, {0, 13, 26}},
    {"only the highest weights share", {10, 10, 10}, {2, 1, 2}, 0, 0, 0, 30, 41, {15, 10, 16}, {0, 15, 25}},
    {"nothing shrinks below the minimum", {30, 50}, {0, 0}, 2, 0, 0, 82, 60, {30, 50}, {0, 32}},
    {"empty column: spacing counted, skipped in placing", {30, 0, 50}, {1, 0, 1}, 2, 0, 0, 84, 84, {30, 0, 50}, {0, -1, 32}},
    {"empty column takes no space beside a heavier one", {30, 0, 50}, {0, 0, 1}, 2, 0, 0, 84, 100, {30, 0, 66}, {0, -1, 32}},
    {"table frame 1 and margins 3 add 8", {30, 50}, {0, 0}, 2, 3, 1, 90, 90, {30, 50}, {4, 36}},
    {"frame -2 and margin 1 offset the content by 3", {20}, {0}, 0, 1, -2, 26, 30, {24}, {3}},
};

TEST(TableGroupGeometry, RowsOfFixedLeaves) {
    for (const RowCase& c : rowCases) {
        SCOPED_TRACE(c.what);
        TableGroup t;
        t.columnSpacing = c.spacing;
        t.horzMargin = c.margin;
        t.vertMargin = c.margin;
        t.frameStyle = c.frame;
        std::vector<std::unique_ptr<FixedArea>> leaves;
        for (size_t i = 0; i < c.widths.size(); i++) {
            if (c.widths[i] == 0) {
                // No SetCell call is made for an empty cell, so the table is widened here to make
                // the column exist.
                t.SetSize(int(i) + 1, 1);
                // The null entry keeps leaf indices equal to column indices, which the checks
                // below depend on.
                leaves.emplace_back(nullptr);
                continue;
            }
            leaves.emplace_back(new FixedArea(c.widths[i], 10));
            leaves.back()->horzWeight = int16_t(c.weights[i]);
            t.SetCell(int(i), 0, leaves.back().get());
        }
        EXPECT_EQ(t.Size(nullptr, SizeMinimum).width, c.minWidth);
        // The height is exactly the leaf's 10 pixels plus margin and frame on both sides, so no
        // vertical space is left over. Margin 1 with frame -2 gives 10 + 2 * 3 = 16.
        t.Place(nullptr, R(0, 0, c.placeWidth, 10 + 2 * (c.margin + (c.frame < 0 ? -c.frame : c.frame))));
        for (size_t i = 0; i < c.columns.size(); i++) EXPECT_EQ(t.ColumnLine(int(i)).size, c.columns[i]) << "column " << i;
        for (size_t i = 0; i < leaves.size(); i++) {
            if (!leaves[i]) continue;
            EXPECT_EQ(leaves[i]->Bounds().left, c.lefts[i]) << "leaf " << i;
            EXPECT_EQ(leaves[i]->Bounds().Width(), c.columns[i]) << "leaf " << i;
        }
        EXPECT_FALSE(t.LayoutPending());
        t.RemoveAll();  // the leaves are not owned; they die after the table lets go
    }
}

// The single cells need 30 + 2 + 50 = 82 pixels and the spanning one needs 100, so its columns
// must gain 18. With equal weights they gain 9 each, 39 and 59; with b at weight 1 its column
// takes all 18 and becomes 68.
TEST(TableGroupGeometry, SpanningCellWidensOnlyHeaviestColumns) {
    for (int weight : {0, 1}) {
        SCOPED_TRACE(weight);
        TableGroup t;
        t.columnSpacing = 2;
        FixedArea a(30, 10), b(50, 10), wide(100, 10);
        b.horzWeight = int16_t(weight);
        t.SetCell(0, 0, &a);
        t.SetCell(1, 0, &b);
        t.SetCell(0, 1, &wide, 2, 1);
        Extent e = t.Size(nullptr, SizeMinimum);
        EXPECT_EQ(e.width, 100);
        EXPECT_EQ(e.height, 20);
        if (weight) {
            EXPECT_EQ(t.ColumnLine(0).size, 30);
            EXPECT_EQ(t.ColumnLine(1).size, 68);
        } else {
            EXPECT_EQ(t.ColumnLine(0).size, 39);
            EXPECT_EQ(t.ColumnLine(1).size, 59);
        }
        // The rectangle has the measured size but starts at 5, 5, which shows that children are
        // placed relative to the table's origin: the second row begins at 5 + 10 = 15.
        t.Place(nullptr, R(5, 5, 105, 25));
        EXPECT_TRUE(wide.Bounds() == R(5, 15, 105, 25));
        EXPECT_EQ(b.Bounds().right, 105);
        t.RemoveAll();
    }
}

TEST(TableGroupGeometry, SpansAreClampedToTheTable) {
    TableGroup t;
    FixedArea a(40, 10), b(10, 10);
    // A span does not enlarge the grid. Column 1 exists because b is put there, and no cell is
    // ever set in a second row.
    t.SetCell(0, 0, &a, 5, 3);  // far beyond a 2 x 1 table
    t.SetCell(1, 0, &b);
    EXPECT_EQ(t.Size(nullptr, SizeMinimum).width, 40);
    // The stored spans themselves are checked after measuring, so the cell really holds 2 by 1
    // from then on and not the requested 5 by 3.
    EXPECT_EQ(t.CellAt(0, 0)->columnSpan, 2);
    EXPECT_EQ(t.CellAt(0, 0)->rowSpan, 1);
    t.RemoveAll();
}

TEST(TableGroupGeometry, CellFrameTakesPixelsOnEverySide) {
    TableGroup t;
    FixedArea a(20, 10);
    t.SetCell(0, 0, &a);
    t.SetCellFrame(0, 0, -2);
    Extent e = t.Size(nullptr, SizeMinimum);
    EXPECT_EQ(e.width, 24);
    EXPECT_EQ(e.height, 14);
    // The cell grows to the full 30 by 20 and the leaf gets what is left inside the 2-pixel frame:
    // 2 to 28 across and 2 to 18 down.
    t.Place(nullptr, R(0, 0, 30, 20));
    EXPECT_TRUE(a.Bounds() == R(2, 2, 28, 18));
    t.RemoveAll();
}

TEST(TableGroupGeometry, RowsAndWeightsRiseThroughNestedGroups) {
    TableGroup outer, inner;
    FixedArea a(10, 10), b(10, 10), c(10, 10);
    c.vertWeight = 3;
    inner.SetCell(0, 0, &c);
    outer.SetCell(0, 0, &a);
    outer.SetCell(0, 1, &inner);
    outer.SetCell(0, 2, &b);
    outer.rowSpacing = 1;
    // Measuring also updates the groups' own weights, so the weight checks have to follow this
    // call. The height is three rows of 10 plus two gaps of 1.
    EXPECT_EQ(outer.Size(nullptr, SizeMinimum).height, 32);
    EXPECT_EQ(inner.vertWeight, 3);
    EXPECT_EQ(outer.vertWeight, 3);
    // There are 52 - 32 = 20 spare pixels, and the middle row takes them all because weight 3 has
    // risen from c through inner. It becomes 30 high, from 11 to 41, and b follows after the
    // 1-pixel gap at 42.
    outer.Place(nullptr, R(0, 0, 10, 52));
    EXPECT_TRUE(a.Bounds() == R(0, 0, 10, 10));
    EXPECT_TRUE(inner.Bounds() == R(0, 11, 10, 41));
    EXPECT_TRUE(c.Bounds() == R(0, 11, 10, 41));
    EXPECT_TRUE(b.Bounds() == R(0, 42, 10, 52));
    outer.RemoveAll();
    inner.RemoveAll();
}

TEST(TableGroupGeometry, DistributeGivesRemainderToLaterRecords) {
    // Each record starts with its size and weight. The first one has size 5 so that a write
    // outside the requested range would show.
    LayoutLine lines[4] = {{5, 0}, {0, 0}, {0, 0}, {0, 0}};
    // The range runs from index 1 up to but not including 4. Ten pixels over three records give 3
    // each, and the odd pixel lands on the last.
    Distribute(lines, 1, 4, 10, 0);
    EXPECT_EQ(lines[0].size, 5);  // outside the range
    EXPECT_EQ(lines[1].size, 3);
    EXPECT_EQ(lines[2].size, 3);
    EXPECT_EQ(lines[3].size, 4);
    // Weights compare as unsigned 16-bit numbers: -1 is the heaviest.
    LayoutLine signedLines[2] = {{0, 1}, {0, -1}};
    // As an unsigned 16-bit number -1 is 65535, which beats 1, so the second record receives all 7
    // pixels.
    Distribute(signedLines, 0, 2, 7, 0);
    EXPECT_EQ(signedLines[0].size, 0);
    EXPECT_EQ(signedLines[1].size, 7);
}

TEST(TableGroupLayoutRequests, RequestRisesToTheRootAsChildLevel) {
    TableGroup root, mid;
    FixedArea leaf(5, 5), other(5, 5);
    mid.SetCell(0, 0, &leaf);
    root.SetCell(0, 0, &mid);
    root.SetCell(1, 0, &other);
    // Placing clears the pending levels, so any level seen further down comes from the request
    // alone.
    root.Place(nullptr, R(0, 0, 10, 5));
    EXPECT_EQ(root.StoredLevel(), 0);
    EXPECT_EQ(mid.StoredLevel(), 0);
    EXPECT_EQ(other.StoredLevel(), 0);

    leaf.RequestLayout(LayoutWindow);
    EXPECT_EQ(leaf.StoredLevel(), 3);
    // Ancestors do not copy the leaf's level 3. They store 1, enough to lead a later pass down to
    // the child that asked, while the sibling stays at 0.
    EXPECT_EQ(mid.StoredLevel(), 1);
    EXPECT_EQ(root.StoredLevel(), 1);
    EXPECT_EQ(other.StoredLevel(), 0);

    // A weaker request does not cancel a stronger one still pending.
    leaf.RequestLayout(LayoutChildren);
    EXPECT_EQ(leaf.StoredLevel(), 3);
    root.RemoveAll();
    mid.RemoveAll();
}

TEST(TableGroupLayoutRequests, ArrangeReplacesOnlyWhenAChildNoLongerFits) {
    TableGroup root;
    FixedArea a(20, 10), b(20, 10), c(20, 10);
    root.SetCell(0, 0, &a);
    root.SetCell(1, 0, &b);
    root.SetCell(2, 0, &c);
    root.Place(nullptr, R(0, 0, 90, 10));  // 30 each
    // Placement counts are compared with this value, so the checks do not depend on how often the
    // first Place reached the leaf.
    int placedBefore = a.placed;

    // b asks, still fits its 30 pixels: only b is arranged (placed in its
    // own rectangle), the others are not touched.
    b.w = 25;
    b.RequestLayout(LayoutPlace);
    root.Arrange(nullptr);
    EXPECT_EQ(a.placed, placedBefore);
    EXPECT_EQ(b.arranged, 1);
    EXPECT_EQ(c.arranged, 0);
    EXPECT_TRUE(b.Bounds() == R(30, 0, 60, 10));
    EXPECT_FALSE(root.LayoutPending());
    EXPECT_FALSE(b.LayoutPending());

    // b grows beyond its column: the whole table is placed again.
    b.w = 40;
    b.RequestLayout(LayoutPlace);
    // The minimum is now 20 + 40 + 20 = 80 of the 90 pixels. The 10 spare ones are shared 3, 3, 4,
    // so the columns become 23, 43 and 24 wide.
    root.Arrange(nullptr);
    EXPECT_EQ(a.placed, placedBefore + 1);
    EXPECT_TRUE(b.Bounds() == R(23, 0, 66, 10));  // 10 spare: 3, 3, 4
    EXPECT_TRUE(c.Bounds() == R(66, 0, 90, 10));
    EXPECT_FALSE(root.LayoutPending());

    // Nothing pending: nothing happens.
    root.Arrange(nullptr);
    EXPECT_EQ(a.placed, placedBefore + 1);
    root.RemoveAll();
}

TEST(GroupPointerDispatch, EdgesHiddenChildrenAndFirstAnswer) {
    std::vector<std::string> log;
    TableGroup t;
    FixedArea a(10, 10, &log, "a"), b(10, 10, &log, "b");
    t.SetCell(0, 0, &a);
    t.SetCell(1, 0, &b);
    t.Place(nullptr, R(0, 0, 20, 10));
    // Each leaf returns its own number to pointer calls, so the result tells which child was
    // reached; 0 means that none answered.
    a.answer = 7;
    b.answer = 9;
    EXPECT_EQ(t.HitTest(0, 0), 7);
    EXPECT_EQ(t.HitTest(19, 9), 9);
    EXPECT_EQ(t.HitTest(10, 5), 9);   // a's right edge belongs to b
    EXPECT_EQ(t.HitTest(20, 5), 0);   // the group's right edge: no child
    EXPECT_EQ(t.HitTest(5, 10), 0);   // the bottom edge
    EXPECT_EQ(t.HitTest(-1, 5), 0);

    b.tip = "tip of b";
    b.Show(0);
    EXPECT_EQ(t.ButtonDown(15, 5), 0);  // hidden children get no presses
    EXPECT_STREQ(t.TipText(15, 5), "tip of b");  // but are asked for tips
    EXPECT_EQ(t.TipText(5, 5), nullptr);
    EXPECT_EQ(t.ButtonDown(5, 5), 7);
    // The press at 15, 5 left no entry, so hidden b was never called, rather than called and its
    // answer dropped.
    EXPECT_EQ(log, std::vector<std::string>({"a:down"}));
    t.RemoveAll();
}

TEST(TableGroupCells, OwnershipAndDetaching) {
    // The leaves set these flags when they are destroyed. They are declared outside the inner
    // scope so that they outlive the table.
    bool d1 = false, d2 = false, d3 = false;
    FixedArea kept(1, 1);
    {
        TableGroup t;
        auto* owned1 = new FixedArea(1, 1);
        owned1->ownedByParent = 1;
        owned1->destroyed = &d1;
        auto* owned2 = new FixedArea(1, 1);
        owned2->ownedByParent = 1;
        owned2->destroyed = &d2;
        auto* owned3 = new FixedArea(1, 1);
        owned3->ownedByParent = 1;
        owned3->destroyed = &d3;
        t.SetCell(0, 0, owned1);
        t.SetCell(1, 1, owned2);
        t.SetCell(2, 0, &kept);
        t.SetCell(0, 2, owned3);
        EXPECT_EQ(t.Columns(), 3);
        EXPECT_EQ(t.Rows(), 3);
        // Cells are counted row by row, index = row * columns + column. In this 3 by 3 grid the
        // cell at column 1, row 1 is 1 * 3 + 1 = 4, and index 9 is past the end and gives null.
        EXPECT_EQ(t.Count(), 9);
        EXPECT_EQ(t.ChildAt(5), nullptr);
        EXPECT_EQ(t.ChildAt(4), owned2);
        EXPECT_EQ(t.ChildAt(9), nullptr);

        int c, r;
        ASSERT_TRUE(t.FindCell(owned2, &c, &r));
        EXPECT_EQ(c, 1);
        EXPECT_EQ(r, 1);
        // Null is not matched with an empty cell, although the grid has several; the search fails
        // and sets the column to -1.
        EXPECT_FALSE(t.FindCell(nullptr, &c, &r));
        EXPECT_EQ(c, -1);

        // Indices shift with the column count: owned2 stays at column 1, row 1, but with two
        // columns that is 1 * 2 + 1 = 3.
        t.SetSize(2, 3);  // drops column 2: the kept leaf is let go, not destroyed
        EXPECT_EQ(kept.Parent(), nullptr);
        EXPECT_EQ(t.ChildAt(0), owned1);
        EXPECT_EQ(t.ChildAt(3), owned2);

        t.ClearCell(0, 0);  // owned: destroyed
        EXPECT_TRUE(d1);
        t.ClearCell(7, 7);  // outside: nothing

        // Row 0 is already empty here, so nothing is destroyed. The areas below keep their
        // columns: owned2 is now at index 1 and owned3 at index 2.
        t.DeleteRow(0);  // row 1 moves up
        EXPECT_EQ(t.Rows(), 2);
        EXPECT_EQ(t.ChildAt(1), owned2);
        EXPECT_EQ(t.ChildAt(2), owned3);
        EXPECT_FALSE(d2);

        // Moving a row keeps its areas (owned ones are not destroyed) and
        // shifts the rows between; a move outside the table does nothing.
        t.MoveRow(1, 0);
        EXPECT_EQ(t.ChildAt(0), owned3);
        EXPECT_EQ(t.ChildAt(3), owned2);
        EXPECT_EQ(owned3->Parent(), &t);
        // Puts the rows back in their earlier order, so the checks after the out-of-range move see
        // owned2 at 1 and owned3 at 2 again.
        t.MoveRow(0, 1);
        t.MoveRow(0, 5);
        EXPECT_EQ(t.ChildAt(1), owned2);
        EXPECT_EQ(t.ChildAt(2), owned3);
        EXPECT_FALSE(d2);
        EXPECT_FALSE(d3);

        // Destroying an attached non-owned area detaches it from the cell.
        auto* loose = new FixedArea(1, 1);
        t.SetCell(1, 1, loose);
        delete loose;
        EXPECT_EQ(t.ChildAt(3), nullptr);

        // Zero columns leave no cells whatever the row count, so both remaining owned leaves are
        // destroyed.
        t.SetSize(0, 5);
        EXPECT_EQ(t.Count(), 0);
        EXPECT_TRUE(d2);
        EXPECT_TRUE(d3);
    }
    {
        // A table's destruction destroys what it owns.
        bool gone = false;
        // Declared after the flag on purpose: locals die in reverse order, so the flag still
        // exists when the table goes and an owned leaf writes to it.
        TableGroup t;
        auto* owned = new FixedArea(1, 1);
        owned->ownedByParent = 1;
        owned->destroyed = &gone;
        t.SetCell(0, 0, owned);
        // Replacing an occupant must not destroy it when it is the same area, or the cell would
        // keep a dangling pointer.
        t.SetCell(0, 0, owned);  // setting it again keeps it
        EXPECT_FALSE(gone);
        EXPECT_EQ(t.ChildAt(0), owned);
        EXPECT_EQ(owned->Parent(), &t);
        t.SetCell(1, 0, &kept);
    }
    EXPECT_EQ(kept.Parent(), nullptr);
}

TEST(TableGroupCells, AGridTooLargeToHoldIsFatal) {
    TableGroup t;
    FixedArea a(1, 1);
    t.SetCell(1, 1, &a);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a plain 32-bit product would look
    // like an empty grid.
    EXPECT_EQ(FatalMessageOf([&] { t.SetSize(1 << 16, 1 << 16); }), "No memory");
    // Growing to this row needs 2 * (2^28 + 1) = 2^29 + 2 cells. That count still fits a 32-bit
    // int, so this case differs from the wrapped one above.
    EXPECT_EQ(FatalMessageOf([&] { t.SetCell(0, 1 << 28, &a); }), "No memory");
    // The failed calls must leave the old 2 by 2 grid usable, with a still at column 1, row 1,
    // which is index 3.
    EXPECT_EQ(t.Count(), 4);  // unchanged
    EXPECT_EQ(t.ChildAt(3), &a);
    t.RemoveAll();
}

TEST(TableGroupCells, BackgroundColourComesFromTheCellOrAbove) {
    TableGroup outer, inner;
    FixedArea a(1, 1), b(1, 1);
    inner.SetCell(0, 0, &a);
    inner.SetCell(1, 0, &b);
    inner.SetCellColor(1, 0, 0x123456);
    outer.SetCell(0, 0, &inner);
    // No cell on the way up has a colour yet, and -1 reports that.
    EXPECT_EQ(a.BackgroundColor(nullptr), -1);
    EXPECT_EQ(b.BackgroundColor(nullptr), 0x123456);
    outer.SetCellColor(0, 0, 0xABCDEF);
    // The cell of a has no colour, so the question passes through inner to the outer cell that
    // holds it.
    EXPECT_EQ(a.BackgroundColor(nullptr), 0xABCDEF);
    EXPECT_EQ(inner.BackgroundColor(nullptr), 0xABCDEF);
    outer.RemoveAll();
    inner.RemoveAll();
}

TEST(SpaceAreaTest, NegativeDimensionAbsorbsSpareSpace) {
    SpaceArea s;
    // The magnitude gives the size and the sign gives the weight: -4 is 4 pixels with weight 1,
    // while 10 is fixed with weight 0.
    s.SetSpace(-4, 10);
    EXPECT_TRUE(s.Size(nullptr, SizeMaximum) == (Extent{4, 10}));
    EXPECT_EQ(s.horzWeight, 1);
    EXPECT_EQ(s.vertWeight, 0);
}

#ifndef _WIN32
// A leaf that paints by noting the background colour it is painted with.
class ColourLeaf : public FixedArea {
public:
    using FixedArea::FixedArea;
    // Records the colour already set on the device context when the leaf is called, which shows
    // what the table prepared for that cell.
    void Paint(AreaDC dc, const Rect&) override {
        log->push_back(name + ":" + std::to_string(dc->backColour));
    }
};

TEST(TableGroupPainting, OrderUpdateRectColoursFramesAndHidden) {
    std::vector<std::string> log;
    TableGroup t;
    ColourLeaf a(10, 10, &log, "a"), b(10, 10, &log, "b"), c(10, 10, &log, "c");
    t.SetCell(0, 0, &a);
    t.SetCell(1, 0, &b);
    t.SetCell(0, 1, &c);
    t.SetCellColor(1, 0, 0x00FF00);
    t.SetCellFrame(0, 1, 1);
    t.Place(nullptr, R(0, 0, 22, 22));  // columns 12 (c and its frame) and 10
    RecordingDC dc;
    dc.backColour = 7;

    t.Paint(&dc, R(0, 0, 22, 22));
    // b sees its cell's colour, 0x00FF00 or 65280, and c, painted after it, sees 7 again. The
    // table therefore restores the colour after each coloured cell.
    EXPECT_EQ(log, std::vector<std::string>({"a:7", "b:65280", "c:7"}));
    EXPECT_EQ(dc.backColour, 7);
    // c's frame is drawn around its cell: a raised bevel of two polylines.
    ASSERT_EQ(dc.lines.size(), 4u);
    EXPECT_EQ(dc.lines[0].pen, PenHighlight);
    EXPECT_EQ(dc.lines[0].x0, 0);
    EXPECT_EQ(dc.lines[0].y0, 20);   // bottom - 2 of the cell 10..22
    EXPECT_EQ(dc.lines[1].x1, 11);   // right - 1 of the cell 0..12
    EXPECT_EQ(dc.lines[2].pen, PenShadow);
    EXPECT_EQ(dc.lines[3].y1, 21);   // bottom - 1
    EXPECT_EQ(dc.lines[3].x1, -1);   // left - 1

    log.clear();
    // This rectangle touches a's cell at x = 12 and c's cell at y = 10. Right and bottom edges are
    // exclusive, so sharing an edge does not count as meeting.
    t.Paint(&dc, R(12, 0, 22, 10));  // only b meets it
    EXPECT_EQ(log, std::vector<std::string>({"b:65280"}));

    log.clear();
    b.Show(0);
    t.Paint(&dc, R(0, 0, 22, 22));
    EXPECT_EQ(log, std::vector<std::string>({"a:7", "c:7"}));

    log.clear();
    t.Paint(&dc, R(22, 0, 30, 22));  // outside: nothing
    EXPECT_TRUE(log.empty());

    // Erasing: a coloured cell is filled with its colour and clipped out.
    b.Show(1);
    RecordingDC erase;
    t.ClipOpaque(&erase);
    ASSERT_EQ(erase.fills.size(), 1u);
    EXPECT_TRUE(erase.fills[0].first == b.Bounds());
    EXPECT_EQ(erase.fills[0].second, 0x00FF00);
    ASSERT_EQ(erase.excluded.size(), 1u);
    EXPECT_TRUE(erase.excluded[0] == b.Bounds());
    EXPECT_EQ(erase.backColour, 0xFFFFFF);
    t.RemoveAll();
}

TEST(DrawFrameTest, StylesPickPensAndWidths) {
    struct Case {
        int style;
        std::vector<AreaPen> pens;
    } cases[] = {
        {1, {PenHighlight, PenHighlight, PenShadow, PenShadow}},
        {-1, {PenShadow, PenShadow, PenHighlight, PenHighlight}},
        {2, {PenFace, PenFace, PenFrame, PenFrame, PenHighlight, PenHighlight, PenShadow, PenShadow}},
        {-3, {PenShadow, PenShadow, PenHighlight, PenHighlight, PenFrame, PenFrame, PenFace, PenFace}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        RecordingDC dc;
        DrawFrame(&dc, R(10, 10, 20, 20), c.style);
        // A wrong count must stop the test here, because the loop below indexes the recorded lines
        // by the expected number.
        ASSERT_EQ(dc.lines.size(), c.pens.size());
        for (size_t i = 0; i < c.pens.size(); i++) EXPECT_EQ(dc.lines[i].pen, c.pens[i]);
        if (c.pens.size() == 8) {
            EXPECT_EQ(dc.lines[4].x0, 11);  // the inner bevel is one pixel in
            // The inner rectangle is 11 to 19, and a bevel starts at bottom - 2, so 19 - 2 = 17.
            EXPECT_EQ(dc.lines[4].y0, 17);
        }
    }
}

#endif

TEST(TableGroupInvalidate, ClipsToOwnRectangleOnTheWayUp) {
    struct Root : TableGroup {
        std::vector<Rect> seen;
        // Records the rectangle and passes it no further, so the list holds exactly what the child
        // sent up after its own clipping.
        void Invalidate(const Rect& r) override { seen.push_back(r); }
    } root;
    FixedArea a(10, 10);
    root.SetCell(0, 0, &a);
    root.Place(nullptr, R(0, 0, 10, 10));
    a.Invalidate(R(5, 5, 50, 50));
    a.Invalidate(R(20, 20, 30, 30));
    ASSERT_EQ(root.seen.size(), 2u);
    EXPECT_TRUE(root.seen[0] == R(5, 5, 10, 10));
    // A rectangle wholly outside the leaf becomes the empty one at the origin, and it is still
    // passed to the parent.
    EXPECT_TRUE(root.seen[1] == R(0, 0, 0, 0));
    root.RemoveAll();
}

}  // namespace
