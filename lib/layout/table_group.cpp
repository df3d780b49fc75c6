#include "lib/layout/table_group.h"
#include <vector>
#include <string.h>
#include "lib/base/fatal.h"
#include "lib/base/heap.h"

static int Magnitude(int v) { return v < 0 ? -v : v; }

// Grows the lines from..to-1 until they and the gaps between them fill total; it does not shrink
// them. Only lines with the greatest weight grow, and if the weights are all zero every line does.
// Sizes 10, 20, 30 with weights 0, 1, 1, spacing 2 and total 77 need 64; the spare 13 splits into
// 6 and 7, giving 10, 26, 37.
void Distribute(LayoutLine* lines, int from, int to, int total, int spacing) {
    if (to <= from) return;
    int sum = spacing * (to - from - 1);
    uint16_t top = 0;
    for (int i = from; i < to; i++) {
        sum += lines[i].size;
        if (uint16_t(lines[i].weight) > top) top = uint16_t(lines[i].weight);
    }
    if (total < sum) return;
    int n = 0;
    for (int i = from; i < to; i++)
        if (uint16_t(lines[i].weight) == top) n++;
    int extra = total - sum;
    for (int i = from; i < to && extra != 0; i++) {
        if (uint16_t(lines[i].weight) != top) continue;
        // Dividing what is left by the lines still to serve passes the rounding remainder on, so
        // the whole of extra is handed out.
        int share = extra / n;
        lines[i].size += share;
        extra -= share;
        n--;
    }
}

static void* NeedMemory(size_t bytes) {
    // A request for nothing is raised to one byte, so that a null result can only mean failure.
    void* p = SAlloc(bytes ? bytes : 1);
    if (!p) Fatal("No memory");
    return p;
}

TableGroup::TableGroup()
    : cells(nullptr), columns(0), rows(0), cellCount(0), columnLines(nullptr), rowLines(nullptr),
      columnSpacing(0), rowSpacing(0), horzMargin(0), vertMargin(0), frameStyle(0) {}

TableGroup::~TableGroup() { RemoveAll(); }

// Empties only the area pointer; the cell's spans, frame and colour stay. The area may be
// destroyed by losing its parent, so a caller must not use it afterwards.
void TableGroup::LetGo(Cell& cell) {
    Area* a = cell.area;
    cell.area = nullptr;
    if (a) a->SetParent(nullptr);
}

// Cells inside both the old and the new grid keep their column and row; a size of zero or less in
// either direction empties the table.
void TableGroup::SetSize(int newColumns, int newRows) {
    if (newColumns == columns && newRows == rows) return;
    if (newColumns <= 0 || newRows <= 0) {
        RemoveAll();
        return;
    }
    // A grid whose cell count does not fit the counters cannot be held.
    if (int64_t(newColumns) * newRows > 0x7FFFFFF) Fatal("No memory");
    // Let go of the areas that fall outside. Releasing an owned area runs
    // its destructor, which must find the table consistent: each cell is
    // emptied before its area hears of it.
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            if (c >= newColumns || r >= newRows) LetGo(cells[r * columns + c]);

    // The new array is complete before the old one is freed. A blank cell has no area, no frame
    // and the colour -1, which means no colour of its own.
    Cell* fresh = static_cast<Cell*>(NeedMemory(sizeof(Cell) * size_t(newColumns) * size_t(newRows)));
    for (int i = 0; i < newColumns * newRows; i++) fresh[i] = Cell{nullptr, 0, 0, 0, -1};
    for (int r = 0; r < rows && r < newRows; r++)
        for (int c = 0; c < columns && c < newColumns; c++) fresh[r * newColumns + c] = cells[r * columns + c];
    // The line records are not filled here; Size resets them before reading them.
    LayoutLine* cl = static_cast<LayoutLine*>(NeedMemory(sizeof(LayoutLine) * size_t(newColumns)));
    LayoutLine* rl = static_cast<LayoutLine*>(NeedMemory(sizeof(LayoutLine) * size_t(newRows)));
    SFree(cells);
    SFree(columnLines);
    SFree(rowLines);
    cells = fresh;
    columnLines = cl;
    rowLines = rl;
    columns = newColumns;
    rows = newRows;
    cellCount = columns * rows;
}

// Extends the grid just far enough to hold the cell and leaves it alone if the cell is already
// inside.
void TableGroup::Grow(int column, int row) {
    int c = column + 1 > columns ? column + 1 : columns;
    int r = row + 1 > rows ? row + 1 : rows;
    SetSize(c, r);
}

