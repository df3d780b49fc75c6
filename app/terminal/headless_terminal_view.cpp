/*
 * Remembers notices instead of drawing: invalidated rectangles grow into one union, the latest
 * scroll replaces the one before, and a request for a history entry gets an answer prepared
 * beforehand, until Clear starts over.
 */
#include "app/terminal/headless_terminal_view.h"

void HeadlessTerminalView::InvalidateCells(const TermRect& cells) {
    if (cells.left >= cells.right || cells.top >= cells.bottom) return;
    // An empty union takes the rectangle as it is; merging with {0, 0, 0, 0} would stretch it to
    // the top left corner.
    if (invalid.left >= invalid.right || invalid.top >= invalid.bottom) {
        invalid = cells;
    } else {
        if (cells.left < invalid.left) invalid.left = cells.left;
        if (cells.top < invalid.top) invalid.top = cells.top;
        if (cells.right > invalid.right) invalid.right = cells.right;
        if (cells.bottom > invalid.bottom) invalid.bottom = cells.bottom;
    }
    invalidations++;
}

void HeadlessTerminalView::ScrollCells(const TermRect& cells, int dx, int dy) {
    lastScroll = cells;
    lastScrollDx = dx;
    lastScrollDy = dy;
    scrolls++;
}

SString HeadlessTerminalView::ChooseHistory(const SArray<SString>& history, bool dropDown) {
    if (history.Count() == 0) return SString();
    historyChoices++;
    lastDropDown = dropDown;
    if (historyAnswer < 0 || historyAnswer >= history.Count()) return SString();
    return history[historyAnswer];
}

void HeadlessTerminalView::Clear() {
    // Assigning a fresh object resets every field, so the test's settings are carried across by
    // hand.
    int keepModifiers = modifiers, keepAnswer = historyAnswer;
    *this = HeadlessTerminalView();
    modifiers = keepModifiers;
    historyAnswer = keepAnswer;
}
