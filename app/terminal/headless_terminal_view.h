// A TerminalView with no window: it counts the notices and keeps the last
// of each, so tests can see what the model asked for.
#pragma once
#include "app/terminal/terminal_view.h"

class HeadlessTerminalView : public TerminalView {
public:
    void InvalidateCells(const TermRect& cells) override;
    void ScrollCells(const TermRect& cells, int dx, int dy) override;
    void Update() override { updates++; }
    void CursorMoved(int column, int row) override {
        cursorColumn = column;
        cursorRow = row;
        cursorMoves++;
    }
    void HistoryChanged(int historyLength) override {
        lastHistoryLength = historyLength;
        historyChanges++;
    }
    void NotifyParent() override { parentNotices++; }
    void Bell() override { bells++; }
    int Modifiers() override { return modifiers; }
    SString ChooseHistory(const SArray<SString>& history, bool dropDown) override;
    void TitleChanged(const char* text) override {
        title = text;
        titles++;
    }

    // Forgets everything recorded (the settings below stay).
    void Clear();

    int invalidations = 0;
    TermRect invalid = {0, 0, 0, 0};  // union of the invalidated cells since Clear
    int scrolls = 0;
    TermRect lastScroll = {0, 0, 0, 0};
    int lastScrollDx = 0, lastScrollDy = 0;
    int updates = 0;
    int cursorMoves = 0;
    int cursorColumn = 0, cursorRow = 0;
    int historyChanges = 0;
    int lastHistoryLength = 0;
    int parentNotices = 0;
    int bells = 0;
    int historyChoices = 0;   // ChooseHistory calls
    bool lastDropDown = false;
    SString title;
    int titles = 0;

    // Settings a test makes: keys held down, and the history dialog's answer
    // (the entry with that index, or nothing when out of range).
    int modifiers = 0;
    int historyAnswer = -1;
};
