/*
 * Changes the anchor, end and direction held in TerminalWindow and invalidates the rows affected.
 * Direction 0 marks an empty selection, and the functions test it before repainting an old one.
 * Dragging calls for StartSelection first, then ExtendSelection for each new cell.
 */
#include "app/terminal/terminal_selection.h"

void InvalidateRows(TerminalWindow& t, int first, int last) {
    if (first > last) {
        int swap = first;
        first = last;
        last = swap;
    }
    // The rectangle's bottom is exclusive, hence last + 1.
    t.View()->InvalidateCells(TermRect{0, first, t.width, last + 1});
}

void StartSelection(TerminalWindow& t, TermPoint cell) {
    // Has to come before the anchor and end are overwritten, or the old highlight's rows would be
    // lost.
    if (t.selectionDirection != 0) InvalidateRows(t, t.anchorRow, t.endRow);
    t.anchorColumn = t.endColumn = cell.column;
    t.anchorRow = t.endRow = cell.row;
    t.selectionDirection = 0;
    t.SelectionChanged();
}

void ExtendSelection(TerminalWindow& t, TermPoint cell) {
    int oldEnd = t.endRow;
    bool changed = cell.column != t.endColumn || cell.row != t.endRow;
    t.endColumn = cell.column;
    t.endRow = cell.row;
    t.selectionDirection = SelectionDirectionOf(t.anchorColumn, t.anchorRow, t.endColumn, t.endRow);
    // Rows between the anchor and the nearer end keep their look, so the strip from the old to the
    // new end row is enough.
    if (changed) InvalidateRows(t, oldEnd, t.endRow);
}

bool SelectWord(TerminalWindow& t, TermPoint cell, AlphaNumericTest isAlphaNumeric) {
    if (!t.FetchRow(cell.row)) return false;
    int start, end;
    if (!WordBounds(t.FetchedChars(), t.width, cell.column, isAlphaNumeric, &start, &end)) return false;
    if (t.selectionDirection != 0) InvalidateRows(t, t.anchorRow, t.endRow);
    t.anchorColumn = start;
    t.endColumn = end;
    t.anchorRow = t.endRow = cell.row;
    t.selectionDirection = 1;
    InvalidateRows(t, cell.row, cell.row);
    t.SelectionChanged();
    return true;
}

void SelectAll(TerminalWindow& t) {
    StartSelection(t, TermPoint{0, 0});
    ExtendSelection(t, TermPoint{t.width, t.height});
    // StartSelection reported an empty selection and ExtendSelection reports nothing, so the final
    // state is announced here.
    t.SelectionChanged();
}
