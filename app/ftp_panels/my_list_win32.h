// One FTP panel on the screen: a list view (report view, selection always
// shown, in-place editing, several rows selectable) that draws the rows of
// its PanelModel. The control holds no copies of the rows: it asks for each
// cell's text as it paints (a virtual list), so a panel of 100 000 rows is
// filled at once and always shows exactly what the model holds.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include "app/ftp_panels/panel_model.h"
#include "lib/layout/window_areas_win32.h"

class MyList : public ControlArea<ListView>, public PanelView {
public:
    // id: 101 for the remote panel, 102 for the local one.
    MyList(int id, PanelModel* model);
    ~MyList() override;

    bool Create(AreaWindow window) override;
    // Takes whatever its table cell gives: nothing as minimum and
    // preference, the screen as maximum.
    Extent Size(AreaDC dc, int mode) override;
    void Place(AreaDC dc, const Rect& rect) override;
    // The name column takes the panel's width beside the size and date
    // columns (single-panel mode), or goes back to its usual width.
    void SetNameFillsPanel(bool on);

    // The parent's WM_NOTIFY for this control; true when handled.
    bool HandleNotify(NMHDR* header, LRESULT* result);
    // Highlights the row under a drag (-1: none).
    void HighlightDropTarget(int row);
    int DropTarget() const { return dropTarget; }
    PanelModel* Model() const { return model; }
    // Set when the rows' times are UTC (local files, servers that give
    // machine facts): the Date column shows them in local time; otherwise
    // as they came.
    const std::atomic<bool>* timesUtc = nullptr;

    // PanelView
    void RowsReplaced(int count) override;
    void RowAppended(int row) override;
    void RowRemoved(int row) override;
    void RowChanged(int row) override;
    int FocusedRow() override;
    std::vector<int> SelectedRows() override;
    void SetSelected(int row, bool selected) override;
    void FocusRow(int row) override;

private:
    PanelModel* model;
    int dropTarget = -1;
    bool nameFills = false;
    void FitNameColumn();
};