void TableGroup::SetCell(int column, int row, Area* area, int columnSpan, int rowSpan) {
    if (column < 0 || row < 0) return;
    Grow(column, row);
    // The reference must be taken after Grow, which may have replaced the array.
    Cell& cell = cells[row * columns + column];
    // Setting the area a cell already holds must not release (and so
    // perhaps destroy) it.
    if (cell.area && cell.area != area) LetGo(cell);
    cell.area = area;
    if (!area) {
        cell.columnSpan = cell.rowSpan = 0;
        return;
    }
    // Spans are forced into 1 to 32767 to fit their 16-bit fields; Size later cuts them at the
    // table's edge.
    cell.columnSpan = int16_t(columnSpan < 1 ? 1 : columnSpan > 32767 ? 32767 : columnSpan);
    cell.rowSpan = int16_t(rowSpan < 1 ? 1 : rowSpan > 32767 ? 32767 : rowSpan);
    area->SetParent(this);
}

// Unlike LetGo this also resets spans, frame and colour. A position outside the grid is ignored
// and does not extend it.
void TableGroup::ClearCell(int column, int row) {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return;
    Cell& cell = cells[row * columns + column];
    LetGo(cell);
    cell = Cell{nullptr, 0, 0, 0, -1};
}

// A null area is not matched against empty cells: the answer is false, with column and row both
// -1.
bool TableGroup::FindCell(Area* area, int* column, int* row) {
    for (int i = 0; i < cellCount; i++) {
        if (area && cells[i].area == area) {
            *column = i % columns;
            *row = i / columns;
            return true;
        }
    }
    *column = *row = -1;
    return false;
}

void TableGroup::DeleteRow(int row) {
    if (row < 0 || row >= rows) return;
    // The row's areas are released before the rows below are copied over them, since otherwise
    // their pointers would be lost.
    for (int c = 0; c < columns; c++) ClearCell(c, row);
    for (int r = row; r + 1 < rows; r++)
        for (int c = 0; c < columns; c++) cells[r * columns + c] = cells[(r + 1) * columns + c];
    // After the shift the last row still points at areas that have moved up one row. Blanking it
    // keeps SetSize from releasing them. Deleting the only row empties the table.
    for (int c = 0; c < columns; c++) cells[(rows - 1) * columns + c] = Cell{nullptr, 0, 0, 0, -1};
    SetSize(columns, rows - 1);
}

void TableGroup::MoveRow(int from, int to) {
    if (from < 0 || to < 0 || from >= rows || to >= rows || from == to) return;
    std::vector<Cell> moved(cells + from * columns, cells + (from + 1) * columns);
    int step = to > from ? 1 : -1;
    for (int r = from; r != to; r += step)
        for (int c = 0; c < columns; c++) cells[r * columns + c] = cells[(r + step) * columns + c];
    for (int c = 0; c < columns; c++) cells[to * columns + c] = moved[size_t(c)];
    RequestLayout(LayoutPlace);
}

void TableGroup::SetCellColor(int column, int row, int colour) {
    if (column < 0 || row < 0) return;
    Grow(column, row);
    cells[row * columns + column].colour = colour;
}

void TableGroup::SetCellFrame(int column, int row, int style) {
    if (column < 0 || row < 0) return;
    Grow(column, row);
    cells[row * columns + column].frame = style;
}

const TableGroup::Cell* TableGroup::CellAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
    return &cells[row * columns + column];
}

void TableGroup::Remove(Area* child) {
    for (int i = 0; i < cellCount; i++) {
        if (child && cells[i].area == child) {
            // The index is turned back into a position: 7 in a table of 3 columns is column 1, row
            // 2.
            ClearCell(i % columns, i / columns);
            return;
        }
    }
}

// The index counts cells, as Count does, so an empty cell inside the range gives null.
Area* TableGroup::ChildAt(int index) {
    if (index < 0 || index >= cellCount) return nullptr;
    return cells[index].area;
}

void TableGroup::RemoveAll() {
    // Areas are let go while the array still exists, because a destructor run from here may come
    // back to the table.
    for (int i = 0; i < cellCount; i++) LetGo(cells[i]);
    SFree(cells);
    SFree(columnLines);
    SFree(rowLines);
    cells = nullptr;
    columnLines = rowLines = nullptr;
    columns = rows = cellCount = 0;
}

int TableGroup::Count() { return columns * rows; }

