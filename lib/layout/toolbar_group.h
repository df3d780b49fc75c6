// ToolBarGroup: a table that lines up buttons and other areas in one row, one
// column, or rows of a fixed number of columns.
#pragma once
#include "lib/layout/table_group.h"

// One entry of a toolbar's button list (AddToolBarButtons in
// display_areas_win32.h makes the buttons): identifier 0 makes a separator and
// -1 ends the list; an image index of -1 means no image.
struct ButtonDescriptor {
    int commandId;
    int imageIndex;
    const char* text;
    const char* tooltip;
};

class ToolBarGroup : public TableGroup {
public:
    ToolBarGroup() : columnsPerRow(0) {}

    // Puts the area in the next free place.
    void AddArea(Area* area);
    // 0: one row of any length; 1: one column; n: rows of n.
    void SetColumnsPerRow(unsigned n);
    unsigned ColumnsPerRow() const { return columnsPerRow; }

    // A toolbar has no minimum length along its direction.
    Extent Size(AreaDC dc, int mode) override;

private:
    unsigned columnsPerRow;
};

// The longest prefix of text (length characters) that measure says is at
// most room wide, found by binary search; measure(text, n) gives the width
// of the first n characters.
int EllipsisPrefix(const char* text, int length, int room, int (*measure)(void* context, const char* text, int n),
                   void* context);
