// Mouse selection on the screen model: start, extend, the word under a
// double click, everything. The selection runs from the anchor cell up to,
// not including, the end cell; the rows whose look changes are invalidated
// through the model's view as whole-width strips.
#pragma once
#include "app/terminal/terminal_view_rules.h"
#include "app/terminal/terminal_window.h"

// Invalidates the rows first .. last (either order) across the whole width.
void InvalidateRows(TerminalWindow& t, int first, int last);
// A new, empty selection at the cell; the old one's rows are repainted.
void StartSelection(TerminalWindow& t, TermPoint cell);
// Moves the selection's end to the cell.
void ExtendSelection(TerminalWindow& t, TermPoint cell);
// Selects the word around the cell; false (the old selection kept) when the
// character there is not a word character.
bool SelectWord(TerminalWindow& t, TermPoint cell, AlphaNumericTest isAlphaNumeric);
// Selects the whole screen.
void SelectAll(TerminalWindow& t);