// A line takes the greatest weight among the children that start in it, and the table takes the
// greatest of its lines, so that an enclosing table knows whether this one wants to stretch.
void TableGroup::ComputeWeights() {
    // Nested tables settle their weights first, so that a stretching leaf
    // deep down already counts in the first measurement.
    for (int i = 0; i < cellCount; i++)
        if (TableGroup* inner = dynamic_cast<TableGroup*>(cells[i].area)) inner->ComputeWeights();
    for (int c = 0; c < columns; c++) columnLines[c].weight = 0;
    for (int r = 0; r < rows; r++) rowLines[r].weight = 0;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            Area* a = cells[r * columns + c].area;
            if (!a) continue;
            if (a->horzWeight > columnLines[c].weight) columnLines[c].weight = a->horzWeight;
            if (a->vertWeight > rowLines[r].weight) rowLines[r].weight = a->vertWeight;
        }
    }
    int16_t h = 0, v = 0;
    for (int c = 0; c < columns; c++) if (columnLines[c].weight > h) h = columnLines[c].weight;
    for (int r = 0; r < rows; r++) if (rowLines[r].weight > v) v = rowLines[r].weight;
    horzWeight = h;
    vertWeight = v;
}

// Adds the gaps inside the span: sizes 10 and 20 with spacing 2 give 32. The span must end within
// the table, which Size ensures by cutting it. The row version works the same way.
int TableGroup::SpannedColumns(int column, int span) const {
    int w = columnLines[column].size;
    for (int k = 1; k < span; k++) w += columnLines[column + k].size + columnSpacing;
    return w;
}

int TableGroup::SpannedRows(int row, int span) const {
    int h = rowLines[row].size;
    for (int k = 1; k < span; k++) h += rowLines[row + k].size + rowSpacing;
    return h;
}

// Resets the lines, settles the weights, then measures the cells span by span. The result is the
// least size that holds the children, the gaps, the margins and the frame, and the line sizes stay
// behind for Place.
Extent TableGroup::Size(AreaDC dc, int mode) {
    for (int c = 0; c < columns; c++) columnLines[c] = LayoutLine{0, 0};
    for (int r = 0; r < rows; r++) rowLines[r] = LayoutLine{0, 0};
    ComputeWeights();

    int maxSpan = 0;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            Cell& cell = cells[r * columns + c];
            // The cut is written back to the cell, so the span stays shortened if the table grows
            // later.
            if (cell.columnSpan > columns - c) cell.columnSpan = int16_t(columns - c);
            if (cell.rowSpan > rows - r) cell.rowSpan = int16_t(rows - r);
            if (cell.columnSpan > maxSpan) maxSpan = cell.columnSpan;
            if (cell.rowSpan > maxSpan) maxSpan = cell.rowSpan;
        }
    }

    // Single cells settle their columns and rows before spanning cells
    // widen them.
    for (int span = 1; span <= maxSpan; span++) {
        for (int r = 0; r < rows; r++) {
            for (int c = 0; c < columns; c++) {
                Cell& cell = cells[r * columns + c];
                // A cell with unequal spans is measured in two passes: one spanning 2 columns and
                // 1 row sets its row in pass 1 and its columns in pass 2.
                if (!cell.area || (cell.columnSpan != span && cell.rowSpan != span)) continue;
                Extent e = cell.area->Size(dc, mode);
                // The frame takes its thickness on both sides, and its sign does not affect the
                // room it needs.
                if (cell.frame) {
                    e.width += 2 * Magnitude(cell.frame);
                    e.height += 2 * Magnitude(cell.frame);
                }
                if (cell.columnSpan == span && SpannedColumns(c, span) < e.width) {
                    if (span == 1) columnLines[c].size = e.width;
                    else Distribute(columnLines, c, c + span, e.width, columnSpacing);
                }
                if (cell.rowSpan == span && SpannedRows(r, span) < e.height) {
                    if (span == 1) rowLines[r].size = e.height;
                    else Distribute(rowLines, r, r + span, e.height, rowSpacing);
                }
            }
        }
    }

    int f = Magnitude(frameStyle);
    Extent size{2 * horzMargin + 2 * f, 2 * vertMargin + 2 * f};
    if (columns > 0) size.width += SpannedColumns(0, columns);
    if (rows > 0) size.height += SpannedRows(0, rows);
    return size;
}

