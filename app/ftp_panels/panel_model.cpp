/*
 * Keeps one panel's rows sorted and tells the attached view of every change, so that both mean the
 * same entry by a row number. Replacing or re-sorting rows follows a fixed order: Remember copies
 * the selected and focused entries, the array changes, RowsReplaced resets the view, and Restore
 * finds the entries again by key. Edits of a single row change the array first and notify the view
 * afterwards. Without a view the rows are still maintained, but nothing counts as selected.
 */
#include "app/ftp_panels/panel_model.h"
#include <string.h>
#include <string>
#include <unordered_map>

namespace {

// Only the letters A to Z are lowered, so "ReadMe" and "README" of one type give the same key,
// while a file and a folder of the same name differ in the first character.
std::string Key(const Entry& e) {
    std::string key(1, char('A' + e.type));
    for (const char* p = e.name.Text(); *p; p++) key += (*p >= 'A' && *p <= 'Z') ? char(*p + 32) : *p;
    return key;
}

}  // namespace

Entry PrivateCopy(const Entry& e) {
    Entry copy;
    copy.type = e.type;
    copy.name = SString(e.name.Text());
    copy.time = e.time;
    copy.size = e.size;
    copy.replacedName = e.replacedName;
    return copy;
}

void PanelModel::SortByColumn(int column) {
    // sortIndex is column * 2, plus 1 for descending. Column 2 gives 4; choosing it again finds 4
    // / 2 == 2 and flips to 5, then back to 4.
    if (column != sortIndex / 2) sortIndex = column * 2;
    else sortIndex ^= 1;
    Redisplay(true);
}

// Keeps entries instead of row numbers, which mean nothing once the rows are sorted or replaced.
PanelModel::Remembered PanelModel::Remember() {
    Remembered r;
    if (!view) return r;
    int focus = view->FocusedRow();
    if (focus >= 0 && focus < entries.Count()) r.focused = entries[focus];
    for (int row : view->SelectedRows())
        if (row >= 0 && row < entries.Count()) r.selected.push_back(entries[row]);
    return r;
}

// Needs a view, which both callers check first. It only adds selection, so RowsReplaced must have
// cleared the old one.
void PanelModel::Restore(const Remembered& r) {
    // One pass over the rows instead of a search per remembered row: a
    // select-all on a huge directory stays linear.
    std::unordered_map<std::string, int> rows;
    rows.reserve(size_t(entries.Count()));
    // emplace keeps the first row when two rows have equal keys.
    for (int i = 0; i < entries.Count(); i++) rows.emplace(Key(entries[i]), i);
    for (const Entry& e : r.selected) {
        auto it = rows.find(Key(e));
        if (it != rows.end()) view->SetSelected(it->second, true);
    }
    auto it = rows.find(Key(r.focused));
    if (it != rows.end()) view->FocusRow(it->second);
}

void PanelModel::Redisplay(bool keepSelection) {
    Remembered r;
    // Must come before the sort, while the view's row numbers still match the array.
    if (keepSelection) r = Remember();
    SortEntries(entries, sortIndex);
    if (!view) return;
    view->RowsReplaced(entries.Count());
    if (keepSelection) Restore(r);
}

void PanelModel::SetEntries(const EntryArray& rows, bool keepSelection) {
    Remembered r;
    if (keepSelection) r = Remember();
    // rows must not be this model's own array, since that is emptied before rows is read.
    entries.Clear();
    for (const Entry& e : rows) entries.Add(PrivateCopy(e));
    SortEntries(entries, sortIndex);
    if (!view) return;
    view->RowsReplaced(entries.Count());
    if (keepSelection) Restore(r);
}

void PanelModel::Clear() {
    entries.Clear();
    if (view) view->RowsReplaced(0);
}

SelectionCounts PanelModel::CountSelection() {
    SelectionCounts c;
    if (!view) return c;
    for (int row : view->SelectedRows()) {
        if (row < 0 || row >= entries.Count()) continue;
        const Entry& e = entries[row];
        switch (e.type) {
        case E_FILE: c.files++; c.bytes += e.size; break;
        case E_DIR:
        case E_DESKTOP: c.folders++; break;
        case E_NONE: c.ups++; break;
        case E_MYCOMPUTER: c.roots++; break;
        default:
            if (IsDriveType(e.type)) c.drives++;
            break;
        }
    }
    return c;
}

int PanelModel::CollectSelection(EntryArray& target, bool forTransfer) {
    if (!view) return 0;
    int added = 0;
    for (int row : view->SelectedRows()) {
        if (row < 0 || row >= entries.Count()) continue;
        const Entry& e = entries[row];
        if (e.type == E_NONE) continue;
        if (forTransfer && (e.type == E_DESKTOP || IsDriveType(e.type))) continue;
        target.Add(PrivateCopy(e));
        added++;
    }
    return added;
}

void PanelModel::RenameItem(int row, const char* name) {
    if (row < 0 || row >= entries.Count()) return;
    // The row keeps its place even if the new name sorts elsewhere; the next sort moves it.
    entries[row].name = SString(name);
    if (view) view->RowChanged(row);
}

int PanelModel::AppendEntry(const Entry& entry) {
    int row = entries.Add(PrivateCopy(entry));
    if (view) view->RowAppended(row);
    return row;
}

int PanelModel::FindByName(const char* name) const {
    for (int i = 0; i < entries.Count(); i++)
        if (strcmp(entries[i].name.Text(), name) == 0) return i;
    return -1;
}

void PanelModel::RemoveEntry(int row) {
    if (row < 0 || row >= entries.Count()) return;
    // Later rows move up by one, so row numbers held from before no longer fit.
    entries.RemoveAt(row);
    if (view) view->RowRemoved(row);
}

void PanelModel::SetSelected(int row, bool selected) {
    if (view && row >= 0 && row < entries.Count()) view->SetSelected(row, selected);
}

void PanelModel::SelectItem(int row) {
    if (!view || row < 0 || row >= entries.Count()) return;
    // SelectedRows returns a vector of its own, so deselecting rows does not disturb the loop.
    for (int r : view->SelectedRows())
        if (r != row) view->SetSelected(r, false);
    view->SetSelected(row, true);
    view->FocusRow(row);
}
