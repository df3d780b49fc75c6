// ToolBarGroup: a table that lines up buttons and other areas in one row, one
// column, or rows of a fixed number of columns.
#pragma once
#include "lib/layout/table_group.h"

class BitmapObject;

// One entry of a toolbar's button list: identifier 0 makes a separator and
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

    // Adds buttons (flat, owned by the toolbar) and separators for the
    // descriptors; images are cut from the bitmap strip at imageWidth each.
    void AddButtons(const ButtonDescriptor* descriptors, int count, BitmapObject* bitmap, int imageWidth);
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
