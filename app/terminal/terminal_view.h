// What the screen model asks of the window that shows it. The Win32 terminal
// view implements this with invalidation, ScrollWindow, the caret and the
// scroll bars; the native build and the tests use HeadlessTerminalView,
// which records what was asked.
#pragma once
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

// Cells: left, top, right, bottom, right and bottom exclusive.
struct TermRect {
    int left, top, right, bottom;
};

class TerminalView {
public:
    virtual ~TerminalView() {}
    // The cells of the rectangle changed and must be painted again.
    virtual void InvalidateCells(const TermRect& cells) = 0;
    // The displayed contents of the rectangle move by dx columns and dy rows
    // (negative: left or up); the uncovered cells are invalidated.
    virtual void ScrollCells(const TermRect& cells, int dx, int dy) = 0;
    // Paint what is invalid now rather than at the next idle moment.
    virtual void Update() = 0;
    // The cursor moved: follow it and place the caret.
    virtual void CursorMoved(int column, int row) = 0;
    // The history length or the grid size changed: update the scroll bars.
    virtual void HistoryChanged(int historyLength) = 0;
    // The selection or the command history changed: tell the parent window.
    virtual void NotifyParent() = 0;
    virtual void Bell() = 0;
    // The modifier keys held down now (termkey::ShiftDown, ControlDown).
    virtual int Modifiers() = 0;
    // Lets the user pick a line of the command history (most recent first);
    // an empty result when nothing was chosen or the history is empty.
    virtual SString ChooseHistory(const SArray<SString>& history, bool dropDown) = 0;
    // The host set the window title (UTF-8, controls removed, at most 256
    // characters).
    virtual void TitleChanged(const char* title) {}
    // The model is being destroyed: the view must not touch it again.
    virtual void ModelGone() {}
};
