// A panel view that keeps selection and focus the way a list view does
// (they follow rows that are removed), for tests of the panel model.
#pragma once
#include <algorithm>
#include <set>
#include <vector>
#include "app/ftp_panels/panel_model.h"

class RecordingPanelView : public PanelView {
public:
    int rows = 0;
    int focus = -1;
    std::set<int> selected;
    int replaced = 0;  // RowsReplaced calls

    void RowsReplaced(int count) override {
        rows = count;
        focus = -1;
        selected.clear();
        replaced++;
    }
    void RowAppended(int row) override { rows++; }
    void RowRemoved(int row) override {
        std::set<int> moved;
        for (int r : selected)
            if (r != row) moved.insert(r > row ? r - 1 : r);
        selected = moved;
        if (focus == row) focus = -1;
        else if (focus > row) focus--;
        rows--;
    }
    void RowChanged(int row) override {}
    int FocusedRow() override { return focus; }
    std::vector<int> SelectedRows() override { return std::vector<int>(selected.begin(), selected.end()); }
    void SetSelected(int row, bool on) override {
        if (on) selected.insert(row);
        else selected.erase(row);
    }
    void FocusRow(int row) override { focus = row; }
};
