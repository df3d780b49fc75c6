// TableGroup: a grid of cells, each holding an area with column and row
// spans, a frame and a background colour; columns and rows get the spare
// space by weight.
#pragma once
#include "lib/layout/area.h"

// A column's or row's size and stretch weight while measuring and placing.
struct LayoutLine {
    int size;
    int16_t weight;
};

// Gives the records from..to-1 (with spacing between them) together at least
// total pixels: the spare space goes in equal integer shares to the records
// of the highest weight, the remainder falling to the later ones. Nothing
// ever shrinks.
void Distribute(LayoutLine* lines, int from, int to, int total, int spacing);

class TableGroup : public Group {
public:
    struct Cell {
        Area* area;
        int16_t columnSpan;
        int16_t rowSpan;
        int frame;
        int colour;  // -1 for none
    };

    TableGroup();
    ~TableGroup() override;

    void SetSize(int columns, int rows);
    void SetCell(int column, int row, Area* area, int columnSpan = 1, int rowSpan = 1);
    void ClearCell(int column, int row);
    // (column, row) of the cell holding the area, or false with (-1, -1).
    bool FindCell(Area* area, int* column, int* row);
    void DeleteRow(int row);
    // Moves a row's cells to another row, the rows between shifting by one;
    // the areas stay in the table.
    void MoveRow(int from, int to);
    void SetCellColor(int column, int row, int colour);
    void SetCellFrame(int column, int row, int style);
    void ComputeWeights();

    int Columns() const { return columns; }
    int Rows() const { return rows; }
    const Cell* CellAt(int column, int row) const;
    const LayoutLine& ColumnLine(int i) const { return columnLines[i]; }
    const LayoutLine& RowLine(int i) const { return rowLines[i]; }

    void Remove(Area* child) override;
    Area* ChildAt(int index) override;
    void RemoveAll() override;
    int Count() override;

    void Paint(AreaDC dc, const Rect& update) override;
    void ClipOpaque(AreaDC dc) override;
    Extent Size(AreaDC dc, int mode) override;
    void Place(AreaDC dc, const Rect& rect) override;
    void Arrange(AreaDC dc) override;
    int BackgroundColor(Area* child) override;

protected:
    Cell* cells;
    int columns;
    int rows;
    int cellCount;
    LayoutLine* columnLines;
    LayoutLine* rowLines;

public:
    int columnSpacing;
    int rowSpacing;
    int horzMargin;
    int vertMargin;
    int frameStyle;

private:
    void Grow(int column, int row);
    void LetGo(Cell& cell);
    // The pixels a cell's spanned columns (or rows) take, spacing included.
    int SpannedColumns(int column, int span) const;
    int SpannedRows(int row, int span) const;
};
