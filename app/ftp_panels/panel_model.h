// What one FTP panel holds and how its rows change: the entries in display
// order, the sort order, selection kept across re-sorts and rereads, the
// selection's counts, and the edits that notices and file operations make.
//
// The model and its view are touched only on the window's thread; workers
// build new rows on their own and hand them over (SetEntries), so a panel is
// never seen half changed. Every row that comes in or goes out is a private
// copy (PrivateCopy). Row i of the view always shows Entries()[i].
#pragma once
#include <stdint.h>
#include <vector>
#include "app/ftp_panels/ftp_entry.h"

// A copy whose name shares no storage with the original: texts are not
// shared between threads (their reference counts are not atomic), so rows
// that cross from a worker to the window, or back, are copied this way.
Entry PrivateCopy(const Entry& e);

// The control side of a panel (a list view on Windows, a recorder in tests).
class PanelView {
public:
    virtual ~PanelView() {}
    // Every row is new: count rows, none selected or focused.
    virtual void RowsReplaced(int count) = 0;
    virtual void RowAppended(int row) = 0;
    virtual void RowRemoved(int row) = 0;
    virtual void RowChanged(int row) = 0;
    // -1 when no row has the focus.
    virtual int FocusedRow() = 0;
    // Selected rows in row order.
    virtual std::vector<int> SelectedRows() = 0;
    virtual void SetSelected(int row, bool selected) = 0;
    // Focuses the row and scrolls it into view.
    virtual void FocusRow(int row) = 0;
};

struct SelectionCounts {
    int64_t bytes = 0;  // sizes of the selected files
    int files = 0;      // E_FILE
    int folders = 0;    // E_DIR and E_DESKTOP
    int ups = 0;        // E_NONE
    int roots = 0;      // E_MYCOMPUTER
    int drives = 0;
};

class PanelModel {
public:
    explicit PanelModel(PanelView* view = nullptr) : view(view) {}
    void SetView(PanelView* v) { view = v; }
    PanelView* View() const { return view; }

    const EntryArray& Entries() const { return entries; }
    int Count() const { return entries.Count(); }
    int SortIndex() const { return sortIndex; }

    // A new column sorts ascending; the same column again flips the
    // direction. The selection is kept.
    void SortByColumn(int column);
    // Sorts and shows every row again; with keepSelection the selected and
    // focused rows (found by type and name ignoring case) stay so, and
    // without a focused row the up row gets the focus.
    void Redisplay(bool keepSelection);
    // Replaces every row by rows (a fresh listing), then as Redisplay. The
    // selection kept is the one the old rows had.
    void SetEntries(const EntryArray& rows, bool keepSelection);
    void Clear();

    SelectionCounts CountSelection();
    // Appends the selected rows in row order, without up rows and, for a
    // transfer, without the desktop and drive rows; returns the number added.
    int CollectSelection(EntryArray& target, bool forTransfer);
    void RenameItem(int row, const char* name);
    // Adds a row at the end without sorting; returns its index.
    int AppendEntry(const Entry& entry);
    // First row with exactly that name (case-sensitive), or -1.
    int FindByName(const char* name) const;
    void RemoveEntry(int row);
    void SetSelected(int row, bool selected);
    // The row alone selected, focused and scrolled into view.
    void SelectItem(int row);

private:
    struct Remembered {
        std::vector<Entry> selected;
        Entry focused;  // E_NONE with an empty name when nothing had the focus
    };
    Remembered Remember();
    void Restore(const Remembered& r);

    PanelView* view;
    EntryArray entries;
    int sortIndex = 0;
};