void TableGroup::Place(AreaDC dc, const Rect& r) {
    int f = Magnitude(frameStyle);
    // Measuring again drops the stretch of an earlier placement, which Distribute could not undo.
    // The qualified call uses this class's own measurement even if a derived class overrides Size.
    TableGroup::Size(dc, SizeMinimum);
    // The lines get what remains inside frame and margins: 200 wide with frame 1 and margin 4
    // leaves 190.
    Distribute(columnLines, 0, columns, r.Width() - 2 * (f + horzMargin), columnSpacing);
    Distribute(rowLines, 0, rows, r.Height() - 2 * (f + vertMargin), rowSpacing);

    int y = r.top + vertMargin + f;
    for (int row = 0; row < rows; row++) {
        // A line of size zero is passed over together with its spacing, and the children starting
        // in it are not placed.
        if (rowLines[row].size == 0) continue;
        int x = r.left + horzMargin + f;
        for (int col = 0; col < columns; col++) {
            if (columnLines[col].size == 0) continue;
            Cell& cell = cells[row * columns + col];
            if (Area* a = cell.area) {
                Rect box{x, y, x + SpannedColumns(col, cell.columnSpan), y + SpannedRows(row, cell.rowSpan)};
                // The child gets the box without its frame; Paint grows the child's rectangle by
                // the same amount to find the frame again.
                if (cell.frame) box = box.Grown(-Magnitude(cell.frame));
                a->Place(dc, box);
                a->ClearLayoutRequest();
            }
            x += columnLines[col].size + columnSpacing;
        }
        y += rowLines[row].size + rowSpacing;
    }
    // Arrange places the table in this rectangle again when it needs a full layout.
    rect = r;
    ClearLayoutRequest();
}

// Level 1 means that a child asked for layout, and a higher level that the whole table must be
// placed again. Level 1 is raised to 2 as soon as one child has outgrown its room; otherwise the
// children that asked arrange themselves where they are.
void TableGroup::Arrange(AreaDC dc) {
    if (cellCount == 0 || !LayoutPending()) return;
    if (StoredLevel() == 1) {
        // Re-place the whole table only when a child that asked no longer
        // fits the room it was given.
        for (int i = 0; i < cellCount && StoredLevel() == 1; i++) {
            Cell& cell = cells[i];
            if (!cell.area || !cell.area->LayoutPending()) continue;
            Extent e = cell.area->Size(dc, SizeMinimum);
            // The area's rectangle is the room its cell gave it, frame taken off.
            const Rect& b = cell.area->Bounds();
            // Shrinking does not count: in a room of 50 by 20, a child going from 40 to 45 wide
            // stays put, while 55 forces a new placement.
            if (e.width > b.Width() || e.height > b.Height()) SetStoredLevel(2);
        }
    }
    if (StoredLevel() > 1) {
        Place(dc, rect);
        // Other children may have moved, so the whole table is repainted and not just the one that
        // asked.
        Invalidate(rect);
    } else {
        for (int i = 0; i < cellCount; i++)
            if (cells[i].area && cells[i].area->LayoutPending()) cells[i].area->Arrange(dc);
        ClearLayoutRequest();
    }
}

void TableGroup::Paint(AreaDC dc, const Rect& update) {
    if (frameStyle) DrawFrame(dc, rect, frameStyle);
    if (!rect.Meets(update)) return;
    for (int i = 0; i < cellCount; i++) {
        Cell& cell = cells[i];
        // A hidden area is not drawn, so that hiding it shows.
        if (!cell.area || !cell.area->IsVisible()) continue;
        Rect box = cell.area->Bounds().Grown(Magnitude(cell.frame));
        if (!box.Meets(update)) continue;
        if (cell.colour != -1) {
            // The child paints with the cell's colour as background, and the old one is put back
            // so that it does not leak into the next cell.
            int old = DcSetBackColor(dc, cell.colour);
            cell.area->Paint(dc, update);
            DcSetBackColor(dc, old);
        } else {
            cell.area->Paint(dc, update);
        }
        if (cell.frame) DrawFrame(dc, box, cell.frame);
    }
}

// Runs before the background is erased: what is painted here and then excluded from the clip is
// not erased over. A cell without a colour leaves this to its child.
void TableGroup::ClipOpaque(AreaDC dc) {
    for (int i = 0; i < cellCount; i++) {
        Cell& cell = cells[i];
        if (!cell.area || !cell.area->IsVisible()) continue;
        if (cell.colour == -1) {
            cell.area->ClipOpaque(dc);
            continue;
        }
        int old = DcSetBackColor(dc, cell.colour);
        DcFillOpaque(dc, cell.area->Bounds());
        cell.area->ClipOpaque(dc);
        DcSetBackColor(dc, old);
        // The exclusion comes last, because it would also cut off the fill and whatever the child
        // paints in its own ClipOpaque.
        DcExcludeClip(dc, cell.area->Bounds());
    }
}

int TableGroup::BackgroundColor(Area* child) {
    for (int i = 0; i < cellCount; i++)
        if (child && cells[i].area == child && cells[i].colour != -1) return cells[i].colour;
    // With no colour in the child's cell, the base class is asked with the table itself as the
    // child.
    return Area::BackgroundColor(this);
}
